// How long the native sound calls hold their caller (the window's thread
// in the program) with the sound server well, stopped (SIGSTOP) and with
// its source suspended, on a private PulseAudio daemon and, where the
// machine has it, on PipeWire's PulseAudio server. Beside them, as the
// baseline, the same calls made the way the simple API makes them: a
// capture thread blocked in pa_simple_read joined at Close, and a tone
// written and drained on an open pa_simple stream. A held call is let go
// after 2 s by clearing the fault, so a baseline figure at 2000 ms means
// "until the server answered". A tool, not a test: tools/measure-pulse.sh
// builds and runs it.
//
// usage: pulse_latency [repetitions]   (default 3)
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/PulseTones.h"
#include "tests/linux/PipeWireDaemon.h"
#include "tests/linux/PulseCaptureClient.h"
#include "tests/linux/PulseDaemon.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_pulse::SoundServer;

constexpr auto kHeld = std::chrono::seconds(2);
// Time for a fault to take hold of the streams before the call is made.
constexpr auto kSettle = std::chrono::milliseconds(300);

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

enum class Condition { kWell, kStopped, kSuspended };
const char* const kConditionNames[] = {"server well", "server stopped", "source suspended"};

// Puts the server in a condition and takes it out again, at the latest
// kHeld after Hold, from a thread of its own: a call held by the server is
// let go then.
class Fault {
public:
    Fault(SoundServer& server, Condition condition) : server_(server), condition_(condition) {
        if (condition_ == Condition::kStopped) server_.Pause();
        if (condition_ == Condition::kSuspended) server_.SuspendSink(true);
        std::this_thread::sleep_for(kSettle);
    }
    ~Fault() {
        Clear();
        if (releaser_.joinable()) releaser_.join();
    }
    void Hold() {
        releaser_ = std::thread([this, until = Clock::now() + kHeld] {
            while (!cleared_ && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Clear();
        });
    }
    void Clear() {
        if (cleared_.exchange(true)) return;
        if (condition_ == Condition::kStopped) server_.Resume();
        if (condition_ == Condition::kSuspended) server_.SuspendSink(false);
    }

private:
    SoundServer& server_;
    Condition condition_;
    std::atomic<bool> cleared_{false};
    std::thread releaser_;
};

struct Figures {
    std::vector<double> stop, reset, close, beep, oldClose, oldBeep;
};

// The device as the program uses it: Open, blocks flowing, then the fault
// and the closing calls.
bool MeasureCapture(SoundServer& server, Condition condition, Figures& figures) {
    testing_pulse::CaptureClient client(server.Server(), 10);
    if (client.Open() != 0 || !client.QueueAllAndStart()) return false;
    testing_pulse::CaptureClient::Returned block{};
    if (!client.Next(block, std::chrono::seconds(5))) return false;
    client.Requeue(block.header);
    Fault fault(server, condition);
    fault.Hold();
    const testing_pulse::CaptureClient::Closing closing = client.CloseTimed();
    figures.stop.push_back(closing.stop);
    figures.reset.push_back(closing.reset);
    figures.close.push_back(closing.close);
    return true;
}

bool MeasureBeep(SoundServer& server, Condition condition, Figures& figures) {
    lnx::PulseTones tones(server.Server());
    tones.KeepReady(true);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!tones.Ready() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!tones.Ready()) return false;
    Fault fault(server, condition);
    fault.Hold();
    const auto began = Clock::now();
    tones.Beep(660, 300);
    figures.beep.push_back(Milliseconds(Clock::now() - began));
    return true;
}

// The simple API's way: a thread blocked in pa_simple_read, joined.
bool MeasureOldClose(SoundServer& server, Condition condition, Figures& figures) {
    pa_sample_spec format{PA_SAMPLE_S16LE, 22050, 1};
    pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), 8820};
    int error = 0;
    pa_simple* stream = pa_simple_new(server.Server().c_str(), "baseline", PA_STREAM_RECORD,
                                      nullptr, "Microphone", &format, nullptr, &attributes, &error);
    if (stream == nullptr) return false;
    std::atomic<bool> closing{false};
    std::atomic<int> blocks{0};
    std::thread reader([&] {
        std::vector<char> block(8820);
        while (!closing && pa_simple_read(stream, block.data(), block.size(), &error) == 0)
            ++blocks;
    });
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (blocks == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        Fault fault(server, condition);
        fault.Hold();
        const auto began = Clock::now();
        closing = true;
        reader.join();
        figures.oldClose.push_back(Milliseconds(Clock::now() - began));
    }
    pa_simple_free(stream);
    return true;
}

