// The recorder: device search, the circulating blocks, block intake into
// the whole-recording buffer, the peak of the latest block, and the
// watchdog that carries the recording through a lost device.
#include "capture/SoundRecorder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "capture/WavHeader.h"

namespace {
constexpr std::int32_t kBytesPerSample = kRecordingFormat.BlockAlign();
constexpr std::int32_t kSampleRate = kRecordingFormat.sampleRate;
constexpr std::uint32_t kBytesPerSecond = kRecordingBytesPerSecond;
constexpr std::int32_t kBlockBytes = kBytesPerSecond / 5;  // 4410 samples, 200 ms

// The device sets the done flag last, on its own thread, after the block's
// bytes: reading it with acquire makes those bytes visible. The header's
// layout stays the one the device writes into.
static_assert(alignof(plat::WaveHeader) >= std::atomic_ref<std::uint32_t>::required_alignment);

std::uint32_t LoadFlags(const plat::WaveHeader& header) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(header.flags))
        .load(std::memory_order_acquire);
}
void StoreFlags(plat::WaveHeader& header, std::uint32_t flags) {
    std::atomic_ref<std::uint32_t>(header.flags).store(flags, std::memory_order_release);
}
}  // namespace

CSoundRecorder::CSoundRecorder(plat::Platform& platform, plat::Window* notify, std::int32_t seconds,
                               plat::WString input)
    : heap_(platform.heap()),
      waveIn_(platform.waveIn()),
      clock_(platform.clock()),
      m_strInput(std::move(input)) {
    // Before the buffers and the device: the recording's time 0 is START.
    m_nStartMs = clock_.MonotonicMilliseconds();
    m_nSilenceFromMs = m_nStartMs;
    m_capture.m_hWndNotify = notify;
    Open(seconds);
}

CSoundRecorder::~CSoundRecorder() {
    CloseDevice();
    DropMove();
    AbandonAttempt();
    CSoundCapture& c = m_capture;
    c.m_pSamples.reset();
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        if (!c.m_pHeaders[i]) continue;
        c.m_pBlockData[i].reset();
        c.m_pHeaders[i].reset();
    }
}

void CSoundRecorder::EnableReopen(plat::Workers* workers,
                                  std::vector<std::shared_ptr<CReopenAttempt>>* retired) {
    m_pWorkers = workers;
    m_pRetired = retired;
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
    c.m_nBlockCount = static_cast<std::int32_t>(kCaptureBlocks);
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
    c.m_wfx.channels = kRecordingFormat.channels;
    c.m_wfx.samplesPerSec = kSampleRate;
    c.m_wfx.bitsPerSample = static_cast<std::uint16_t>(c.m_nBytesPerSample * 8);
    c.m_wfx.blockAlign = static_cast<std::uint16_t>(c.m_wfx.bitsPerSample / 8);
    c.m_wfx.avgBytesPerSec = c.m_wfx.blockAlign * static_cast<std::uint32_t>(kSampleRate);
    c.m_wfx.cbSize = 0;

    // Until its first block the device counts as silent since START.
    m_link = std::make_shared<CCaptureLink>(clock_, m_nStartMs);
    m_link->m_window.Attach(c.m_hWndNotify);
    m_nDefaultChanges = waveIn_.DefaultChanges();
    c.m_hWaveIn =
        CReopenAttempt::Search(waveIn_, c.m_wfx, m_link.get(), m_strInput, true, &m_bStandingIn);
    m_strRecording = m_bStandingIn ? plat::WString() : m_strInput;
    m_nLastLookMs = m_nStartMs;
    if (c.m_hWaveIn == nullptr) {
        m_bOpened = 0;
        return;
    }
    StartDevice();
}

void CSoundRecorder::StartDevice() {
    CSoundCapture& c = m_capture;
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        StoreFlags(*c.m_pHeaders[i].get(), 0);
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
    // A device that held nothing was not late: its time starts now.
    if (Held() == 0) m_nHeldSinceMs = clock_.MonotonicMilliseconds();
    c.m_nQueuedAt[index] = c.m_nQueueCount++;
    c.m_bQueued[index] = waveIn_.AddBuffer(c.m_hWaveIn, header) == 0;
    return true;
}

