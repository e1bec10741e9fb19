// Work done on a thread of its own, so the user-interface thread goes on
// ticking and capturing meanwhile. The work tells the window it is done by
// posting a message (Window::Post is safe from any thread).
#pragma once

#include <functional>
#include <memory>

namespace plat {

// One running piece of work. Join waits until it has returned; the
// destructor joins as well, so its thread never outlives what it reads.
class Worker {
public:
    virtual ~Worker() = default;
    virtual void Join() = 0;
};

class Workers {
public:
    virtual ~Workers() = default;
    // Runs work on a new thread; null when no thread could be started.
    virtual std::unique_ptr<Worker> Start(std::function<void()> work) = 0;
};

}  // namespace plat
