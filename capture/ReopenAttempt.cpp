// Implements CReopenAttempt.
#include "capture/ReopenAttempt.h"

#include "capture/SoundRecorder.h"

// Opens a wave-in device on a worker and settles through one atomic state who closes it. Run and
// Abandon both try to move the state away from kRunning, and only one can succeed. If Run does,
// the device waits for adoption or a later Abandon; if Abandon does, the worker closes the device
// itself.
plat::WaveInHandle CReopenAttempt::Search(plat::WaveIn& waveIn, const plat::WaveFormat& format,
                                          CCaptureLink* link, const plat::WString& input,
                                          bool orDefault, bool* standIn) {
    const auto instance = reinterpret_cast<std::uintptr_t>(link);
    plat::WaveInHandle device = nullptr;
    if (standIn != nullptr) *standIn = false;
    if (!input.empty()) {
        if (waveIn.OpenInput(&device, input, format, &CSoundRecorder::WaveInProc, instance) == 0)
            return device;
        if (!orDefault) return nullptr;
        if (standIn != nullptr) *standIn = true;
    }
    if (waveIn.OpenDefault(&device, format, &CSoundRecorder::WaveInProc, instance) == 0)
        return device;
    const unsigned devices = waveIn.GetNumDevs();
    for (unsigned id = 0; id < devices; ++id) {
        if (waveIn.GetDevCaps(id) != 0) continue;
        if (waveIn.Open(&device, id, format, &CSoundRecorder::WaveInProc, instance) == 0)
            return device;
    }
    // Nothing opened, so the true set above for a missing chosen input is taken back.
    if (standIn != nullptr) *standIn = false;
    return nullptr;
}

bool CReopenAttempt::Launch(const std::shared_ptr<CReopenAttempt>& attempt,
                            plat::Workers& workers) {
    // The worker keeps the attempt, and with it the link its device calls,
    // alive until it returns.
    attempt->m_pWorker = workers.Start([attempt] { attempt->Run(); });
    return attempt->m_pWorker != nullptr;
}

void CReopenAttempt::Run() {
    m_hDevice = Search(m_waveIn, m_format, m_link.get(), m_strInput, m_bOrDefault, &m_bStoodIn);
    int expected = kRunning;
    // The release half publishes m_hDevice and m_bStoodIn, written just before, to a thread that
    // sees kDone through Done.
    if (!m_nState.compare_exchange_strong(expected, kDone, std::memory_order_acq_rel) &&
        m_hDevice != nullptr) {
        // Abandoned while opening: nobody will adopt the device.
        m_waveIn.Close(m_hDevice);
        m_hDevice = nullptr;
    }
    m_bReturned.store(true, std::memory_order_release);
}

void CReopenAttempt::Abandon() {
    int expected = kRunning;
    if (m_nState.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel)) return;
    // The failed exchange has put the real state into expected. Clearing the handle after closing
    // makes a second Abandon harmless.
    if (expected == kDone && m_hDevice != nullptr) {
        m_waveIn.Close(m_hDevice);
        m_hDevice = nullptr;
    }
}

void CReopenAttempt::Join() {
    if (m_pWorker != nullptr) m_pWorker->Join();
}
