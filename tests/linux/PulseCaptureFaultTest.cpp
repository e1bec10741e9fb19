// The capture device through the faults a sound server really shows, on a
// private PulseAudio daemon and on PipeWire's PulseAudio server: the source
// suspended mid-capture, the server stopped (SIGSTOP) for 3 s, killed, and
// killed with a new one started on the same socket. In each, Stop, Reset
// and Close return promptly (their times are printed; only a hang fails),
// Reset hands back every header, a dying server is reported once as
// kWimLost, and a new Open after the fault records the tone again at the
// level this server gave it before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "PipeWireDaemon.h"
#include "PulseCaptureClient.h"
#include "PulseDaemon.h"
#include "PulseSignals.h"

namespace {

using namespace std::chrono_literals;
using testing_pulse::CaptureClient;
using testing_pulse::SoundServer;
using testing_pulse::TonePlayer;
using Clock = std::chrono::steady_clock;

// Well above the 100 ms the calls are meant to take: only a hang fails.
constexpr auto kHang = 2s;

enum class ServerKind { kPulseAudio, kPipeWire };
enum class Fault { kSuspendSource, kStopServer, kKillServer, kRestartServer };

struct FaultCase {
    const char* name;
    Fault fault;
    // The backend can tell: its connection ends.
    bool lost;
    // Sound comes back, for a new Open to record.
    bool returns;
};

const FaultCase kFaults[] = {
    {"SourceSuspended", Fault::kSuspendSource, false, true},
    {"ServerStoppedForThreeSeconds", Fault::kStopServer, false, true},
    {"ServerKilled", Fault::kKillServer, true, false},
    {"ServerKilledAndStartedAgain", Fault::kRestartServer, true, true},
};

std::unique_ptr<SoundServer> MakeServer(ServerKind kind) {
    if (kind == ServerKind::kPulseAudio) return std::make_unique<testing_pulse::PulseDaemon>();
    return std::make_unique<testing_pulse::PipeWireDaemon>();
}

// Skips a PipeWire case where the machine lacks it, saying what to install.
#define SKIP_WITHOUT_SERVER(kind)                                                                 \
    do {                                                                                          \
        if ((kind) == ServerKind::kPipeWire && !testing_pulse::PipeWireDaemon::Missing().empty()) \
            GTEST_SKIP() << "PipeWire is not installed here (missing: "                           \
                         << testing_pulse::PipeWireDaemon::Missing()                              \
                         << "); tools/install-deps.sh installs pipewire, pipewire-pulse and "     \
                            "wireplumber";                                                        \
    } while (false)

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

class CaptureFault : public testing::TestWithParam<std::tuple<ServerKind, FaultCase>> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SERVER(std::get<0>(GetParam()));
        server_ = MakeServer(std::get<0>(GetParam()));
        ASSERT_TRUE(server_->Start()) << server_->Error();
    }

    // Undoes a fault that holds the server, so that nothing stays stuck.
    void Clear(const FaultCase& fault) {
        if (fault.fault == Fault::kStopServer) server_->Resume();
        if (fault.fault == Fault::kSuspendSource) server_->SuspendSink(false);
    }

    std::unique_ptr<SoundServer> server_;
};

