// Implements FakeCopyFolder.
#include "platform/fake/FakeCopyFolder.h"

#include <algorithm>
#include <cstring>

namespace fake {

namespace {

// Keeps the files in a map under one mutex and hands out open copies that carry just a name and a
// reference to the folder. Create and Open mark an entry held; reads, writes and renames on the
// copy come back to the folder, which looks the name up again under the lock, and destroying the
// copy clears the mark through Released. Prepare must succeed before Create or Open can, and the
// folder must outlive its open copies. The mutex is not recursive, so a method holding it must not
// call another that locks.
const plat::FileError kNoFile{2, u"指定されたファイルが見つかりません。"};
const plat::FileError kExists{80, u"ファイルが存在します。", true};
const plat::FileError kNotPrepared{3, u"指定されたパスが見つかりません。"};

}  // namespace

// Owns no bytes: name_ is the key of its entry in the folder, so it has to follow a rename.
class FakeOpenCopy final : public plat::OpenCopy {
public:
    FakeOpenCopy(FakeCopyFolder& folder, plat::WString name)
        : folder_(folder), name_(std::move(name)) {}
    // Frees the file for the next Open; its bytes stay in the folder.
    ~FakeOpenCopy() override { folder_.Released(name_); }
    FakeOpenCopy(const FakeOpenCopy&) = delete;
    FakeOpenCopy& operator=(const FakeOpenCopy&) = delete;

    bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes,
                 plat::FileError& error) override {
        return folder_.WriteAt(name_, offset, data, bytes, error);
    }
    bool ReadAt(std::uint64_t offset, void* data, std::size_t bytes, std::size_t& read,
                plat::FileError&) override {
        return folder_.ReadAt(name_, offset, data, bytes, read);
    }
    bool Size(std::uint64_t& size, plat::FileError&) override {
        size = folder_.SizeOf(name_);
        return true;
    }
    bool FlushData(plat::FileError&) override {
        folder_.Flushed();
        return true;
    }
    bool RenameTo(const plat::WString& name, plat::FileError& error) override {
        if (!folder_.Rename(name_, name, error)) return false;
        // Changed only once the folder has moved the entry, so later calls and the destructor find
        // it under its new key. After a failed rename the copy goes on under the old name.
        name_ = name;
        return true;
    }

private:
    FakeCopyFolder& folder_;
    plat::WString name_;
};

bool FakeCopyFolder::Prepare(plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    // A refusal leaves prepared_ alone, so a folder prepared before Refuse was called still opens
    // and creates files.
    if (refused_) {
        error = refusal_;
        return false;
    }
    prepared_ = true;
    return true;
}

std::vector<plat::WString> FakeCopyFolder::Names() {
    const std::lock_guard lock(mutex_);
    std::vector<plat::WString> names;
    // Files a test has put in stay unlisted until Prepare has succeeded.
    if (!prepared_) return names;
    for (const auto& [name, file] : files_) names.push_back(name);
    return names;
}

std::unique_ptr<plat::OpenCopy> FakeCopyFolder::Create(const plat::WString& name,
                                                       plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    if (!prepared_) {
        error = kNotPrepared;
        return nullptr;
    }
    if (files_.count(name) != 0) {
        error = kExists;
        return nullptr;
    }
    // Indexing the map makes the empty entry, which is held from the start.
    files_[name].held = true;
    // Counts one folder flush for each new file; a rename adds none.
    ++folderFlushes_;
    return std::make_unique<FakeOpenCopy>(*this, name);
}

std::unique_ptr<plat::OpenCopy> FakeCopyFolder::Open(const plat::WString& name,
                                                     plat::CopyOpenError& error) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    if (!prepared_ || found == files_.end()) {
        error.error = kNoFile;
        return nullptr;
    }
    // A held file sets just the held flag and leaves error.error untouched, so a caller can tell
    // it from a missing one.
    if (found->second.held) {
        error.held = true;
        return nullptr;
    }
    found->second.held = true;
    return std::make_unique<FakeOpenCopy>(*this, name);
}

// Succeeds even when the name is absent, and erases held files too. An open copy of an erased file
// then gets kNoFile from its writes, and size 0.
bool FakeCopyFolder::Remove(const plat::WString& name) {
    const std::lock_guard lock(mutex_);
    files_.erase(name);
    return true;
}

