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

DWORD WINAPI RunWork(LPVOID parameter) {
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
