// Implements ThreadWorkers on std::thread. A thread that cannot be started
// is the library's exception; it is turned into the null the program
// checks for here, so nothing leaves this file thrown.
#include "platform/linux/ThreadWorkers.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

namespace lnx {
namespace {

class ThreadWorker final : public plat::Worker {
public:
    explicit ThreadWorker(std::thread thread) : thread_(std::move(thread)) {}
    ~ThreadWorker() override { Join(); }
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    void Join() override {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace

std::unique_ptr<plat::Worker> ThreadWorkers::Start(std::function<void()> work) {
    if (!work) return nullptr;
    std::thread thread;
    try {
        thread = std::thread([work = std::move(work)] {
            // Named, so that top, a debugger and the measuring tool tell
            // the workers (a save, the recording's copy) from the rest.
            pthread_setname_np(pthread_self(), "orvane-worker");
            work();
        });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::make_unique<ThreadWorker>(std::move(thread));
}

}  // namespace lnx