bool FakeCopyFolder::FreeBytes(std::uint64_t& bytes, plat::FileError&) {
    const std::lock_guard lock(mutex_);
    bytes = freeBytes_;
    return true;
}

void FakeCopyFolder::Refuse(const plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    refused_ = true;
    refusal_ = error;
}

void FakeCopyFolder::FailWritesBeyond(std::uint64_t bytes, const plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    writeFault_ = true;
    writeLimit_ = bytes;
    writeError_ = error;
}

// Works before Prepare as well. Replacing the bytes of an existing file leaves its held mark as it
// was.
void FakeCopyFolder::PutFile(const plat::WString& name, std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    files_[name].bytes = std::move(bytes);
}

// Makes an empty file when there is none by that name.
void FakeCopyFolder::HoldElsewhere(const plat::WString& name, bool held) {
    const std::lock_guard lock(mutex_);
    files_[name].held = held;
}

bool FakeCopyFolder::Exists(const plat::WString& name) const {
    const std::lock_guard lock(mutex_);
    return files_.count(name) != 0;
}

std::vector<std::uint8_t> FakeCopyFolder::Contents(const plat::WString& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    return found == files_.end() ? std::vector<std::uint8_t>{} : found->second.bytes;
}

bool FakeCopyFolder::Held(const plat::WString& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    return found != files_.end() && found->second.held;
}

int FakeCopyFolder::DataFlushes() const {
    const std::lock_guard lock(mutex_);
    return dataFlushes_;
}

int FakeCopyFolder::FolderFlushes() const {
    const std::lock_guard lock(mutex_);
    return folderFlushes_;
}

bool FakeCopyFolder::WriteAt(const plat::WString& name, std::uint64_t offset, const void* data,
                             std::size_t bytes, plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    if (found == files_.end()) {
        error = kNoFile;
        return false;
    }
    std::vector<std::uint8_t>& file = found->second.bytes;
    const std::uint64_t end = offset + bytes;
    // Only growth is charged against the limit, so overwriting bytes already there still succeeds.
    // With a limit of 100 and files of 60 and 30 bytes, growing the second to 45 would make 90 +
    // 15 = 105, so it fails and nothing is written.
    if (writeFault_ && end > file.size()) {
        std::uint64_t total = 0;
        for (const auto& [other, f] : files_) total += f.bytes.size();
        if (total + (end - file.size()) > writeLimit_) {
            error = writeError_;
            return false;
        }
    }
    // A write that starts past the end leaves a gap, which resize fills with zeros.
    if (end > file.size()) file.resize(static_cast<std::size_t>(end));
    std::memcpy(file.data() + offset, data, bytes);
    return true;
}

bool FakeCopyFolder::ReadAt(const plat::WString& name, std::uint64_t offset, void* data,
                            std::size_t bytes, std::size_t& read) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    read = 0;
    if (found == files_.end()) return false;
    const std::vector<std::uint8_t>& file = found->second.bytes;
    // Reading at or past the end is a success with read at 0, not an error.
    if (offset >= file.size()) return true;
    // At offset 90 of a 100-byte file, a request for 20 bytes reads 10.
    read = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, file.size() - offset));
    std::memcpy(data, file.data() + offset, read);
    return true;
}

std::uint64_t FakeCopyFolder::SizeOf(const plat::WString& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    return found == files_.end() ? 0 : found->second.bytes.size();
}

bool FakeCopyFolder::Rename(const plat::WString& from, const plat::WString& to,
                            plat::FileError& error) {
    const std::lock_guard lock(mutex_);
    // An existing target is never replaced. This test comes before the source is looked up, so
    // renaming a file to its own name fails too.
    if (files_.count(to) != 0) {
        error = kExists;
        return false;
    }
    const auto found = files_.find(from);
    if (found == files_.end()) {
        error = kNoFile;
        return false;
    }
    // Moving the whole entry carries the held mark along, so the file stays held under its new
    // name. Inserting into a map leaves the iterator found valid.
    files_[to] = std::move(found->second);
    files_.erase(from);
    return true;
}

void FakeCopyFolder::Flushed() {
    const std::lock_guard lock(mutex_);
    ++dataFlushes_;
}

void FakeCopyFolder::Released(const plat::WString& name) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(name);
    // The entry may have been removed while the copy was open.
    if (found != files_.end()) found->second.held = false;
}

}  // namespace fake
