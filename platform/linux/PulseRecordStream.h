// One PulseAudio record stream on a context and a main loop of its own,
// opened with a deadline and closed without waiting for the server. Its
// bytes and the loss of its server reach the owner through two functions
// called on the loop's thread with the loop's lock held: they must return
// promptly and never take the loop's lock or call Close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Services.h"
#include "platform/linux/PulseLoop.h"

struct pa_context;
struct pa_stream;

namespace lnx {

class PulseRecordStream {
public:
    // Captured bytes, in order; data null: a hole of size bytes the server
    // lost, to be taken as silence.
    using Bytes = std::function<void(const void* data, std::size_t size)>;
    // The server or the source went away after the stream had opened;
    // called once.
    using Lost = std::function<void()>;

    PulseRecordStream(Bytes bytes, Lost lost);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream&) = delete;
    PulseRecordStream& operator=(const PulseRecordStream&) = delete;

    // Connects to server (empty: the user's default, never started on
    // demand) and records from source (empty: the default) in format, the
    // server handing over fragmentBytes at a time. Returns true once the
    // stream records; false when the server refuses, or is not there, or
    // has not answered by the deadline, and then all is closed again.
    // stayOnSource: the stream ends (Lost) with its source rather than be
    // moved by the server to another, so that a chosen input gone is seen.
    bool Open(const std::string& server, const std::string& source, const plat::WaveFormat& format,
              std::uint32_t fragmentBytes, std::chrono::steady_clock::time_point deadline,
              bool stayOnSource = false);
    // Ends the stream, the connection and the loop's thread without a word
    // to the server; no Bytes or Lost call comes after it. Takes no longer
    // than one call of either, whatever the server does.
    void Close();

private:
    enum class State { kConnecting, kRecording, kFailed };

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
    // On the loop's thread: the context took the connection, so ask for
    // the stream.
    bool ConnectStream();
    // On the loop's thread: the connection or the stream ended.
    void Fail();
    void SetState(State state);

    Bytes bytes_;
    Lost lost_;
    std::unique_ptr<PulseLoop> loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::string source_;
    plat::WaveFormat format_{};
    std::uint32_t fragmentBytes_ = 0;
    bool stayOnSource_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::kConnecting;
};

}  // namespace lnx
