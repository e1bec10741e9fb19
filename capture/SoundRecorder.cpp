// The recorder: device search, the two circulating blocks, block intake
// into the whole-recording buffer and the peak of the latest block.
#include "capture/SoundRecorder.h"

#include <cstring>

namespace {
constexpr std::int32_t kBytesPerSample = 2;
constexpr std::int32_t kBlockBytes = 8820;  // 4410 samples, 200 ms
constexpr std::int32_t kSampleRate = 22050;
constexpr std::int32_t kBlockCount = 2;
constexpr std::uint32_t kBytesPerSecond = 44100;
}  // namespace

CSoundRecorder::CSoundRecorder(plat::Platform& platform, plat::Window* notify, std::int32_t seconds)
    : heap_(platform.heap()), waveIn_(platform.waveIn()) {
    m_capture.m_hWndNotify = notify;
    Open(seconds);
}

CSoundRecorder::~CSoundRecorder() {
    CloseDevice();
    CSoundCapture& c = m_capture;
    c.m_pSamples.reset();
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        if (!c.m_pHeaders[i]) continue;
        c.m_pBlockData[i].reset();
        c.m_pHeaders[i].reset();
    }
}

void CSoundRecorder::Open(std::int32_t seconds) {
    CSoundCapture& c = m_capture;
    m_bOpened = 1;
    m_bAllocated = 1;
    m_nPeak = 0;
    c.m_nSeconds = seconds;
    c.m_nBytesPerSample = kBytesPerSample;
    c.m_nCapacity = static_cast<std::uint32_t>(seconds) * kBytesPerSecond;
    c.m_nBlockBytes = kBlockBytes;
    c.m_nSampleRate = kSampleRate;
    c.m_nBlockCount = kBlockCount;
    c.m_nWritePos = 0;
    c.m_nBlockStart = 0;
    c.m_bRecording = 0;
    c.m_hWaveIn = nullptr;

    // Every allocation is attempted, so a failure report covers them all
    // and destruction releases exactly what was obtained.
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        c.m_pHeaders[i] = plat::HeapPtr<plat::WaveHeader>(heap_, sizeof(plat::WaveHeader));
        if (!c.m_pHeaders[i]) {
            m_bAllocated = 0;
            continue;
        }
        c.m_pBlockData[i] = plat::HeapPtr<char>(heap_, static_cast<std::size_t>(c.m_nBlockBytes));
        if (!c.m_pBlockData[i]) {
            m_bAllocated = 0;
            continue;
        }
        c.m_pHeaders[i]->data = c.m_pBlockData[i].get();
        c.m_pHeaders[i]->bufferLength = static_cast<std::uint32_t>(c.m_nBlockBytes);
    }
    c.m_pSamples = plat::HeapPtr<std::uint8_t>(heap_, c.m_nCapacity);
    if (!c.m_pSamples) m_bAllocated = 0;
    if (m_bAllocated != 1) return;
    // Not part of m_bAllocated: without the summaries the history is only
    // slower to repaint, so their failure is not worth a report.
    c.m_stretches.Allocate(heap_, c.m_nCapacity / static_cast<std::uint32_t>(c.m_nBytesPerSample));

    c.m_wfx.formatTag = plat::kWaveFormatPcm;
    c.m_wfx.channels = 1;
    c.m_wfx.samplesPerSec = kSampleRate;
    c.m_wfx.bitsPerSample = static_cast<std::uint16_t>(c.m_nBytesPerSample * 8);
    c.m_wfx.blockAlign = static_cast<std::uint16_t>(c.m_wfx.bitsPerSample / 8);
    c.m_wfx.avgBytesPerSec = c.m_wfx.blockAlign * static_cast<std::uint32_t>(kSampleRate);
    c.m_wfx.cbSize = 0;

    const unsigned devices = waveIn_.GetNumDevs();
    for (unsigned id = 0; id < devices; ++id) {
        if (waveIn_.GetDevCaps(id) != 0) continue;
        plat::WaveInHandle device = nullptr;
        if (waveIn_.Open(&device, id, c.m_wfx, &CSoundRecorder::WaveInProc,
                         reinterpret_cast<std::uintptr_t>(c.m_hWndNotify)) == 0) {
            c.m_hWaveIn = device;
            break;
        }
    }
    if (c.m_hWaveIn == nullptr) {
        m_bOpened = 0;
        return;
    }

    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        c.m_pHeaders[i]->flags = 0;
        c.m_pHeaders[i]->bytesRecorded = 0;
        if (!Queue(i)) continue;
        waveIn_.Start(c.m_hWaveIn);
        c.m_bRecording = 1;
    }
}

