// The inputs a private PulseAudio daemon offers, as the wave-in lists them
// from its subscription: two null sinks' monitors, each by its name and
// shown by its description; a sink loaded or unloaded, and the default
// source changed, show in the copy without the program asking the server;
// an input opens by its name, and one that is not listed is refused at
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "PulseDaemon.h"
#include "platform/linux/PulseWaveIn.h"

namespace {

using namespace std::chrono_literals;

void Ignore(plat::WaveInHandle, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {}

// Counts the backend's reports of a device gone into the instance.
void CountLost(plat::WaveInHandle, unsigned message, std::uintptr_t instance, std::uintptr_t,
               std::uintptr_t) {
    if (message == plat::kWimLost) reinterpret_cast<std::atomic<int>*>(instance)->fetch_add(1);
}

plat::WaveFormat Mono() {
    plat::WaveFormat format;
    format.formatTag = plat::kWaveFormatPcm;
    format.channels = 1;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 16;
    format.blockAlign = 2;
    format.avgBytesPerSec = 44100;
    return format;
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline = 5s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool Listed(lnx::PulseWaveIn& waveIn, const plat::WString& id, plat::WString* name = nullptr) {
    for (const plat::InputDevice& input : waveIn.Inputs()) {
        if (input.id != id) continue;
        if (name != nullptr) *name = input.name;
        return true;
    }
    return false;
}

class PulseInputs : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon_.Start()) << daemon_.Error(); }
    bool LoadSecond() {
        std::string index;
        if (!daemon_.Pactl({"load-module", "module-null-sink", "sink_name=second",
                            "sink_properties=device.description=Second"},
                           &index))
            return false;
        module_ = index.substr(0, index.find_first_of("\r\n"));
        return true;
    }
    testing_pulse::PulseDaemon daemon_;
    std::string module_;
};

TEST_F(PulseInputs, TheListFollowsTheServerAndOpensByName) {
    lnx::PulseWaveIn waveIn(daemon_.Server());
    ASSERT_TRUE(WaitFor([&] { return Listed(waveIn, u"vsink.monitor"); })) << "first list";
    ASSERT_TRUE(LoadSecond());
    plat::WString name;
    ASSERT_TRUE(WaitFor([&] { return Listed(waveIn, u"second.monitor", &name); }))
        << "a sink loaded shows";
    EXPECT_EQ(name, u"Monitor of Second");

    // The default source changed by another client is counted.
    const std::uint64_t before = waveIn.DefaultChanges();
    ASSERT_TRUE(daemon_.Pactl({"set-default-source", "second.monitor"}));
    EXPECT_TRUE(WaitFor([&] { return waveIn.DefaultChanges() == before + 1; }));

    plat::WaveInHandle device = nullptr;
    ASSERT_EQ(waveIn.OpenInput(&device, u"second.monitor", Mono(), &Ignore, 0), 0u);
    EXPECT_EQ(waveIn.Close(device), 0u);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(waveIn.OpenInput(&device, u"nowhere.monitor", Mono(), &Ignore, 0),
              plat::kWaveInNoSuchInput);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 100ms) << "refused from the list";

    // A chosen input's stream ends with its source, rather than be moved
    // to another by the server: the recorder must see it go.
    std::atomic<int> lost{0};
    ASSERT_EQ(waveIn.OpenInput(&device, u"second.monitor", Mono(), &CountLost,
                               reinterpret_cast<std::uintptr_t>(&lost)),
              0u);
    ASSERT_TRUE(daemon_.Pactl({"unload-module", module_}));
    EXPECT_TRUE(WaitFor([&] { return !Listed(waveIn, u"second.monitor"); }))
        << "a sink unloaded goes";
    EXPECT_TRUE(Listed(waveIn, u"vsink.monitor"));
    EXPECT_TRUE(WaitFor([&] { return lost.load() == 1; })) << "the chosen input's loss reported";
    EXPECT_EQ(waveIn.Close(device), 0u);
}

}  // namespace
