// One try at opening a wave-in device again after the sound was lost, or
// the input the recording moves to, run on a worker so that the
// user-interface thread never waits for the sound system. The recorder adopts what it opened, or
// abandons it (RESET, EXIT, a full recording) without waiting; an attempt abandoned before its open
// returns closes what it opened itself.
#pragma once

#include <atomic>
#include <memory>

#include "capture/CaptureLink.h"
#include "platform/Services.h"
#include "platform/Worker.h"

class CReopenAttempt {
public:
    // input: the input chosen, empty for the default; orDefault: the
    // default stands in when the chosen input is not there.
    CReopenAttempt(plat::WaveIn& waveIn, const plat::WaveFormat& format,
                   std::shared_ptr<CCaptureLink> link, plat::WString input = {},
                   bool orDefault = true)
        : m_waveIn(waveIn),
          m_format(format),
          m_link(std::move(link)),
          m_strInput(std::move(input)),
          m_bOrDefault(orDefault) {}

    // Starts the search on a worker; false when no worker could be started.
    static bool Launch(const std::shared_ptr<CReopenAttempt>& attempt, plat::Workers& workers);

    // True once the search is over, whatever its outcome.
    bool Done() const { return m_nState.load(std::memory_order_acquire) == kDone; }
    // True once the worker's function has returned: joining it is immediate.
    bool Returned() const { return m_bReturned.load(std::memory_order_acquire); }
    // After Done: the device opened, or null. The link goes with it.
    plat::WaveInHandle Device() const { return m_hDevice; }
    const std::shared_ptr<CCaptureLink>& Link() const { return m_link; }
    // After Done: the default opened in place of the chosen input.
    bool StoodIn() const { return m_bStoodIn; }
    const plat::WString& Input() const { return m_strInput; }
    // Never waits: a device already opened is closed here (it was never
    // started and holds no buffer); one still being opened is closed by
    // the worker as its open returns.
    void Abandon();
    // Joins the worker; only once Returned, or at the program's end.
    void Join();

    // Opens the chosen input (a non-empty id); when it is not there, or
    // none was chosen, and orDefault, the system's default input: the one
    // that follows the system's changes where there is one, else the first
    // device from id 0 that opens. standIn tells whether the default opened
    // in the chosen input's place. The recorder's callback and this
    // attempt's link are given to the device.
    static plat::WaveInHandle Search(plat::WaveIn& waveIn, const plat::WaveFormat& format,
                                     CCaptureLink* link, const plat::WString& input = {},
                                     bool orDefault = true, bool* standIn = nullptr);

private:
    static constexpr int kRunning = 0;
    static constexpr int kAbandoned = 1;
    static constexpr int kDone = 2;
    void Run();

    plat::WaveIn& m_waveIn;
    const plat::WaveFormat m_format;
    std::shared_ptr<CCaptureLink> m_link;
    const plat::WString m_strInput;
    const bool m_bOrDefault;
    bool m_bStoodIn = false;
    plat::WaveInHandle m_hDevice = nullptr;
    std::atomic<int> m_nState{kRunning};
    std::atomic<bool> m_bReturned{false};
    std::unique_ptr<plat::Worker> m_pWorker;
};
