// Implements CCopyWriter.
#include "capture/CopyWriter.h"

#include <algorithm>
#include <chrono>
#include <utility>

CCopyWriter::CCopyWriter(plat::CopyFolder& folder, std::unique_ptr<plat::OpenCopy> file,
                         plat::WString name, plat::WString lastName, plat::WString removeFirst,
                         PcmFormat format)
    : folder_(folder),
      file_(std::move(file)),
      name_(std::move(name)),
      lastName_(std::move(lastName)),
      removeFirst_(std::move(removeFirst)),
      format_(format) {}

void CCopyWriter::HandOver(const std::uint8_t* data, std::size_t bytes) {
    if (bytes == 0 || failed_.load()) return;
    const std::lock_guard lock(mutex_);
    if (finishing_) return;
    pending_.insert(pending_.end(), data, data + bytes);
}

void CCopyWriter::RemoveLater(const plat::WString& name) {
    const std::lock_guard lock(mutex_);
    toRemove_.push_back(name);
}

void CCopyWriter::Finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
}

void CCopyWriter::Run() {
    if (!removeFirst_.empty()) folder_.Remove(removeFirst_);
    // The copy is a whole WAV, empty, from its first moment.
    WriteBatch();
    for (;;) {
        bool finishing = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kBatchMs),
                           [this] { return finishing_; });
            finishing = finishing_;
        }
        WriteBatch();
        if (finishing || failed_.load()) break;
    }
    End();
    finished_.store(true);
}

void CCopyWriter::WriteBatch() {
    std::vector<plat::WString> toRemove;
    {
        const std::lock_guard lock(mutex_);
        batch_.swap(pending_);
        toRemove.swap(toRemove_);
    }
    for (const plat::WString& name : toRemove) folder_.Remove(name);
    if (failed_.load() || !file_) return;
    const std::uint64_t at = written_.load();
    // A RIFF file holds at most 4 GB; a recording is far shorter, but a
    // copy never writes what its header could not describe.
    const std::uint64_t room = kWavMaxDataBytes - std::min<std::uint64_t>(at, kWavMaxDataBytes);
    const std::size_t bytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(batch_.size(), room));
    if (bytes > 0 && !file_->WriteAt(kWavHeaderBytes + at, batch_.data(), bytes, error_)) {
        Fail();
        return;
    }
    batch_.clear();
    const std::uint64_t total = at + bytes;
    const WavHeader header = BuildWavHeader(format_, WavDataBytes(format_, total));
    if (!file_->WriteAt(0, header.data(), header.size(), error_)) {
        Fail();
        return;
    }
    written_.store(total);
    if (++unflushed_ >= kFlushEveryBatches) {
        unflushed_ = 0;
        if (!file_->FlushData(error_)) Fail();
    }
}

void CCopyWriter::Fail() {
    failed_.store(true);
    // What reached the disk stays: a copy cut short by a full disk still
    // holds the talk up to there, and its header is mended when offered.
    file_.reset();
}

void CCopyWriter::End() {
    if (!file_) return;
    if (!file_->FlushData(error_)) {
        Fail();
        return;
    }
    // Renamed while still held, so that no other instance ever finds the
    // copy unlocked under the name of a running one.
    if (!file_->RenameTo(lastName_, error_)) {
        Fail();
        return;
    }
    file_.reset();
}
