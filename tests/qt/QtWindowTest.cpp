// The Qt backend in process, on Qt's offscreen platform, running the real
// main dialog over the fake services: the controls as the template lays
// them out, the pause on Esc, the capture failure box, the About box, the
// hot keys whatever control has focus, posting from another thread, and
// the ways the run ends.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <atomic>
#include <thread>

#include "app/OrvaneDlg.h"
#include "platform/Messages.h"
#include "platform/qt/DialogUnits.h"
#include "tests/qt/QtHarness.h"

namespace {

using plat::qt::QtWindow;
using qttest::Later;
using qttest::WaitTicksOrRest;
using qttest::WaitUntil;

constexpr int kNotEnded = -2;

class QtWindowTest : public ::testing::Test {
protected:
    // Runs the main dialog; script runs once the modal loop is going. A
    // script that stops early (a failed assertion) still ends the run.
    int RunMain(const std::function<void(QtWindow&)>& script) {
        COrvaneDlg dialog(platform_);
        Later([&] {
            QtWindow* window = platform_.Innermost();
            ASSERT_NE(window, nullptr);
            script(*window);
            if (!window->Ended()) window->End(kNotEnded);
        });
        return dialog.DoModal();
    }

    static QLineEdit* Edit(QtWindow& window, int id) {
        return qobject_cast<QLineEdit*>(window.Widget().Control(id));
    }
    static QPushButton* Button(QtWindow& window, int id) {
        return qobject_cast<QPushButton*>(window.Widget().Control(id));
    }
    void WaitTicks(QtWindow& window, int ticks) {
        const int until = seen_.Count(window, plat::kWmTimer) + ticks;
        ASSERT_TRUE(WaitUntil([&] { return seen_.Count(window, plat::kWmTimer) >= until; }));
    }
    // A key as the X server reports it: Qt key, scan code and keysym.
    static void Key(QtWindow& window, QEvent::Type type, int qtKey, quint32 scanCode,
                    quint32 keysym) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, scanCode, keysym, 0);
        QCoreApplication::sendEvent(window.Widget().windowHandle(), &event);
    }

    fake::FakePlatform fakes_;
    plat::qt::QtPlatform platform_{qttest::FakeServices(fakes_)};
    qttest::Deliveries seen_{platform_};
};

// The program sets its title on every tick; each change, and a change
// back, still reaches the window.
TEST_F(QtWindowTest, EveryChangeOfTitleReachesTheWindow) {
    const int result = RunMain([](QtWindow& window) {
        const QWidget& widget = window.Widget();
        for (const char16_t* title : {u"Orvane V0.02", u"Orvane V0.02", u"Orvane V0.02 — lost",
                                      u"Orvane V0.02", u"Orvane"}) {
            window.SetTitle(title);
            EXPECT_EQ(widget.windowTitle(), QString::fromUtf16(title));
        }
    });
    EXPECT_EQ(result, kNotEnded);
}

