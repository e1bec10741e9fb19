// The network view on the fake: what its page is sent at each second, its
// settings read, replaced and written, its token and address rules, its
// menu entry and check mark, its small window and where it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/NetworkViewRules.h"
#include "app/OrvaneDlg.h"
#include "app/StoredSettings.h"
#include "platform/fake/FakePlatform.h"
#include "view/NetworkViewFace.h"

namespace {

// The main dialog on the fake, with the network offered and the settings
// a case puts in the hive before it opens.
class NetworkViewTest : public ::testing::Test {
public:
    // Fresh calls this again on the new platform, so the clock, the one input device and the
    // offered network are put back there too; a case that wants something else sets it after Fresh
    // and before Open.
    void SetUp() override {
        P().clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15, 0));
        P().waveIn_.SetDevices(1);
        P().SetNetworkOffered(true);
    }
    // The recording is reset while the dialog and its platform both still exist; a test that
    // failed before Open has no dialog, hence the null check.
    void TearDown() override {
        if (dlg != nullptr && dlg->m_pRecorder != nullptr) dlg->OnReset();
    }
    // Settings, addresses and failures a case needs must be in place before this call, since the
    // dialog meets the hive and the network as it opens. wnd belongs to the platform of that
    // moment and is good until the next Fresh.
    void Open() {
        dlg = std::make_unique<COrvaneDlg>(P());
        wnd = &P().Open(IDD_ORVANE_DIALOG, *dlg);
    }
    void SetNumber(const char16_t* name, std::uint32_t value) {
        P().registry_.SetDword(kSettingsKey, name, value);
    }
    void SetText(const char16_t* name, const std::u16string& value) {
        P().registry_.SetString(kSettingsKey, name, value);
    }
    // A value as the hive holds it now; empty when it is missing.
    std::u16string StoredText(const char16_t* name) {
        auto key = P().registry_.OpenCurrentUserKey(kSettingsKey);
        if (key == nullptr) return {};
        // 256 bytes are ample for what is read here: a token is 32 UTF-16 characters, 64 bytes and
        // a terminator.
        std::uint8_t data[256] = {};
        std::uint32_t size = sizeof data;
        if (!key->QueryValue(name, data, size)) return {};
        return TextFromBytes(data, size);
    }
    // A missing key or value gives -1, so a stored 0, the view turned off, is told apart from a
    // setting that was not written.
    std::int64_t StoredNumber(const char16_t* name) {
        auto key = P().registry_.OpenCurrentUserKey(kSettingsKey);
        if (key == nullptr) return -1;
        std::uint8_t data[4] = {};
        std::uint32_t size = sizeof data;
        if (!key->QueryValue(name, data, size)) return -1;
        return NumberFromBytes(data, size);
    }
    // Sent as a system command, the way a choice from the window's own menu arrives; Open must
    // have set wnd first.
    void ChooseEntry() { wnd->Send(plat::kWmSysCommand, IDM_NETWORKVIEW, 0); }
    // The log outlives the single servers it counts: created goes up with each new one, live falls
    // when one is closed, and port and token are those of the latest. Ask for it anew after Fresh,
    // which brings another platform.
    fake::ViewServerLog& servers() { return *P().network_.servers; }
    CNetworkView& view() { return dlg->m_network; }
    // With nothing published, back() on the empty vector would be undefined; an empty string makes
    // the comparison fail with a readable message instead.
    std::string LastPublished() {
        return servers().published.empty() ? std::string() : servers().published.back();
    }

    // Goes through owned on each call, so after Fresh the helpers above reach the new platform
    // without being told.
    fake::FakePlatform& P() { return *owned; }
    // A new platform and hive for the next case of a table.
    void Fresh() {
        // The order matters: the recording is reset, then the dialog goes, and the platform it was
        // built on is replaced last. wnd keeps pointing at the old window until the next Open, so
        // nothing may use it in between.
        if (dlg != nullptr && dlg->m_pRecorder != nullptr) dlg->OnReset();
        dlg.reset();
        owned = std::make_unique<fake::FakePlatform>();
        SetUp();
    }

    // Declared before dlg because members are destroyed in reverse order: the dialog goes first,
    // while its platform is still there.
    std::unique_ptr<fake::FakePlatform> owned = std::make_unique<fake::FakePlatform>();
    std::unique_ptr<COrvaneDlg> dlg;
    fake::FakeWindow* wnd = nullptr;
};

// Spelled out here and not taken from the program's headers, so a changed colour fails these
// tests. Green goes with phase 0, amber with phase 1 and red with phase 2.
constexpr char kGreen[] = "#1e7800";
constexpr char kAmber[] = "#e68c00";
constexpr char kRed[] = "#d20000";

