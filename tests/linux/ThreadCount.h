// The process's threads as /proc counts them, for the tests that check that
// a device, a recorder or a failed open leaves no thread behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace testing_threads {

inline std::size_t ThreadCount() {
    // A sanitizer's runtime starts a thread of its own with the first
    // thread: let that happen before anything is counted.
    static const bool settled = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)settled;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Waits until the process has at most `count` threads; threads end as the
// calls that stop them return, but /proc may lag a moment.
inline bool ThreadsBackTo(std::size_t count, std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (ThreadCount() > count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ThreadCount() <= count;
}

}  // namespace testing_threads