// The simple API's way: one stream open for good, a tone written and
// drained.
bool MeasureOldBeep(SoundServer& server, Condition condition, Figures& figures) {
    pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 1};
    pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), 17640, static_cast<std::uint32_t>(-1),
                              static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(server.Server().c_str(), "baseline", PA_STREAM_PLAYBACK,
                                      nullptr, "Alarm", &format, nullptr, &attributes, &error);
    if (stream == nullptr) return false;
    const std::vector<std::int16_t> tone = lnx::ToneSamples(660, 300, 44100);
    // Settled first: the first tone on a new stream takes longer.
    pa_simple_write(stream, tone.data(), tone.size() * 2, &error);
    pa_simple_drain(stream, &error);
    {
        Fault fault(server, condition);
        fault.Hold();
        const auto began = Clock::now();
        if (pa_simple_write(stream, tone.data(), tone.size() * 2, &error) == 0)
            pa_simple_drain(stream, &error);
        figures.oldBeep.push_back(Milliseconds(Clock::now() - began));
    }
    pa_simple_free(stream);
    return true;
}

std::string Cell(std::vector<double> values) {
    if (values.empty()) return "-";
    std::sort(values.begin(), values.end());
    char text[48];
    std::snprintf(text, sizeof text, "%.2f (%.2f)", values[values.size() / 2], values.back());
    return text;
}

void Measure(SoundServer& server, int repetitions) {
    Figures figures[3];
    for (int condition = 0; condition < 3; ++condition) {
        const auto kind = static_cast<Condition>(condition);
        for (int n = 0; n < repetitions; ++n) {
            const bool measured = MeasureCapture(server, kind, figures[condition]) &&
                                  MeasureBeep(server, kind, figures[condition]) &&
                                  MeasureOldClose(server, kind, figures[condition]) &&
                                  MeasureOldBeep(server, kind, figures[condition]);
            if (!measured)
                std::fprintf(stderr, "%s, %s: a measurement could not be made\n",
                             server.Name().c_str(), kConditionNames[condition]);
        }
    }
    const struct {
        const char* name;
        std::vector<double> Figures::*values;
    } rows[] = {
        {"Stop", &Figures::stop},
        {"Reset", &Figures::reset},
        {"Close", &Figures::close},
        {"Beep(660, 300)", &Figures::beep},
        {"baseline: pa_simple Close", &Figures::oldClose},
        {"baseline: pa_simple Beep(660, 300)", &Figures::oldBeep},
    };
    std::printf("\n%s: ms the call held its caller, median (max) of %d\n", server.Name().c_str(),
                repetitions);
    std::printf("  %-36s %-18s %-18s %-18s\n", "", kConditionNames[0], kConditionNames[1],
                kConditionNames[2]);
    for (const auto& row : rows) {
        std::printf("  %-36s %-18s %-18s %-18s\n", row.name, Cell(figures[0].*row.values).c_str(),
                    Cell(figures[1].*row.values).c_str(), Cell(figures[2].*row.values).c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf(
        "A fault that holds a call is cleared after %lld ms: a figure near it means the\n"
        "call waited for the server.\n",
        static_cast<long long>(std::chrono::milliseconds(kHeld).count()));
    {
        testing_pulse::PulseDaemon daemon;
        if (!daemon.Start()) {
            std::fprintf(stderr, "PulseAudio: %s\n", daemon.Error().c_str());
            return 1;
        }
        Measure(daemon, repetitions);
    }
    const std::string missing = testing_pulse::PipeWireDaemon::Missing();
    if (!missing.empty()) {
        std::printf("\nPipeWire: not measured, missing %s\n", missing.c_str());
        return 0;
    }
    testing_pulse::PipeWireDaemon pipeWire;
    if (!pipeWire.Start()) {
        std::fprintf(stderr, "PipeWire: %s\n", pipeWire.Error().c_str());
        return 1;
    }
    Measure(pipeWire, repetitions);
    return 0;
}
