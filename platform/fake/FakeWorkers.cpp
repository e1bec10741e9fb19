// Implements FakeWorkers with std::thread.
#include "platform/fake/FakeWorkers.h"

#include <thread>
#include <utility>

namespace fake {

// Each worker owns one thread and reports its join to the FakeWorkers that started it, which must
// therefore outlive it.
class FakeWorker : public plat::Worker {
public:
    FakeWorker(FakeWorkers& owner, std::function<void()> work)
        : owner_(owner), thread_(std::move(work)) {}
    ~FakeWorker() override { Join(); }
    FakeWorker(const FakeWorker&) = delete;
    FakeWorker& operator=(const FakeWorker&) = delete;

    void Join() override {
        // After one join the thread is no longer joinable, so the destructor following an explicit
        // Join neither runs the hook nor counts a second time.
        if (!thread_.joinable()) return;
        if (owner_.beforeJoin) owner_.beforeJoin();
        thread_.join();
        owner_.CountJoin();
    }

private:
    FakeWorkers& owner_;
    std::thread thread_;
};

std::unique_ptr<plat::Worker> FakeWorkers::Start(std::function<void()> work) {
    // A refused start leaves started_ as it was, and the work never runs.
    if (startFails_) return nullptr;
    ++started_;
    return std::make_unique<FakeWorker>(*this, std::move(work));
}

int FakeWorkers::Joined() const {
    std::lock_guard lock(mutex_);
    return joined_;
}

void FakeWorkers::CountJoin() {
    std::lock_guard lock(mutex_);
    ++joined_;
}

}  // namespace fake
