// Everything the program asks of the system, in one place. A backend
// implements it; the program reaches the system only through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CopyFolder.h"
#include "platform/Files.h"
#include "platform/Network.h"
#include "platform/Services.h"
#include "platform/Surface.h"
#include "platform/TopWindow.h"
#include "platform/Types.h"
#include "platform/Worker.h"

namespace plat {

class Dialog;

// A dialog's window opened beside the modal run, without a loop of its own:
// it is destroyed, and its dialog detached, when this goes.
class ModelessDialog {
public:
    virtual ~ModelessDialog() = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Creates the dialog's window from a template, attaches it, initialises
    // it and dispatches its messages until it ends; returns its result, or
    // -1 when the window cannot be created.
    virtual int RunModal(int templateId, Dialog& dialog) = 0;
    // Creates the dialog's window from a template, owned by the innermost
    // modal run's window, and attaches and initialises it, hidden: the
    // caller places it and shows it (ShowNormal). Its messages come through
    // the running loop. Its dialog must not end it (End): the caller lets
    // the handle go. Null when it cannot be made.
    virtual std::unique_ptr<ModelessDialog> OpenModeless(int /*templateId*/, Dialog& /*dialog*/) {
        return nullptr;
    }

    virtual Graphics& graphics() = 0;
    virtual Clock& clock() = 0;
    virtual Keyboard& keyboard() = 0;
    virtual Tones& tones() = 0;
    virtual Registry& registry() = 0;
    virtual Heap& heap() = 0;
    virtual WaveIn& waveIn() = 0;
    // Null on a backend that cannot save files or run work on a thread of
    // its own; the program then offers no way to save a recording.
    virtual Files* files() { return nullptr; }
    virtual Workers* workers() { return nullptr; }
    // Null on a backend that keeps no copy of a running recording.
    virtual CopyFolder* copies() { return nullptr; }
    // Null on a backend that offers no network view.
    virtual Network* network() { return nullptr; }

    // A second top-level window reporting to events, hidden until shown;
    // null on a backend that has none. The screens of the desktop, the
    // primary first; empty when they cannot be told.
    virtual std::unique_ptr<TopWindow> CreateTopWindow(TopWindowEvents& /*events*/) {
        return nullptr;
    }
    virtual std::vector<Screen> Screens() { return {}; }

    // Module resources; an empty text when the string is missing.
    virtual WString LoadString(unsigned id) = 0;
    virtual Icon LoadIcon(unsigned id) = 0;
    // The system's icon size (SM_CXICON, SM_CYICON).
    virtual Size SystemIconSize() = 0;
    virtual void InitCommonControls(std::uint32_t structSize, std::uint32_t classes) = 0;
};

}  // namespace plat
