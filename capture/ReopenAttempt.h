// One try at opening a wave-in device again after the sound was lost, run
// on a worker so that the user-interface thread never waits for the sound
// system. The recorder adopts what it opened, or abandons it (RESET, EXIT,
// a full recording) without waiting; an attempt abandoned before its open
// returns closes what it opened itself.
#pragma once

#include <atomic>
#include <memory>

#include "capture/CaptureLink.h"
#include "platform/Services.h"
#include "platform/Worker.h"

class CReopenAttempt {
public:
    CReopenAttempt(plat::WaveIn& waveIn, const plat::WaveFormat& format,
                   std::shared_ptr<CCaptureLink> link)
        : m_waveIn(waveIn), m_format(format), m_link(std::move(link)) {}

    // Starts the search on a worker; false when no worker could be started.
    static bool Launch(const std::shared_ptr<CReopenAttempt>& attempt, plat::Workers& workers);

    // True once the search is over, whatever its outcome.
    bool Done() const { return m_nState.load(std::memory_order_acquire) == kDone; }
    // True once the worker's function has returned: joining it is immediate.
    bool Returned() const { return m_bReturned.load(std::memory_order_acquire); }
    // After Done: the device opened, or null. The link goes with it.
    plat::WaveInHandle Device() const { return m_hDevice; }
    const std::shared_ptr<CCaptureLink>& Link() const { return m_link; }
    // Never waits: a device already opened is closed here (it was never
    // started and holds no buffer); one still being opened is closed by
    // the worker as its open returns.
    void Abandon();
    // Joins the worker; only once Returned, or at the program's end.
    void Join();

    // Searches from device 0, as START does. The recorder's callback and
    // this attempt's link are given to the device.
    static plat::WaveInHandle Search(plat::WaveIn& waveIn, const plat::WaveFormat& format,
                                     CCaptureLink* link);

private:
    static constexpr int kRunning = 0;
    static constexpr int kAbandoned = 1;
    static constexpr int kDone = 2;
    void Run();

    plat::WaveIn& m_waveIn;
    const plat::WaveFormat m_format;
    std::shared_ptr<CCaptureLink> m_link;
    plat::WaveInHandle m_hDevice = nullptr;
    std::atomic<int> m_nState{kRunning};
    std::atomic<bool> m_bReturned{false};
    std::unique_ptr<plat::Worker> m_pWorker;
};
