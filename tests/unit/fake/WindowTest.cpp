// The fake window delivers messages the way a dialog's thread would see
// them: posts in order from any thread, edit boxes notifying their changes,
// Close on a dialog without a usable Cancel button only beeping.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "platform/fake/FakePlatform.h"

namespace {

// Runs the fake window against a dialog that logs what reaches its window procedure, then compares
// that log with the counters and state the window keeps. GoogleTest builds a fresh platform and
// dialog for each test, so nothing carries over between them. A test usually opens the dialog
// first. Sent messages then arrive at once, while posted ones wait until Pump, which returns how
// many it dispatched. Tests that open the dialog and then look at a single step clear the log just
// before it.
constexpr unsigned kPosted = plat::kWmUser + 1;

// Records every message and then gives it the framework's handling.
class RecordingDialog : public plat::Dialog {
public:
    using plat::Dialog::Dialog;
    std::vector<plat::Message> seen;
    bool initialised = false;

protected:
    bool OnInitDialog() override {
        initialised = true;
        return plat::Dialog::OnInitDialog();
    }
    plat::LResult WindowProc(unsigned message, plat::WParam wParam, plat::LParam lParam) override {
        // Logged before the base handling, so a message that triggers another one while being
        // handled still stands ahead of it in the log.
        seen.push_back({message, wParam, lParam});
        return plat::Dialog::WindowProc(message, wParam, lParam);
    }
};

class Window : public ::testing::Test {
protected:
    fake::FakePlatform platform;
    // Declared after platform because its constructor takes it: members are built in declaration
    // order and destroyed in reverse.
    RecordingDialog dialog{platform, 7};
};

TEST_F(Window, PostsFromOtherThreadsArriveInOrder) {
    fake::FakeWindow& window = platform.Open(7, dialog);
    EXPECT_TRUE(dialog.initialised);
    std::thread poster([&] {
        for (int i = 0; i < 500; ++i) window.Post(kPosted, static_cast<plat::WParam>(i), 0);
    });
    // Pump may return 0 while the poster thread is behind, so the counts are summed until all 500
    // posts are through.
    std::size_t pumped = 0;
    while (pumped < 500) pumped += window.Pump();
    poster.join();
    // Exactly 500 also means that opening the dialog left no entry in the log, although
    // OnInitDialog has run.
    ASSERT_EQ(dialog.seen.size(), 500u);
    for (std::size_t i = 0; i < dialog.seen.size(); ++i) ASSERT_EQ(dialog.seen[i].wParam, i);
}

TEST_F(Window, EditBoxesNotifyTextSetByTheProgramOrTheUser) {
    // Makes 1010 an edit box of dialog 7. Control 1000 is left out, so it takes text below without
    // a notification.
    platform.editBoxes[7] = {1010};
    fake::FakeWindow& window = platform.Open(7, dialog);
    struct Case {
        int control;
        bool byUser;
        bool notifies;
    };
    const Case cases[] = {{1010, false, true}, {1010, true, true}, {1000, false, false}};
    for (const Case& c : cases) {
        dialog.seen.clear();
        if (c.byUser)
            window.TypeText(c.control, u"08:00");
        else
            window.SetControlText(c.control, u"08:00");
        EXPECT_EQ(window.ControlText(c.control), u"08:00");
        // The emptiness test must come first, since control 1000 leaves no entry to index.
        const bool notified =
            !dialog.seen.empty() &&
            dialog.seen[0].wParam == plat::MakeCommandWParam(c.control, plat::kEnChange);
        EXPECT_EQ(notified, c.notifies) << c.control << c.byUser;
    }
    // The loop wrote to 1010 twice, once through SetControlText and once through TypeText; only
    // the program's own write counts.
    EXPECT_EQ(window.SetTextCount(1010), 1);
}

TEST_F(Window, CloseOnlyBeepsAndEndStopsTheQueue) {
    fake::FakeWindow& window = platform.Open(7, dialog);
    window.Send(plat::kWmSysCommand, plat::kScClose, 0);
    EXPECT_EQ(window.WarningBeeps(), 1);
    EXPECT_FALSE(window.Ended());
    // The system command went through default handling, which turned it into a close message that
    // ended up there too.
    EXPECT_EQ(window.DefaultProcessed().back().id, plat::kWmClose);
    window.Post(kPosted, 1, 0);
    window.Post(plat::kWmCommand, plat::MakeCommandWParam(plat::kIdOk, plat::kBnClicked), 0);
    // Queued before the pump, while the dialog is still open; the post after the end is refused
    // instead.
    window.Post(kPosted, 2, 0);
    EXPECT_EQ(window.Pump(), 2u);  // OK ends the dialog; the rest is never dispatched
    EXPECT_TRUE(window.Ended());
    EXPECT_EQ(window.Result(), plat::kIdOk);
    EXPECT_FALSE(window.Post(kPosted, 3, 0));
}

TEST_F(Window, ARepaintEndsWithAValidatedWindow) {
    fake::FakeWindow& window = platform.Open(7, dialog);
    auto& screen = static_cast<fake::FakeSurface&>(window.OwnSurface());
    EXPECT_EQ(screen.Width(), 642);
    // A colour unlike the background, so the check below can tell that the repaint really covered
    // this pixel.
    screen.SetPixel(5, 5, plat::Rgb(1, 2, 3));
    window.Invalidate();
    window.Post(kPosted, 0, 0);
    // One posted message plus one paint, although the window was invalidated before the post.
    EXPECT_EQ(window.Pump(), 2u);
    EXPECT_EQ(dialog.seen.back().id, plat::kWmPaint);  // after the posted message
    EXPECT_EQ(window.BasePaints(), 1);
    EXPECT_EQ(screen.Pixel(5, 5), fake::kDialogBackground);
    EXPECT_TRUE(window.Errors().empty());
}

TEST_F(Window, ModalRunsUseTheirHookOrPumpUntilTheEnd) {
    // The hook stands in for the modal loop: its return value becomes the result of DoModal.
    platform.onModal[100] = [](fake::FakeWindow& w) {
        w.Click(plat::kIdCancel);
        return w.Result();
    };
    RecordingDialog about(platform, 100);
    EXPECT_EQ(about.DoModal(), plat::kIdCancel);
    EXPECT_FALSE(about.HasWindow());
    // Without a hook and with nothing queued the run never ends.
    EXPECT_EQ(dialog.DoModal(), -1);
    // Runs are listed by dialog id in call order, including the one that came back with -1.
    EXPECT_EQ(platform.ModalRuns(), (std::vector<int>{100, 7}));
}

TEST_F(Window, MessageBoxRunsItsHookAndTimerTicks) {
    fake::FakeWindow& window = platform.Open(7, dialog);
    // Starts at -1 so that a hook that never ran differs from one that pumped nothing.
    int pumpedInside = -1;
    window.onMessageBox = [&](fake::FakeWindow& w) {
        pumpedInside = static_cast<int>(w.Pump());
        return 1;
    };
    // Left queued on purpose: the pump inside the message box must deliver it.
    window.Post(kPosted, 0, 0);
    EXPECT_EQ(window.MessageBox(u"text", u"ERROR", plat::kMbIconError), 1);
    EXPECT_EQ(pumpedInside, 1);
    ASSERT_EQ(window.MessageBoxes().size(), 1u);
    EXPECT_EQ(window.MessageBoxes()[0].caption, u"ERROR");

    dialog.seen.clear();
    window.Tick();
    EXPECT_TRUE(dialog.seen.empty());  // no timer yet
    EXPECT_EQ(window.SetTimer(1, 100), 1u);
    // The tick delivers the timer message directly, with no Pump and no wait for the interval.
    window.Tick();
    ASSERT_EQ(dialog.seen.size(), 1u);
    EXPECT_EQ(dialog.seen[0].id, plat::kWmTimer);
    EXPECT_EQ(dialog.seen[0].wParam, 1u);
    window.SetTimerFails(true);
    EXPECT_EQ(window.SetTimer(2, 100), 0u);
}

}  // namespace

