// Implements Probe: the commands read, each answered from the windows the
// platform keeps, what the probe watched, Qt's own screens and modal
// window, and the X connection.
#include "platform/qt/Probe.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/qt/DialogWidget.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTopWindow.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/XcbSendBuffer.h"

namespace plat::qt {
namespace {

constexpr int kMainTemplate = 102;

// Keeps a reply on one line and its tab-separated fields apart. The backslash is doubled so that
// the reader can undo it: a real tab becomes \t, while a backslash followed by t becomes \\t.
// Going byte by byte is sound in UTF-8, where these three characters never occur inside a longer
// sequence.
std::string Escaped(const QString& text) {
    std::string out;
    for (const char c : text.toStdString()) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

QString ControlText(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    return {};
}

// Paints what a window has asked to have painted; a paint may render what
// was due, so the program's drawing is read after it.
void PaintWhatIsDue(QWidget& window) {
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// Qt reads a window back only from an X server: a compositor hands no
// client another's pixels, nor its own as shown.
bool ScreenReadable() {
    return QGuiApplication::platformName().startsWith(QStringLiteral("xcb"));
}

// Entries of a menu, each its text and whether it is enabled, "-" for a
// separator.
std::string MenuEntries(const QList<QAction*>& actions) {
    std::ostringstream out;
    for (QAction* action : actions) {
        if (out.tellp() > 0) out << '\t';
        if (action->isSeparator()) {
            out << "-\t0";
        } else {
            out << Escaped(action->text()) << '\t' << (action->isEnabled() ? 1 : 0);
        }
    }
    return out.str();
}

// Reads a window back from the X server and compares it, pixel by pixel,
// with what the program drew, leaving out what lies over it. A region drawn
// but never handed to the screen shows here as pixels that differ. Where
// nothing can be read back the answer says so: a comparison with nothing
// would find no pixel that differs.
std::string CompareWithScreen(QWidget& window, const QImage& drawn, const QRegion& covered) {
    if (!ScreenReadable()) return "unsupported " + QGuiApplication::platformName().toStdString();
    QScreen* screen = window.screen();
    if (drawn.isNull() || screen == nullptr) return "error nothing drawn";
    const QImage shown = screen->grabWindow(window.winId()).toImage();
    if (shown.isNull() || shown.width() == 0 || shown.height() == 0) {
        return "unsupported nothing read back";
    }
    const int width = std::min(drawn.width(), shown.width());
    const int height = std::min(drawn.height(), shown.height());
    int differ = 0;
    std::ostringstream first;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb want = drawn.pixel(x, y) & 0xFFFFFFu;
            const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
            if (want == got || covered.contains(QPoint(x, y))) continue;
            if (differ++ == 0) {
                first << std::hex << " first " << std::dec << x << ' ' << y << " drawn " << std::hex
                      << want << " shown " << got;
            }
        }
    }
    if (differ == 0) return "same " + std::to_string(width) + " " + std::to_string(height);
    return "differ " + std::to_string(differ) + first.str();
}

std::string CompareWithScreen(DialogWidget& dialog) {
    PaintWhatIsDue(dialog);
    // The screen's pixels, and the program's raster, are device pixels: the
    // controls' geometry is scaled to them, a pixel more all round for the
    // rounding of a fractional ratio.
    const double ratio = dialog.devicePixelRatioF();
    QRegion covered;
    for (QWidget* control : dialog.Controls()) {
        if (!control->isVisible()) continue;
        const QRect g = control->geometry();
        const int left = static_cast<int>(std::floor(g.left() * ratio)) - 1;
        const int top = static_cast<int>(std::floor(g.top() * ratio)) - 1;
        const int right = static_cast<int>(std::ceil((g.right() + 1) * ratio)) + 1;
        const int bottom = static_cast<int>(std::ceil((g.bottom() + 1) * ratio)) + 1;
        covered += QRect(left, top, right - left, bottom - top);
    }
    return CompareWithScreen(dialog, dialog.DrawnImage(), covered);
}

}  // namespace

std::unique_ptr<Probe> Probe::FromEnvironment(Inspection& platform) {
    const char* wanted = std::getenv("ORVANE_PROBE");
    if (wanted == nullptr || std::string(wanted) != "1") return nullptr;
    return std::unique_ptr<Probe>(new Probe(platform));
}

Probe::Probe(Inspection& platform)
    : platform_(platform), notifier_(STDIN_FILENO, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadCommands(); });
    platform_.SetWatch(this);
}