// The page's state is compared as a whole string, so the order of the keys and the lack of spaces
// count too. The message is put in as it stands; a caller passes it already escaped.
std::string State(const char* text, const char* color, int phase, bool down, bool lit = true,
                  const char* message = "") {
    return std::string("{\"text\":\"") + text + "\",\"color\":\"" + color +
           "\",\"phase\":" + std::to_string(phase) + ",\"mode\":\"" + (down ? "down" : "up") +
           "\",\"lit\":" + (lit ? "true" : "false") + ",\"message\":\"" + message + "\"}";
}

// ring1 and ring2 are typed into the alarm fields, elapsed is seconds since START, and text, color
// and phase are what the page must then be sent.
struct SecondCase {
    const char* name;
    const char16_t* ring1;
    const char16_t* ring2;
    std::int64_t elapsed;
    bool countDown;
    const char* text;
    const char* color;
    int phase;
};

// Counting down runs to the second alarm: at 479 s, 600 - 479 leaves 121 s, shown as 02:01. From
// the alarm on a plus sign and the time over are shown: 691 - 600 is 91 s, +01:31. Minutes are not
// carried into hours, so 7800 - 600, 7200 s, reads +120:00. Without a readable second alarm there
// is nothing to count down to, and 700 s reads 11:40 in the first alarm's phase.
const SecondCase kSeconds[] = {
    {"at start", u"08:00", u"10:00", 0, false, "00:00", kGreen, 0},
    {"before the first", u"08:00", u"10:00", 479, false, "07:59", kGreen, 0},
    {"at the first", u"08:00", u"10:00", 480, false, "08:00", kAmber, 1},
    {"at the second", u"08:00", u"10:00", 600, false, "10:00", kRed, 2},
    {"counting down at start", u"08:00", u"10:00", 0, true, "10:00", kGreen, 0},
    {"counting down before the first", u"08:00", u"10:00", 479, true, "02:01", kGreen, 0},
    {"counting down at the first", u"08:00", u"10:00", 480, true, "02:00", kAmber, 1},
    {"counting down at the second", u"08:00", u"10:00", 600, true, "+00:00", kRed, 2},
    {"counting down over", u"08:00", u"10:00", 691, true, "+01:31", kRed, 2},
    {"two hours over", u"08:00", u"10:00", 7800, true, "+120:00", kRed, 2},
    {"a second alarm that is no time counts up", u"08:00", u"ten", 700, true, "11:40", kAmber, 1},
    {"short alarm times", u"00:02", u"00:04", 3, false, "00:03", kAmber, 1},
};

// The page gets what the speaker's display shows, from the same face, at
// the same tick, whether or not the speaker's window is open.
TEST_F(NetworkViewTest, ThePageIsSentTheSpeakersFaceAtEachSecond) {
    for (const SecondCase& c : kSeconds) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetNumber(u"NetworkView", 1);
        SetNumber(u"SpeakerCountDown", c.countDown ? 1 : 0);
        Open();
        wnd->TypeText(IDC_RING1, c.ring1);
        wnd->TypeText(IDC_RING2, c.ring2);
        // The server is there as soon as the dialog has opened, before START, and no speaker's
        // window was opened for it.
        ASSERT_EQ(servers().live, 1);
        wnd->Click(IDC_START);
        // The whole time passes in one jump with a single tick after it, so the face has to come
        // from the clock and not from a count of ticks.
        P().clock_.Advance(c.elapsed);
        wnd->Tick();
        // The mode sent is the one in force, not the one set: with "ten" as the second alarm the
        // setting says down and the page is told up.
        const bool down = c.countDown && std::u16string(c.ring2) != u"ten";
        EXPECT_EQ(LastPublished(), State(c.text, c.color, c.phase, down));
        // Checks the table against the speaker's own face as well, so the page and the display
        // cannot drift apart while the table still matches one of them.
        EXPECT_EQ(plat::WidenAscii(c.text), dlg->m_speaker.Face().text);
    }
}

// A state goes out when it differs from the last one sent. Without that, each of the ticks here
// would send the page the same text again.
TEST_F(NetworkViewTest, NothingIsSentAgainUntilTheFaceChanges) {
    SetNumber(u"NetworkView", 1);
    Open();
    ASSERT_EQ(servers().published.size(), 1u) << "the state at start";
    wnd->Click(IDC_START);
    // The clock stands still during these five ticks, and START alone changes nothing on the face,
    // so the count stays at the one state sent on opening.
    for (int i = 0; i < 5; ++i) wnd->Tick();
    EXPECT_EQ(servers().published.size(), 1u) << "still 00:00";
    P().clock_.Advance(1);
    wnd->Tick();
    // The second tick falls in the same second; it is there to show that 00:01 is sent once,
    // leaving two states in all.
    wnd->Tick();
    ASSERT_EQ(servers().published.size(), 2u);
    EXPECT_EQ(LastPublished(), State("00:01", kGreen, 0, false));
    // No tick follows: RESET itself has to send the face back at 00:00, or the page would keep
    // showing the old time.
    wnd->Click(IDC_RESET);
    EXPECT_EQ(LastPublished(), State("00:00", kGreen, 0, false)) << "RESET";
}

