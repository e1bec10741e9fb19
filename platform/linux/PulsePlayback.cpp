// Implements PulsePlayback on the asynchronous API.
#include "platform/linux/PulsePlayback.h"

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <utility>

namespace lnx {
namespace {

// 240 ms of target buffer (at the tones' 44100 Hz): most of a tone goes to
// the server at once, so a busy machine cannot starve it into a gap (50 ms
// did, under load), and drain still ends within about 50 ms of the tone's
// end. Requests of 20 ms: the latency this stream asks of the sink is the
// target less two requests, 200 ms, the capture's own fragment. Asking less
// (the server's default request made it 160 ms) drives the sink faster, and
// a microphone that is the sink's monitor then comes in pieces shorter than
// a block, one more read a second for the program and the server.
constexpr std::uint32_t kTargetBytes = 21168;
constexpr std::uint32_t kRequestBytes = 1764;
constexpr pa_usec_t kRetryMicroseconds = 1000000;

// Requests whose answer nobody waits for.
void Forget(pa_operation* operation) {
    if (operation != nullptr) pa_operation_unref(operation);
}

}  // namespace

PulsePlayback::PulsePlayback(std::string server, unsigned rate)
    : server_(std::move(server)), rate_(rate) {
    if (!loop_.Running()) return;
    // The connection is made on the loop's thread: reading the client's
    // configuration is no work for the caller's.
    PulseLoop::Lock lock(loop_);
    pa_mainloop_api_once(loop_.Api(), &OnStart, this);
}

PulsePlayback::~PulsePlayback() {
    // With the thread gone nothing runs concurrently; no answer is awaited.
    loop_.Stop();
    Drop();
    if (retry_ != nullptr) loop_.Api()->time_free(retry_);
    retry_ = nullptr;
}

bool PulsePlayback::Ready() {
    std::lock_guard lock(mutex_);
    return ready_;
}

bool PulsePlayback::WaitReady(Clock::time_point until) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, until, [&] { return ready_; });
}

bool PulsePlayback::Play(const std::vector<std::int16_t>& samples, Clock::time_point deadline) {
    if (samples.empty()) return false;
    {
        PulseLoop::Lock lock(loop_);
        if (!Ready() || stream_ == nullptr) return false;
        // A tone still waiting on a server that does not answer goes, so
        // that tones never pile up behind it.
        Abandon();
        {
            std::lock_guard flags(mutex_);
            drained_ = false;
        }
        // Written, started and drained in one go: the server takes the
        // requests in this order whatever it is doing now.
        if (pa_stream_write(stream_, samples.data(), samples.size() * sizeof(std::int16_t), nullptr,
                            0, PA_SEEK_RELATIVE) != 0)
            return false;
        Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
        drain_ = pa_stream_drain(stream_, &OnDrained, this);
        if (drain_ == nullptr) {
            Forget(pa_stream_flush(stream_, nullptr, nullptr));
            Forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
            return false;
        }
    }
    bool drained = false;
    {
        std::unique_lock lock(mutex_);
        drained =
            changed_.wait_until(lock, deadline, [&] { return drained_ || !ready_; }) && drained_;
    }
    // Late, the tone still sounds to its end (the drain's answer corks the
    // stream); a server that does not answer at all plays it when it runs
    // again, unless the next tone has dropped it by then.
    return drained;
}

void PulsePlayback::Abandon() {
    if (drain_ == nullptr) return;
    pa_operation_cancel(drain_);
    pa_operation_unref(drain_);
    drain_ = nullptr;
    if (stream_ == nullptr) return;
    Forget(pa_stream_flush(stream_, nullptr, nullptr));
    Forget(pa_stream_cork(stream_, 1, nullptr, nullptr));
}

pa_time_event* PulsePlayback::After(std::uint64_t microseconds, TimeCallback callback) {
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), microseconds);
    return loop_.Api()->time_new(loop_.Api(), &when, callback, this);
}

void PulsePlayback::OnStart(pa_mainloop_api*, void* self) {
    static_cast<PulsePlayback*>(self)->Connect();
}

void PulsePlayback::OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                            void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    api->time_free(event);
    playback->retry_ = nullptr;
    playback->Drop();
    playback->Connect();
}

void PulsePlayback::OnContextState(pa_context* context, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            playback->OpenStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            playback->SetReady(false);
            playback->RetryLater();
            break;
        default:
            break;
    }
}

void PulsePlayback::OnStreamState(pa_stream* stream, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            playback->SetReady(true);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            playback->SetReady(false);
            playback->RetryLater();
            break;
        default:
            break;
    }
}

void PulsePlayback::OnDrained(pa_stream* stream, int success, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    if (playback->drain_ != nullptr) pa_operation_unref(playback->drain_);
    playback->drain_ = nullptr;
    Forget(pa_stream_cork(stream, 1, nullptr, nullptr));
    {
        std::lock_guard lock(playback->mutex_);
        playback->drained_ = success != 0;
    }
    playback->changed_.notify_all();
}

void PulsePlayback::Connect() {
    context_ = pa_context_new(loop_.Api(), "Orvane");
    if (context_ == nullptr) {
        RetryLater();
        return;
    }
    pa_context_set_state_callback(context_, &OnContextState, this);
    if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        RetryLater();
}

void PulsePlayback::OpenStream() {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = rate_;
    sampleFormat.channels = 1;
    stream_ = pa_stream_new(context_, "Alarm", &sampleFormat, nullptr);
    if (stream_ == nullptr) {
        RetryLater();
        return;
    }
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = kTargetBytes;
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = kRequestBytes;
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    // Corked until a tone: an uncorked stream keeps the sink awake. No
    // PA_STREAM_ADJUST_LATENCY: a stream that asks the sink for its latency
    // drives the sink, even corked, at a fraction of the tones' buffer, and
    // with it every capture of that sink's monitor, which then comes in
    // 80 ms pieces (measured on a null sink) instead of whole 200 ms
    // fragments, waking the program and the server twice as often for the
    // whole recording.
    if (pa_stream_connect_playback(stream_, nullptr, &attributes,
                                   static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED), nullptr,
                                   nullptr) < 0)
        RetryLater();
}

void PulsePlayback::Drop() {
    SetReady(false);
    Abandon();
    if (stream_ != nullptr) pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    if (stream_ != nullptr) pa_stream_unref(stream_);
    if (context_ != nullptr) pa_context_unref(context_);
    stream_ = nullptr;
    context_ = nullptr;
}

void PulsePlayback::RetryLater() {
    if (retry_ == nullptr) retry_ = After(kRetryMicroseconds, &OnRetry);
}

void PulsePlayback::SetReady(bool ready) {
    {
        std::lock_guard lock(mutex_);
        ready_ = ready;
    }
    changed_.notify_all();
}

}  // namespace lnx