bool CSoundRecorder::IsDone(std::size_t index) const {
    const auto& header = m_capture.m_pHeaders[index];
    return header && (LoadFlags(*header.get()) & plat::kWaveHeaderDone) != 0;
}

int CSoundRecorder::Held() const {
    int held = 0;
    for (std::size_t i = 0; i < kCaptureBlocks; ++i)
        if (m_capture.m_bQueued[i] && !IsDone(i)) ++held;
    return held;
}

void CSoundRecorder::WaveInProc(plat::WaveInHandle, unsigned message, std::uintptr_t instance,
                                std::uintptr_t param1, std::uintptr_t) {
    auto* link = reinterpret_cast<CCaptureLink*>(instance);
    if (message == plat::kWimData) {
        // Stamped here, on the device's thread: a window too busy to take
        // the block must not make the device look lost.
        const std::int64_t now = link->m_clock.MonotonicMilliseconds();
        if (link->m_nBlocks.load() == 0) link->m_nFirstBlockMs.store(now);
        link->m_nLastBlockMs.store(now);
        link->m_nBlocks.fetch_add(1);
        // The block is drawn and copied on the tick: no need to wake the
        // window sooner.
        link->m_window.PostBeforeNextTick(WM_SOUND_BLOCK, 0, static_cast<plat::LParam>(param1));
    } else if (message == plat::kWimLost) {
        link->m_bLost.store(true);
        link->m_window.Post(WM_SOUND_LOST, 0, 0);
    }
}

void CSoundRecorder::Append(const void* bytes, std::uint32_t count) {
    CSoundCapture& c = m_capture;
    if (bytes != nullptr)
        std::memcpy(c.m_pSamples.get() + c.m_nWritePos, bytes, count);
    else
        std::memset(c.m_pSamples.get() + c.m_nWritePos, 0, count);
    c.m_nBlockStart = c.m_nWritePos;
    c.m_nWritePos += count;
    c.m_stretches.Update(reinterpret_cast<const std::int16_t*>(c.m_pSamples.get()),
                         c.m_nWritePos / static_cast<std::uint32_t>(c.m_nBytesPerSample));
}

void CSoundRecorder::TakeBlock() {
    if (m_capture.m_bRecording != 1) return;
    if (m_hIncoming != nullptr && m_pFirstHeader &&
        (LoadFlags(*m_pFirstHeader.get()) & plat::kWaveHeaderDone) != 0) {
        CutOver();
        return;
    }
    TakeDeviceBlock();
}

bool CSoundRecorder::AppendOwedSilence(std::int64_t firstBlockMs, std::uint32_t recorded) {
    // A device that captures from its start holds the sound from then on:
    // nothing before its first block is missing.
    if (m_bLeadOwed && !waveIn_.ReturnsBlocksAsCaptured()) m_bLeadOwed = false;
    if (!m_bLost && !m_bLeadOwed) return true;
    if (m_bLost) {
        // In whole blocks, as the loss has shown on the chart.
        if (!AppendSilence(firstBlockMs - kBlockMs)) return false;
    } else {
        // From START to the frame the block's sound begins at.
        const std::int64_t frames =
            std::max<std::int64_t>(0, firstBlockMs - m_nSilenceFromMs) * kSampleRate / 1000;
        if (!AppendSilenceBytes(frames * kBytesPerSample - recorded)) return false;
    }
    m_bLost = false;
    m_bLeadOwed = false;
    return true;
}