// The page flashes with the speaker's digits and shows the chair's message,
// with the speaker's window closed: the tick wakes mid-second for the page.
TEST_F(NetworkViewTest, ThePageGetsTheFlashAndTheMessage) {
    SetNumber(u"NetworkView", 1);
    Open();
    wnd->TypeText(IDC_RING1, u"00:01");
    wnd->TypeText(IDC_RING2, u"00:03");
    // With the speaker's window open, the mid-second wake checked below could be for that window
    // and would prove nothing about the page.
    ASSERT_FALSE(dlg->m_speaker.IsOpen());
    wnd->Send(plat::kWmSysCommand, IDM_SPEAKERMESSAGE, 0);
    fake::FakeWindow* small = P().ModelessWindow(IDD_SPEAKER_MESSAGE);
    ASSERT_NE(small, nullptr);
    // The message goes out on the click itself, with the clock stopped and no tick. The doubled
    // backslashes in the expected text stand for escapes sent as plain characters, six for each
    // Japanese one.
    small->Click(IDC_MESSAGE_READY3);
    EXPECT_EQ(LastPublished(),
              State("00:00", kGreen, 0, false, true, "\\u6642\\u9593\\u3067\\u3059"));
    small->Click(IDC_MESSAGE_CLEAR);
    EXPECT_EQ(LastPublished(), State("00:00", kGreen, 0, false));

    wnd->Click(IDC_START);
    // Four seconds is one past the second alarm at 00:03, so the flash is running; 100 ms into the
    // second is its lit half.
    P().clock_.Advance(4);
    P().clock_.SetMillisecondsIntoSecond(100);
    wnd->Tick();
    EXPECT_EQ(LastPublished(), State("00:04", kRed, 2, false));
    ASSERT_TRUE(wnd->TimerResting());
    // The dark half is drawn at 502 ms into the second, and 502 - 100 leaves 402 ms to rest.
    // Resting until the next full second would skip the dark half altogether.
    EXPECT_EQ(wnd->TimerRestMs(), 402) << "woken mid-second for the page";
    P().clock_.SetMillisecondsIntoSecond(502);
    wnd->Tick();
    EXPECT_EQ(LastPublished(), State("00:04", kRed, 2, false, false)) << "the dark half";
    // Now 14 s, eleven past the alarm. 600 ms would be in the dark half if the flash were still
    // running, so lit here shows that it has ended.
    P().clock_.Advance(10);
    P().clock_.SetMillisecondsIntoSecond(600);
    wnd->Tick();
    EXPECT_EQ(LastPublished(), State("00:14", kRed, 2, false)) << "lit after the flash";
}

// port counts only with hasPort set, as any number, 0 included, could be a stored value. usedPort
// and tokenKept are what the program must make of the two settings.
struct SettingsCase {
    const char* name;
    bool hasPort;
    std::uint32_t port;
    const char16_t* token;  // null: missing
    std::uint16_t usedPort;
    bool tokenKept;
};

// Ports from 1024 to 65535 are taken and others give way to 8090. The range has to be checked on
// the full 32 bits: cut to 16 first, 65536 would become 0 and 0xFFFFFFFF would pass as 65535. Port
// and token are judged apart: a bad port leaves the token alone, and a bad token leaves port 9000
// in use.
const SettingsCase kSettings[] = {
    {"nothing stored", false, 0, nullptr, 8090, false},
    {"the lowest port", true, 1024, u"0123456789abcdef0123456789abcdef", 1024, true},
    {"the highest port", true, 65535, u"0123456789abcdef0123456789abcdef", 65535, true},
    {"a port below", true, 1023, u"0123456789abcdef0123456789abcdef", 8090, true},
    {"a port above", true, 65536, u"0123456789abcdef0123456789abcdef", 8090, true},
    {"a negative port", true, 0xFFFFFFFFu, u"0123456789abcdef0123456789abcdef", 8090, true},
    {"an uppercase token", true, 9000, u"0123456789ABCDEF0123456789ABCDEF", 9000, false},
    {"a short token", true, 9000, u"0123456789abcdef0123456789abcde", 9000, false},
    {"a long token", true, 9000, u"0123456789abcdef0123456789abcdef0", 9000, false},
    {"a token that is not hexadecimal", true, 9000, u"0123456789abcdef0123456789abcdeg", 9000,
     false},
    {"an empty token", true, 9000, u"", 9000, false},
};

