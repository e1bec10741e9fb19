// An in-memory file system for the save of a recording: files are byte
// vectors by name. It records every step taken (created, written, flushed,
// closed, renamed, folder flushed, removed) so a test can hold the order
// against the one expected, runs a test's hook as each step begins (to
// cancel the save right there), can make any step fail with the system's
// code and reason, and can hold the writer inside a step until let go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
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
inline const plat::FileError kFileExists{80, u"ファイルが存在します。", true};

enum class FileStep {
    CreateNew,
    Write,
    Flush,
    Close,
    // An open file destroyed without Close: closed, not flushed.
    Drop,
    Rename,
    FlushFolder,
    Remove,
};
const char* StepName(FileStep step);

// One step and the file it was taken on (for a folder flush, the folder;
// for a rename, the name it came from, and in to the name it went to).
struct FileCall {
    FileStep step;
    plat::WString path;
    plat::WString to;
};

class FakeFiles : public plat::Files {
public:
    FakeFiles() = default;
    FakeFiles(const FakeFiles&) = delete;
    FakeFiles& operator=(const FakeFiles&) = delete;

    // The folder up to the last '\' or '/', as names in tests use either.
    plat::WString FolderOf(const plat::WString& path) const override;
    std::unique_ptr<plat::OutputFile> CreateNew(const plat::WString& path,
                                                plat::FileError& error) override;
    bool Rename(const plat::WString& from, const plat::WString& to,
                plat::FileError& error) override;
    bool FlushFolder(const plat::WString& folder, plat::FileError& error) override;
    bool Remove(const plat::WString& path) override;

    // Faults, each until cleared.
    void FailCreate(const plat::FileError& error) { Set(createFault_, error); }
    // The next n creations find their names taken, as if another program
    // had just made them.
    void TakeNextNames(int n);
    // The file takes this many bytes in all, then every write fails.
    void FailWritesAfter(std::size_t bytes, const plat::FileError& error);
    void FailFlush(const plat::FileError& error) { Set(flushFault_, error); }
    void FailClose(const plat::FileError& error) { Set(closeFault_, error); }
    void FailRename(const plat::FileError& error) { Set(renameFault_, error); }
    void FailFlushFolder(const plat::FileError& error) { Set(flushFolderFault_, error); }
    void ClearFaults();

    // Writes after the first n block the writer until ReleaseWrites; only
    // the file written when the first is held is held, so another save
    // goes on meanwhile.
    void HoldWritesAfter(int n) { Hold(FileStep::Write, n); }
    // The same for any step: its calls after the first n block.
    void Hold(FileStep step, int n);
    // Lets the held call go on, whatever its step, and holds no more.
    void ReleaseWrites();
    // True once a call is held, false when the deadline passed first.
    bool WaitUntilHeld(std::chrono::milliseconds deadline);

    // Runs on the caller's thread as each step begins, before it takes
    // effect and outside the lock, so it may cancel the save or put a file
    // in place. Set it before the writer starts.
    std::function<void(const FileCall&)> onStep;

    // Observation.
    void PutFile(const plat::WString& path, std::vector<std::uint8_t> bytes);
    bool Exists(const plat::WString& path) const;
    std::vector<std::uint8_t> Contents(const plat::WString& path) const;
    std::vector<plat::WString> Paths() const;
    int Writes() const;
    // Files created but never closed, open or dropped.
    int OpenFiles() const;
    // Every step so far, in order.
    std::vector<FileCall> Calls() const;
    std::vector<FileStep> Steps() const;

private:
    friend class FakeOutputFile;
    struct Fault {
        bool active = false;
        plat::FileError error;
    };
    void Set(Fault& fault, const plat::FileError& error);
    // Records the step and runs the hook; holds the caller when asked to.
    void Begin(FileStep step, const plat::WString& path, const plat::WString& to = {});
    bool WriteTo(const plat::WString& path, const void* data, std::size_t bytes,
                 plat::FileError& error);
    bool FlushFile(const plat::WString& path, plat::FileError& error);
    bool CloseFile(const plat::WString& path, plat::FileError& error);
    void Dropped(const plat::WString& path);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<plat::WString, std::vector<std::uint8_t>> files_;
    std::vector<FileCall> calls_;
    Fault createFault_;
    int namesTaken_ = 0;
    Fault writeFault_;
    std::size_t writeLimit_ = 0;
    Fault flushFault_;
    Fault closeFault_;
    Fault renameFault_;
    Fault flushFolderFault_;
    bool holding_ = false;
    FileStep holdStep_ = FileStep::Write;
    int holdAfter_ = 0;
    int holdSeen_ = 0;
    bool held_ = false;
    plat::WString heldPath_;
    int writes_ = 0;
    int open_ = 0;
};

}  // namespace fake
