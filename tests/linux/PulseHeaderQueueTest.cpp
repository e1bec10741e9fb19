// The wave-in protocol of a PulseAudio device without a server: the header
// queue fed bytes as the stream's thread feeds them. Headers fill in the
// order queued, a whole one at a time, done flag before the call; bytes
// with no header queued wait for one; Reset hands back every header with
// its call before it returns; a loss is told once and leaves the headers
// queued; no call comes after Shut; and the feeding thread never waits
// for the program's callback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/linux/PulseHeaderQueue.h"

namespace {

using namespace std::chrono_literals;
using lnx::PulseHeaderQueue;

constexpr std::uint32_t kHeaderBytes = 8;

std::uint32_t Flags(plat::WaveHeader& header) {
    return std::atomic_ref<std::uint32_t>(header.flags).load(std::memory_order_acquire);
}

class HeaderQueue : public testing::Test {
protected:
    struct Call {
        unsigned message;
        plat::WaveHeader* header;
        std::uint32_t bytes;
        bool done;
    };

    HeaderQueue()
        : queue_([this](unsigned message, std::uintptr_t param) { Called(message, param); }, 2,
                 kBacklog) {
        for (std::size_t i = 0; i < headers_.size(); ++i) {
            data_[i].assign(kHeaderBytes, 0);
            headers_[i] = plat::WaveHeader{data_[i].data(), kHeaderBytes, 0, 0, 0, 0, nullptr, 0};
        }
    }

    void Called(unsigned message, std::uintptr_t param) {
        if (message == plat::kWimData && holdCalls_) {
            std::unique_lock lock(holdMutex_);
            holding_ = true;
            held_.notify_all();
            held_.wait(lock, [&] { return !holdCalls_; });
        }
        std::lock_guard lock(mutex_);
        auto* header = reinterpret_cast<plat::WaveHeader*>(param);
        Call call{message, header, 0, false};
        if (message == plat::kWimData && readHeaders_) {
            call.done = (Flags(*header) & plat::kWaveHeaderDone) != 0;
            call.bytes = header->bytesRecorded;
        }
        calls_.push_back(call);
        arrived_.notify_all();
    }

    // How long a call that must not come is watched for.
    static constexpr auto kNoCall = 300ms;

    bool WaitCalls(std::size_t count, std::chrono::milliseconds deadline = 2s) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, deadline, [&] { return calls_.size() >= count; });
    }

    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    void Feed(std::uint8_t first, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        std::iota(bytes.begin(), bytes.end(), first);
        queue_.Take(bytes.data(), bytes.size());
    }

    static constexpr std::size_t kBacklog = 24;

    std::vector<plat::WaveHeader> headers_ = std::vector<plat::WaveHeader>(3);
    std::vector<std::vector<char>> data_ = std::vector<std::vector<char>>(3);
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Call> calls_;
    // Off where the reader requeues headers before their calls come, as
    // the recorder may: the header is then the reader's again.
    std::atomic<bool> readHeaders_{true};
    std::atomic<bool> holdCalls_{false};
    std::mutex holdMutex_;
    std::condition_variable held_;
    bool holding_ = false;
    PulseHeaderQueue queue_;
};

TEST_F(HeaderQueue, FillsWholeHeadersInTheOrderQueuedDoneBeforeTheCall) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    queue_.Add(&headers_[1]);
    queue_.Add(&headers_[0]);
    queue_.SetStarted(true);
    Feed(0, 5);  // not yet a whole header
    Feed(5, 5);
    Feed(10, 6);
    ASSERT_TRUE(WaitCalls(2));
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].header, &headers_[1]);
    EXPECT_EQ(calls[1].header, &headers_[0]);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].message, plat::kWimData);
        EXPECT_TRUE(calls[i].done);
        EXPECT_EQ(calls[i].bytes, kHeaderBytes);
    }
    EXPECT_EQ(data_[1][0], 0);
    EXPECT_EQ(data_[1][7], 7);
    EXPECT_EQ(data_[0][0], 8);
    EXPECT_EQ(data_[0][7], 15);
    EXPECT_EQ(Flags(headers_[0]) & lnx::kWaveHeaderInQueue, 0u);
}

TEST_F(HeaderQueue, BytesWithNoHeaderWaitForOneUpToTheBacklog) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    queue_.SetStarted(true);
    Feed(0, 16);
    queue_.Add(&headers_[0]);
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_EQ(data_[0][0], 0);
    // Beyond the backlog the oldest go, in whole samples.
    Feed(100, 30);  // 8 waiting before (8..15): 38, of which the last 24 stay
    queue_.Add(&headers_[1]);
    ASSERT_TRUE(WaitCalls(2));
    EXPECT_EQ(static_cast<std::uint8_t>(data_[1][0]), 106);
}

TEST_F(HeaderQueue, NothingIsTakenBeforeStartOrAfterStop) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    queue_.Add(&headers_[0]);
    Feed(0, 16);
    queue_.SetStarted(true);
    Feed(50, 4);
    queue_.SetStarted(false);  // keeps the 4 waiting for a reset
    Feed(60, 16);
    queue_.SetStarted(true);  // drops them
    Feed(80, 8);
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_EQ(data_[0][0], 80);
}

