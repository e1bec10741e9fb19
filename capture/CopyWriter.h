// Writes a running recording's copy on disk. The user-interface thread only hands
// the new blocks over (a copy into memory, under a lock held for that
// alone); a worker appends them about once a second, rewrites the header
// after each batch so that the file is a whole WAV at every moment, and
// makes the data last on the disk about every 2 s. A write that fails (a
// full disk) stops the copy, never the recording: the window asks Failed()
// on its tick. Ended normally, the copy is completed, flushed, renamed to
// the name of the last recording and closed, on the worker too: neither
// RESET nor EXIT waits for the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/WavHeader.h"
#include "platform/CopyFolder.h"
#include "platform/Types.h"

class CCopyWriter {
public:
    static constexpr int kBatchMs = 1000;
    static constexpr int kFlushEveryBatches = 2;

    // file is the copy just created under name, held locked, empty.
    // lastName is what the copy is called once the recording ends
    // normally; removeFirst, if not empty, is the previous last recording,
    // which the worker removes before it writes anything.
    CCopyWriter(plat::CopyFolder& folder, std::unique_ptr<plat::OpenCopy> file, plat::WString name,
                plat::WString lastName, plat::WString removeFirst, PcmFormat format);
    CCopyWriter(const CCopyWriter&) = delete;
    CCopyWriter& operator=(const CCopyWriter&) = delete;

    // The worker's whole life: batches until Finish or Abandon, then the
    // end. Returns once the file is closed.
    void Run();
    // One batch: what was handed over is appended, the header rewritten,
    // and every kFlushEveryBatches-th batch flushed. For Run, and for
    // tests that step the copy without a thread.
    void WriteBatch();

    // From the user-interface thread: the bytes recorded since the last
    // call. Never waits for the disk.
    void HandOver(const std::uint8_t* data, std::size_t bytes);
    // Another copy's file for the worker to remove at its next batch: a
    // last recording that was completed after this recording began.
    void RemoveLater(const plat::WString& name);
    // The recording ended normally: the worker writes the rest, flushes,
    // renames the copy to its last name and closes it.
    void Finish();

    // From any thread.
    bool Failed() const { return failed_.load(); }
    bool Finished() const { return finished_.load(); }
    // Read once Failed() or Finished() is true.
    const plat::FileError& Error() const { return error_; }
    const plat::WString& Name() const { return name_; }
    const plat::WString& LastName() const { return lastName_; }
    // Bytes of samples on the disk so far.
    std::uint64_t WrittenBytes() const { return written_.load(); }

private:
    void Fail();
    void End();

    plat::CopyFolder& folder_;
    std::unique_ptr<plat::OpenCopy> file_;
    plat::WString name_;
    plat::WString lastName_;
    plat::WString removeFirst_;
    PcmFormat format_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::uint8_t> pending_;
    std::vector<plat::WString> toRemove_;
    bool finishing_ = false;

    // The worker's own: the batch being written and the batches since the
    // last flush.
    std::vector<std::uint8_t> batch_;
    int unflushed_ = 0;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> finished_{false};
    plat::FileError error_;
};