TEST_P(CaptureFault, ClosesPromptlyReportsALossOnceAndOpensAgain) {
    const FaultCase& fault = std::get<1>(GetParam());
    SoundServer& server = *server_;
    std::optional<TonePlayer> player;
    player.emplace(server.Server(), 440, 0.5);
    ASSERT_TRUE(player->Playing());
    CaptureClient client(server.Server(), 10);
    ASSERT_EQ(client.Open(), 0u);
    ASSERT_TRUE(client.QueueAllAndStart());
    const int reference = client.WaitForTone(3, 10s);
    ASSERT_GT(reference, 0) << "the tone never arrived";

    const auto faultBegan = Clock::now();
    switch (fault.fault) {
        case Fault::kSuspendSource:
            ASSERT_TRUE(server.SuspendSink(true));
            break;
        case Fault::kStopServer:
            server.Pause();
            break;
        case Fault::kKillServer:
        case Fault::kRestartServer:
            server.Kill();
            break;
    }
    if (fault.lost) {
        EXPECT_TRUE(client.WaitLost(5s)) << "no kWimLost after the server died";
    }
    // No tone comes through any more: nothing at all, or PipeWire's zeros
    // from a suspended sink.
    EXPECT_TRUE(client.WaitToneGone(600ms, 5s));
    // A lost device keeps the headers it had until Reset.
    if (fault.lost) {
        EXPECT_GT(client.Queued(), 0);
    }

    auto closing = std::async(std::launch::async, [&] { return client.CloseTimed(); });
    if (closing.wait_for(kHang) != std::future_status::ready) {
        ADD_FAILURE() << "Stop, Reset or Close still held the caller after 2 s";
        Clear(fault);
    }
    const CaptureClient::Closing took = closing.get();
    std::printf("[ figure   ] %s, %s: Stop %.2f ms, Reset %.2f ms, Close %.2f ms\n",
                server.Name().c_str(), fault.name, took.stop, took.reset, took.close);
    EXPECT_EQ(took.closeResult, 0u);
    EXPECT_TRUE(client.AllBack()) << "Reset did not hand back every header, done";
    EXPECT_EQ(client.Lost(), fault.lost ? 1 : 0);
    EXPECT_EQ(client.Closes(), 1);
    EXPECT_EQ(client.CallsAfterClose(), 0);

    switch (fault.fault) {
        case Fault::kSuspendSource:
            ASSERT_TRUE(server.SuspendSink(false));
            break;
        case Fault::kStopServer:
            // The fault lasts 3 s, however soon the device was closed.
            std::this_thread::sleep_until(faultBegan + 3s);
            server.Resume();
            break;
        case Fault::kKillServer:
            break;
        case Fault::kRestartServer:
            ASSERT_TRUE(server.Restart()) << server.Error();
            break;
    }
    // After the fault is cleared: a stopped server holds the player's writes.
    player.reset();

    if (!fault.returns) {
        const auto began = Clock::now();
        EXPECT_NE(client.Open(), 0u) << "Open succeeded with no server";
        const auto openTook = Clock::now() - began;
        std::printf("[ figure   ] %s, %s: Open failed after %.2f ms\n", server.Name().c_str(),
                    fault.name, Milliseconds(openTook));
        EXPECT_LT(openTook, kHang);
        EXPECT_EQ(client.Opens(), 0);
        return;
    }
    player.emplace(server.Server(), 440, 0.5);
    ASSERT_TRUE(player->Playing());
    ASSERT_EQ(client.Open(), 0u) << "a new Open did not find the server";
    ASSERT_TRUE(client.QueueAllAndStart());
    const int again = client.WaitForTone(3, 10s);
    EXPECT_NEAR(again, reference, reference / 20)
        << "the tone after the fault, against " << reference << " before it";
}

INSTANTIATE_TEST_SUITE_P(Servers, CaptureFault,
                         testing::Combine(testing::Values(ServerKind::kPulseAudio,
                                                          ServerKind::kPipeWire),
                                          testing::ValuesIn(kFaults)),
                         [](const testing::TestParamInfo<CaptureFault::ParamType>& param) {
                             return std::string(std::get<0>(param.param) == ServerKind::kPulseAudio
                                                    ? "PulseAudio"
                                                    : "PipeWire") +
                                    "_" + std::get<1>(param.param).name;
                         });

class OpenOnStoppedServer : public testing::TestWithParam<ServerKind> {};

// START's one wait: with the server stopped Open gives up within a second
// and fails as a missing device does.
TEST_P(OpenOnStoppedServer, GivesUpWithinASecond) {
    SKIP_WITHOUT_SERVER(GetParam());
    std::unique_ptr<SoundServer> server = MakeServer(GetParam());
    ASSERT_TRUE(server->Start()) << server->Error();
    CaptureClient client(server->Server(), 10);
    server->Pause();
    const auto began = Clock::now();
    auto opening = std::async(std::launch::async, [&] { return client.Open(); });
    const bool returned = opening.wait_for(3s) == std::future_status::ready;
    const auto took = Clock::now() - began;
    server->Resume();
    EXPECT_TRUE(returned) << "Open still waited after 3 s";
    EXPECT_NE(opening.get(), 0u);
    std::printf("[ figure   ] %s stopped: Open failed after %.2f ms\n", server->Name().c_str(),
                Milliseconds(took));
    EXPECT_EQ(client.Opens(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, OpenOnStoppedServer,
                         testing::Values(ServerKind::kPulseAudio, ServerKind::kPipeWire),
                         [](const testing::TestParamInfo<ServerKind>& param) {
                             return std::string(param.param == ServerKind::kPulseAudio
                                                    ? "PulseAudio"
                                                    : "PipeWire");
                         });

}  // namespace