bool CSoundRecorder::TakeDeviceBlock() {
    CSoundCapture& c = m_capture;
    // Whichever header the message named, take the finished one that was
    // queued first. When the window falls behind, several may be finished;
    // the one queued earliest holds the oldest sound, whatever its index.
    std::size_t index = c.m_pHeaders.size();
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        if (!c.m_bQueued[i] || !IsDone(i)) continue;
        // Unsigned differences keep the order right when the count wraps.
        if (index == c.m_pHeaders.size() ||
            c.m_nQueuedAt[i] - c.m_nQueueCount < c.m_nQueuedAt[index] - c.m_nQueueCount)
            index = i;
    }
    if (index == c.m_pHeaders.size()) return false;
    plat::WaveHeader* header = c.m_pHeaders[index].get();

    const std::uint32_t recorded = header->bytesRecorded;
    if (m_bLost || m_bLeadOwed) {
        // The first block of a device: silence up to where its sound
        // begins, then the sound. A block seen before its stamp counts as
        // completed now.
        const std::int64_t first = m_link->m_nBlocks.load() > 0 ? m_link->m_nFirstBlockMs.load()
                                                                : clock_.MonotonicMilliseconds();
        if (!AppendOwedSilence(first, recorded)) return false;
    }

    if (static_cast<std::uint64_t>(c.m_nWritePos) + recorded > c.m_nCapacity) {
        c.m_bRecording = 0;
        m_bFull = true;
        return false;
    }
    Append(header->data, recorded);
    c.m_bQueued[index] = false;
    StoreFlags(*header, 0);
    header->bytesRecorded = 0;
    UpdatePeak();
    Queue(index);
    return true;
}

void CSoundRecorder::UpdatePeak() {
    CSoundCapture& c = m_capture;
    const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(c.m_nBytesPerSample);
    const std::uint32_t first = c.m_nBlockStart / bytesPerSample;
    const std::uint32_t end = c.m_nWritePos / bytesPerSample;
    if (first >= end) return;
    std::int32_t peak = 0;
    for (std::uint32_t i = first; i < end; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, c.m_pSamples.get() + i * bytesPerSample, sizeof sample);
        if (sample > peak) peak = sample;
    }
    m_nPeak = peak;
}

void CSoundRecorder::Choose(const plat::WString& input) {
    m_strInput = input;
    DropMove();
    if (m_capture.m_bRecording != 1) return;
    if (input == m_strRecording) {
        m_bStandingIn = false;
        return;
    }
    // Recording from the default already, an input that is not there
    // moves nothing: the default stands in, and the watchdog looks for it.
    if (m_strRecording.empty()) {
        const std::vector<plat::InputDevice> listed = waveIn_.Inputs();
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const plat::InputDevice& entry) { return entry.id == input; })) {
            m_bStandingIn = true;
            m_nLastLookMs = clock_.MonotonicMilliseconds();
            return;
        }
    }
    BeginMove(input, true);
}

void CSoundRecorder::BeginMove(const plat::WString& input, bool orDefault) {
    if (m_pWorkers == nullptr) return;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    m_nIncomingDefaultChanges = waveIn_.DefaultChanges();
    auto attempt = std::make_shared<CReopenAttempt>(
        waveIn_, m_capture.m_wfx, std::make_shared<CCaptureLink>(clock_, now), input, orDefault);
    if (CReopenAttempt::Launch(attempt, *m_pWorkers)) m_pMove = std::move(attempt);
}

