// Implements Win32Workers. A worker is a plain CreateThread thread, as
// MinGW's default thread model has no std::thread; the work travels to it
// on the heap. The thread handle lives in an object with copying deleted
// that joins and closes it.
#include "platform/win32/Win32Workers.h"

#include <new>
#include <utility>

#include "platform/win32/Win.h"

namespace plat::win32 {
namespace {

struct WorkerStart {
    std::function<void()> work;
};

// 32-bit Windows starts a thread on a stack aligned to 4 bytes only, and
// the code the compiler makes (libFLAC's SSE code among it) keeps 16-byte
// values on the stack aligned as the 32-bit ABI of GCC has them: the
// thread's first function aligns it. A no-op on x86-64, whose stacks are.
__attribute__((force_align_arg_pointer)) DWORD WINAPI RunWork(LPVOID parameter) {
    auto* start = static_cast<WorkerStart*>(parameter);
    start->work();
    delete start;
    return 0;
}

class Win32Worker final : public Worker {
public:
    explicit Win32Worker(HANDLE thread) : thread_(thread) {}
    ~Win32Worker() override { Join(); }
    Win32Worker(const Win32Worker&) = delete;
    Win32Worker& operator=(const Win32Worker&) = delete;

    void Join() override {
        if (thread_ == nullptr) return;
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }

private:
    HANDLE thread_;
};

}  // namespace

std::unique_ptr<Worker> Win32Workers::Start(std::function<void()> work) {
    auto* start = new (std::nothrow) WorkerStart{std::move(work)};
    if (start == nullptr) return nullptr;
    HANDLE thread = ::CreateThread(nullptr, 0, &RunWork, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        return nullptr;
    }
    return std::make_unique<Win32Worker>(thread);
}

}  // namespace plat::win32
