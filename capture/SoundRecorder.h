// Captures the microphone for one whole recording into one buffer, two
// 200 ms blocks circulating between the recorder and the wave-in device.
#pragma once

#include <array>
#include <cstdint>

#include "capture/StretchSummaries.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/Window.h"

// Posted by the capture callback for each returned block; lParam is the
// header, which the receiver does not use.
constexpr unsigned WM_SOUND_BLOCK = plat::kWmUser + 501;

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
        std::array<plat::HeapPtr<plat::WaveHeader>, 2> m_pHeaders;
        plat::WaveInHandle m_hWaveIn = nullptr;
        plat::WaveFormat m_wfx;
        plat::Window* m_hWndNotify = nullptr;
        // Owners of the headers' data blocks.
        std::array<plat::HeapPtr<char>, 2> m_pBlockData;
        // When each header was last queued, counted from the first: the
        // device fills headers in that order, so of two finished headers the
        // one queued earlier holds the older sound.
        std::array<std::uint32_t, 2> m_nQueuedAt{};
        std::uint32_t m_nQueueCount = 0;
        // Kept up to date by TakeBlock so that a repaint of a long recording
        // need not read every sample; unavailable when its memory was refused.
        CStretchSummaries m_stretches;
    };

    // Never fails; the outcome is left in m_bOpened, m_bAllocated and
    // m_capture.m_bRecording.
    CSoundRecorder(plat::Platform& platform, plat::Window* notify, std::int32_t seconds);
    ~CSoundRecorder();
    CSoundRecorder(const CSoundRecorder&) = delete;
    CSoundRecorder& operator=(const CSoundRecorder&) = delete;

    // Appends the first finished block to the recording and requeues it.
    void TakeBlock();
    // Ends capture and closes the device once.
    void Stop();

    // The device's callback: posts WM_SOUND_BLOCK and touches nothing else.
    static void WaveInProc(plat::WaveInHandle device, unsigned message, std::uintptr_t instance,
                           std::uintptr_t param1, std::uintptr_t param2);

    std::uint8_t m_bOpened = 0;
    std::uint8_t m_bAllocated = 0;
    std::int32_t m_nPeak = 0;
    CSoundCapture m_capture;

private:
    void Open(std::int32_t seconds);
    void CloseDevice();
    // Prepares a header and hands it to the device; false when preparing fails.
    bool Queue(std::size_t index);

    plat::Heap& heap_;
    plat::WaveIn& waveIn_;
};