// A token that is none is replaced by 16 secure random bytes in hex, and
// written back; a good one is kept and not written.
TEST_F(NetworkViewTest, SettingsAreReadAndABadTokenIsReplacedAndWrittenBack) {
    // The fake's first 16 random bytes run from a0 to af, two hex digits each. Fresh starts that
    // row again, so each replaced token is this one.
    const std::string fresh = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
    for (const SettingsCase& c : kSettings) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetNumber(u"NetworkView", 1);
        if (c.hasPort) SetNumber(u"NetworkViewPort", c.port);
        if (c.token != nullptr) SetText(u"NetworkViewToken", c.token);
        Open();
        ASSERT_EQ(servers().live, 1);
        EXPECT_EQ(servers().port, c.usedPort);
        // The 32 characters are read only for a token that is kept, which has exactly that many;
        // the null and the short ones in the table do not get here.
        const std::string expected = c.tokenKept ? std::string(c.token, c.token + 32) : fresh;
        EXPECT_EQ(servers().token, expected);
        EXPECT_EQ(StoredText(u"NetworkViewToken"), plat::WidenAscii(expected));
        // One call per replaced token and none for a kept one: random bytes are drawn when they
        // are needed, not beforehand.
        EXPECT_EQ(P().network_.randomCalls, c.tokenKept ? 0 : 1);
        EXPECT_EQ(view().PageUrl(),
                  "http://192.168.1.20:" + std::to_string(c.usedPort) + "/" + expected);
    }
}

TEST_F(NetworkViewTest, OffByDefaultAndNothingWrittenOrListenedTo) {
    Open();
    EXPECT_FALSE(view().IsOn());
    EXPECT_EQ(servers().created, 0);
    // Defaults are used without being stored, so opening the program with the view off leaves the
    // hive as it was.
    EXPECT_EQ(P().registry_.WriteCalls(), 0);
    EXPECT_EQ(P().network_.randomCalls, 0) << "no token made before it is needed";
    EXPECT_FALSE(wnd->MenuItemChecked(IDM_NETWORKVIEW));
}

struct EntryCase {
    const char* name;
    bool offered;
    bool hasEntry;
};

TEST_F(NetworkViewTest, TheMenuEntryIsThereOnlyWhereTheNetworkIs) {
    for (const EntryCase c : {EntryCase{"offered", true, true}, EntryCase{"none", false, false}}) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Has to come after Fresh, whose SetUp offers the network again, and before Open, which
        // builds the menu.
        P().SetNetworkOffered(c.offered);
        // The order is judged against the save entry, so its text is supplied before the menu is
        // built; the check for it below stops the case if it is not there.
        P().SetString(IDS_SAVERECORDING, u"save");
        Open();
        const auto& menu = wnd->SystemMenu();
        std::vector<unsigned> ids;
        for (const auto& item : menu) ids.push_back(item.id);
        const auto speaker = std::find(ids.begin(), ids.end(), IDM_SPEAKER);
        const auto entry = std::find(ids.begin(), ids.end(), IDM_NETWORKVIEW);
        const auto save = std::find(ids.begin(), ids.end(), IDM_SAVERECORDING);
        ASSERT_NE(speaker, ids.end());
        ASSERT_NE(save, ids.end());
        EXPECT_EQ(entry != ids.end(), c.hasEntry);
        if (c.hasEntry) {
            // Both iterators point into ids, which was filled in menu order, so the smaller one is
            // the entry higher up.
            EXPECT_LT(speaker, entry) << "after the speaker's entries";
            EXPECT_LT(entry, save) << "before the saves";
            EXPECT_EQ(menu[static_cast<std::size_t>(entry - ids.begin())].text,
                      kNetworkViewMenuText);
        }
    }
}