void CSoundRecorder::PollMove(std::int64_t now) {
    CSoundCapture& c = m_capture;
    if (m_pMove != nullptr && m_pMove->Done()) {
        m_pMove->Join();
        const std::shared_ptr<CReopenAttempt> move = std::move(m_pMove);
        plat::WaveInHandle device = move->Device();
        if (device == nullptr) return;
        m_pFirstHeader = plat::HeapPtr<plat::WaveHeader>(heap_, sizeof(plat::WaveHeader));
        m_pFirstData = plat::HeapPtr<char>(heap_, static_cast<std::size_t>(c.m_nBlockBytes));
        if (!m_pFirstHeader || !m_pFirstData) {
            m_pFirstHeader.reset();
            m_pFirstData.reset();
            waveIn_.Close(device);
            return;
        }
        m_pFirstHeader->data = m_pFirstData.get();
        m_pFirstHeader->bufferLength = static_cast<std::uint32_t>(c.m_nBlockBytes);
        m_hIncoming = device;
        m_incomingLink = move->Link();
        m_strIncoming = move->StoodIn() ? plat::WString() : move->Input();
        // Its blocks wake the window from here on; the header comes back
        // with the first one, and the cut-over with it.
        m_incomingLink->m_window.Attach(c.m_hWndNotify);
        if (waveIn_.PrepareHeader(device, m_pFirstHeader.get()) != 0 ||
            waveIn_.AddBuffer(device, m_pFirstHeader.get()) != 0 || waveIn_.Start(device) != 0) {
            DropMove();
            return;
        }
        m_incomingLink->m_nLastBlockMs.store(now);
        return;
    }
    // A new device that is lost, or silent for as long as a first block
    // may take, is given up: the old one records on.
    if (m_hIncoming != nullptr &&
        (m_incomingLink->m_bLost.load() ||
         (m_incomingLink->m_nBlocks.load() == 0 &&
          now >= m_incomingLink->m_nLastBlockMs.load() + kFirstBlockWithinMs)))
        DropMove();
}

void CSoundRecorder::CutOver() {
    CSoundCapture& c = m_capture;
    // The old device's blocks that came back before the new one's first
    // belong to the recording first.
    if (!m_bLost) {
        while (TakeDeviceBlock()) {
        }
        if (c.m_bRecording != 1) return;
    }
    CloseDevice();
    plat::WaveHeader* header = m_pFirstHeader.get();
    const std::uint32_t recorded = std::min(header->bytesRecorded, header->bufferLength);
    m_link = std::move(m_incomingLink);
    c.m_hWaveIn = m_hIncoming;
    m_hIncoming = nullptr;
    m_strRecording = m_strIncoming;
    m_bStandingIn = !m_strInput.empty() && m_strRecording != m_strInput;
    if (m_strRecording.empty()) m_nDefaultChanges = m_nIncomingDefaultChanges;
    if (m_bLost || m_bLeadOwed) {
        if (!AppendOwedSilence(m_link->m_nFirstBlockMs.load(), recorded)) return;
    }
    if (static_cast<std::uint64_t>(c.m_nWritePos) + recorded > c.m_nCapacity) {
        BecomeFull();
        return;
    }
    Append(header->data, recorded);
    UpdatePeak();
    waveIn_.UnprepareHeader(c.m_hWaveIn, header);
    m_pFirstHeader.reset();
    m_pFirstData.reset();
    // The device is started: the headers go straight to it.
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i) {
        StoreFlags(*c.m_pHeaders[i].get(), 0);
        c.m_pHeaders[i]->bytesRecorded = 0;
        Queue(i);
    }
}

void CSoundRecorder::DropMove() {
    if (m_pMove != nullptr) {
        // As an abandoned reopen: it closes what it opened, and joins later.
        m_pMove->Abandon();
        if (m_pRetired != nullptr)
            m_pRetired->push_back(std::move(m_pMove));
        else
            m_pMove->Join();
        m_pMove.reset();
    }
    if (m_hIncoming != nullptr) {
        m_incomingLink->m_window.Detach();
        waveIn_.Stop(m_hIncoming);
        waveIn_.Reset(m_hIncoming);
        waveIn_.UnprepareHeader(m_hIncoming, m_pFirstHeader.get());
        waveIn_.Close(m_hIncoming);
        m_hIncoming = nullptr;
        m_incomingLink.reset();
    }
    m_pFirstHeader.reset();
    m_pFirstData.reset();
    m_bStandingIn = !m_strInput.empty() && m_strRecording != m_strInput;
}

