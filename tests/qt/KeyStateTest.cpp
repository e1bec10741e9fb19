// The key state's rules without X: what each key and focus event leaves
// down, as tables of event sequences, and the decoding of the xcb events
// that carry a focus change or a key event's time.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/qt/KeyState.h"
#include "platform/qt/XcbFocusWatch.h"

namespace plat::qt {
namespace {

// Replays key presses, releases and focus changes into a KeyState and checks the word each key
// reads afterwards. Three tables cover the layers separately: which reaction a focus change calls
// for, what a whole sequence of events leaves down, and how raw xcb events decode into focus
// changes and key times. One further test sends real Qt key events through an event filter, so
// that the time carried by the event reaches the same rules. Times are X server times in
// milliseconds, and their order against the last focus change decides whether a press counts.
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kControlR = 0xffe4;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kLeft = 0xff51;  // not one of the program's keys
// Key codes of the X server's default evdev keymap.
constexpr std::uint32_t kRightCode = 114;
constexpr std::uint32_t kControlLCode = 37;
constexpr std::uint32_t kControlRCode = 105;
constexpr std::uint32_t kAltLCode = 64;

// ----- which focus change clears what ---------------------------------------

struct ReactionCase {
    const char* name;
    // Given as gained, mode, withinWindow, so {false, Grab, false} is a focus loss caused by a
    // grab.
    FocusChange change;
    FocusReaction reaction;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ReactionCase& c, std::ostream* out) {
    *out << c.name;
}

class FocusReactionTest : public ::testing::TestWithParam<ReactionCase> {};

// The cases come down to four outcomes. A loss releases all keys, whatever its mode, unless focus
// went to a window inside ours, which keeps them. A gain that ends a grab releases all keys too;
// the other gains release just the keys that the server reports as up.
TEST_P(FocusReactionTest, FocusChangeClearsWhatItsReleasesCannotReach) {
    EXPECT_EQ(ReactionTo(GetParam().change), GetParam().reaction);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusReactionTest,
    ::testing::Values(
        ReactionCase{"OutToAGrab", {false, FocusMode::Grab, false}, FocusReaction::ReleaseAll},
        ReactionCase{
            "OutToAnotherWindow", {false, FocusMode::Normal, false}, FocusReaction::ReleaseAll},
        ReactionCase{
            "OutWhileGrabbed", {false, FocusMode::WhileGrabbed, false}, FocusReaction::ReleaseAll},
        ReactionCase{"OutAtTheEndOfOurOwnGrab",
                     {false, FocusMode::Ungrab, false},
                     FocusReaction::ReleaseAll},
        ReactionCase{
            "OutToAWindowInsideOurs", {false, FocusMode::Normal, true}, FocusReaction::Keep},
        ReactionCase{
            "InAtTheEndOfAGrab", {true, FocusMode::Ungrab, false}, FocusReaction::ReleaseAll},
        ReactionCase{
            "InFromAnotherWindow", {true, FocusMode::Normal, false}, FocusReaction::ReleaseKeysUp},
        ReactionCase{"InFromAWindowInsideOurs",
                     {true, FocusMode::Normal, true},
                     FocusReaction::ReleaseKeysUp},
        ReactionCase{
            "InToOurOwnGrab", {true, FocusMode::Grab, false}, FocusReaction::ReleaseKeysUp},
        ReactionCase{"InWhileGrabbed",
                     {true, FocusMode::WhileGrabbed, false},
                     FocusReaction::ReleaseKeysUp}),
    [](const ::testing::TestParamInfo<ReactionCase>& param) {
        // Becomes the suffix of the test's name, so each name must be unique in its table and hold
        // only letters, digits and underscores.
        return std::string(param.param.name);
    });

// ----- the key state after a sequence of events -----------------------------

ServerKeys ServerKeysDown(std::initializer_list<std::uint32_t> keycodes) {
    // Value-initialised, so every key code not listed reads as up.
    ServerKeys keys{};
    // One bit for each key code, lowest bit first, as in the X keymap reply. Code 114 lands in
    // byte 14 (114 / 8) at bit 2 (114 % 8), which sets that byte to 0x04.
    for (const std::uint32_t code : keycodes) keys[code / 8] |= 1u << (code % 8);
    return keys;
}

// One event as the key state receives it.
struct Step {
    // UngrabIn is a focus gain too, kept apart from FocusIn because it must release all keys
    // without asking for the keymap. EventLoopTurns is no key or focus event: it lets the work the
    // key state has posted to itself run.
    enum class Kind { Press, Release, FocusOut, FocusIn, UngrabIn, EventLoopTurns };
    Kind kind;
    std::uint32_t keysym = 0;
    std::uint32_t keycode = 0;
    std::uint32_t time = 0;  // of a press; of the last key event before a focus change
    std::optional<ServerKeys> serverKeys;  // the keymap a FocusIn reads (none: the query fails)
};

Step Press(std::uint32_t keysym, std::uint32_t keycode, std::uint32_t time) {
    return {Step::Kind::Press, keysym, keycode, time, {}};
}
// A release carries neither key code nor time, since KeyState::Release takes the keysym alone;
// there is no staleness to judge for it.
Step Release(std::uint32_t keysym) {
    return {Step::Kind::Release, keysym, 0, 0, {}};
}
Step FocusOut(std::uint32_t lastKeyTime) {
    return {Step::Kind::FocusOut, 0, 0, lastKeyTime, {}};
}
Step UngrabIn(std::uint32_t lastKeyTime) {
    return {Step::Kind::UngrabIn, 0, 0, lastKeyTime, {}};
}
// An empty optional plays a keymap query that failed, which must leave the held keys as they are;
// a keymap with no bits set says instead that all keys are up.
Step FocusIn(std::optional<ServerKeys> serverKeys) {
    return {Step::Kind::FocusIn, 0, 0, 0, serverKeys};
}
Step EventLoopTurns() {
    return {Step::Kind::EventLoopTurns, 0, 0, 0, {}};
}

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::map<int, std::uint16_t> words;  // GetKeyState afterwards; keys not named read 0
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyStateSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// Each case starts from a fresh KeyState, so toggle bits count presses of that case only. The
// steps run in order, and the words are read once, after the last of them.
TEST_P(KeyStateSequenceTest, LeavesEachKeyAsExpected) {
    KeyState keys;
    int serverKeyQueries = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
            case Step::Kind::Press:
                keys.Press(step.keysym, step.keycode, step.time);
                break;
            case Step::Kind::Release:
                keys.Release(step.keysym);
                break;
            case Step::Kind::FocusOut:
            case Step::Kind::FocusIn:
            case Step::Kind::UngrabIn: {
                FocusChange change;
                change.gained = step.kind != Step::Kind::FocusOut;
                // FocusOut takes Grab here, and so does FocusIn until the next line turns it into
                // Normal.
                change.mode =
                    step.kind == Step::Kind::UngrabIn ? FocusMode::Ungrab : FocusMode::Grab;
                if (step.kind == Step::Kind::FocusIn) change.mode = FocusMode::Normal;
                // The keymap is passed as a callback, so the key state decides whether to pay for
                // the query; the counter records each time it does.
                keys.OnFocusChange(change, step.time, [&] {
                    ++serverKeyQueries;
                    return step.serverKeys;
                });
                break;
            }
            case Step::Kind::EventLoopTurns:
                // Delivers what is posted to this object at once, without running an event loop.
                // That ends the batch in which older presses count as stale: after FocusOut(100)
                // and this step, a press at time 100 is accepted.
                QCoreApplication::sendPostedEvents(&keys);
                break;
        }
    }
    // All five keys are read in every case, so a step that wrongly touches another key fails as
    // well, even when the table does not name that key.
    for (const int key : {kVkLControl, kVkRControl, kVkLMenu, kVkRMenu, kVkRight}) {
        const auto it = GetParam().words.find(key);
        const std::uint16_t expected = it == GetParam().words.end() ? 0 : it->second;
        EXPECT_EQ(static_cast<std::uint16_t>(keys.GetKeyState(key)), expected) << "key " << key;
    }
    // The keymap is a round trip to the server: asked only on a FocusIn
    // that is not the end of a grab.
    int focusIns = 0;
    for (const Step& step : GetParam().steps) focusIns += step.kind == Step::Kind::FocusIn;
    // GrabTakesTheRelease, for one, has a FocusOut and an UngrabIn but no FocusIn, so it expects
    // zero queries.
    EXPECT_EQ(serverKeyQueries, focusIns);
}

