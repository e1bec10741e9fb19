// Implements FakeFiles and its open files. Every operation takes the one
// lock, as the writer runs on a worker thread while the test looks on.
#include "platform/fake/FakeFiles.h"

#include <utility>

namespace fake {

class FakeOutputFile : public plat::OutputFile {
public:
    FakeOutputFile(FakeFiles& files, plat::WString path) : files_(files), path_(std::move(path)) {}
    ~FakeOutputFile() override {
        if (!closed_) files_.Dropped();
    }
    FakeOutputFile(const FakeOutputFile&) = delete;
    FakeOutputFile& operator=(const FakeOutputFile&) = delete;

    bool Write(const void* data, std::size_t bytes, plat::FileError& error) override {
        return files_.WriteTo(path_, data, bytes, error);
    }
    bool Close(plat::FileError& error) override {
        if (closed_) return true;
        closed_ = true;
        return files_.CloseFile(error);
    }

private:
    FakeFiles& files_;
    plat::WString path_;
    bool closed_ = false;
};

std::unique_ptr<plat::OutputFile> FakeFiles::Create(const plat::WString& path,
                                                    plat::FileError& error) {
    std::lock_guard lock(mutex_);
    if (createFault_.active) {
        error = createFault_.error;
        return nullptr;
    }
    files_[path].clear();
    ++open_;
    return std::make_unique<FakeOutputFile>(*this, path);
}

bool FakeFiles::WriteTo(const plat::WString& path, const void* data, std::size_t bytes,
                        plat::FileError& error) {
    std::unique_lock lock(mutex_);
    ++writes_;
    if (holdAfter_ >= 0 && writes_ > holdAfter_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return holdAfter_ < 0; });
    }
    std::vector<std::uint8_t>& file = files_[path];
    const auto* bytesIn = static_cast<const std::uint8_t*>(data);
    if (writeFault_.active && file.size() + bytes > writeLimit_) {
        // Part of the write lands, as on a disk that fills up midway.
        const std::size_t room = writeLimit_ > file.size() ? writeLimit_ - file.size() : 0;
        file.insert(file.end(), bytesIn, bytesIn + room);
        error = writeFault_.error;
        return false;
    }
    file.insert(file.end(), bytesIn, bytesIn + bytes);
    return true;
}

bool FakeFiles::CloseFile(plat::FileError& error) {
    std::lock_guard lock(mutex_);
    --open_;
    if (!closeFault_.active) return true;
    error = closeFault_.error;
    return false;
}

void FakeFiles::Dropped() {
    std::lock_guard lock(mutex_);
    --open_;
}

bool FakeFiles::Rename(const plat::WString& from, const plat::WString& to, plat::FileError& error) {
    std::lock_guard lock(mutex_);
    if (renameFault_.active) {
        error = renameFault_.error;
        return false;
    }
    const auto found = files_.find(from);
    if (found == files_.end()) {
        error = plat::FileError{2, u"指定されたファイルが見つかりません。"};
        return false;
    }
    std::vector<std::uint8_t> bytes = std::move(found->second);
    files_.erase(found);
    files_[to] = std::move(bytes);
    return true;
}

bool FakeFiles::Remove(const plat::WString& path) {
    std::lock_guard lock(mutex_);
    return files_.erase(path) != 0;
}

void FakeFiles::Set(Fault& fault, const plat::FileError& error) {
    std::lock_guard lock(mutex_);
    fault = Fault{true, error};
}

void FakeFiles::FailWritesAfter(std::size_t bytes, const plat::FileError& error) {
    std::lock_guard lock(mutex_);
    writeFault_ = Fault{true, error};
    writeLimit_ = bytes;
}

void FakeFiles::ClearFaults() {
    std::lock_guard lock(mutex_);
    createFault_ = writeFault_ = closeFault_ = renameFault_ = Fault{};
}

void FakeFiles::HoldWritesAfter(int n) {
    std::lock_guard lock(mutex_);
    holdAfter_ = n;
    held_ = false;
}

void FakeFiles::ReleaseWrites() {
    std::lock_guard lock(mutex_);
    holdAfter_ = -1;
    changed_.notify_all();
}

bool FakeFiles::WaitUntilHeld(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [this] { return held_; });
}

void FakeFiles::PutFile(const plat::WString& path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
}

bool FakeFiles::Exists(const plat::WString& path) const {
    std::lock_guard lock(mutex_);
    return files_.count(path) != 0;
}

std::vector<std::uint8_t> FakeFiles::Contents(const plat::WString& path) const {
    std::lock_guard lock(mutex_);
    const auto found = files_.find(path);
    return found == files_.end() ? std::vector<std::uint8_t>() : found->second;
}

std::vector<plat::WString> FakeFiles::Paths() const {
    std::lock_guard lock(mutex_);
    std::vector<plat::WString> paths;
    for (const auto& entry : files_) paths.push_back(entry.first);
    return paths;
}

int FakeFiles::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int FakeFiles::OpenFiles() const {
    std::lock_guard lock(mutex_);
    return open_;
}

}  // namespace fake
