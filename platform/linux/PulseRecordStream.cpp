// Implements PulseRecordStream on the asynchronous API.
#include "platform/linux/PulseRecordStream.h"

#include <pulse/context.h>
#include <pulse/stream.h>

#include <utility>

namespace lnx {

PulseRecordStream::PulseRecordStream(Bytes bytes, Lost lost)
    : bytes_(std::move(bytes)), lost_(std::move(lost)) {}

// The mutex, the condition and the state are declared after loop_ and so are destroyed before it;
// the loop's thread must be stopped here, while its callbacks can still use them.
PulseRecordStream::~PulseRecordStream() {
    Close();
}

// Starts the connection, then sleeps until the callbacks move state_ out of kConnecting: the
// context becomes ready, ConnectStream asks for the stream, and OnStreamState reports it. Nothing
// sets state_ back to kConnecting, so an object serves one Open. Bytes may arrive before this
// returns.
bool PulseRecordStream::Open(const std::string& server, const std::string& source,
                             const plat::WaveFormat& format, std::uint32_t fragmentBytes,
                             std::chrono::steady_clock::time_point deadline, bool stayOnSource) {
    // Stored before the loop's thread exists, since ConnectStream reads them there without mutex_.
    source_ = source;
    stayOnSource_ = stayOnSource;
    format_ = format;
    fragmentBytes_ = fragmentBytes;
    loop_ = std::make_unique<PulseLoop>();
    bool asked = false;
    if (loop_->Running()) {
        // The lock must be released before the wait below: with it held no callback could run, and
        // the wait would last until the deadline.
        PulseLoop::Lock lock(*loop_);
        context_ = pa_context_new(loop_->Api(), "Orvane");
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, &OnContextState, this);
            // Never started on demand: starting a daemon would hold this
            // thread for as long as the daemon takes to come up.
            asked = pa_context_connect(context_, server.empty() ? nullptr : server.c_str(),
                                       PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0;
        }
    }
    bool recording = false;
    if (asked) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [&] { return state_ != State::kConnecting; });
        // After a timeout the state is still kConnecting, so a late server and a refusal both give
        // false.
        recording = state_ == State::kRecording;
    }
    if (!recording) Close();
    return recording;
}

void PulseRecordStream::Close() {
    // Never opened, or closed already: a second Close does nothing.
    if (!loop_) return;
    // With the thread gone nothing runs concurrently, so the objects are
    // let go without the lock; a connection closed this way is the
    // server's to clean up, and no answer is awaited.
    loop_->Stop();
    // Callbacks go first, because disconnecting changes the states and would otherwise call Fail,
    // and through it lost_, from the closing thread.
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    if (stream_ != nullptr) pa_stream_unref(stream_);
    if (context_ != nullptr) pa_context_unref(context_);
    stream_ = nullptr;
    context_ = nullptr;
    // Last, as the context must be gone before its loop is freed.
    loop_.reset();
}

void PulseRecordStream::OnContextState(pa_context* context, void* self) {
    auto* stream = static_cast<PulseRecordStream*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            // Failing here ends Open's wait at once instead of at the deadline.
            if (!stream->ConnectStream()) stream->Fail();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            stream->Fail();
            break;
        default:
            break;
    }
}

void PulseRecordStream::OnStreamState(pa_stream* pulseStream, void* self) {
    auto* stream = static_cast<PulseRecordStream*>(self);
    switch (pa_stream_get_state(pulseStream)) {
        case PA_STREAM_READY:
            stream->SetState(State::kRecording);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            stream->Fail();
            break;
        default:
            break;
    }
}

void PulseRecordStream::OnRead(pa_stream* pulseStream, std::size_t, void* self) {
    auto* stream = static_cast<PulseRecordStream*>(self);
    while (pa_stream_readable_size(pulseStream) > 0) {
        const void* data = nullptr;
        std::size_t size = 0;
        // Size 0 means an empty buffer, with nothing to drop. A hole has null data but a size, and
        // must be dropped like real data.
        if (pa_stream_peek(pulseStream, &data, &size) < 0 || size == 0) return;
        // The data is valid only until the drop below.
        stream->bytes_(data, size);
        pa_stream_drop(pulseStream);
    }
}

bool PulseRecordStream::ConnectStream() {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = format_.bitsPerSample == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8;
    sampleFormat.rate = format_.samplesPerSec;
    sampleFormat.channels = static_cast<std::uint8_t>(format_.channels);
    stream_ = pa_stream_new(context_, "Microphone", &sampleFormat, nullptr);
    if (stream_ == nullptr) return false;
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_read_callback(stream_, &OnRead, this);
    // One fragment at a time; with the defaults blocks come in bursts.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = fragmentBytes_;
    // Success means only that the request went out; OnStreamState gets the answer. For 44100 Hz
    // mono 16-bit, PulseWaveIn passes a fragment of 44100 / 5 * 2 = 17640 bytes.
    return pa_stream_connect_record(
               stream_, source_.empty() ? nullptr : source_.c_str(), &attributes,
               static_cast<pa_stream_flags_t>(
                   PA_STREAM_ADJUST_LATENCY |
                   (stayOnSource_ ? PA_STREAM_DONT_MOVE : PA_STREAM_NOFLAGS))) == 0;
}

// When both stream and context report the end, the first call finds kRecording and calls lost_,
// the second finds kFailed and doesn't. A failure while connecting shows only in Open's result.
void PulseRecordStream::Fail() {
    State before;
    {
        std::lock_guard lock(mutex_);
        before = state_;
        state_ = State::kFailed;
    }
    changed_.notify_all();
    // Called with mutex_ released, so the owner's function doesn't run under it.
    if (before == State::kRecording) lost_();
}

void PulseRecordStream::SetState(State state) {
    {
        std::lock_guard lock(mutex_);
        // A failure is final: a later ready can't overwrite it.
        if (state_ != State::kConnecting) return;
        state_ = state;
    }
    changed_.notify_all();
}

}  // namespace lnx