constexpr std::uint16_t kUp = 0x0000;
// The toggle bit survives a release, which tells a key that was pressed and let go from one whose
// press never counted: the latter reads 0x0000.
constexpr std::uint16_t kUpToggled = 0x0001;
constexpr std::uint16_t kDown = 0xFF80;
constexpr std::uint16_t kDownToggled = 0xFF81;

// Toggling follows accepted presses: press, release, press gives 0xFF81, 0x0001, 0xFF80, while a
// repeat on a held key leaves 0xFF81. After a focus change at 100, a press at 90 or 100 is stale
// and one at 101 counts. The order must hold across the wrap of the 32-bit clock: against
// 0xFFFFFFF0, the time 0xFFFFFFE0 is 16 earlier and stale, but 5 is 21 later and counts, though it
// is the smaller number.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyStateSequenceTest,
    ::testing::Values(
        SequenceCase{"PressHoldsAndReleaseLetsGo",
                     {Press(kRight, kRightCode, 100), Release(kRight)},
                     {{kVkRight, kUpToggled}}},
        SequenceCase{"HeldKeyReadsDown",
                     {Press(kControlR, kControlRCode, 100)},
                     {{kVkRControl, kDownToggled}}},
        SequenceCase{"RepeatedPressTogglesOnce",
                     {Press(kRight, kRightCode, 100), Press(kRight, kRightCode, 140)},
                     {{kVkRight, kDownToggled}}},
        SequenceCase{
            "SecondPressTogglesBack",
            {Press(kRight, kRightCode, 100), Release(kRight), Press(kRight, kRightCode, 300)},
            {{kVkRight, kDown}}},
        SequenceCase{"LeftAndRightCtrlApart",
                     {Press(kControlR, kControlRCode, 100), Release(kControlL)},
                     {{kVkRControl, kDownToggled}}},
        SequenceCase{"OtherKeysChangeNothing",
                     {Press(kLeft, 113, 100), Press(kAltL, kAltLCode, 110), Release(kLeft)},
                     {{kVkLMenu, kDownToggled}}},
        // Another client grabs the keyboard while the key is held: the
        // release goes to it.
        SequenceCase{"GrabTakesTheRelease",
                     {Press(kRight, kRightCode, 100), FocusOut(100), UngrabIn(100)},
                     {{kVkRight, kUpToggled}}},
        SequenceCase{
            "GrabReleasesEveryKeyHeld",
            {Press(kControlL, kControlLCode, 100), Press(kAltL, kAltLCode, 120), FocusOut(120)},
            {{kVkLControl, kUpToggled}, {kVkLMenu, kUpToggled}}},
        SequenceCase{"EndOfAGrabAloneReleases",
                     {Press(kRight, kRightCode, 100), UngrabIn(100)},
                     {{kVkRight, kUpToggled}}},
        SequenceCase{"PressAfterTheGrabCounts",
                     {Press(kRight, kRightCode, 100), FocusOut(100), UngrabIn(100), Release(kRight),
                      Press(kRight, kRightCode, 400)},
                     {{kVkRight, kDown}}},
        // Qt hands a press read before the FocusOut to the window after it.
        SequenceCase{"PressReadBeforeTheGrabArrivingAfterItDoesNotCount",
                     {FocusOut(100), UngrabIn(100), Press(kRight, kRightCode, 100)},
                     {}},
        SequenceCase{"EarlierPressArrivingLateDoesNotCount",
                     {FocusOut(100), Press(kAltL, kAltLCode, 90)},
                     {}},
        SequenceCase{"PressNewerThanTheFocusChangeCounts",
                     {FocusOut(100), UngrabIn(100), Press(kRight, kRightCode, 101)},
                     {{kVkRight, kDownToggled}}},
        SequenceCase{"OnlyTheBatchInReadingIsStale",
                     {FocusOut(100), EventLoopTurns(), Press(kRight, kRightCode, 100)},
                     {{kVkRight, kDownToggled}}},
        SequenceCase{"StaleTimesWrapWithTheServerClock",
                     {FocusOut(0xFFFFFFF0u), Press(kRight, kRightCode, 0xFFFFFFE0u),
                      Press(kControlR, kControlRCode, 5)},
                     {{kVkRControl, kDownToggled}}},
        // Focus back from elsewhere: the keymap may release, never press.
        SequenceCase{"FocusInReleasesAKeyTheServerHasUp",
                     {Press(kRight, kRightCode, 100), FocusIn(ServerKeysDown({}))},
                     {{kVkRight, kUpToggled}}},
        SequenceCase{"FocusInKeepsAKeyStillHeld",
                     {Press(kRight, kRightCode, 100), Press(kAltL, kAltLCode, 110),
                      FocusIn(ServerKeysDown({kRightCode}))},
                     {{kVkRight, kDownToggled}, {kVkLMenu, kUpToggled}}},
        SequenceCase{"FocusInNeverPressesAgainAKeyReleased",
                     {Press(kRight, kRightCode, 100), Release(kRight),
                      FocusIn(ServerKeysDown({kRightCode}))},
                     {{kVkRight, kUpToggled}}},
        SequenceCase{"FocusInNeverPressesAKeyTheWindowDidNotGet",
                     {FocusIn(ServerKeysDown({kRightCode, kControlLCode, kAltLCode}))},
                     {}},
        SequenceCase{"FocusInWithoutAKeymapChangesNothing",
                     {Press(kRight, kRightCode, 100), FocusIn(std::nullopt)},
                     {{kVkRight, kDownToggled}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& param) {
        return std::string(param.param.name);
    });

// The window's key events reach the rules with their X time.
TEST(KeyStateEvents, AKeyEventsTimeDecidesWhetherItIsStale) {
    KeyState keys;
    QWindow window;
    // As an event filter, the key state sees the window's events before the window does, so the
    // test needs no handler in the window and never has to show it.
    window.installEventFilter(&keys);
    auto send = [&](QEvent::Type type, std::uint32_t time) {
        // The native fields carry the X values: the scan code is the key code, and the native
        // virtual key is the keysym. Qt::Key_Right alone would not tell the left Ctrl from the
        // right one.
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, kRightCode, kRight, 0);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&window, &event);
    };
    // Sets the mark at 500 that the sends below are measured against. The callback can return
    // nothing, as a focus loss does not ask for the keymap.
    keys.OnFocusChange({false, FocusMode::Grab, false}, 500, [] { return std::nullopt; });
    send(QEvent::KeyPress, 450);
    EXPECT_EQ(static_cast<std::uint16_t>(keys.GetKeyState(kVkRight)), kUp) << "read before";
    // Later than 500, so it counts. The word must be 0xFF81: had the press at 450 flipped the
    // toggle as well, this one would have flipped it back and left 0xFF80.
    send(QEvent::KeyPress, 550);
    EXPECT_EQ(static_cast<std::uint16_t>(keys.GetKeyState(kVkRight)), kDownToggled);
    send(QEvent::KeyRelease, 600);
    EXPECT_EQ(static_cast<std::uint16_t>(keys.GetKeyState(kVkRight)), kUpToggled);
}