Probe::~Probe() {
    platform_.SetWatch(nullptr);
}

QtWindow* Probe::MainWindow() const {
    for (QtWindow* window : platform_.ModalWindows()) {
        if (window->Widget().TemplateId() == kMainTemplate) return window;
    }
    return nullptr;
}

void Probe::OnPainted(const QtWindow& window) {
    if (&window == MainWindow()) ++mainPaints_;
}

void Probe::OnTopOpened(const QtTopWindow& window) {
    tops_[&window] = TopRecord{};
}

void Probe::OnTopClosed(const QtTopWindow& window) {
    tops_.erase(&window);
}

void Probe::OnTopText(const QtTopWindow& window, const WString& text) {
    tops_[&window].lastText = text;
    tops_[&window].drawn.push_back(text);
}

void Probe::OnTopRendered(const QtTopWindow& window) {
    TopRecord& record = tops_[&window];
    ++record.renders;
    record.drawn.clear();
}

void Probe::ReadCommands() {
    char buffer[512];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // At end of input the descriptor stays readable, so an enabled notifier would fire again
        // and again.
        notifier_.setEnabled(false);  // the test went away
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
    // A read may end inside a command or bring several: from "title\npai" the first line is
    // answered and "pai" waits in pending_ for the next read.
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const std::string answer = Answer(pending_.substr(0, end)) + "\n";
        pending_.erase(0, end + 1);
        std::fputs(answer.c_str(), stdout);
        // Standard output to a pipe is buffered; without the flush the test would wait for a reply
        // still held here.
        std::fflush(stdout);
    }
}

std::string Probe::Answer(const std::string& command) const {
    // "modeless VERB ...": the same question of the newest dialog opened
    // beside the modal run.
    const std::string prefix = "modeless ";
    if (command.compare(0, prefix.size(), prefix) == 0) {
        const std::vector<QtWindow*>& open = platform_.ModelessWindows();
        if (open.empty() || !open.back()->Widget().isVisible()) return "error no window";
        return AnswerFor(command.substr(prefix.size()), open.back());
    }
    return AnswerFor(command, MainWindow());
}