TEST_F(QtWindowTest, ControlsAreLaidOutFromTheTemplateInTheDialogFont) {
    const int result = RunMain([](QtWindow& window) {
        plat::qt::DialogWidget& widget = window.Widget();
        // IPA Gothic at 13 px: average width 7, height 14, as under Wine.
        EXPECT_EQ(widget.Units().averageWidth, 7);
        EXPECT_EQ(widget.Units().height, 14);
        EXPECT_EQ(widget.width(), 642);
        EXPECT_EQ(widget.height(), 352);
        EXPECT_EQ(window.ClientRect().right, 642);
        EXPECT_EQ(window.ClientRect().bottom, 352);
        EXPECT_EQ(widget.windowTitle(), QStringLiteral("Orvane"));

        const plat::qt::DialogTemplate& dialog = *plat::qt::FindDialogTemplate(102);
        ASSERT_EQ(widget.Controls().size(), dialog.controls.size());
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            const plat::qt::ControlTemplate& control = dialog.controls[i];
            QWidget* made = widget.Controls()[i];
            const plat::Rect r = plat::qt::ToPixels(control.rect, widget.Units());
            SCOPED_TRACE(control.id);
            EXPECT_EQ(made->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
            EXPECT_EQ(made->isVisibleTo(&widget), plat::qt::IsVisible(control));
            EXPECT_EQ(made->isEnabled(), plat::qt::IsEnabled(control));
        }
        // Pixel positions that the chart and the Wine screenshots rely on.
        EXPECT_EQ(widget.Control(1)->geometry(), QRect(543, 12, 87, 28));
        EXPECT_EQ(widget.Control(IDC_RING1)->geometry(), QRect(459, 32, 45, 24));
        EXPECT_EQ(Button(window, 1)->text(), QStringLiteral("EXIT"));
        EXPECT_TRUE(Button(window, 1)->isDefault());
        EXPECT_EQ(Button(window, IDC_STOPLAP)->text(), QStringLiteral("STOP(Lap)"));
        // The settings' defaults reach the alarm boxes with the first tick.
        EXPECT_TRUE(WaitUntil([&] { return !Edit(window, IDC_RING1)->text().isEmpty(); }));
        EXPECT_EQ(Edit(window, IDC_RING1)->text(), QStringLiteral("08:00"));
        EXPECT_EQ(Edit(window, IDC_RING2)->text(), QStringLiteral("10:00"));
        EXPECT_EQ(window.ControlText(IDC_RING2), u"10:00");
        // The whole alarm text fits the box.
        const QLineEdit* ring = Edit(window, IDC_RING1);
        EXPECT_LE(ring->fontMetrics().horizontalAdvance(ring->text()),
                  ring->contentsRect().width());

        // Tab order is template order among the controls that take focus.
        std::vector<int> order;
        QWidget* start = widget.Control(1);
        QWidget* w = start;
        do {
            for (const auto& control : dialog.controls) {
                if (widget.Control(control.id) == w && w->focusPolicy() != Qt::NoFocus) {
                    order.push_back(control.id);
                }
            }
            w = w->nextInFocusChain();
        } while (w != start && order.size() < 40);
        const std::vector<int> expected{1,    2,    1000, 1001, 1002, 1003,
                                        1004, 1006, 1007, 1008, 1010, 1011};
        EXPECT_EQ(order, expected);
        Button(window, 1)->click();
    });
    EXPECT_EQ(result, plat::kIdOk);
}

TEST_F(QtWindowTest, FirstPaintShowsTheRasterUnderTheControls) {
    RunMain([&](QtWindow& window) {
        ASSERT_TRUE(WaitUntil([&] { return seen_.PaintHandlerRuns(window) >= 1; }));
        const QImage shot = window.Widget().grab().toImage();
        const QImage drawn = window.Widget().DrawnImage();
        // The digits read the background here; it must be the dialog's.
        EXPECT_EQ(qttest::DrawnPixel(drawn, 10, 10), plat::qt::kDialogBackground);
        int compared = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < 300; ++x) {  // left of every control
                const QRgb p = shot.pixel(x, y);
                const plat::Color c = plat::Rgb(qRed(p), qGreen(p), qBlue(p));
                if (c != qttest::DrawnPixel(drawn, x, y)) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return;
                }
                ++compared;
            }
        }
        EXPECT_EQ(compared, 300 * 352);
        EXPECT_EQ(seen_.PaintHandlerRuns(window), 1);
    });
}

TEST_F(QtWindowTest, EscPausesTheUpdatesAndNeverCloses) {
    RunMain([&](QtWindow& window) {
        QLineEdit* level = Edit(window, IDC_LEVEL);
        Key(window, QEvent::KeyPress, Qt::Key_Escape, 9, 0xff1b);
        Key(window, QEvent::KeyRelease, Qt::Key_Escape, 9, 0xff1b);
        EXPECT_TRUE(window.Widget().isVisible());
        EXPECT_FALSE(window.Ended());
        // Paused: a text put into the box outlives several ticks.
        level->setText(QStringLiteral("typed"));
        ASSERT_TRUE(WaitTicksOrRest(seen_, window, 3));
        EXPECT_EQ(level->text(), QStringLiteral("typed"));
        // Esc again resumes; the next tick writes the program's text back.
        Key(window, QEvent::KeyPress, Qt::Key_Escape, 9, 0xff1b);
        Key(window, QEvent::KeyRelease, Qt::Key_Escape, 9, 0xff1b);
        EXPECT_TRUE(WaitUntil([&] { return level->text().isEmpty(); }));
        EXPECT_FALSE(window.Ended());
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, CaptureFailureShowsOneModalBoxWhileTicksGoOn) {
    fakes_.waveIn_.SetDevices(0);
    int boxes = 0;
    RunMain([&](QtWindow& window) {
        Later([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ++boxes;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("ERROR"));
            EXPECT_EQ(box->text(),
                      QString::fromUtf16(u"オーディオ入力のオープン失敗 \n又はメモリ確保失敗です "
                                         u"\n音量グラフは表示できません "));
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            // The clock's timer goes on under the box.
            WaitTicks(window, 3);
            box->button(QMessageBox::Ok)->click();
        });
        Button(window, IDC_START)->click();
        EXPECT_EQ(boxes, 1);
        // Closing it brings no second box.
        WaitTicks(window, 5);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(qobject_cast<QMessageBox*>(top) != nullptr && top->isVisible());
        }
        Button(window, 1)->click();
    });
    EXPECT_EQ(boxes, 1);
}

