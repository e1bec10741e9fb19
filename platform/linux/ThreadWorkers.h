// Work on threads of the C++ library. A worker's destructor joins its
// thread, so the thread never outlives the dialog state its work reads.
#pragma once

#include "platform/Worker.h"

namespace lnx {

class ThreadWorkers final : public plat::Workers {
public:
    std::unique_ptr<plat::Worker> Start(std::function<void()> work) override;
};

}  // namespace lnx