void CSoundRecorder::LookForInput(std::int64_t now) {
    if (Moving()) return;
    if (m_bStandingIn && now - m_nLastLookMs >= kReopenEveryMs) {
        m_nLastLookMs = now;
        for (const plat::InputDevice& input : waveIn_.Inputs()) {
            if (input.id != m_strInput) continue;
            BeginMove(m_strInput, false);
            return;
        }
    }
    if (!m_strRecording.empty()) return;
    const std::uint64_t changes = waveIn_.DefaultChanges();
    if (changes == m_nDefaultChanges) return;
    m_nDefaultChanges = changes;
    BeginMove({}, true);
}

std::int64_t CSoundRecorder::QuietDeviceLostAtMs() const {
    const std::int64_t since = std::max(m_link->m_nLastBlockMs.load(), m_nHeldSinceMs);
    const std::int64_t limit = m_link->m_nBlocks.load() == 0 ? kFirstBlockWithinMs : kLostAfterMs;
    return since + limit;
}

bool CSoundRecorder::DeviceSeemsLost(std::int64_t now) const {
    if (m_capture.m_hWaveIn == nullptr) return true;
    if (m_link->m_bLost.load()) return true;
    // A device the window has left without buffers is idle, not lost.
    if (Held() == 0) return false;
    return now >= QuietDeviceLostAtMs();
}

std::int64_t CSoundRecorder::WatchQuietMs() const {
    if (m_capture.m_bRecording != 1) return kWatchNeverDue;
    if (m_bLost || m_pAttempt != nullptr || m_capture.m_hWaveIn == nullptr ||
        m_link->m_bLost.load() || Held() == 0 || Moving())
        return 0;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    std::int64_t quiet = QuietDeviceLostAtMs() - now;
    // The default standing in looks for the chosen input once a second.
    if (m_bStandingIn) quiet = std::min(quiet, m_nLastLookMs + kReopenEveryMs - now);
    return std::max<std::int64_t>(0, quiet);
}

void CSoundRecorder::Watch() {
    CSoundCapture& c = m_capture;
    if (c.m_bRecording != 1) return;
    const std::int64_t now = clock_.MonotonicMilliseconds();
    PollMove(now);
    if (!m_bLost) {
        LookForInput(now);
        if (!DeviceSeemsLost(now)) return;
        BeginLoss(now);
    }
    if (!AppendSilence(now)) return;
    // A device opened again that has not delivered in time goes as well.
    if (c.m_hWaveIn != nullptr && m_link->m_nBlocks.load() == 0 && DeviceSeemsLost(now))
        CloseDevice();
    // A move under way is the way back; reopening waits for its outcome.
    if (c.m_hWaveIn == nullptr && !Moving()) AdoptOrRetry(now);
}

void CSoundRecorder::BeginLoss(std::int64_t now) {
    m_bLost = true;
    m_bLeadOwed = false;
    m_nPeak = 0;
    // The sound stopped with the device's last block, or at START.
    m_nSilenceFromMs = m_link->m_nLastBlockMs.load();
    m_nSilenceBytes = 0;
    CloseDevice();
    m_nLastAttemptMs = now - kReopenEveryMs;
}

bool CSoundRecorder::AppendSilence(std::int64_t upTo) {
    return AppendSilenceBytes((upTo - m_nSilenceFromMs) / kBlockMs * m_capture.m_nBlockBytes);
}

bool CSoundRecorder::AppendSilenceBytes(std::int64_t owedBytes) {
    CSoundCapture& c = m_capture;
    // A block at a time, as the chart takes sound.
    while (m_nSilenceBytes < owedBytes) {
        const auto bytes = static_cast<std::uint32_t>(
            std::min<std::int64_t>(c.m_nBlockBytes, owedBytes - m_nSilenceBytes));
        if (static_cast<std::uint64_t>(c.m_nWritePos) + bytes > c.m_nCapacity) {
            BecomeFull();
            return false;
        }
        Append(nullptr, bytes);
        m_nSilenceBytes += bytes;
    }
    m_nPeak = 0;
    return true;
}

