// Implements CInputChoice: the submenu's entries, built again from the
// latest list each time it opens, and the setting.
#include "app/InputChoice.h"

#include <algorithm>

#include "app/StoredSettings.h"

namespace {

// Room for a long input id (a Linux source's name, a Windows endpoint's id).
constexpr std::uint32_t kIdBytes = 1024;
// The entries the reserved range holds after the default's.
constexpr std::size_t kMostInputs = (IDM_INPUT_LAST - IDM_INPUT_FIRST) / kIdmStep;

// A name as a menu entry's text: an ampersand would mark the next letter.
plat::WString EntryText(const plat::WString& name) {
    plat::WString text;
    for (const char16_t c : name) {
        text.push_back(c);
        if (c == u'&') text.push_back(u'&');
    }
    return text;
}

}  // namespace

void CInputChoice::Load(plat::RegistryKey& key) {
    std::uint8_t data[kIdBytes] = {};
    std::uint32_t size = sizeof data;
    if (!key.QueryValue(kInputSetting, data, size)) return;
    m_strChosen = TextFromBytes(data, size);
    m_strChosenName = m_strChosen;
}

void CInputChoice::AddMenu(plat::Window& window) {
    m_pWindow = &window;
    window.AppendSystemSubmenu(IDM_INPUT_MENU, kInputMenuText);
    window.AppendSubmenuItem(IDM_INPUT_MENU, IDM_INPUT_FIRST, kDefaultInputText);
    CheckChosen();
}

void CInputChoice::OnMenuOpening() {
    if (m_pWindow == nullptr) return;
    std::vector<plat::InputDevice> listed = m_platform.waveIn().Inputs();
    const bool chosenListed =
        std::any_of(listed.begin(), listed.end(),
                    [&](const plat::InputDevice& input) { return input.id == m_strChosen; });
    // A chosen input that is not there keeps its entry, greyed, so that the
    // menu shows what was chosen while the default stands in.
    if (!m_strChosen.empty() && !chosenListed)
        listed.push_back(plat::InputDevice{m_strChosen, m_strChosenName});
    if (listed.size() > kMostInputs) listed.resize(kMostInputs);
    for (std::size_t n = 0; n < m_shown.size(); ++n) m_pWindow->RemoveSubmenuItem(EntryOf(n));
    m_shown = std::move(listed);
    for (std::size_t n = 0; n < m_shown.size(); ++n) {
        const plat::InputDevice& input = m_shown[n];
        m_pWindow->AppendSubmenuItem(IDM_INPUT_MENU, EntryOf(n), EntryText(input.name));
        if (input.id == m_strChosen) {
            m_strChosenName = input.name;
            m_pWindow->EnableSystemMenuItem(EntryOf(n), chosenListed);
        }
    }
    CheckChosen();
}

bool CInputChoice::OnCommand(unsigned commandId) {
    if (commandId < IDM_INPUT_FIRST || commandId > IDM_INPUT_LAST) return false;
    if (commandId == IDM_INPUT_FIRST) {
        m_strChosen.clear();
        m_strChosenName.clear();
    } else {
        const std::size_t n = (commandId - IDM_INPUT_FIRST) / kIdmStep - 1;
        if (n >= m_shown.size()) return true;
        m_strChosen = m_shown[n].id;
        m_strChosenName = m_shown[n].name;
    }
    CheckChosen();
    plat::StoredValue value;
    value.name = kInputSetting;
    value.isText = true;
    value.text = m_strChosen;
    m_platform.registry().WriteCurrentUserValues(m_strSettingsKey, {value});
    return true;
}

void CInputChoice::CheckChosen() {
    if (m_pWindow == nullptr) return;
    m_pWindow->CheckMenuItem(IDM_INPUT_FIRST, m_strChosen.empty());
    for (std::size_t n = 0; n < m_shown.size(); ++n)
        m_pWindow->CheckMenuItem(EntryOf(n), !m_strChosen.empty() && m_shown[n].id == m_strChosen);
}