std::string Probe::AnswerFor(const std::string& command, QtWindow* main) const {
    DialogWidget* dialog = main != nullptr ? &main->Widget() : nullptr;
    // The newest top window: the program opens one at a time.
    QtTopWindow* speaker = platform_.TopWindows().empty() ? nullptr : platform_.TopWindows().back();
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    if (verb == "modal") {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != dialog ? Escaped(modal->windowTitle()) : "-";
    }
    if (verb == "modalfocus") {
        // The widget of a box that has the keyboard, by its object name, so a
        // test can tab to a box's control as a user does.
        QWidget* focused = QApplication::focusWidget();
        QWidget* modal = QApplication::activeModalWidget();
        if (focused == nullptr || modal == nullptr || modal == dialog) return "-";
        return Escaped(focused->objectName());
    }
    if (verb == "speaker") {
        if (speaker == nullptr || !speaker->Widget().isVisible()) return "-";
        QWidget& widget = speaker->Widget();
        const auto record = tops_.find(speaker);
        const TopRecord seen = record != tops_.end() ? record->second : TopRecord{};
        const double ratio = widget.devicePixelRatioF();
        const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
        std::ostringstream out;
        out << qRound(origin.x() * ratio) << '\t' << qRound(origin.y() * ratio) << '\t'
            << qRound(widget.width() * ratio) << '\t' << qRound(widget.height() * ratio) << '\t'
            << (speaker->IsFullScreen() ? 1 : 0) << '\t' << seen.renders << '\t'
            << Escaped(ToQString(seen.lastText));
        return out.str();
    }
    if (verb == "toptexts") {
        // Every text of the newest top window's last render, in order.
        if (speaker == nullptr || !speaker->Widget().isVisible()) return "-";
        const auto record = tops_.find(speaker);
        std::string out;
        if (record != tops_.end())
            for (const WString& text : record->second.drawn)
                out += (out.empty() ? "" : "\t") + Escaped(ToQString(text));
        return out;
    }
    if (verb == "screens") {
        std::ostringstream out;
        for (QScreen* screen : QApplication::screens()) {
            const QRect g = screen->geometry();
            if (out.tellp() > 0) out << '\t';
            out << Escaped(screen->name()) << '\t' << g.x() << '\t' << g.y() << '\t' << g.width()
                << '\t' << g.height();
        }
        return out.str();
    }
    if (verb == "sendbuffer") return std::to_string(XcbSendBufferBytes());
    if (verb == "platform") return QGuiApplication::platformName().toStdString();
    if (verb == "paths") {
        // The way each X-only path went, or its fallback.
        std::string out = platform_.WatchesXcbFocus() ? "focus\txcb" : "focus\tqt";
        if (speaker == nullptr || !speaker->Widget().isVisible()) {
            out += "\tspeaker\t-";
        } else {
            out += speaker->SharesItsImage() ? "\tspeaker\tshared" : "\tspeaker\tbacking";
        }
        out += XcbSendBufferBytes() > 0 ? "\tsendbuffer\txcb" : "\tsendbuffer\tnone";
        return out;
    }
    if (verb == "focus") {
        // The program's window that has the keyboard, as the compositor or
        // the X server told Qt.
        QWindow* focused = QGuiApplication::focusWindow();
        return focused != nullptr ? Escaped(focused->title()) : "-";
    }
    if (verb == "popup") {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr ? MenuEntries(menu->actions()) : "-";
    }
    if (dialog == nullptr) return "error no window";
    if (verb == "title") return Escaped(dialog->windowTitle());
    if (verb == "paints") return std::to_string(mainPaints_);
    if (verb == "client") {
        // In screen pixels: a scaled desktop must show in the answer.
        const double ratio = dialog->devicePixelRatioF();
        const QPoint origin = dialog->mapToGlobal(QPoint(0, 0));
        std::ostringstream out;
        out << qRound(dialog->width() * ratio) << '\t' << qRound(dialog->height() * ratio) << '\t'
            << qRound(origin.x() * ratio) << '\t' << qRound(origin.y() * ratio);
        return out.str();
    }
    if (verb == "rect") {
        int id = 0;
        if (!(words >> id)) return "error no id";
        QWidget* control = dialog->Control(id);
        if (control == nullptr) return "error no control";
        const QRect r = control->geometry();
        std::ostringstream out;
        out << r.x() << '\t' << r.y() << '\t' << r.width() << '\t' << r.height() << '\t'
            << (control->isVisible() ? 1 : 0) << '\t' << (control->isEnabled() ? 1 : 0);
        return out.str();
    }
    if (verb == "text") {
        int id = 0;
        if (!(words >> id)) return "error no id";
        QWidget* control = dialog->Control(id);
        return control == nullptr ? "error no control" : Escaped(ControlText(control));
    }
    if (verb == "menu") return MenuEntries(dialog->actions());
    if (verb == "submenu") {
        std::size_t index = 0;
        if (!(words >> index)) return "error no index";
        const QList<QAction*> entries = dialog->actions();
        if (index >= static_cast<std::size_t>(entries.size()) || entries[index]->menu() == nullptr)
            return "error no submenu";
        return MenuEntries(entries[index]->menu()->actions());
    }
    if (verb == "checked") {
        std::ostringstream out;
        const auto add = [&](const QList<QAction*>& actions) {
            for (QAction* action : actions) {
                if (!action->isChecked()) continue;
                if (out.tellp() > 0) out << '\t';
                out << Escaped(action->text());
            }
        };
        add(dialog->actions());
        for (QAction* action : dialog->actions())
            if (action->menu() != nullptr) add(action->menu()->actions());
        return out.tellp() > 0 ? out.str() : "-";
    }
    if (verb == "drawn") {
        // The rest of the line is the path, which may hold spaces.
        std::string path;
        std::getline(words >> std::ws, path);
        if (path.empty()) return "error no path";
        PaintWhatIsDue(*dialog);
        const QImage drawn = dialog->DrawnImage();
        if (drawn.isNull()) return "error nothing drawn";
        if (!drawn.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "PPM"))
            return "error not written";
        return "saved " + std::to_string(drawn.width()) + " " + std::to_string(drawn.height());
    }
    if (verb == "onscreen") return CompareWithScreen(*dialog);
    if (verb == "speakeronscreen") {
        if (speaker == nullptr || !speaker->Widget().isVisible()) return "error no speaker";
        PaintWhatIsDue(speaker->Widget());
        return CompareWithScreen(speaker->Widget(), speaker->DrawnImage(), QRegion()) +
               (speaker->SharesItsImage() ? " shared" : " backing");
    }
    return "error unknown command";
}

}  // namespace plat::qt
