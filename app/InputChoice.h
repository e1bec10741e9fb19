// The choice of input: the submenu 録音デバイス(&I) of the window's menu,
// 既定のデバイス first and then every input the system lists, the chosen one
// checked (also while the default stands in for it), and the choice kept in
// the setting InputDevice (empty for the default), written when chosen. The
// list shown is the one the wave-in backend last knew as the menu opens, so
// opening it never waits on the sound system.
#pragma once

#include <vector>

#include "app/Ids.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/Types.h"
#include "platform/Window.h"

constexpr const char16_t* kInputMenuText = u"録音デバイス(&I)";
constexpr const char16_t* kDefaultInputText = u"既定のデバイス";
// The title's notice while the default records for a chosen input that is
// not there.
constexpr const char16_t* kInputStandInNotice =
    u"選んだ録音デバイスがないため既定のデバイスで録音中";
// The setting's name.
constexpr const char16_t* kInputSetting = u"InputDevice";

class CInputChoice {
public:
    CInputChoice(plat::Platform& platform, const char16_t* settingsKey)
        : m_platform(platform), m_strSettingsKey(settingsKey) {}
    CInputChoice(const CInputChoice&) = delete;
    CInputChoice& operator=(const CInputChoice&) = delete;

    // Reads the choice from the settings; a missing value is the default.
    void Load(plat::RegistryKey& key);
    // Appends the submenu, with the default's entry, to the window's menu.
    void AddMenu(plat::Window& window);
    // The submenu is about to open: its entries become the inputs listed now.
    void OnMenuOpening();
    // True when the command was one of the submenu's entries: the input it
    // names is then the one chosen, and the setting is written.
    bool OnCommand(unsigned commandId);

    // The input chosen: its id, empty for the default.
    const plat::WString& Chosen() const { return m_strChosen; }
    // The inputs the submenu shows after the default, in order.
    const std::vector<plat::InputDevice>& Shown() const { return m_shown; }
    // The entry of the nth input shown; IDM_INPUT_FIRST is the default's.
    static unsigned EntryOf(std::size_t n) {
        return IDM_INPUT_FIRST + static_cast<unsigned>(n + 1) * kIdmStep;
    }

private:
    // The chosen entry checked, every other not.
    void CheckChosen();

    plat::Platform& m_platform;
    const char16_t* m_strSettingsKey;
    plat::Window* m_pWindow = nullptr;
    plat::WString m_strChosen;
    // What the chosen input was last called, for its entry while it is
    // not there.
    plat::WString m_strChosenName;
    std::vector<plat::InputDevice> m_shown;
};