bool CSoundRecorder::Queue(std::size_t index) {
    CSoundCapture& c = m_capture;
    plat::WaveHeader* header = c.m_pHeaders[index].get();
    if (waveIn_.PrepareHeader(c.m_hWaveIn, header) != 0) return false;
    c.m_nQueuedAt[index] = c.m_nQueueCount++;
    waveIn_.AddBuffer(c.m_hWaveIn, header);
    return true;
}

void CSoundRecorder::WaveInProc(plat::WaveInHandle, unsigned message, std::uintptr_t instance,
                                std::uintptr_t param1, std::uintptr_t) {
    if (message != plat::kWimData) return;
    auto* window = reinterpret_cast<plat::Window*>(instance);
    window->Post(WM_SOUND_BLOCK, 0, static_cast<plat::LParam>(param1));
}

void CSoundRecorder::TakeBlock() {
    CSoundCapture& c = m_capture;
    if (c.m_bRecording != 1) return;

    // Whichever header the message named, take the finished one that was
    // queued first. When the window falls behind, both may be finished; the
    // one queued earlier holds the older sound, whatever its index, and
    // taking them by index would store the two blocks swapped.
    std::size_t index = c.m_pHeaders.size();
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        const auto& candidate = c.m_pHeaders[i];
        if (!candidate || (candidate->flags & plat::kWaveHeaderDone) == 0) continue;
        // Unsigned differences keep the order right when the count wraps.
        if (index == c.m_pHeaders.size() ||
            c.m_nQueuedAt[i] - c.m_nQueueCount < c.m_nQueuedAt[index] - c.m_nQueueCount)
            index = i;
    }
    if (index == c.m_pHeaders.size()) return;
    plat::WaveHeader* header = c.m_pHeaders[index].get();

    const std::uint32_t recorded = header->bytesRecorded;
    if (static_cast<std::uint64_t>(c.m_nWritePos) + recorded > c.m_nCapacity) {
        c.m_bRecording = 0;
        return;
    }
    std::memcpy(c.m_pSamples.get() + c.m_nWritePos, header->data, recorded);
    c.m_nBlockStart = c.m_nWritePos;
    c.m_nWritePos += recorded;
    c.m_stretches.Update(reinterpret_cast<const std::int16_t*>(c.m_pSamples.get()),
                         c.m_nWritePos / static_cast<std::uint32_t>(c.m_nBytesPerSample));
    header->flags = 0;
    header->bytesRecorded = 0;

    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(c.m_nBytesPerSample);
    const std::uint32_t first = c.m_nBlockStart / bytesPerSample;
    const std::uint32_t end = c.m_nWritePos / bytesPerSample;
    if (first < end) {
        std::int32_t peak = 0;
        for (std::uint32_t i = first; i < end; ++i) {
            std::int16_t sample;
            std::memcpy(&sample, c.m_pSamples.get() + i * bytesPerSample, sizeof sample);
            if (sample > peak) peak = sample;
        }
        m_nPeak = peak;
    }

    header->flags = 0;
    Queue(index);
}

void CSoundRecorder::Stop() {
    m_capture.m_bRecording = 0;
    CloseDevice();
}

void CSoundRecorder::CloseDevice() {
    CSoundCapture& c = m_capture;
    if (c.m_hWaveIn == nullptr) return;
    waveIn_.Stop(c.m_hWaveIn);
    // Reset hands back every queued header; their block messages find the
    // recorder no longer recording, or gone.
    waveIn_.Reset(c.m_hWaveIn);
    for (auto& header : c.m_pHeaders) {
        if (header) waveIn_.UnprepareHeader(c.m_hWaveIn, header.get());
    }
    waveIn_.Close(c.m_hWaveIn);
    c.m_hWaveIn = nullptr;
}