// The entry turns the view on and opens the small window; the window's
// entry turns it off, closes the window and takes the check mark away.
TEST_F(NetworkViewTest, TheEntryTurnsItOnAndTheWindowTurnsItOff) {
    Open();
    ChooseEntry();
    EXPECT_TRUE(view().IsOn());
    EXPECT_TRUE(wnd->MenuItemChecked(IDM_NETWORKVIEW));
    EXPECT_EQ(servers().live, 1);
    EXPECT_EQ(StoredNumber(u"NetworkView"), 1);
    // Good until the window closes. After that the test asks TopWindow() again, which gives null
    // while no such window is open.
    fake::FakeTopWindow* small = P().TopWindow();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Title(), kNetworkViewTitle);
    ASSERT_TRUE(small->Paint());
    EXPECT_EQ(P().network_.encoded.back(), view().PageUrl());
    bool urlShown = false;
    for (const auto& call : small->Screen().TextCalls())
        urlShown = urlShown || call.text == plat::WidenAscii(view().PageUrl());
    EXPECT_TRUE(urlShown) << "the address as text beside its QR code";

    // Closing the window leaves the view on; the entry opens it again.
    small->CloseButton();
    EXPECT_EQ(P().TopWindow(), nullptr);
    EXPECT_EQ(servers().live, 1);
    // The view is already on, so the entry only brings the window back. A second server would need
    // the same port and would cut off pages already being served.
    ChooseEntry();
    ASSERT_NE(P().TopWindow(), nullptr);
    EXPECT_EQ(servers().created, 1) << "the same server";

    // Turning off from the window undoes all that the entry did: server, window, check mark and
    // stored setting, each checked below.
    ASSERT_TRUE(P().TopWindow()->Choose(IDM_NETVIEW_OFF));
    EXPECT_FALSE(view().IsOn());
    EXPECT_EQ(servers().live, 0) << "listening only while on";
    EXPECT_EQ(P().TopWindow(), nullptr);
    EXPECT_FALSE(wnd->MenuItemChecked(IDM_NETWORKVIEW));
    EXPECT_EQ(StoredNumber(u"NetworkView"), 0);
}

TEST_F(NetworkViewTest, OnAtStartListensWithoutOpeningItsWindow) {
    SetNumber(u"NetworkView", 1);
    Open();
    EXPECT_EQ(servers().live, 1);
    // Counts windows created at any time, so one opened and closed again during the start would be
    // noticed too.
    EXPECT_EQ(P().TopWindowsCreated(), 0);
    EXPECT_TRUE(wnd->MenuItemChecked(IDM_NETWORKVIEW));
}

// The old token stops working at once: a new server listens with the new one.
TEST_F(NetworkViewTest, RenewingTheTokenRestartsTheServerWithANewOne) {
    Open();
    ChooseEntry();
    // A copy, since the log's token is overwritten when the new server starts.
    const std::string before = servers().token;
    ASSERT_TRUE(P().TopWindow()->Choose(IDM_NETVIEW_RENEW));
    EXPECT_NE(servers().token, before);
    EXPECT_TRUE(IsViewToken(servers().token));
    // Two created and one live: the first server has gone, and with it the address that carried
    // the old token.
    EXPECT_EQ(servers().created, 2);
    EXPECT_EQ(servers().live, 1);
    EXPECT_EQ(StoredText(u"NetworkViewToken"), plat::WidenAscii(servers().token));
    // The test calls no Paint after the choice, so renewing must itself get the QR code made
    // again; otherwise phones would scan the old address.
    EXPECT_EQ(P().network_.encoded.back(), view().PageUrl());
    EXPECT_NE(view().PageUrl().find(servers().token), std::string::npos);
}

// chosen is the place in addresses, -1 when there is none to offer. url stops before the token,
// which the test appends.
struct AddressCase {
    const char* name;
    std::vector<std::string> addresses;
    const char16_t* remembered;
    int chosen;
    const char* url;  // with port 8090 and the fake's first token
};

// The same row of bytes that the settings test expects; it holds for the first token made on a new
// platform with none stored.
const std::string kToken = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";

TEST_F(NetworkViewTest, TheRememberedAddressIsOfferedWhileTheMachineHasIt) {
    // A remembered address counts while it is still in the list; gone, it gives way to the first
    // one. An IPv6 address stands in brackets in the URL, since its own colons would run into the
    // port.
    const AddressCase cases[] = {
        {"none remembered", {"10.0.0.5", "fd00::5"}, nullptr, 0, "http://10.0.0.5:8090/"},
        {"remembered", {"10.0.0.5", "fd00::5"}, u"fd00::5", 1, "http://[fd00::5]:8090/"},
        {"remembered and gone", {"10.0.0.5"}, u"10.0.0.9", 0, "http://10.0.0.5:8090/"},
        {"no address", {}, nullptr, -1, ""},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        P().network_.addresses = c.addresses;
        if (c.remembered != nullptr) SetText(u"NetworkViewAddress", c.remembered);
        Open();
        ChooseEntry();
        EXPECT_EQ(view().ChosenAddress(), c.chosen);
        // With no address the whole URL is empty, not a token left without a host.
        EXPECT_EQ(view().PageUrl(), c.chosen < 0 ? std::string() : c.url + kToken);
        EXPECT_EQ(view().Trouble(), c.chosen < 0 ? ViewTrouble::NoAddress : ViewTrouble::None);
        EXPECT_EQ(servers().live, 1) << "loopback is served even with no address to offer";
    }
}

