// Implements plat::Workers on CreateThread: each piece of work runs on a
// thread of its own, and a worker's destructor joins its thread, so the
// thread never outlives the dialog state its work reads. Keeps no state of
// its own; may be used from any thread.
#pragma once

#include "platform/Worker.h"

namespace plat::win32 {

class Win32Workers final : public Workers {
public:
    std::unique_ptr<Worker> Start(std::function<void()> work) override;
};

}  // namespace plat::win32