// ----- decoding the X events ------------------------------------------------

struct DecodeCase {
    const char* name;
    // May include bit 0x80, which X sets on events that a client sent with SendEvent.
    std::uint8_t responseType;
    // The key code for key events; for focus events, how the two windows are related, where
    // INFERIOR means focus moved between ours and one inside it.
    std::uint8_t detail;
    std::uint8_t mode;
    std::optional<FocusChange> focus;
    // Set for key presses and releases alone. No case has both this and a focus change, and Expose
    // and ButtonPress have neither.
    std::optional<std::uint32_t> keyTime;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class XcbDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Builds the raw bytes of one event, decodes them and compares both halves of the result, so an
// event must yield what is expected and nothing besides.
TEST_P(XcbDecodeTest, FocusChangesAndKeyTimesAreRead) {
    const DecodeCase& c = GetParam();
    // Every event Qt hands over is 32 bytes long.
    union {
        // Being first and the largest member, this one gives the union its full size and is what
        // the empty braces zero. The focus struct alone is shorter than an event, so a decoder
        // reading a whole event would run past it.
        xcb_generic_event_t generic;
        xcb_focus_in_event_t focus;
        xcb_key_press_event_t key;
    } event{};
    // The mask drops the SendEvent bit, so a sent key event would be filled in as a key event too.
    if ((c.responseType & 0x7f) == XCB_KEY_PRESS || (c.responseType & 0x7f) == XCB_KEY_RELEASE) {
        event.key.response_type = c.responseType;
        event.key.detail = c.detail;
        event.key.time = 123456;
    } else {
        // Expose and ButtonPress are filled in here as well. Only their type and detail matter, as
        // the decoder has to turn them down by type.
        event.focus.response_type = c.responseType;
        event.focus.detail = c.detail;
        event.focus.mode = c.mode;
    }
    const XcbKeyFacts facts = DecodeXcbEvent(&event);
    // Stops the test when just one side has a focus change; going on would dereference an empty
    // optional below.
    ASSERT_EQ(facts.focus.has_value(), c.focus.has_value());
    if (c.focus) {
        EXPECT_EQ(facts.focus->gained, c.focus->gained);
        EXPECT_EQ(facts.focus->mode, c.focus->mode);
        EXPECT_EQ(facts.focus->withinWindow, c.focus->withinWindow);
    }
    // Compares the optionals themselves: two empty ones are equal, and an empty one never equals a
    // time, not even 0.
    EXPECT_EQ(facts.keyTime, c.keyTime);
}

// Only the INFERIOR detail sets withinWindow; ANCESTOR, NONLINEAR and POINTER leave it false. The
// event sent by a client, with 0x80 added to its type, must decode just like a plain FocusOut.
INSTANTIATE_TEST_SUITE_P(
    Cases, XcbDecodeTest,
    ::testing::Values(
        DecodeCase{"FocusOutGrab", XCB_FOCUS_OUT, XCB_NOTIFY_DETAIL_ANCESTOR, XCB_NOTIFY_MODE_GRAB,
                   FocusChange{false, FocusMode::Grab, false}, std::nullopt},
        DecodeCase{"FocusInUngrab", XCB_FOCUS_IN, XCB_NOTIFY_DETAIL_ANCESTOR,
                   XCB_NOTIFY_MODE_UNGRAB, FocusChange{true, FocusMode::Ungrab, false},
                   std::nullopt},
        DecodeCase{"FocusOutNormal", XCB_FOCUS_OUT, XCB_NOTIFY_DETAIL_NONLINEAR,
                   XCB_NOTIFY_MODE_NORMAL, FocusChange{false, FocusMode::Normal, false},
                   std::nullopt},
        DecodeCase{"FocusInWhileGrabbed", XCB_FOCUS_IN, XCB_NOTIFY_DETAIL_NONLINEAR,
                   XCB_NOTIFY_MODE_WHILE_GRABBED, FocusChange{true, FocusMode::WhileGrabbed, false},
                   std::nullopt},
        DecodeCase{"FocusOutToAnInnerWindow", XCB_FOCUS_OUT, XCB_NOTIFY_DETAIL_INFERIOR,
                   XCB_NOTIFY_MODE_NORMAL, FocusChange{false, FocusMode::Normal, true},
                   std::nullopt},
        DecodeCase{"FocusOutPointer", XCB_FOCUS_OUT, XCB_NOTIFY_DETAIL_POINTER,
                   XCB_NOTIFY_MODE_GRAB, FocusChange{false, FocusMode::Grab, false}, std::nullopt},
        DecodeCase{"FocusOutSentByAClient", XCB_FOCUS_OUT | 0x80, XCB_NOTIFY_DETAIL_NONLINEAR,
                   XCB_NOTIFY_MODE_GRAB, FocusChange{false, FocusMode::Grab, false}, std::nullopt},
        DecodeCase{"KeyPress", XCB_KEY_PRESS, 114, 0, std::nullopt, 123456u},
        DecodeCase{"KeyRelease", XCB_KEY_RELEASE, 114, 0, std::nullopt, 123456u},
        DecodeCase{"Expose", XCB_EXPOSE, 0, 0, std::nullopt, std::nullopt},
        DecodeCase{"ButtonPress", XCB_BUTTON_PRESS, 1, 0, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace plat::qt