TEST_F(NetworkViewTest, ChoosingAnotherAddressIsRememberedAndShown) {
    Open();
    ChooseEntry();
    fake::FakeTopWindow& small = *P().TopWindow();
    // The menu numbers the addresses from IDM_NETVIEW_ADDRESS_FIRST in list order, so plus one is
    // the second. The entry is looked up again after the choice, because the check mark has moved
    // by then.
    const plat::MenuEntry* second = small.Entry(IDM_NETVIEW_ADDRESS_FIRST + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text, u"fd00::20");
    EXPECT_FALSE(second->checked);
    ASSERT_TRUE(small.Choose(IDM_NETVIEW_ADDRESS_FIRST + 1));
    EXPECT_TRUE(small.Entry(IDM_NETVIEW_ADDRESS_FIRST + 1)->checked);
    EXPECT_FALSE(small.Entry(IDM_NETVIEW_ADDRESS_FIRST)->checked);
    EXPECT_EQ(StoredText(u"NetworkViewAddress"), u"fd00::20");
    EXPECT_EQ(view().PageUrl(), "http://[fd00::20]:8090/" + kToken);
    ASSERT_TRUE(small.Paint());
    EXPECT_EQ(P().network_.encoded.back(), view().PageUrl());
}

// listen is what the fake answers when asked to listen, and randomFails keeps a token from being
// made; trouble and line are how each must show.
struct TroubleCase {
    const char* name;
    plat::ListenResult listen;
    bool randomFails;
    ViewTrouble trouble;
    const char16_t* line;
};

// What keeps the page from phones is a line in the small window, never a
// box over the digits, and nothing is left listening.
TEST_F(NetworkViewTest, APortInUseOrNoTokenIsALineInTheWindow) {
    // In the last case listening would succeed. Still no server may be live: without a token there
    // is no secret part in the address, so the view must stop before it listens.
    const TroubleCase cases[] = {
        {"port in use", plat::ListenResult::PortInUse, false, ViewTrouble::PortInUse,
         kPortInUseLine},
        {"server failed", plat::ListenResult::Failed, false, ViewTrouble::ServerFailed,
         kServerFailedLine},
        {"no secure random bytes", plat::ListenResult::Listening, true, ViewTrouble::NoToken,
         kNoTokenLine},
    };
    for (const TroubleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        P().network_.listenResult = c.listen;
        P().network_.randomFails = c.randomFails;
        Open();
        // Started first so that a message box, had one come, would have been over running digits.
        wnd->Click(IDC_START);
        ChooseEntry();
        EXPECT_EQ(view().Trouble(), c.trouble);
        EXPECT_EQ(servers().live, 0);
        EXPECT_TRUE(wnd->MessageBoxes().empty());
        fake::FakeTopWindow* small = P().TopWindow();
        ASSERT_NE(small, nullptr);
        ASSERT_TRUE(small->Paint());
        bool shown = false;
        for (const auto& call : small->Screen().TextCalls()) shown = shown || call.text == c.line;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(P().network_.encoded.empty()) << "no QR code of an address that fails";
    }
}