TEST_F(QtWindowTest, AboutEntryOfTheContextMenuOpensTheAboutBox) {
    fakes_.waveIn_.SetDevices(1);
    RunMain([&](QtWindow& window) {
        QList<QAction*> actions = window.Widget().actions();
        ASSERT_GE(actions.size(), 2);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), QString::fromUtf16(u"バージョン情報 Orvane(&A)..."));
        EXPECT_EQ(window.Widget().contextMenuPolicy(), Qt::ActionsContextMenu);
        // A running clock gives the tick work, so it does not rest.
        Button(window, IDC_START)->click();
        bool seen = false;
        Later([&] {
            QtWindow* about = platform_.Innermost();
            ASSERT_NE(about, &window);
            seen = true;
            plat::qt::DialogWidget& widget = about->Widget();
            EXPECT_EQ(widget.windowTitle(), QString::fromUtf16(u"バージョン情報 Orvane"));
            EXPECT_TRUE(widget.isModal());
            EXPECT_EQ(widget.parentWidget(), &window.Widget());
            EXPECT_EQ(about->ControlText(1), u"OK");
            ASSERT_EQ(widget.Controls().size(), 4u);
            auto* icon = qobject_cast<QLabel*>(widget.Controls()[0]);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->pixmap().width(), 32);
            EXPECT_EQ(qobject_cast<QLabel*>(widget.Controls()[1])->text(),
                      QStringLiteral("Orvane Version 1.0"));
            // The main dialog ticks on behind it.
            WaitTicks(window, 2);
            qobject_cast<QPushButton*>(widget.Control(1))->click();
        });
        actions[1]->trigger();
        EXPECT_TRUE(seen);
        EXPECT_EQ(platform_.Innermost(), &window);
        EXPECT_FALSE(window.Ended());
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, AboutBoxCloseButtonEndsOnlyTheAboutBox) {
    RunMain([&](QtWindow& window) {
        QList<QAction*> actions = window.Widget().actions();
        ASSERT_GE(actions.size(), 2);
        bool ended = false;
        Later([&] {
            QtWindow* about = platform_.Innermost();
            ASSERT_NE(about, &window);
            // No Cancel button: Close goes through the Cancel command.
            about->Widget().close();
            ended = WaitUntil([&] { return about->Ended(); });
            if (!about->Ended()) about->End(kNotEnded);
        });
        actions[1]->trigger();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(window.Ended());
        EXPECT_TRUE(window.Widget().isVisible());
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, RestoringTheWindowRunsThePaintHandlerAgain) {
    fakes_.waveIn_.SetDevices(1);
    RunMain([&](QtWindow& window) {
        ASSERT_TRUE(WaitUntil([&] { return seen_.PaintHandlerRuns(window) == 1; }));
        window.Widget().showMinimized();
        ASSERT_TRUE(WaitUntil([&] { return window.IsMinimized(); }));
        window.Widget().showNormal();
        // The offscreen platform may report the minimised state as over
        // at once, so showMinimized can bring its own restore.
        EXPECT_TRUE(WaitUntil([&] { return seen_.PaintHandlerRuns(window) >= 2; }));
        const int runs = seen_.PaintHandlerRuns(window);
        EXPECT_LE(runs, 3);
        // Ticks and their drawing alone never run it: the clock runs, so
        // they draw.
        Button(window, IDC_START)->click();
        WaitTicks(window, 3);
        EXPECT_EQ(seen_.PaintHandlerRuns(window), runs);
        Button(window, 1)->click();
    });
}

struct KeyCase {
    const char* name;
    int focus;  // the control with focus
    int qtKey;
    quint32 scanCode;
    quint32 keysym;
    int virtualKey;
    int otherSide;  // the same key on the other side stays up
};

class QtKeyTest : public QtWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(QtKeyTest, KeyStateFollowsTheKeyWhateverHasFocus) {
    const KeyCase& c = GetParam();
    RunMain([&](QtWindow& window) {
        plat::Keyboard& keys = platform_.keyboard();
        window.Widget().Control(c.focus)->setFocus();
        Key(window, QEvent::KeyPress, c.qtKey, c.scanCode, c.keysym);
        EXPECT_LT(keys.GetKeyState(c.virtualKey), 0) << "down while held";
        if (c.otherSide != 0) {
            EXPECT_GE(keys.GetKeyState(c.otherSide), 0);
        }
        Key(window, QEvent::KeyRelease, c.qtKey, c.scanCode, c.keysym);
        EXPECT_GE(keys.GetKeyState(c.virtualKey), 0) << "up after release";
        EXPECT_EQ(keys.GetKeyState(c.virtualKey) & 1, 1) << "toggled once";
        EXPECT_FALSE(window.Ended());
        Button(window, 1)->click();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QtKeyTest,
    ::testing::Values(
        KeyCase{"LeftCtrlOnButton", IDC_START, Qt::Key_Control, 37, 0xffe3, plat::kVkLControl,
                plat::kVkRControl},
        KeyCase{"RightCtrlOnEdit", IDC_RING1, Qt::Key_Control, 105, 0xffe4, plat::kVkRControl,
                plat::kVkLControl},
        KeyCase{"LeftAltOnEdit", IDC_RING2, Qt::Key_Alt, 64, 0xffe9, plat::kVkLMenu,
                plat::kVkRMenu},
        KeyCase{"RightAltOnButton", IDC_REDRAW, Qt::Key_Alt, 108, 0xffea, plat::kVkRMenu,
                plat::kVkLMenu},
        KeyCase{"RightOnButton", IDC_STOPLAP, Qt::Key_Right, 114, 0xff53, plat::kVkRight, 0},
        KeyCase{"RightOnEdit", IDC_RING1, Qt::Key_Right, 114, 0xff53, plat::kVkRight, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return std::string(param.param.name); });

TEST_F(QtWindowTest, RightCtrlInAnEditStartsTheClock) {
    fakes_.waveIn_.SetDevices(1);
    RunMain([&](QtWindow& window) {
        Edit(window, IDC_RING1)->setFocus();
        // Idle, the tick comes to rest: the press alone has to wake it.
        ASSERT_TRUE(WaitUntil([&] { return window.TimersResting(); }));
        Key(window, QEvent::KeyPress, Qt::Key_Control, 105, 0xffe4);
        // START begins the recording, whose first tick names the window so.
        EXPECT_TRUE(WaitUntil(
            [&] { return window.Widget().windowTitle() == QStringLiteral("Orvane V0.02"); }));
        Key(window, QEvent::KeyRelease, Qt::Key_Control, 105, 0xffe4);
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, AutoRepeatKeepsAHeldKeyDown) {
    RunMain([&](QtWindow& window) {
        plat::Keyboard& keys = platform_.keyboard();
        Key(window, QEvent::KeyPress, Qt::Key_Control, 105, 0xffe4);
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 105, 0xffe4, 0,
                                QString(), true);
        QCoreApplication::sendEvent(window.Widget().windowHandle(), &repeatRelease);
        EXPECT_LT(keys.GetKeyState(plat::kVkRControl), 0) << "a repeat's release let go of it";
        QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, 105, 0xffe4, 0,
                              QString(), true);
        QCoreApplication::sendEvent(window.Widget().windowHandle(), &repeatPress);
        EXPECT_EQ(keys.GetKeyState(plat::kVkRControl) & 1, 1) << "a repeat toggled it again";
        Key(window, QEvent::KeyRelease, Qt::Key_Control, 105, 0xffe4);
        EXPECT_GE(keys.GetKeyState(plat::kVkRControl), 0);
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, LosingFocusReleasesEveryKey) {
    RunMain([&](QtWindow& window) {
        plat::Keyboard& keys = platform_.keyboard();
        Key(window, QEvent::KeyPress, Qt::Key_Control, 37, 0xffe3);
        Key(window, QEvent::KeyPress, Qt::Key_Alt, 108, 0xffea);
        ASSERT_LT(keys.GetKeyState(plat::kVkLControl), 0);
        // The releases go to another window; only the loss of focus is seen.
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(window.Widget().windowHandle(), &out);
        EXPECT_GE(keys.GetKeyState(plat::kVkLControl), 0);
        EXPECT_GE(keys.GetKeyState(plat::kVkRMenu), 0);
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, CloseButtonIsTheCloseCommand) {
    const int result = RunMain([](QtWindow& window) {
        window.Widget().close();
        EXPECT_TRUE(window.Ended());
    });
    EXPECT_EQ(result, plat::kIdOk);
}

TEST_F(QtWindowTest, EnterInAnEditIsExit) {
    const int result = RunMain([](QtWindow& window) {
        Edit(window, IDC_RING2)->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, 0xff0d, 0);
        QCoreApplication::sendEvent(window.Widget().windowHandle(), &press);
        EXPECT_TRUE(WaitUntil([&] { return window.Ended(); }));
    });
    EXPECT_EQ(result, plat::kIdOk);
}

TEST_F(QtWindowTest, PostFromAnotherThreadArrivesInOrderAndFailsAfterTheRun) {
    constexpr unsigned kProbe = plat::kWmUser + 77;
    constexpr int kPosts = 200;
    QtWindow* ran = nullptr;
    std::atomic<int> accepted{0};
    RunMain([&](QtWindow& window) {
        ran = &window;
        std::thread poster([&] {
            for (int i = 0; i < kPosts; ++i) {
                if (window.Post(kProbe, static_cast<plat::WParam>(i), 0)) ++accepted;
            }
        });
        poster.join();
        EXPECT_EQ(accepted.load(), kPosts);
        EXPECT_TRUE(WaitUntil([&] { return seen_.Count(window, kProbe) == kPosts; }));
        Button(window, 1)->click();
    });
    ASSERT_NE(ran, nullptr);
}

// An idle program's tick rests; a message, even one left for the next
// tick, and a held key wake it, and it rests again once they are done.
TEST_F(QtWindowTest, AnIdleTickRestsUntilAMessageOrAKeyWakesIt) {
    constexpr unsigned kProbe = plat::kWmUser + 79;
    RunMain([&](QtWindow& window) {
        ASSERT_TRUE(WaitUntil([&] { return window.TimersResting(); }));
        const int ticks = seen_.Count(window, plat::kWmTimer);
        WaitUntil([] { return false; }, std::chrono::milliseconds(350));
        EXPECT_EQ(seen_.Count(window, plat::kWmTimer), ticks) << "a resting timer ticked";

        std::thread poster([&] { EXPECT_TRUE(window.PostBeforeNextTick(kProbe, 0, 0)); });
        poster.join();
        EXPECT_TRUE(WaitUntil([&] { return seen_.Count(window, kProbe) == 1; }))
            << "a message for the next tick waits for a tick that never comes";
        EXPECT_TRUE(WaitUntil([&] { return seen_.Count(window, plat::kWmTimer) > ticks; }));
        EXPECT_TRUE(WaitUntil([&] { return window.TimersResting(); }));

        Key(window, QEvent::KeyPress, Qt::Key_Right, 114, 0xff53);
        const int held = seen_.Count(window, plat::kWmTimer);
        EXPECT_TRUE(WaitUntil([&] { return seen_.Count(window, plat::kWmTimer) >= held + 3; }))
            << "a held hot key is read on every tick";
        EXPECT_FALSE(window.TimersResting());
        Key(window, QEvent::KeyRelease, Qt::Key_Right, 114, 0xff53);
        EXPECT_TRUE(WaitUntil([&] { return window.TimersResting(); }));
        Button(window, 1)->click();
    });
}

// With the clock running and no sound coming, the tick rests until the
// second turns and then comes by itself; a block's message ends the rest
// early and its tick follows it at once.
TEST_F(QtWindowTest, ATimedRestEndsByItselfOrWithAMessage) {
    constexpr unsigned kProbe = plat::kWmUser + 80;
    fakes_.waveIn_.SetDevices(1);
    RunMain([&](QtWindow& window) {
        Button(window, IDC_START)->click();
        ASSERT_TRUE(WaitUntil([&] { return window.TimersResting(); }));
        const int ticks = seen_.Count(window, plat::kWmTimer);
        EXPECT_TRUE(WaitUntil([&] { return seen_.Count(window, plat::kWmTimer) > ticks; }))
            << "the rest never ended";
        ASSERT_TRUE(WaitUntil([&] { return window.TimersResting(); }));
        const int before = seen_.Count(window, plat::kWmTimer);
        std::thread poster([&] { EXPECT_TRUE(window.PostBeforeNextTick(kProbe, 0, 0)); });
        poster.join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(seen_.Count(window, kProbe), 1);
        EXPECT_EQ(seen_.Count(window, plat::kWmTimer), before + 1) << "no tick right after it";
        Button(window, 1)->click();
    });
}

TEST_F(QtWindowTest, AMessageForTheNextTickWakesNothingAndComesJustBeforeIt) {
    constexpr unsigned kProbe = plat::kWmUser + 78;
    RunMain([&](QtWindow& window) {
        // A held hot key keeps the tick from resting.
        Key(window, QEvent::KeyPress, Qt::Key_Right, 114, 0xff53);
        WaitTicks(window, 1);
        const int ticks = seen_.Count(window, plat::kWmTimer);
        std::thread poster([&] { EXPECT_TRUE(window.PostBeforeNextTick(kProbe, 0, 0)); });
        poster.join();
        QCoreApplication::processEvents();
        if (seen_.Count(window, plat::kWmTimer) == ticks) {
            EXPECT_EQ(seen_.Count(window, kProbe), 0) << "it woke the window before the tick";
        }
        ASSERT_TRUE(WaitUntil([&] { return seen_.Count(window, kProbe) == 1; }));
        EXPECT_GT(seen_.Count(window, plat::kWmTimer), ticks);
        Key(window, QEvent::KeyRelease, Qt::Key_Right, 114, 0xff53);
        Button(window, 1)->click();
    });
}

}  // namespace

// The menu's pieces the program builds on: a submenu that tells the
// program as it opens, entries whose text is set again and removed, and
// check marks that only the program turns over, in a submenu or not.
TEST_F(QtWindowTest, SubmenuEntriesKeepTheMarksTheProgramGives) {
    constexpr unsigned kSubmenu = 0x7F00;
    constexpr unsigned kFirst = 0x7F10;
    constexpr unsigned kSecond = 0x7F20;
    RunMain([&](QtWindow& window) {
        const int before = static_cast<int>(window.Widget().actions().size());
        window.AppendSystemSubmenu(kSubmenu, u"Sub(&S)");
        window.AppendSubmenuItem(kSubmenu, kFirst, u"One");
        window.AppendSubmenuItem(kSubmenu, kSecond, u"Two");
        const QList<QAction*> top = window.Widget().actions();
        ASSERT_EQ(top.size(), before + 1);
        QMenu* menu = top.back()->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(top.back()->text(), QStringLiteral("Sub(&S)"));
        ASSERT_EQ(menu->actions().size(), 2);

        const int opened = seen_.Count(window, plat::kWmInitMenuPopup);
        menu->popup(QPoint(0, 0));
        EXPECT_EQ(seen_.Count(window, plat::kWmInitMenuPopup), opened + 1);
        menu->hide();

        window.CheckMenuItem(kSecond, true);
        window.SetMenuItemText(kSecond, u"Two (2)");
        QAction* second = menu->actions()[1];
        EXPECT_EQ(second->text(), QStringLiteral("Two (2)"));
        EXPECT_TRUE(second->isChecked());
        // Choosing an entry sends its command and leaves every mark as it was.
        const int commands = seen_.Count(window, plat::kWmSysCommand);
        second->trigger();
        menu->actions()[0]->trigger();
        EXPECT_EQ(seen_.Count(window, plat::kWmSysCommand), commands + 2);
        EXPECT_TRUE(second->isChecked());
        EXPECT_FALSE(menu->actions()[0]->isChecked());
        // A top-level entry takes a mark as well.
        QAction* speaker = nullptr;
        for (QAction* action : top)
            if (action->text() == QString::fromUtf16(kSpeakerMenuText)) speaker = action;
        ASSERT_NE(speaker, nullptr);
        window.CheckMenuItem(IDM_SPEAKER, true);
        EXPECT_TRUE(speaker->isChecked());
        window.CheckMenuItem(IDM_SPEAKER, false);
        EXPECT_FALSE(speaker->isChecked());

        window.RemoveSubmenuItem(kFirst);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions()[0], second);
        window.End(0);
    });
}
