// The fake wave-in device keeps the Win32 protocol: headers come back in
// the order they were queued, a reset hands back every queued header, a
// close fails while headers are queued and silences the callback.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/fake/FakeWaveIn.h"

namespace {

// What the callback saw, in order.
struct Seen {
    // Guards both lists, since the callback can run on the device's thread while a test reads
    // them.
    std::mutex mutex;
    std::vector<unsigned> messages;
    std::vector<plat::WaveHeader*> headers;
};

// The instance value is the address of the Seen object that was handed to Open. The first
// parameter is treated as a header only for data messages.
void Callback(plat::WaveInHandle, unsigned message, std::uintptr_t instance, std::uintptr_t param1,
              std::uintptr_t) {
    auto& seen = *reinterpret_cast<Seen*>(instance);
    std::lock_guard lock(seen.mutex);
    seen.messages.push_back(message);
    if (message == plat::kWimData)
        seen.headers.push_back(reinterpret_cast<plat::WaveHeader*>(param1));
}

class WaveIn : public ::testing::Test {
protected:
    void SetUp() override {
        device.SetDevices(1);
        // Opening already reports a message through the callback, so seen must be ready before
        // this call.
        ASSERT_EQ(device.Open(&handle, 0, plat::WaveFormat{}, &Callback,
                              reinterpret_cast<std::uintptr_t>(&seen)),
                  0u);
        for (int i = 0; i < 2; ++i) {
            // Each buffer has 8 bytes, room for four 16-bit samples.
            headers[i] = plat::WaveHeader{data[i], sizeof(data[i]), 0, 0, 0, 0, nullptr, 0};
        }
    }
    // Preparing comes first because AddBuffer rejects a header that is not prepared.
    void Queue(int i) {
        ASSERT_EQ(device.PrepareHeader(handle, &headers[i]), 0u);
        ASSERT_EQ(device.AddBuffer(handle, &headers[i]), 0u);
    }

    fake::FakeWaveIn device;
    plat::WaveInHandle handle = nullptr;
    Seen seen;
    char data[2][8] = {};
    plat::WaveHeader headers[2];
};

TEST_F(WaveIn, HeadersComeBackInQueueOrderFilledAndDone) {
    // Queued against the array order, so that a device returning headers by index would fail.
    Queue(1);
    Queue(0);
    EXPECT_FALSE(device.Deliver({1, 2}));  // not started
    ASSERT_EQ(device.Start(handle), 0u);
    ASSERT_TRUE(device.Deliver({1, 2, 3, 4, 5, 6}));  // 12 bytes, 8 fit
    // The two samples that did not fit before are dropped, not carried over: this header begins
    // with 7, not with 5.
    ASSERT_TRUE(device.Deliver({7}));
    EXPECT_FALSE(device.Deliver({8}));  // nothing queued
    ASSERT_EQ(seen.headers.size(), 2u);
    EXPECT_EQ(seen.headers[0], &headers[1]);
    EXPECT_EQ(seen.headers[1], &headers[0]);
    EXPECT_EQ(headers[1].bytesRecorded, 8u);
    EXPECT_EQ(headers[0].bytesRecorded, 2u);
    EXPECT_NE(headers[0].flags & plat::kWaveHeaderDone, 0u);
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(data[1])[3], 4);
    EXPECT_EQ(reinterpret_cast<std::int16_t*>(data[0])[0], 7);
    // The open message came during SetUp, ahead of any data.
    EXPECT_EQ(seen.messages.front(), fake::kWimOpen);
}

