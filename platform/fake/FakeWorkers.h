// Workers on real threads, so the save runs beside the test's own thread
// as it runs beside the user-interface thread; a test can run code just
// before a join (to let a held writer go) and count the workers started.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/Worker.h"

namespace fake {

class FakeWorkers : public plat::Workers {
public:
    std::unique_ptr<plat::Worker> Start(std::function<void()> work) override;

    void SetStartFails(bool fails) { startFails_ = fails; }
    // Runs on the joining thread as a join begins.
    std::function<void()> beforeJoin;
    int Started() const { return started_; }
    int Joined() const;

private:
    friend class FakeWorker;
    void CountJoin();

    bool startFails_ = false;
    int started_ = 0;
    mutable std::mutex mutex_;
    int joined_ = 0;
};

}  // namespace fake
