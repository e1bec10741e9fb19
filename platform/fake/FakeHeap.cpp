// Implements FakeHeap.
#include "platform/fake/FakeHeap.h"

#include <cstdlib>

namespace fake {

// Numbers allocation calls from 1 and checks each number against the planned failures before
// calloc runs. Blocks that succeed are kept in a map by address, and Free consults it before
// releasing anything. One mutex guards this state in each method, but the destructor takes no
// lock, so other threads must be done with the heap by then.
FakeHeap::~FakeHeap() {
    for (const auto& [block, size] : blocks_) std::free(block);
}

void* FakeHeap::AllocZeroed(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    const int number = ++allocations_;
    sizes_.push_back(bytes);
    // While failAll_ is set the erase is skipped, but the number has been used up and does not
    // come round again.
    if (failAll_ || failing_.erase(number) != 0) {
        ++failed_;
        return nullptr;
    }
    // A zero-byte request still gets a distinct block, as HeapAlloc gives.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr) {
        ++failed_;
        return nullptr;
    }
    // The size asked for is stored, so a zero-byte block counts in LiveBlocks and adds 0 to
    // LiveBytes.
    blocks_[block] = bytes;
    return block;
}

void FakeHeap::Free(void* block) {
    if (block == nullptr) return;
    std::lock_guard lock(mutex_);
    const auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        errors_.push_back("free of a block this heap does not own");
        return;
    }
    blocks_.erase(found);
    std::free(block);
}

void FakeHeap::FailAllocation(int n) {
    std::lock_guard lock(mutex_);
    // With 5 allocations made, n = 2 stores 7, the second call from now.
    if (n >= 1) failing_.insert(allocations_ + n);
}

void FakeHeap::FailAllAllocations(bool fail) {
    std::lock_guard lock(mutex_);
    failAll_ = fail;
}

int FakeHeap::LiveBlocks() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(blocks_.size());
}

std::size_t FakeHeap::LiveBytes() const {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [block, size] : blocks_) total += size;
    return total;
}

int FakeHeap::Allocations() const {
    std::lock_guard lock(mutex_);
    return allocations_;
}

int FakeHeap::FailedAllocations() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::vector<std::size_t> FakeHeap::RequestedSizes() const {
    std::lock_guard lock(mutex_);
    return sizes_;
}

std::vector<std::string> FakeHeap::Errors() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

}  // namespace fake
