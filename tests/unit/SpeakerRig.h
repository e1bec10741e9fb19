// The main dialog on the fake, the clock at a known moment, with its
// speaker's display one menu entry away: the fixture of the speaker's
// display's and the chair's message's tests.
#pragma once

#include <memory>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"

struct SpeakerRig {
    explicit SpeakerRig(fake::FakePlatform& p) : platform(p) {
        platform.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15, 0));
        platform.waveIn_.SetDevices(1);
        dlg = std::make_unique<COrvaneDlg>(platform);
        wnd = &platform.Open(IDD_ORVANE_DIALOG, *dlg);
    }
    ~SpeakerRig() {
        if (dlg->m_pRecorder != nullptr) dlg->OnReset();
    }
    void ChooseSpeakerEntry() { wnd->Send(plat::kWmSysCommand, IDM_SPEAKER, 0); }
    fake::FakeTopWindow* speaker() { return platform.TopWindow(); }
    void SetAlarms(const plat::WString& ring1, const plat::WString& ring2) {
        wnd->TypeText(IDC_RING1, ring1);
        wnd->TypeText(IDC_RING2, ring2);
    }
    // The digits as the speaker's window last showed them.
    const fake::TextCall* Shown() {
        speaker()->Paint();
        const auto& texts = speaker()->Screen().TextCalls();
        return texts.empty() ? nullptr : &texts.back();
    }

    fake::FakePlatform& platform;
    std::unique_ptr<COrvaneDlg> dlg;
    fake::FakeWindow* wnd = nullptr;
};
