// An in-memory file system for the save of a recording: files are byte
// vectors by name, and a test can make creation, a write part of the way
// through, closing or renaming fail with the system's code and reason, or
// hold the writer inside a write until it lets it go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Files.h"

namespace fake {

// Reasons as the Japanese system words them, for the error box.
inline const plat::FileError kAccessDenied{5, u"アクセスが拒否されました。"};
inline const plat::FileError kDiskFull{112, u"ディスクに十分な空き領域がありません。"};
inline const plat::FileError kInvalidName{
    123, u"ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。"};

class FakeFiles : public plat::Files {
public:
    FakeFiles() = default;
    FakeFiles(const FakeFiles&) = delete;
    FakeFiles& operator=(const FakeFiles&) = delete;

    std::unique_ptr<plat::OutputFile> Create(const plat::WString& path,
                                             plat::FileError& error) override;
    bool Rename(const plat::WString& from, const plat::WString& to,
                plat::FileError& error) override;
    bool Remove(const plat::WString& path) override;

    // Faults, each until cleared.
    void FailCreate(const plat::FileError& error) { Set(createFault_, error); }
    // The file takes this many bytes in all, then every write fails.
    void FailWritesAfter(std::size_t bytes, const plat::FileError& error);
    void FailClose(const plat::FileError& error) { Set(closeFault_, error); }
    void FailRename(const plat::FileError& error) { Set(renameFault_, error); }
    void ClearFaults();

    // Writes after the first n block the writer until ReleaseWrites.
    void HoldWritesAfter(int n);
    void ReleaseWrites();
    // True once a write is held, false when the deadline passed first.
    bool WaitUntilHeld(std::chrono::milliseconds deadline);

    // Observation.
    void PutFile(const plat::WString& path, std::vector<std::uint8_t> bytes);
    bool Exists(const plat::WString& path) const;
    std::vector<std::uint8_t> Contents(const plat::WString& path) const;
    std::vector<plat::WString> Paths() const;
    int Writes() const;
    // Files created but never closed, open or dropped.
    int OpenFiles() const;

private:
    friend class FakeOutputFile;
    struct Fault {
        bool active = false;
        plat::FileError error;
    };
    void Set(Fault& fault, const plat::FileError& error);
    bool WriteTo(const plat::WString& path, const void* data, std::size_t bytes,
                 plat::FileError& error);
    bool CloseFile(plat::FileError& error);
    void Dropped();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<plat::WString, std::vector<std::uint8_t>> files_;
    Fault createFault_;
    Fault writeFault_;
    std::size_t writeLimit_ = 0;
    Fault closeFault_;
    Fault renameFault_;
    int holdAfter_ = -1;
    bool held_ = false;
    int writes_ = 0;
    int open_ = 0;
};

}  // namespace fake
