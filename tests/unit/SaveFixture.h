// A main dialog on the fake platform whose system menu has the save's entry,
// with the steps every save test takes: the name and type the save dialog
// answers, START and blocks taken, the menu's save, and waiting while the
// dialog handles its writer's messages.
#pragma once

#include <chrono>
#include <thread>

#include "tests/unit/DialogFixture.h"
#include "tests/unit/SampleBlocks.h"

class SaveFixture : public DialogFixture {
public:
    void SetUp() override {
        DialogFixture::SetUp();
        platform.SetString(IDS_ABOUTBOX, u"バージョン情報 Orvane(&A)...");
        platform.SetString(IDS_SAVERECORDING, kSaveText);
    }
    // A writer held back by a test must not outlive the dialog.
    void TearDown() override {
        files().ReleaseWrites();
        DialogFixture::TearDown();
    }

    void OpenAndChoose(const plat::WString& path, const plat::WString& listed = {}) {
        Open();
        Choose(path, listed);
    }
    // What the save dialog answers: the path, and the type listed (empty:
    // the dialog tells none).
    void Choose(const plat::WString& path, const plat::WString& listed = {}) {
        wnd->onSaveDialog = [path](fake::FakeWindow&, const fake::SaveDialogCall&) { return path; };
        wnd->saveDialogType = listed;
    }
    // START, then n blocks taken by the dialog.
    void Record(int blocks) {
        wnd->Click(IDC_START);
        Feed(blocks);
    }
    // The next n blocks, each unlike any fed before.
    void Feed(int blocks) {
        for (int n = 0; n < blocks; ++n) {
            ASSERT_TRUE(waveIn().Deliver(sample_blocks::Block(fed_++)));
            wnd->Pump();
        }
    }
    void ChooseSave() { wnd->Send(plat::kWmSysCommand, IDM_SAVERECORDING, 0); }
    // Lets the dialog handle the workers' messages until done holds; false
    // at the deadline.
    template <class Done>
    bool PumpUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (wnd->Pump() == 0) std::this_thread::yield();
        }
        return true;
    }
    bool WaitForSave() {
        return PumpUntil([this] { return !dlg->m_saves.Running(); });
    }

    fake::FakeFiles& files() { return platform.files_; }
    fake::FakeWorkers& workers() { return platform.workers_; }

    static constexpr char16_t kSaveText[] = u"録音を保存(&S)...";

private:
    int fed_ = 0;
};
