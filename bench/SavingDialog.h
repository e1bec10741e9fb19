// The dialog the save benchmarks measure: opened on their fake platform
// with the save's entry offered and two hours allowed, START pressed; and
// the save dialog's answer, a path on disk and the type chosen in its list.
#pragma once

#include <memory>
#include <string>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"
#include "platform/linux/UnicodeText.h"

namespace saving_dialog {

// Opens the dialog into `dialog` and presses START; returns its window.
inline fake::FakeWindow* StartRecording(fake::FakePlatform& platform,
                                        std::unique_ptr<COrvaneDlg>& dialog) {
    platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
    platform.waveIn_.SetDevices(1);
    // The save entry is offered only with its text.
    platform.SetString(IDS_SAVERECORDING, u"Save");
    platform.registry_.SetDword(u"Software\\VARN2012\\Orvane", u"MaxTimeLength", 120);
    dialog = std::make_unique<COrvaneDlg>(platform);
    fake::FakeWindow* window = &platform.Open(IDD_ORVANE_DIALOG, *dialog);
    window->Click(IDC_START);
    return window;
}

// What the save dialog answers from now on; an empty type is none listed.
inline void AnswerSaveDialog(fake::FakeWindow& window, const std::string& path,
                             const char16_t* listed = u"") {
    const plat::WString name = lnx::Utf16FromUtf8(path);
    window.onSaveDialog = [name](fake::FakeWindow&, const fake::SaveDialogCall&) { return name; };
    window.saveDialogType = listed;
}

inline void ChooseSave(fake::FakeWindow& window) {
    window.Send(plat::kWmSysCommand, IDM_SAVERECORDING, 0);
}

}  // namespace saving_dialog
