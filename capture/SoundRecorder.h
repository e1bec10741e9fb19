// Captures the microphone for one whole recording into one buffer, the
// 200 ms blocks circulating between the recorder and the wave-in device,
// and carries the recording through a lost device: silence for the time
// without sound, and the device opened again on a worker. The recording
// begins when the recorder is made (START): the time until the device's
// first sound is silence, so that a moment on the clock is the same
// moment in the recording. It records from the input chosen, or the
// system's default standing in for it, and moves to another input without
// a gap: the old device records until the new one's first block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Ids.h"
#include "capture/CaptureLink.h"
#include "capture/ReopenAttempt.h"
#include "capture/StretchSummaries.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/Window.h"
#include "platform/Worker.h"

// Two seconds of sound: a window stalled by the two-beep alarm or for 1.5 s
// leaves the device a buffer to fill.
constexpr std::size_t kCaptureBlocks = 10;

// The watchdog's figures, on the monotonic clock.
constexpr std::int64_t kBlockMs = 200;
constexpr std::int64_t kLostAfterMs = 1000;
constexpr std::int64_t kFirstBlockWithinMs = 3000;
constexpr std::int64_t kReopenEveryMs = 1000;
constexpr std::int64_t kWatchNeverDue = INT64_MAX;

class CSoundRecorder {
public:
    struct CSoundCapture {
        std::uint32_t m_nCapacity = 0;
        std::int32_t m_nSeconds = 0;
        std::int32_t m_nBytesPerSample = 0;
        std::int32_t m_nBlockBytes = 0;
        std::int32_t m_nBlockCount = 0;
        plat::HeapPtr<std::uint8_t> m_pSamples;
        std::uint32_t m_nWritePos = 0;
        std::uint32_t m_nBlockStart = 0;
        std::uint8_t m_bRecording = 0;
        std::int32_t m_nSampleRate = 0;
        std::array<plat::HeapPtr<plat::WaveHeader>, kCaptureBlocks> m_pHeaders;
        plat::WaveInHandle m_hWaveIn = nullptr;
        plat::WaveFormat m_wfx;
        plat::Window* m_hWndNotify = nullptr;
        // Owners of the headers' data blocks.
        std::array<plat::HeapPtr<char>, kCaptureBlocks> m_pBlockData;
        // When each header was last queued, counted from the first: the
        // device fills headers in that order, so of two finished headers the
        // one queued earlier holds the older sound.
        std::array<std::uint32_t, kCaptureBlocks> m_nQueuedAt{};
        std::uint32_t m_nQueueCount = 0;
        // Which headers the device holds or has handed back untaken.
        std::array<bool, kCaptureBlocks> m_bQueued{};
        // Kept up to date by TakeBlock so that a repaint of a long recording
        // need not read every sample; unavailable when its memory was refused.
        CStretchSummaries m_stretches;
    };

    // Never fails; the outcome is left in m_bOpened, m_bAllocated and
    // m_capture.m_bRecording. input: the input chosen, empty for the
    // system's default.
    CSoundRecorder(plat::Platform& platform, plat::Window* notify, std::int32_t seconds,
                   plat::WString input = {});
    ~CSoundRecorder();
    CSoundRecorder(const CSoundRecorder&) = delete;
    CSoundRecorder& operator=(const CSoundRecorder&) = delete;

    // Lets the recorder open the device again after a loss, on workers;
    // attempts it abandons go to retired, which outlives the recorder and
    // joins them once they have returned.
    void EnableReopen(plat::Workers* workers,
                      std::vector<std::shared_ptr<CReopenAttempt>>* retired);

    // Appends the first finished block to the recording and requeues it;
    // the first block of an input moved to cuts the recording over to it.
    void TakeBlock();
    // Ends capture and closes the device once, keeping its last sound
    // (EndSound).
    void Stop();
    // After Stop: the sound the device held at the end, in the order it
    // was captured, which the recording leaves out since it takes whole
    // blocks on the window's ticks: the blocks finished but not yet taken
    // and the part of the one being filled that the device's reset handed
    // back. No more than the recording has room for.
    const std::vector<std::uint8_t>& EndSound() const { return m_endSound; }
    // The watchdog, run on every tick and on the backend's loss message:
    // judges the device, appends the silence of a loss, opens the device
    // again and hands a device back to the recording.
    void Watch();
    // How long from now the watchdog has nothing to judge: until the device,
    // delivering nothing more, would be taken for lost. 0 while it has work
    // on every tick (a loss, a device being opened again, a device without
    // buffers); kWatchNeverDue while the recording does not go on.
    std::int64_t WatchQuietMs() const;
    // True while the sound is lost during a recording.
    bool Lost() const { return m_bLost; }
    // Another input chosen during the recording: the recording moves to it
    // (or to the default, standing in, when it is not there). The old
    // device records until the new one hands back its first block, and the
    // recording goes on with that block: nothing is left out and no silence
    // is added, unless the old device is lost meanwhile, when its silence
    // is the loss's. Needs EnableReopen's workers.
    void Choose(const plat::WString& input);
    // True while the default records in place of the chosen input, which
    // is not there; the watchdog moves the recording to it once it is.
    bool StandingIn() const { return m_bStandingIn; }
    // True while a move to another input waits for that input's first block.
    bool Moving() const { return m_pMove != nullptr || m_hIncoming != nullptr; }
    // Reopen attempts started since the recording began.
    int ReopenAttempts() const { return m_nAttempts; }
    // True while an attempt's search has not returned.
    bool ReopenPending() const { return m_pAttempt != nullptr && !m_pAttempt->Done(); }