TEST_F(WaveIn, ResetReturnsEveryQueuedHeaderAndCloseThenSucceeds) {
    Queue(0);
    Queue(1);
    device.Start(handle);
    // Writes one sample, 2 bytes, into the first header but keeps it queued, so the reset has a
    // partly filled header to return.
    ASSERT_TRUE(device.DeliverPartial({9}));
    EXPECT_EQ(device.Close(handle), fake::kWaveStillPlaying);
    EXPECT_EQ(device.UnprepareHeader(handle, &headers[0]), fake::kWaveStillPlaying);
    ASSERT_EQ(device.Reset(handle), 0u);
    EXPECT_EQ(device.Queued(), 0u);
    ASSERT_EQ(seen.headers.size(), 2u);
    EXPECT_EQ(seen.headers[0], &headers[0]);
    EXPECT_EQ(headers[0].bytesRecorded, 2u);  // the partly filled one keeps its bytes
    EXPECT_EQ(headers[1].bytesRecorded, 0u);
    EXPECT_EQ(device.UnprepareHeader(handle, &headers[0]), 0u);
    EXPECT_EQ(device.UnprepareHeader(handle, &headers[1]), 0u);
    EXPECT_EQ(device.Close(handle), 0u);
    EXPECT_EQ(device.OpenDevices(), 0);
    // Counted after the close, so that the calls below can prove that the callback stays silent.
    const std::size_t calls = seen.messages.size();
    EXPECT_EQ(seen.messages.back(), fake::kWimClose);
    EXPECT_FALSE(device.Deliver({1}));
    EXPECT_EQ(device.Start(handle), fake::kMmInvalidHandle);
    EXPECT_EQ(seen.messages.size(), calls);
    // The log begins with the open from SetUp and includes refused calls, marked as failed.
    // Deliveries do not appear in it.
    EXPECT_EQ(device.Calls(),
              (std::vector<std::string>{"open 0", "prepare 0", "add 0", "prepare 1", "add 1",
                                        "start", "close failed", "unprepare 0 failed", "reset",
                                        "unprepare 0", "unprepare 1", "close", "start failed"}));
}

TEST_F(WaveIn, ScriptedFailures) {
    // Counts calls: the first PrepareHeader succeeds and the second fails, which leaves headers[1]
    // unprepared for the AddBuffer check below.
    device.FailPrepare(2);
    EXPECT_EQ(device.PrepareHeader(handle, &headers[0]), 0u);
    EXPECT_NE(device.PrepareHeader(handle, &headers[1]), 0u);
    EXPECT_EQ(device.AddBuffer(handle, &headers[1]), fake::kWaveUnprepared);
    device.SetAddBufferFails(true);
    EXPECT_NE(device.AddBuffer(handle, &headers[0]), 0u);
    device.SetStartFails(true);
    EXPECT_NE(device.Start(handle), 0u);
    EXPECT_EQ(device.Queued(), 0u);

    // A second device, never opened successfully, keeps these failures apart from those scripted
    // on the fixture's device.
    fake::FakeWaveIn devices;
    devices.SetDevices(2);
    devices.SetCapsFails(0, true);
    devices.SetOpenFails(1, true);
    plat::WaveInHandle h = nullptr;
    EXPECT_NE(devices.GetDevCaps(0), 0u);
    EXPECT_EQ(devices.GetDevCaps(1), 0u);
    // With two devices the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_NE(devices.GetDevCaps(2), 0u);
    EXPECT_NE(devices.Open(&h, 1, {}, &Callback, reinterpret_cast<std::uintptr_t>(&seen)), 0u);
    EXPECT_EQ(devices.OpenDevices(), 0);
}

// One header serves three blocks, so the second and third can arrive only after the loop has
// queued it again.
TEST_F(WaveIn, ADeviceThreadFeedsHeadersAsTheyAreRequeued) {
    Queue(0);
    device.Start(handle);
    std::thread thread = device.DeliverFromThread({{1}, {2}, {3}});
    // Serves both as the number of blocks handled and as the index of the next entry in
    // seen.headers, where the same header pointer appears once per delivery.
    for (int taken = 0; taken < 3;) {
        plat::WaveHeader* header = nullptr;
        {
            // Held only to look at the list, so the callback is not blocked while the header is
            // read and queued again.
            std::lock_guard lock(seen.mutex);
            if (seen.headers.size() > static_cast<std::size_t>(taken))
                header = seen.headers[static_cast<std::size_t>(taken)];
        }
        if (header == nullptr) {
            std::this_thread::yield();
            continue;
        }
        // The sample must be read before the header is queued again, because the next block
        // overwrites the buffer.
        EXPECT_EQ(reinterpret_cast<std::int16_t*>(header->data)[0], taken + 1);
        ++taken;
        // Clears the done mark of the last delivery before the header is prepared anew.
        header->flags = 0;
        ASSERT_EQ(device.PrepareHeader(handle, header), 0u);
        ASSERT_EQ(device.AddBuffer(handle, header), 0u);
    }
    thread.join();
    // The loop queued the header once more after the third block, and Close would be refused while
    // it is still queued.
    device.Reset(handle);
    EXPECT_EQ(device.Close(handle), 0u);
}

}  // namespace
