// Implements the glue between DialogBoxParamW and plat::Dialog: the state
// of one modal run, the dialog procedure that attaches the window at
// WM_INITDIALOG and subclasses it, and the subclass procedure that gives
// the dialog every later message first and undoes it all at WM_NCDESTROY.
// Used only by Win32Platform::RunModal.
#pragma once

#include <memory>

#include "platform/Dialog.h"
#include "platform/win32/Win.h"
#include "platform/win32/Win32Window.h"

namespace plat::win32 {

// Lives on RunModal's stack for the length of one DialogBoxParamW.
struct Win32ModalRun {
    Dialog& dialog;
    Win32ModalRun* outer = nullptr;
    HWND hwnd = nullptr;
    std::unique_ptr<Win32Window> window;
};

INT_PTR CALLBACK ModalDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace plat::win32
