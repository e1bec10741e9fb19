// An in-memory copy folder: files are byte vectors by name, each held by
// at most one open copy. A test can refuse the folder (as a link or
// someone else's folder is refused), set the room left on the disk, make
// writes fail after some bytes (a full disk), count flushes, and hold a
// file as another running instance would.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/CopyFolder.h"

namespace fake {

class FakeCopyFolder : public plat::CopyFolder {
public:
    FakeCopyFolder() = default;
    FakeCopyFolder(const FakeCopyFolder&) = delete;
    FakeCopyFolder& operator=(const FakeCopyFolder&) = delete;

    bool Prepare(plat::FileError& error) override;
    plat::WString Path() const override {
        return u"C:\\Users\\user\\AppData\\Local\\VARN2012\\Orvane\\";
    }
    std::vector<plat::WString> Names() override;
    std::unique_ptr<plat::OpenCopy> Create(const plat::WString& name,
                                           plat::FileError& error) override;
    std::unique_ptr<plat::OpenCopy> Open(const plat::WString& name,
                                         plat::CopyOpenError& error) override;
    bool Remove(const plat::WString& name) override;
    bool FreeBytes(std::uint64_t& bytes, plat::FileError& error) override;
    std::uint32_t ProcessId() const override { return processId_; }

    // Set-up and faults.
    void SetProcessId(std::uint32_t id) { processId_ = id; }
    void Refuse(const plat::FileError& error);
    void SetFreeBytes(std::uint64_t bytes) { freeBytes_ = bytes; }
    // Every write that would take the files past this many bytes in all fails.
    void FailWritesBeyond(std::uint64_t bytes, const plat::FileError& error);
    void PutFile(const plat::WString& name, std::vector<std::uint8_t> bytes);
    // As a running instance holds its copy.
    void HoldElsewhere(const plat::WString& name, bool held);

    // Observation.
    bool Exists(const plat::WString& name) const;
    std::vector<std::uint8_t> Contents(const plat::WString& name) const;
    bool Held(const plat::WString& name) const;
    int DataFlushes() const;
    int FolderFlushes() const;

private:
    friend class FakeOpenCopy;
    struct File {
        std::vector<std::uint8_t> bytes;
        bool held = false;
    };
    bool WriteAt(const plat::WString& name, std::uint64_t offset, const void* data,
                 std::size_t bytes, plat::FileError& error);
    bool ReadAt(const plat::WString& name, std::uint64_t offset, void* data, std::size_t bytes,
                std::size_t& read);
    std::uint64_t SizeOf(const plat::WString& name) const;
    bool Rename(const plat::WString& from, const plat::WString& to, plat::FileError& error);
    void Flushed();
    void Released(const plat::WString& name);

    mutable std::mutex mutex_;
    std::map<plat::WString, File> files_;
    bool refused_ = false;
    plat::FileError refusal_;
    bool prepared_ = false;
    std::uint64_t freeBytes_ = std::uint64_t{1} << 40;
    bool writeFault_ = false;
    std::uint64_t writeLimit_ = 0;
    plat::FileError writeError_;
    std::uint32_t processId_ = 4242;
    int dataFlushes_ = 0;
    int folderFlushes_ = 0;
};

}  // namespace fake
