// A window inspector for the black-box tests, on only when the program is
// started with ORVANE_PROBE=1: it reads one command a line from standard
// input and answers one line on standard output, as the Wine tests' probe
// program does with its Windows calls. It sees the program only through
// the platform's Inspection.h: the windows the platform keeps, and, as its
// watch, the paints and texts it counts and keeps itself.
//   title            the main dialog's title
//   text <id>        a control's text, tabs, newlines and backslashes escaped
//   client           client width, height and origin in screen pixels
//   rect <id>        a control's x, y, width, height, visible and enabled
//   paints           how many times the main dialog was painted to the screen
//   modal            the title of the modal window in front, or "-"
//   speaker          the speaker's display: x, y, width, height of its client
//                    in screen pixels, 1 when full screen, its paints and the
//                    last text drawn; "-" when it is closed
//   screens          each screen's name, x, y, width and height, one per tab group
//   sendbuffer       the bytes of send buffer the X connection has for requests
//   platform         the Qt platform the program runs on: "xcb", "wayland",
//                    "offscreen"
//   paths            which way each X-only path goes, as name and way:
//                    "focus" xcb (keys let go on the X focus events) or qt
//                    (on Qt's focus events); "speaker" shared, backing
//                    (Qt's backing store) or "-" when it is closed;
//                    "sendbuffer" xcb (widened) or none (no X connection)
//   menu             the main dialog's context menu: each entry's text and
//                    1 when enabled, 0 when not; "-" and 0 for a separator
//   popup            the same for the popup menu open, or "-"
//   submenu <n>      the same for the submenu of the menu's nth entry (from 0)
//   checked          the texts of the checked entries of the menu and its
//                    submenus, or "-"
//   focus            the title of the program's window that has the keyboard,
//                    or "-" when another client's has it
//   drawn <path>     paints what is due and writes the main dialog's raster
//                    as the program drew it to a PPM file: "saved <w> <h>"
//   onscreen         paints what is due, reads the main dialog back from the
//                    X server and compares it with what the program drew,
//                    controls left out: "same <w> <h>", or "differ <count>
//                    first <x> <y> drawn <rgb> shown <rgb>"; "unsupported
//                    <why>" where the screen cannot be read back (off X, or
//                    nothing read)
//   speakeronscreen  the same for the speaker's display, whole, then the way
//                    its pixels go to the server: "shared" (shared memory)
//                    or "backing" (Qt's backing store)
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/Inspection.h"

namespace plat::qt {

class Probe final : public QObject, private WindowWatch {
public:
    // Null unless the environment asks for the probe; it watches the
    // platform, which must outlive it, until it goes.
    static std::unique_ptr<Probe> FromEnvironment(Inspection& platform);
    ~Probe() override;
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

private:
    explicit Probe(Inspection& platform);
    void ReadCommands();
    std::string Answer(const std::string& command) const;
    // The answer about main as the main dialog's window.
    std::string AnswerFor(const std::string& command, QtWindow* main) const;
    QtWindow* MainWindow() const;

    // WindowWatch
    void OnPainted(const QtWindow& window) override;
    void OnTopOpened(const QtTopWindow& window) override;
    void OnTopClosed(const QtTopWindow& window) override;
    void OnTopText(const QtTopWindow& window, const WString& text) override;
    void OnTopRendered(const QtTopWindow& window) override;

    struct TopRecord {
        int renders = 0;
        WString lastText;
        // The texts of the last render, which is told as it begins.
        std::vector<WString> drawn;
    };

    Inspection& platform_;
    QSocketNotifier notifier_;
    std::string pending_;
    int mainPaints_ = 0;
    std::map<const QtTopWindow*, TopRecord> tops_;
};

}  // namespace plat::qt