namespace {

// The fake's menu pieces, as the program's tests rely on them: each misuse
// is an error, and a submenu tells the dialog its own id as it opens.
TEST_F(Window, SubmenusAndCheckMarksFollowWhatTheProgramAppended) {
    fake::FakeWindow& window = platform.Open(7, dialog);
    window.AppendSystemMenuItem(0x10, u"Top");
    window.AppendSystemSubmenu(0x100, u"Sub");
    window.AppendSubmenuItem(0x100, 0x200, u"A");
    window.AppendSubmenuItem(0x100, 0x210, u"B");
    // Four appends but two entries: items of a submenu are kept apart from the top level.
    ASSERT_EQ(window.SystemMenu().size(), 2u);
    EXPECT_TRUE(window.SystemMenu()[1].submenu);
    EXPECT_EQ(window.Submenu(0x100),
              (std::vector<fake::MenuItem>{{false, 0x200, u"A"}, {false, 0x210, u"B"}}));

    window.CheckMenuItem(0x210, true);
    window.CheckMenuItem(0x10, true);
    window.SetMenuItemText(0x210, u"B (2)");
    // Checked after the text change, which must leave the check mark in place.
    EXPECT_TRUE(window.MenuItemChecked(0x210));
    EXPECT_TRUE(window.MenuItemChecked(0x10));
    EXPECT_FALSE(window.MenuItemChecked(0x200));
    EXPECT_EQ(window.Submenu(0x100)[1].text, u"B (2)");

    dialog.seen.clear();
    window.OpenSubmenu(0x100);
    ASSERT_EQ(dialog.seen.size(), 1u);
    EXPECT_EQ(dialog.seen[0].id, plat::kWmInitMenuPopup);
    EXPECT_EQ(dialog.seen[0].wParam, 0x100u);

    window.RemoveSubmenuItem(0x210);
    EXPECT_EQ(window.Submenu(0x100), (std::vector<fake::MenuItem>{{false, 0x200, u"A"}}));
    // Asking about a removed item answers false and, as the next line shows, records no error.
    EXPECT_FALSE(window.MenuItemChecked(0x210));
    EXPECT_TRUE(window.Errors().empty());

    struct Misuse {
        std::function<void()> call;
    };
    // Submenu 0x300 was never appended, 0x200 is already in its submenu, and 0x210 was removed
    // above.
    const Misuse misuses[] = {
        {[&] { window.AppendSubmenuItem(0x300, 0x220, u"x"); }},
        {[&] { window.AppendSubmenuItem(0x100, 0x200, u"again"); }},
        {[&] { window.RemoveSubmenuItem(0x210); }},
        {[&] { window.CheckMenuItem(0x210, true); }},
        {[&] { window.SetMenuItemText(0x210, u"gone"); }},
        {[&] { window.OpenSubmenu(0x300); }},
    };
    std::size_t errors = 0;
    for (const Misuse& misuse : misuses) {
        misuse.call();
        // Each misuse must add exactly one error, so the expected size runs from 1 to 6; this
        // relies on the list being empty before the loop.
        EXPECT_EQ(window.Errors().size(), ++errors);
    }
}

}  // namespace
