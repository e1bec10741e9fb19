// A dialog opened beside the modal run, without a loop of its own: made by
// CreateDialogParamW through the modal run's dialog procedure and subclass,
// destroyed with its handle. The running modal loop gives its keyboard
// messages (Tab, Enter, Esc) to IsDialogMessageW through a message filter
// hook, as it does for its own dialog.
#pragma once

#include <memory>

#include "platform/Platform.h"
#include "platform/win32/Win.h"
#include "platform/win32/Win32ModalRun.h"

namespace plat::win32 {

class Win32Modeless final : public ModelessDialog {
public:
    // Null when the window cannot be made.
    static std::unique_ptr<Win32Modeless> Open(HINSTANCE instance, int templateId, Dialog& dialog,
                                               HWND owner);
    ~Win32Modeless() override;
    Win32Modeless(const Win32Modeless&) = delete;
    Win32Modeless& operator=(const Win32Modeless&) = delete;

private:
    explicit Win32Modeless(Dialog& dialog) : run_{dialog, nullptr, nullptr, nullptr} {}

    Win32ModalRun run_;
};

}  // namespace plat::win32