    // The device's callback: stamps the block on the device's thread and
    // posts WM_SOUND_BLOCK, or marks the link lost; touches nothing else.
    static void WaveInProc(plat::WaveInHandle device, unsigned message, std::uintptr_t instance,
                           std::uintptr_t param1, std::uintptr_t param2);

    std::uint8_t m_bOpened = 0;
    std::uint8_t m_bAllocated = 0;
    std::int32_t m_nPeak = 0;
    CSoundCapture m_capture;

private:
    void Open(std::int32_t seconds);
    // keepEnd: what the device hands back goes to m_endSound.
    void CloseDevice(bool keepEnd = false);
    // The headers the device has handed back untaken, oldest sound first.
    std::vector<std::size_t> FinishedInOrder() const;
    // Prepares a header and hands it to the device; false when preparing fails.
    bool Queue(std::size_t index);
    // Queues every header on a newly opened device and starts it.
    void StartDevice();
    bool IsDone(std::size_t index) const;
    // Headers the device holds, queued and not yet finished.
    int Held() const;
    // When a device that delivers nothing more is taken for lost.
    std::int64_t QuietDeviceLostAtMs() const;
    bool DeviceSeemsLost(std::int64_t now) const;
    void BeginLoss(std::int64_t now);
    // Appends the silence owed from m_nSilenceFromMs up to the moment
    // given, in whole blocks, as a loss shows on the chart; false when the
    // recording became full.
    bool AppendSilence(std::int64_t upTo);
    // Appends silence until owedBytes have been appended since
    // m_nSilenceFromMs; false when the recording became full.
    bool AppendSilenceBytes(std::int64_t owedBytes);
    // Appends bytes to the recording and keeps the summaries up to date.
    void Append(const void* bytes, std::uint32_t count);
    void BecomeFull();
    void AdoptOrRetry(std::int64_t now);
    void AbandonAttempt();
    // One finished block of the device into the recording; false when
    // none was finished, or the recording became full.
    bool TakeDeviceBlock();
    // Before a device's first block: the silence owed since START (the
    // lead) or since a loss began; false when the recording became full.
    bool AppendOwedSilence(std::int64_t firstBlockMs, std::uint32_t recorded);
    void UpdatePeak();
    // A move: started on a worker, the new device given a header of its
    // own once it opened, and the cut-over at that header's return.
    void BeginMove(const plat::WString& input, bool orDefault);
    void PollMove(std::int64_t now);
    void CutOver();
    void DropMove();
    // Looks, while the default stands in, for the chosen input, and
    // follows a change of the default the device does not follow itself.
    void LookForInput(std::int64_t now);

    plat::Heap& heap_;
    plat::WaveIn& waveIn_;
    plat::Clock& clock_;
    std::shared_ptr<CCaptureLink> m_link;
    std::int64_t m_nHeldSinceMs = 0;

    // When START was pressed, on the monotonic clock: the recording's time 0.
    std::int64_t m_nStartMs = 0;
    // The silence from START to the first device's first sound is still to
    // be appended.
    bool m_bLeadOwed = true;
    bool m_bLost = false;
    bool m_bFull = false;
    std::int64_t m_nSilenceFromMs = 0;
    std::int64_t m_nSilenceBytes = 0;
    std::vector<std::uint8_t> m_endSound;
    std::int64_t m_nLastAttemptMs = 0;
    int m_nAttempts = 0;
    plat::Workers* m_pWorkers = nullptr;
    std::vector<std::shared_ptr<CReopenAttempt>>* m_pRetired = nullptr;
    std::shared_ptr<CReopenAttempt> m_pAttempt;

    // The input chosen, and the one the device records from (empty: the
    // default).
    plat::WString m_strInput;
    plat::WString m_strRecording;
    bool m_bStandingIn = false;
    std::uint64_t m_nDefaultChanges = 0;
    std::int64_t m_nLastLookMs = 0;
    // The move under way: its open, then its device with one header.
    std::shared_ptr<CReopenAttempt> m_pMove;
    plat::WaveInHandle m_hIncoming = nullptr;
    std::shared_ptr<CCaptureLink> m_incomingLink;
    plat::WString m_strIncoming;
    std::uint64_t m_nIncomingDefaultChanges = 0;
    plat::HeapPtr<plat::WaveHeader> m_pFirstHeader;
    plat::HeapPtr<char> m_pFirstData;
};