TEST_F(HeaderQueue, ResetHandsBackEveryHeaderWithItsCallBeforeReturning) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    for (auto& header : headers_) queue_.Add(&header);
    queue_.SetStarted(true);
    Feed(0, 5);
    EXPECT_TRUE(queue_.HasQueued());
    queue_.SetStarted(false);
    queue_.Reset();
    const std::vector<Call> calls = Calls();
    ASSERT_EQ(calls.size(), 3u) << "Reset returned before its calls were made";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].header, &headers_[i]);
        EXPECT_TRUE(calls[i].done);
        // The header being filled keeps the whole samples it has (two of
        // the five bytes), as a device's reset hands back its last block.
        EXPECT_EQ(calls[i].bytes, i == 0 ? 4u : 0u);
    }
    for (std::uint8_t b = 0; b < 4; ++b) EXPECT_EQ(static_cast<std::uint8_t>(data_[0][b]), b);
    EXPECT_FALSE(queue_.HasQueued());
}

TEST_F(HeaderQueue, ALossIsToldOnceAndLeavesTheHeadersQueued) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Add(&headers_[0]);
    queue_.SetStarted(true);
    queue_.Lose();
    queue_.Lose();
    // Held until the device's own opening call has been made.
    EXPECT_FALSE(WaitCalls(1, kNoCall));
    queue_.Release();
    ASSERT_TRUE(WaitCalls(1));
    EXPECT_FALSE(WaitCalls(2, kNoCall));
    EXPECT_EQ(Calls()[0].message, plat::kWimLost);
    EXPECT_TRUE(queue_.HasQueued());
    queue_.Reset();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[1].header, &headers_[0]);
}

TEST_F(HeaderQueue, ShutMakesTheCallsDueAndNoneAfter) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    queue_.Add(&headers_[0]);
    queue_.SetStarted(true);
    Feed(0, 8);
    queue_.Shut();
    EXPECT_EQ(Calls().size(), 1u);
    queue_.Add(&headers_[1]);
    Feed(0, 8);
    queue_.Lose();
    EXPECT_FALSE(WaitCalls(2, kNoCall));
}

// The stream's thread hands bytes over while the program's callback is
// stuck on a lock of the program's own: it does not wait for it.
TEST_F(HeaderQueue, FeedingNeverWaitsForTheCallback) {
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    holdCalls_ = true;
    for (auto& header : headers_) queue_.Add(&header);
    queue_.SetStarted(true);
    Feed(0, 8);
    {
        std::unique_lock lock(holdMutex_);
        ASSERT_TRUE(held_.wait_for(lock, 2s, [&] { return holding_; }));
    }
    auto feeding = std::async(std::launch::async, [&] {
        Feed(8, 8);
        Feed(16, 8);
        queue_.Lose();
    });
    const bool fed = feeding.wait_for(2s) == std::future_status::ready;
    holdCalls_ = false;
    held_.notify_all();
    EXPECT_TRUE(fed) << "feeding waited for the program's callback";
    feeding.get();
    ASSERT_TRUE(WaitCalls(4));
    EXPECT_EQ(Calls()[3].message, plat::kWimLost);
}

// A block handed over between threads through the done flag alone, as the
// recorder takes it: run under ThreadSanitizer, a flag set without release
// or read without acquire shows as a race on the header's bytes.
TEST_F(HeaderQueue, DoneFlagHandsTheBytesToAReaderWithoutALock) {
    readHeaders_ = false;
    ASSERT_TRUE(queue_.Begin());
    queue_.Release();
    for (auto& header : headers_) queue_.Add(&header);
    queue_.SetStarted(true);
    // Paced through a relaxed counter, which orders nothing: only the done
    // flag may carry the bytes from the feeder to the reader.
    constexpr int kBlocks = 500;
    std::atomic<int> taken{0};
    std::thread feeder([&] {
        const auto until = std::chrono::steady_clock::now() + 10s;
        for (int n = 0; n < kBlocks; ++n) {
            std::vector<std::uint8_t> bytes(kHeaderBytes, static_cast<std::uint8_t>(n));
            queue_.Take(bytes.data(), bytes.size());
            while (taken.load(std::memory_order_relaxed) < n - 1 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
    });
    int wrong = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (taken.load(std::memory_order_relaxed) < kBlocks &&
           std::chrono::steady_clock::now() < until) {
        for (auto& header : headers_) {
            if ((Flags(header) & plat::kWaveHeaderDone) == 0) continue;
            wrong += header.data[0] != header.data[kHeaderBytes - 1] ? 1 : 0;
            taken.fetch_add(1, std::memory_order_relaxed);
            queue_.Add(&header);
        }
        std::this_thread::yield();
    }
    feeder.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(taken.load(), kBlocks);
    queue_.Reset();
}

}  // namespace
