// The choice of input, on the fake, exact to the sample: the submenu lists
// the default and every input with the chosen one checked, the choice is
// stored, and a recording comes from the input chosen, or from the default
// standing in for it with the title's notice; a move to another input,
// chosen or followed, cuts the recording over at the new input's first
// block, with no silence between two working devices, and the silence of
// a loss when the old one is gone. The copy on disk holds the same samples.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/StoredSettings.h"
#include "tests/unit/CopiesFixture.h"
#include "tests/unit/SampleBlocks.h"

namespace {

using namespace sample_blocks;
using namespace std::chrono_literals;

constexpr std::size_t kBlockFrames = 4410;
const plat::InputDevice kMicA{u"alsa_input.a", u"Mic"};
const plat::InputDevice kMicB{u"alsa_input.b", u"Mic (2)"};
const plat::WString kStandInTitle = plat::WString(kTitle) + u" — " + kInputStandInNotice;

// What happens in one step of a case; every step but Choose and Plug lets
// 200 ms pass.
enum class Do {
    BlockFromA,  // device 0 (Mic) hands back a block
    BlockFromB,  // device 1 (Mic (2)) hands back a block
    Nothing,     // no block from anyone
    LoseA,       // device 0's backend reports it gone; it opens no more
    LoseB,
    ChooseDefault,
    ChooseB,      // from the menu, as it lists the inputs now
    ChooseBGone,  // from the menu as it listed Mic (2), which then goes
    PlugB,        // Mic (2) is listed and opens again
    UnplugB,      // Mic (2) is no longer listed
    DefaultToB,   // the system's default input becomes device 1
};

struct ChoiceCase {
    const char* name;
    plat::WString stored;  // InputDevice at START; empty: the default
    bool bListed;          // Mic (2) listed at START
    bool defaultOpens;     // the system has a default that opens (as the wave mapper)
    std::vector<Do> steps;
    // What the recording holds, in order: a positive number n is Block(n)
    // as delivered, a negative -k is k blocks of silence.
    std::vector<int> recorded;
    plat::WString title;  // at the end
    unsigned checked;     // the entry checked at the end
    int openDevices;      // at the end, before RESET
    bool lostSeen;        // the lost-sound title showed at some step
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.name;
}

// The stored InputDevice, as the next run reads it.
plat::WString StoredInput(fake::FakeRegistry& registry) {
    auto key = registry.OpenCurrentUserKey(kSettingsKey);
    if (key == nullptr) return u"(no key)";
    std::uint8_t data[512] = {};
    std::uint32_t size = sizeof data;
    if (!key->QueryValue(kInputSetting, data, size)) return u"(no value)";
    plat::WString text;
    for (std::uint32_t i = 0; i + 1 < size && (data[i] | data[i + 1]) != 0; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

const unsigned kDefaultEntry = IDM_INPUT_FIRST;
const unsigned kEntryA = IDM_INPUT_FIRST + kIdmStep;
const unsigned kEntryB = IDM_INPUT_FIRST + 2 * kIdmStep;

const ChoiceCase kChoiceCases[] = {
    {"the default",
     u"",
     true,
     false,
     {Do::BlockFromA, Do::BlockFromA, Do::BlockFromA},
     {1, 2, 3},
     kTitle,
     kDefaultEntry,
     1,
     false},
    {"a named input present at START",
     kMicB.id,
     true,
     false,
     {Do::BlockFromB, Do::BlockFromB, Do::BlockFromB},
     {1, 2, 3},
     kTitle,
     kEntryB,
     1,
     false},
    // The default records, told in the title; once the input is listed the
    // watchdog, looking once a second, moves the recording to it.
    {"absent at START, then plugged in",
     kMicB.id,
     false,
     false,
     {Do::BlockFromA, Do::BlockFromA, Do::PlugB, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA,
      Do::BlockFromA, Do::BlockFromA, Do::BlockFromB, Do::BlockFromB},
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     kTitle,
     kEntryB,
     1,
     false},
    {"chosen while recording, both inputs working",
     u"",
     true,
     false,
     {Do::BlockFromA, Do::BlockFromA, Do::ChooseB, Do::BlockFromA, Do::BlockFromB, Do::BlockFromB},
     {1, 2, 3, 4, 5},
     kTitle,
     kEntryB,
     1,
     false},
    // Lost at 400 ms with its last block; the new input's first block at
    // 1400 ms holds 1200 to 1400 ms: 800 ms of silence, four blocks.
    {"chosen while recording, the old input gone",
     u"",
     true,
     false,
     {Do::BlockFromA, Do::BlockFromA, Do::ChooseB, Do::LoseA, Do::Nothing, Do::Nothing, Do::Nothing,
      Do::BlockFromB, Do::BlockFromB},
     {1, 2, -4, 3, 4},
     kTitle,
     kEntryB,
     1,
     true},
    // The chosen input goes: the reopening finds it missing and the default
    // stands in, after the silence of the loss (the default's first block
    // at 800 ms holds 600 to 800 ms, the loss began at 400 ms: one block);
    // plugged in again, the recording moves back to it.
    {"lost and back",
     kMicB.id,
     true,
     false,
     {Do::BlockFromB, Do::BlockFromB, Do::UnplugB, Do::LoseB, Do::BlockFromA, Do::BlockFromA,
      Do::PlugB, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA,
      Do::BlockFromB},
     {1, 2, -1, 3, 4, 5, 6, 7, 8, 9, 10},
     kTitle,
     kEntryB,
     1,
     true},
    {"the default changed while recording",
     u"",
     true,
     true,
     {Do::BlockFromA, Do::BlockFromA, Do::DefaultToB, Do::BlockFromA, Do::BlockFromB,
      Do::BlockFromB},
     {1, 2, 3, 4, 5},
     kTitle,
     kDefaultEntry,
     1,
     false},
    // Chosen back to the default while the default stands in: nothing moves,
    // the notice goes.
    {"the default chosen while it stands in",
     kMicB.id,
     false,
     false,
     {Do::BlockFromA, Do::ChooseDefault, Do::BlockFromA},
     {1, 2},
     kTitle,
     kDefaultEntry,
     1,
     false},
    // Chosen as it goes (the menu listed it a moment before): the default
    // goes on recording, standing in, and nothing opens twice; plugged in
    // again, the recording moves to it.
    {"chosen while recording as it goes",
     u"",
     true,
     false,
     {Do::BlockFromA, Do::ChooseBGone, Do::BlockFromA, Do::BlockFromA, Do::PlugB, Do::BlockFromA,
      Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromB},
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     kTitle,
     kEntryB,
     1,
     false},
    {"absent at START, never plugged in",
     kMicB.id,
     false,
     false,
     {Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA, Do::BlockFromA,
      Do::BlockFromA},
     {1, 2, 3, 4, 5, 6},
     kStandInTitle,
     kEntryB,
     1,
     false},
};

class InputChoice : public CopiesFixture, public ::testing::WithParamInterface<ChoiceCase> {
public:
    void SetUp() override {
        CopiesFixture::SetUp();
        waveIn().SetDevices(2);
    }

    void List(bool bListed) {
        std::vector<fake::FakeWaveIn::Input> inputs{{kMicA, 0}};
        if (bListed) inputs.push_back({kMicB, 1});
        waveIn().SetInputs(inputs);
    }
    // 100 ms on both clocks, then the window's work: messages, the tick,
    // and any worker's open let finish so that each run is the same.
    void Pass100() {
        clock().AdvanceMilliseconds(100);
        elapsedMs += 100;
        if (elapsedMs % 1000 == 0) AdvanceSeconds(1);
        wnd->Pump();
        Tick();
        WaitForWorkers();
        wnd->Pump();
        Tick();
    }
    void WaitForWorkers() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline &&
               (waveIn().OpensInProgress() > 0 ||
                (dlg->m_pRecorder != nullptr && dlg->m_pRecorder->ReopenPending()))) {
            std::this_thread::sleep_for(1ms);
        }
        // An open that returned is taken up on the next tick.
        std::this_thread::sleep_for(2ms);
    }
    void Choose(unsigned entry) {
        wnd->OpenSubmenu(IDM_INPUT_MENU);
        wnd->Send(plat::kWmSysCommand, entry, 0);
        WaitForWorkers();
        Tick();
    }
    void Run(const Do step) {
        switch (step) {
            case Do::BlockFromA:
            case Do::BlockFromB: {
                // Blocks arrive on a 200 ms beat: the block completes at the
                // step's end.
                Pass100();
                clock().AdvanceMilliseconds(100);
                elapsedMs += 100;
                if (elapsedMs % 1000 == 0) AdvanceSeconds(1);
                const unsigned device = step == Do::BlockFromA ? 0 : 1;
                ASSERT_TRUE(waveIn().DeliverTo(device, Block(++delivered)))
                    << "block " << delivered << " from device " << device;
                wnd->Pump();
                Tick();
                WaitForWorkers();
                Tick();
                break;
            }
            case Do::Nothing:
                Pass100();
                Pass100();
                break;
            case Do::LoseA:
            case Do::LoseB: {
                const unsigned device = step == Do::LoseA ? 0 : 1;
                waveIn().SetOpenFails(device, true);
                ASSERT_TRUE(waveIn().ReportLostOf(device));
                wnd->Pump();
                Pass100();
                Pass100();
                break;
            }
            case Do::ChooseDefault:
                Choose(kDefaultEntry);
                break;
            case Do::ChooseB:
                Choose(kEntryB);
                break;
            case Do::ChooseBGone:
                wnd->OpenSubmenu(IDM_INPUT_MENU);
                List(false);
                wnd->Send(plat::kWmSysCommand, kEntryB, 0);
                WaitForWorkers();
                Tick();
                EXPECT_EQ(wnd->Title(), kStandInTitle)
                    << "the default stands in, told in the title";
                EXPECT_EQ(waveIn().OpenDevices(), 1) << "nothing opened twice";
                break;
            case Do::PlugB:
                waveIn().SetOpenFails(1, false);
                List(true);
                break;
            case Do::UnplugB:
                List(false);
                break;
            case Do::DefaultToB:
                waveIn().ChangeDefault(1);
                Tick();
                WaitForWorkers();
                Tick();
                break;
        }
        lostSeen = lostSeen || wnd->Title() == kSoundLostTitle;
    }

    int elapsedMs = 0;
    int delivered = 0;
    bool lostSeen = false;
};

TEST_P(InputChoice, RecordsFromTheInputChosenAndMovesWithoutAGap) {
    const ChoiceCase& c = GetParam();
    List(c.bListed);
    if (c.defaultOpens) waveIn().SetDefaultDevice(0);
    if (!c.stored.empty()) registry().SetString(kSettingsKey, kInputSetting, c.stored);
    Open();
    wnd->Click(IDC_START);
    ASSERT_EQ(dlg->m_pCapture->m_bRecording, 1);
    for (const Do step : c.steps) {
        Run(step);
        if (HasFatalFailure()) return;
    }

    std::vector<std::int16_t> expected;
    for (const int part : c.recorded) {
        const std::vector<std::int16_t> samples =
            part > 0 ? Block(part)
                     : std::vector<std::int16_t>(static_cast<std::size_t>(-part) * kBlockFrames, 0);
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    const std::vector<std::int16_t> recorded = RecordedSamples();
    EXPECT_EQ(recorded.size(), expected.size()) << "frames";
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(wnd->Title(), c.title);
    EXPECT_EQ(lostSeen, c.lostSeen);
    EXPECT_EQ(waveIn().OpenDevices(), c.openDevices);
    EXPECT_FALSE(dlg->m_pRecorder->Moving());
    // The clock went on untouched, and the chart has drawn what was taken
    // up to the latest block, which the waveform box shows.
    EXPECT_EQ(dlg->m_bRunning, 1);
    EXPECT_EQ(dlg->m_nDrawnBytes, static_cast<std::int32_t>(dlg->m_pCapture->m_nBlockStart));
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos - dlg->m_pCapture->m_nBlockStart, kBlockFrames * 2);

    wnd->OpenSubmenu(IDM_INPUT_MENU);
    for (const unsigned entry : {kDefaultEntry, kEntryA, kEntryB})
        EXPECT_EQ(wnd->MenuItemChecked(entry), entry == c.checked) << std::hex << entry;

    wnd->Click(IDC_RESET);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    EXPECT_EQ(LastCopy(), expected) << "the copy holds the same samples";
    EXPECT_TRUE(wnd->Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, InputChoice, ::testing::ValuesIn(kChoiceCases));

// ----- the menu and the setting ---------------------------------------------

class InputMenu : public DialogFixture {};

TEST_F(InputMenu, ListsTheLatestInputsAsItOpensAndStoresTheChoice) {
    waveIn().SetInputs({{kMicA, 0}});
    Open();
    EXPECT_EQ(wnd->Submenu(IDM_INPUT_MENU),
              (std::vector<fake::MenuItem>{{false, kDefaultEntry, kDefaultInputText}}))
        << "nothing asked of the system before the menu opens";
    wnd->OpenSubmenu(IDM_INPUT_MENU);
    EXPECT_EQ(wnd->Submenu(IDM_INPUT_MENU),
              (std::vector<fake::MenuItem>{{false, kDefaultEntry, kDefaultInputText},
                                           {false, kEntryA, u"Mic"}}));

    // A name with an ampersand is shown, not taken for a key.
    waveIn().SetInputs({{kMicA, 0}, {kMicB, 1}, {{u"x", u"Line & Mic"}, 1}});
    wnd->OpenSubmenu(IDM_INPUT_MENU);
    EXPECT_EQ(wnd->Submenu(IDM_INPUT_MENU),
              (std::vector<fake::MenuItem>{{false, kDefaultEntry, kDefaultInputText},
                                           {false, kEntryA, u"Mic"},
                                           {false, kEntryB, u"Mic (2)"},
                                           {false, kEntryB + kIdmStep, u"Line && Mic"}}));
    EXPECT_TRUE(wnd->MenuItemChecked(kDefaultEntry));

    const int writes = registry().WriteCalls();
    wnd->Send(plat::kWmSysCommand, kEntryB, 0);
    EXPECT_EQ(registry().WriteCalls(), writes + 1) << "written when chosen";
    EXPECT_EQ(StoredInput(registry()), kMicB.id);
    EXPECT_EQ(dlg->m_input.Chosen(), kMicB.id);
    EXPECT_TRUE(wnd->MenuItemChecked(kEntryB));
    EXPECT_FALSE(wnd->MenuItemChecked(kDefaultEntry));

    // Unplugged, the chosen input keeps its entry, greyed and checked.
    waveIn().SetInputs({{kMicA, 0}});
    wnd->OpenSubmenu(IDM_INPUT_MENU);
    ASSERT_EQ(wnd->Submenu(IDM_INPUT_MENU).size(), 3u);
    EXPECT_EQ(wnd->Submenu(IDM_INPUT_MENU)[2], (fake::MenuItem{false, kEntryB, u"Mic (2)"}));
    EXPECT_TRUE(wnd->MenuItemChecked(kEntryB));
    EXPECT_FALSE(wnd->SystemMenuItemEnabled(kEntryB));

    wnd->Send(plat::kWmSysCommand, kDefaultEntry, 0);
    EXPECT_EQ(dlg->m_input.Chosen(), u"");
    EXPECT_EQ(StoredInput(registry()), u"") << "empty for the default";
    EXPECT_TRUE(wnd->Errors().empty());

    // The next run reads the choice back.
    wnd->Send(plat::kWmSysCommand, kEntryA, 0);
    COrvaneDlg again(platform);
    fake::FakeWindow& window = platform.Open(IDD_ORVANE_DIALOG, again);
    EXPECT_EQ(again.m_input.Chosen(), kMicA.id);
    EXPECT_FALSE(window.MenuItemChecked(kDefaultEntry));
}

// Chosen while the clock is stopped, the input is the next START's.
TEST_F(InputMenu, ChosenWhileStoppedTheNextStartOpensIt) {
    waveIn().SetDevices(2);
    waveIn().SetInputs({{kMicA, 0}, {kMicB, 1}});
    Open();
    wnd->OpenSubmenu(IDM_INPUT_MENU);
    wnd->Send(plat::kWmSysCommand, kEntryB, 0);
    EXPECT_EQ(waveIn().OpenDevices(), 0);
    wnd->Click(IDC_START);
    EXPECT_EQ(waveIn().OpenedDeviceId(), 1);
    EXPECT_FALSE(dlg->m_pRecorder->StandingIn());
}

}  // namespace