void CSoundRecorder::BecomeFull() {
    m_capture.m_bRecording = 0;
    m_bFull = true;
    m_bLost = false;
    CloseDevice();
    DropMove();
    AbandonAttempt();
}

void CSoundRecorder::AdoptOrRetry(std::int64_t now) {
    CSoundCapture& c = m_capture;
    if (m_pAttempt != nullptr) {
        if (!m_pAttempt->Done()) return;
        m_pAttempt->Join();
        const std::shared_ptr<CReopenAttempt> attempt = std::move(m_pAttempt);
        if (attempt->Device() != nullptr) {
            m_link = attempt->Link();
            m_link->m_window.Attach(c.m_hWndNotify);
            c.m_hWaveIn = attempt->Device();
            m_bStandingIn = attempt->StoodIn();
            m_strRecording = m_bStandingIn ? plat::WString() : m_strInput;
            m_nDefaultChanges = waveIn_.DefaultChanges();
            StartDevice();
            c.m_bRecording = 1;
            return;
        }
    }
    if (m_pWorkers == nullptr || now - m_nLastAttemptMs < kReopenEveryMs) return;
    m_nLastAttemptMs = now;
    // The chosen input first, as at START; the default stands in for it.
    auto attempt = std::make_shared<CReopenAttempt>(
        waveIn_, c.m_wfx, std::make_shared<CCaptureLink>(clock_, now), m_strInput);
    ++m_nAttempts;
    if (CReopenAttempt::Launch(attempt, *m_pWorkers)) m_pAttempt = std::move(attempt);
}

void CSoundRecorder::AbandonAttempt() {
    if (m_pAttempt == nullptr) return;
    m_pAttempt->Abandon();
    if (m_pRetired != nullptr)
        m_pRetired->push_back(std::move(m_pAttempt));
    else
        m_pAttempt->Join();
    m_pAttempt.reset();
}

void CSoundRecorder::Stop() {
    m_capture.m_bRecording = 0;
    m_bLost = false;
    CloseDevice(true);
    DropMove();
    AbandonAttempt();
}

std::vector<std::size_t> CSoundRecorder::FinishedInOrder() const {
    const CSoundCapture& c = m_capture;
    std::vector<std::size_t> finished;
    for (std::size_t i = 0; i < c.m_pHeaders.size(); ++i)
        if (c.m_bQueued[i] && IsDone(i)) finished.push_back(i);
    // Unsigned differences keep the order right when the count wraps.
    std::sort(finished.begin(), finished.end(), [&](std::size_t a, std::size_t b) {
        return c.m_nQueuedAt[a] - c.m_nQueueCount < c.m_nQueuedAt[b] - c.m_nQueueCount;
    });
    return finished;
}

void CSoundRecorder::CloseDevice(bool keepEnd) {
    CSoundCapture& c = m_capture;
    if (c.m_hWaveIn == nullptr) return;
    // From here on the device's messages reach nobody.
    m_link->m_window.Detach();
    // Stop hands back the header being filled with what it holds, Reset
    // every other queued one.
    waveIn_.Stop(c.m_hWaveIn);
    waveIn_.Reset(c.m_hWaveIn);
    if (keepEnd && !m_bFull && c.m_pSamples) {
        // What follows the recording's last block, up to its length. A
        // full recording's device holds later sound, not its end.
        std::uint32_t room = c.m_nCapacity - c.m_nWritePos;
        for (const std::size_t i : FinishedInOrder()) {
            const plat::WaveHeader& header = *c.m_pHeaders[i].get();
            const std::uint32_t bytes = std::min({header.bytesRecorded, header.bufferLength, room});
            m_endSound.insert(m_endSound.end(), header.data, header.data + bytes);
            room -= bytes;
        }
    }
    for (auto& header : c.m_pHeaders) {
        if (header) waveIn_.UnprepareHeader(c.m_hWaveIn, header.get());
    }
    waveIn_.Close(c.m_hWaveIn);
    c.m_hWaveIn = nullptr;
    c.m_bQueued.fill(false);
}
