// A process heap over calloc that can be told to fail chosen allocations
// and that knows every block it handed out, so a test can see leaks and
// frees of foreign pointers.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace fake {

class FakeHeap : public plat::Heap {
public:
    FakeHeap() = default;
    // Releases whatever the program leaked, after the test has looked.
    ~FakeHeap() override;
    FakeHeap(const FakeHeap&) = delete;
    FakeHeap& operator=(const FakeHeap&) = delete;

    void* AllocZeroed(std::size_t bytes) override;
    // A null pointer is accepted, as HeapFree does; a pointer this heap did
    // not hand out (or already took back) is recorded in Errors() and left.
    void Free(void* block) override;

    // The n-th allocation from now (1 = the next) fails; may be called for
    // several n.
    void FailAllocation(int n);
    void FailAllAllocations(bool fail);

    int LiveBlocks() const;
    std::size_t LiveBytes() const;
    // Allocation calls so far, failed ones included.
    int Allocations() const;
    int FailedAllocations() const;
    // Sizes asked for, in order, failed ones included.
    std::vector<std::size_t> RequestedSizes() const;
    std::vector<std::string> Errors() const;

private:
    mutable std::mutex mutex_;
    std::map<void*, std::size_t> blocks_;
    std::set<int> failing_;  // absolute allocation numbers, 1-based
    bool failAll_ = false;
    int allocations_ = 0;
    int failed_ = 0;
    std::vector<std::size_t> sizes_;
    std::vector<std::string> errors_;
};

}  // namespace fake
