// How long the user-interface thread spends in the tick, RESET and EXIT
// while the sound is lost and an attempt to open the device again hangs
// (the fake's Open held, as an open that waits for a sound server does),
// side by side with the same figures for a recording whose device
// delivers. The dialog runs on the fake platform. A measuring tool, not a
// test: it prints one line per measurement: case, what, milliseconds, and
// exits 1 when a session could not be brought to the state it measures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/OrvaneDlg.h"
#include "platform/fake/FakePlatform.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

template <class F>
double Time(F&& f) {
    const auto start = Clock::now();
    f();
    return Ms(Clock::now() - start);
}

class Session {
public:
    explicit Session(bool lost) : lost_(lost) {
        platform_.clock_.SetNow(fake::FakeClock::FromLocal(2026, 12, 16, 14, 30, 15));
        platform_.waveIn_.SetDevices(1);
        dlg_ = std::make_unique<COrvaneDlg>(platform_);
        wnd_ = &platform_.Open(IDD_ORVANE_DIALOG, *dlg_);
        wnd_->Click(IDC_START);
        for (int i = 0; i < 10; ++i) Step(true);
        if (dlg_->m_pCapture == nullptr || dlg_->m_pCapture->m_bRecording != 1) {
            why_ = "START did not start a recording";
            return;
        }
        if (!lost_) return;
        platform_.waveIn_.HoldOpen(true);
        platform_.waveIn_.ReportLost();
        wnd_->Pump();
        // The attempt's worker now hangs in Open.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (platform_.waveIn_.OpensInProgress() == 0) {
            if (Clock::now() > deadline) {
                why_ = "the lost sound started no attempt to open the device";
                return;
            }
            std::this_thread::yield();
        }
    }
    // Null when the session is in the state it measures.
    const char* Unmeasurable() const { return why_; }
    ~Session() {
        platform_.waveIn_.HoldOpen(false);
        dlg_.reset();
    }

    // 100 ms of both clocks: a block every other step while sound flows.
    void Step(bool sound) {
        platform_.clock_.AdvanceMilliseconds(100);
        if (sound && (++steps_ % 2) == 0)
            platform_.waveIn_.Deliver(std::vector<std::int16_t>(4410, 1000));
        wnd_->Pump();
    }
    double Tick() {
        Step(!lost_);
        return Time([&] { wnd_->Tick(); });
    }
    double Reset() {
        return Time([&] { wnd_->Click(IDC_RESET); });
    }
    double Exit() {
        return Time([&] { wnd_->Click(plat::kIdOk); });
    }
    // The dialog's end after its window: joins an attempt still opening,
    // released here 50 ms on.
    double End() {
        std::thread release([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            platform_.waveIn_.HoldOpen(false);
        });
        const double ms = Time([&] { dlg_.reset(); });
        release.join();
        return ms;
    }

private:
    bool lost_;
    const char* why_ = nullptr;
    int steps_ = 0;
    fake::FakePlatform platform_;
    std::unique_ptr<COrvaneDlg> dlg_;
    fake::FakeWindow* wnd_ = nullptr;
};

bool Unmeasurable(const char* name, const Session& s) {
    if (s.Unmeasurable() == nullptr) return false;
    std::fprintf(stderr, "%s: %s\n", name, s.Unmeasurable());
    return true;
}

bool Report(const char* name, bool lost) {
    std::vector<double> ticks;
    {
        Session s(lost);
        if (Unmeasurable(name, s)) return false;
        for (int i = 0; i < 200; ++i) ticks.push_back(s.Tick());
        std::sort(ticks.begin(), ticks.end());
        std::printf("%-24s tick-median  %8.3f\n", name, ticks[ticks.size() / 2]);
        std::printf("%-24s tick-max     %8.3f\n", name, ticks.back());
        std::printf("%-24s reset        %8.3f\n", name, s.Reset());
    }
    Session s(lost);
    if (Unmeasurable(name, s)) return false;
    std::printf("%-24s exit         %8.3f\n", name, s.Exit());
    std::printf("%-24s dialog-end   %8.3f\n", name, s.End());
    return true;
}

}  // namespace

int main() {
    const bool delivering = Report("device-delivering", false);
    const bool lost = Report("lost-open-hanging", true);
    return delivering && lost ? 0 : 1;
}