// The trailing space makes 33 characters and fails on length; the one in the middle keeps the
// length at 32 and fails on the character alone.
TEST(NetworkViewRules, Tokens) {
    const struct {
        const char* text;
        bool token;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", true},
        {"ffffffffffffffffffffffffffffffff", true},
        {"0123456789ABCDEF0123456789abcdef", false},
        {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdef ", false},
        {"0123456789abcdef 123456789abcdef", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsViewToken(c.text), c.token) << c.text;
    // 0x01 must give 01 and not 1, or the token would come out short. 0x80 and 0xff would show a
    // byte widened with its sign, and the last byte, 0xc4, a loop that stops early.
    const std::uint8_t bytes[kTokenRandomBytes] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0x10, 0x2a, 0xb3,
                                                   0,    0,    0,    0,    0,    0,    0,    0xc4};
    EXPECT_EQ(TokenFromRandom(bytes), "00017f80ff102ab300000000000000c4");
}

// The colons of an IPv6 address make the brackets necessary: without them the end of the address
// and the start of the port could not be told apart.
TEST(NetworkViewRules, PageAddresses) {
    EXPECT_EQ(PageAddress("192.168.0.7", 8090, "ab"), "http://192.168.0.7:8090/ab");
    EXPECT_EQ(PageAddress("2001:db8::7", 1024, "ab"), "http://[2001:db8::7]:1024/ab");
}

TEST(NetworkViewRules, TheStateCarriesOnlyTheFacesCharacters) {
    // The time's text is filtered, not escaped as the message is: the tag and the quote are
    // dropped, and +01:30 is left.
    SpeakerFace face{u"<b>+01:\"30", SpeakerPhase::AfterSecond};
    EXPECT_EQ(PageState(face, true), State("+01:30", kRed, 2, true));
}

// The flash's dark halves and the chair's message go with the time; the
// message, the chair's own text, reaches the page only as printable ASCII
// with every character that could end a string, an event or a line, or
// start markup, escaped.
TEST(NetworkViewRules, TheStateCarriesTheFlashAndTheMessageEscaped) {
    struct Case {
        const char* name;
        bool lit;
        const char16_t* message;
        const char* sent;
    };
    // A character above U+FFFF goes out as its two UTF-16 halves: 0x1F600 - 0x10000 is 0xF600,
    // whose upper ten bits, 0x3d, give d83d and lower ten, 0x200, give de00. Escapes have four
    // lowercase digits, so a line feed is 000a. The ampersand is escaped although JSON would allow
    // it, because it can start an entity in markup.
    const Case cases[] = {
        {"dark half, no message", false, u"", ""},
        {"plain", true, u"Q&A now", "Q\\u0026A now"},
        {"Japanese", true, u"あと2分です", "\\u3042\\u30682\\u5206\\u3067\\u3059"},
        {"quotes and backslash", true, u"say \"hi\" \\", "say \\u0022hi\\u0022 \\u005c"},
        {"a line break ends no event", true, u"a\nb\r\nc", "a\\u000ab\\u000d\\u000ac"},
        {"markup", true, u"</script><b>", "\\u003c/script\\u003e\\u003cb\\u003e"},
        {"beyond the plane", true, u"\U0001F600", "\\ud83d\\ude00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the flash and the message of one do not reach the next.
        SpeakerFace face{u"10:00", SpeakerPhase::AfterSecond};
        face.lit = c.lit;
        face.message = c.message;
        EXPECT_EQ(PageState(face, false), State("10:00", kRed, 2, false, c.lit, c.sent));
    }
}

// Where the small window went, each edge told apart when it is wrong.
void ExpectPlacement(const plat::Rect& placed, const plat::Rect& expected) {
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.right, expected.right);
    EXPECT_EQ(placed.bottom, expected.bottom);
}

// avoid holds the rectangles to be left uncovered, in the same coordinates as the screen.
struct PlaceCase {
    const char* name;
    std::vector<plat::Rect> avoid;
    plat::Rect expected;
};

// 420 x 470 on a 1920 x 1080 screen, 16 pixels from its edges.
TEST(NetworkViewRules, TheWindowGoesToACornerCoveringNoDigits) {
    const plat::Rect screen{0, 0, 1920, 1080};
    // Bottom right is tried first: 1920 - 16 - 420 gives left 1484 and 1080 - 16 - 470 gives top
    // 594. Then come bottom left, top right and top left. Touching part of an avoided rectangle is
    // enough to rule a corner out, and when all four are ruled out the window goes bottom right
    // after all.
    const PlaceCase cases[] = {
        {"nothing to avoid", {}, {1484, 594, 1904, 1064}},
        {"the speaker's digits bottom right", {{1500, 600, 1900, 1000}}, {16, 594, 436, 1064}},
        {"both bottoms taken",
         {{1500, 600, 1900, 1000}, {0, 700, 400, 900}},
         {1484, 16, 1904, 486}},
        {"all but the top left", {{0, 500, 1920, 1080}, {1400, 0, 1920, 400}}, {16, 16, 436, 486}},
        {"everywhere", {{0, 0, 1920, 1080}}, {1484, 594, 1904, 1064}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlacement(PlaceViewWindow(screen, 420, 470, c.avoid), c.expected);
    }
}

}  // namespace

namespace {

// The small window opens in a corner of the screen that leaves the main
// window's digits and the speaker's display uncovered.
TEST_F(NetworkViewTest, TheSmallWindowCoversNeitherWindowsDigits) {
    struct Case {
        const char* name;
        plat::Rect main;   // the main window's client area on the desktop
        bool speakerOpen;  // at the speaker's remembered place below
        plat::Rect expected;
    };
    // The window is 560 x 580 here, so bottom right starts at 1920 - 16 - 560 = 1344 and 1080 - 16
    // - 580 = 484. The main window takes that corner in the second case; the speaker, from 100 to
    // 500 across and 700 to 1000 down, takes the bottom left in the third, which leaves the top
    // right.
    const Case cases[] = {
        {"the main window top left", {0, 0, 642, 352}, false, {1344, 484, 1904, 1064}},
        {"the main window bottom right", {1270, 720, 1912, 1072}, false, {16, 484, 576, 1064}},
        {"and the speaker bottom left", {1270, 720, 1912, 1072}, true, {1344, 16, 1904, 596}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // Stored in all three cases, although the speaker opens in the last alone: in the second
        // the small window goes right over this remembered place, so a closed speaker's window
        // must not count.
        SetNumber(u"SpeakerLeft", 100);
        SetNumber(u"SpeakerTop", 700);
        SetNumber(u"SpeakerWidth", 400);
        SetNumber(u"SpeakerHeight", 300);
        Open();
        // The place is chosen as the small window opens, so the main window's position and the
        // speaker's window have to be settled before ChooseEntry.
        wnd->clientOnDesktop = c.main;
        if (c.speakerOpen) wnd->Send(plat::kWmSysCommand, IDM_SPEAKER, 0);
        ChooseEntry();
        fake::FakeTopWindow* small = P().TopWindow();
        ASSERT_NE(small, nullptr);
        // Makes sure the placement checked next is that of the network view's window, as the
        // speaker's may be open as well.
        ASSERT_EQ(small->Title(), kNetworkViewTitle);
        ExpectPlacement(small->Placement(), c.expected);
    }
}

}  // namespace

namespace {

// What the system asks as the program first listens (Windows Firewall) is
// said in the small window, under the address.
TEST_F(NetworkViewTest, TheSmallWindowSaysWhatTheSystemWillAsk) {
    P().network_.notice = {u"first line", u"second line"};
    Open();
    ChooseEntry();
    fake::FakeTopWindow* small = P().TopWindow();
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(small->Paint());
    // Texts are kept in the order they were drawn, which stands here for their order down the
    // window.
    std::vector<plat::WString> texts;
    for (const auto& call : small->Screen().TextCalls()) texts.push_back(call.text);
    const auto url = std::find(texts.begin(), texts.end(), plat::WidenAscii(view().PageUrl()));
    const auto first = std::find(texts.begin(), texts.end(), u"first line");
    ASSERT_NE(url, texts.end());
    ASSERT_NE(first, texts.end());
    EXPECT_LT(url, first);
    // first is known not to be the end, so first + 1 is valid to form; it still has to be checked
    // before it is read.
    ASSERT_NE(first + 1, texts.end());
    EXPECT_EQ(*(first + 1), u"second line");
}

}  // namespace

namespace {

// The window's button turns the view off; a click anywhere else does not.
TEST_F(NetworkViewTest, ItsButtonTurnsTheViewOff) {
    const plat::Rect client{0, 0, kNetworkViewWidth, kNetworkViewHeight};
    // The clicks are worked out from the rectangle the program itself uses, so moving the button
    // does not break the test.
    const plat::Rect button = NetworkViewOffButton(client);
    // Right and bottom are just outside the button, as usual for a rectangle: right - 1 hits and
    // right misses. The 5 pixels added in the near misses keep the other coordinate within the
    // button, so each of them tests a single edge.
    const struct {
        const char* name;
        int x;
        int y;
        bool off;
    } cases[] = {
        {"the button's middle", (button.left + button.right) / 2, (button.top + button.bottom) / 2,
         true},
        {"its top left pixel", button.left, button.top, true},
        {"its bottom right pixel", button.right - 1, button.bottom - 1, true},
        {"just right of it", button.right, button.top + 5, false},
        {"just above it", button.left + 5, button.top - 1, false},
        {"just below it", button.left + 5, button.bottom, false},
        {"just left of it", button.left - 1, button.top + 5, false},
        {"the QR code", kNetworkViewWidth / 2, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Open();
        ChooseEntry();
        fake::FakeTopWindow* small = P().TopWindow();
        ASSERT_NE(small, nullptr);
        ASSERT_TRUE(small->Paint());
        bool drawn = false;
        for (const auto& call : small->Screen().TextCalls())
            drawn = drawn || call.text == kNetworkViewOffButtonText;
        EXPECT_TRUE(drawn) << "the button's text";
        // A hit closes the window, so small must not be used after this; the checks ask the view,
        // the log and the platform instead.
        small->Click(c.x, c.y);
        EXPECT_EQ(view().IsOn(), !c.off);
        EXPECT_EQ(servers().live, c.off ? 0 : 1);
        EXPECT_EQ(P().TopWindow() == nullptr, c.off) << "its window closes with it";
    }
}

}  // namespace
