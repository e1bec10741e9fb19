// Implements FakeFiles and its open files. Every operation takes the one
// lock, as the writer runs on a worker thread while the test looks on;
// a test's hook runs outside it.
#include "platform/fake/FakeFiles.h"

#include <utility>

namespace fake {
namespace {

// Plays a file system out of a map of byte vectors, where each step of a save first goes through
// Begin: it logs the step, runs the test's hook and may block the caller. Only afterwards does the
// step take the lock again, check its fault and change the files, so whatever the hook or a test
// did in between already counts for that step. FakeOutputFile passes its calls on by path and must
// not outlive its FakeFiles. The condition changed_ serves both sides: a held writer waits on it
// for release, and WaitUntilHeld waits on it for the hold.
const plat::FileError kNotFound{2, u"指定されたファイルが見つかりません。"};
const plat::FileError kInvalidHandle{6, u"ハンドルが無効です。"};

}  // namespace

const char* StepName(FileStep step) {
    switch (step) {
        case FileStep::CreateNew:
            return "CreateNew";
        case FileStep::Write:
            return "Write";
        case FileStep::Flush:
            return "Flush";
        case FileStep::Close:
            return "Close";
        case FileStep::Drop:
            return "Drop";
        case FileStep::Rename:
            return "Rename";
        case FileStep::FlushFolder:
            return "FlushFolder";
        case FileStep::Remove:
            return "Remove";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

// After Close, further calls fail with kInvalidHandle before they reach Begin, so they are neither
// logged nor held.
class FakeOutputFile : public plat::OutputFile {
public:
    FakeOutputFile(FakeFiles& files, plat::WString path) : files_(files), path_(std::move(path)) {}
    ~FakeOutputFile() override {
        // A file never closed still counts as open; Dropped takes it off the count and logs a
        // Drop. Like other steps it runs the hook and can be held, so this destructor may block.
        if (!closed_) files_.Dropped(path_);
    }
    FakeOutputFile(const FakeOutputFile&) = delete;
    FakeOutputFile& operator=(const FakeOutputFile&) = delete;

    bool Write(const void* data, std::size_t bytes, plat::FileError& error) override {
        if (closed_) {
            error = kInvalidHandle;
            return false;
        }
        return files_.WriteTo(path_, data, bytes, error);
    }
    bool Flush(plat::FileError& error) override {
        if (closed_) {
            error = kInvalidHandle;
            return false;
        }
        return files_.FlushFile(path_, error);
    }
    bool Close(plat::FileError& error) override {
        if (closed_) {
            error = kInvalidHandle;
            return false;
        }
        // Set before the call, so a Close that fails still ends the file: a second Close is
        // refused and the destructor logs no Drop.
        closed_ = true;
        return files_.CloseFile(path_, error);
    }

private:
    FakeFiles& files_;
    plat::WString path_;
    bool closed_ = false;
};

void FakeFiles::Begin(FileStep step, const plat::WString& path, const plat::WString& to) {
    {
        // Locked in a scope of its own, so the mutex is free again when the hook runs. A hook that
        // calls PutFile or Exists would otherwise deadlock.
        std::lock_guard lock(mutex_);
        calls_.push_back(FileCall{step, path, to});
    }
    if (onStep) onStep(FileCall{step, path, to});
    std::unique_lock lock(mutex_);
    if (!holding_ || step != holdStep_) return;
    // Once one file is held, the others go on.
    if (held_ && path != heldPath_) return;
    // With holdAfter_ at 2, the first two calls count 1 and 2 and go on; the third counts 3 and is
    // held.
    if (++holdSeen_ <= holdAfter_) return;
    held_ = true;
    heldPath_ = path;
    changed_.notify_all();
    // Waiting gives up the mutex, so the test can inspect the files, set faults or release the
    // hold meanwhile. The predicate sends the caller back to sleep when something else wakes it.
    changed_.wait(lock, [this] { return !holding_; });
}

plat::WString FakeFiles::FolderOf(const plat::WString& path) const {
    const std::size_t separator = path.find_last_of(u"\\/");
    // The separator is kept: "dir/a.wav" gives "dir/", and a bare "a.wav" gives an empty string.
    return separator == plat::WString::npos ? plat::WString() : path.substr(0, separator + 1);
}

std::unique_ptr<plat::OutputFile> FakeFiles::CreateNew(const plat::WString& path,
                                                       plat::FileError& error) {
    Begin(FileStep::CreateNew, path);
    std::lock_guard lock(mutex_);
    // The fault is tested first and a name really in use second, so neither uses up one of the
    // namesTaken_ refusals.
    if (createFault_.active) {
        error = createFault_.error;
        return nullptr;
    }
    if (files_.count(path) != 0) {
        error = kFileExists;
        return nullptr;
    }
    if (namesTaken_ > 0) {
        --namesTaken_;
        error = kFileExists;
        return nullptr;
    }
    files_[path];
    ++open_;
    return std::make_unique<FakeOutputFile>(*this, path);
}

bool FakeFiles::WriteTo(const plat::WString& path, const void* data, std::size_t bytes,
                        plat::FileError& error) {
    Begin(FileStep::Write, path);
    std::lock_guard lock(mutex_);
    // Counts failed writes too, but not those refused after Close.
    ++writes_;
    std::vector<std::uint8_t>& file = files_[path];
    const auto* bytesIn = static_cast<const std::uint8_t*>(data);
    // The limit applies to each file by itself. With a limit of 10 and 8 bytes in the file, a
    // write of 5 adds 2 and then fails.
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

bool FakeFiles::FlushFile(const plat::WString& path, plat::FileError& error) {
    Begin(FileStep::Flush, path);
    std::lock_guard lock(mutex_);
    if (!flushFault_.active) return true;
    error = flushFault_.error;
    return false;
}

bool FakeFiles::CloseFile(const plat::WString& path, plat::FileError& error) {
    Begin(FileStep::Close, path);
    std::lock_guard lock(mutex_);
    // Taken off before the fault is looked at, since a failed Close also leaves the file no longer
    // open.
    --open_;
    if (!closeFault_.active) return true;
    error = closeFault_.error;
    return false;
}

void FakeFiles::Dropped(const plat::WString& path) {
    Begin(FileStep::Drop, path);
    std::lock_guard lock(mutex_);
    --open_;
}

bool FakeFiles::Rename(const plat::WString& from, const plat::WString& to, plat::FileError& error) {
    Begin(FileStep::Rename, from, to);
    std::lock_guard lock(mutex_);
    if (renameFault_.active) {
        error = renameFault_.error;
        return false;
    }
    const auto found = files_.find(from);
    if (found == files_.end()) {
        error = kNotFound;
        return false;
    }
    // The bytes are taken out and the old entry erased before the new one is made, so renaming a
    // file to its own name keeps its contents. Another file already at the target is replaced.
    std::vector<std::uint8_t> bytes = std::move(found->second);
    files_.erase(found);
    files_[to] = std::move(bytes);
    return true;
}

bool FakeFiles::FlushFolder(const plat::WString& folder, plat::FileError& error) {
    Begin(FileStep::FlushFolder, folder);
    std::lock_guard lock(mutex_);
    if (!flushFolderFault_.active) return true;
    error = flushFolderFault_.error;
    return false;
}

bool FakeFiles::Remove(const plat::WString& path) {
    Begin(FileStep::Remove, path);
    std::lock_guard lock(mutex_);
    return files_.erase(path) != 0;
}

void FakeFiles::Set(Fault& fault, const plat::FileError& error) {
    std::lock_guard lock(mutex_);
    fault = Fault{true, error};
}

void FakeFiles::TakeNextNames(int n) {
    std::lock_guard lock(mutex_);
    namesTaken_ = n;
}

void FakeFiles::FailWritesAfter(std::size_t bytes, const plat::FileError& error) {
    std::lock_guard lock(mutex_);
    writeFault_ = Fault{true, error};
    writeLimit_ = bytes;
}

// Leaves a hold in force; only ReleaseWrites ends that. The old writeLimit_ stays but is not read
// while the write fault is inactive.
void FakeFiles::ClearFaults() {
    std::lock_guard lock(mutex_);
    createFault_ = writeFault_ = flushFault_ = closeFault_ = renameFault_ = flushFolderFault_ =
        Fault{};
    namesTaken_ = 0;
}

void FakeFiles::Hold(FileStep step, int n) {
    std::lock_guard lock(mutex_);
    holding_ = true;
    holdStep_ = step;
    holdAfter_ = n;
    // Counting starts afresh, so calls made before Hold do not use up the first n. Clearing held_
    // keeps WaitUntilHeld from reporting an earlier hold.
    holdSeen_ = 0;
    held_ = false;
    heldPath_.clear();
}

void FakeFiles::ReleaseWrites() {
    std::lock_guard lock(mutex_);
    // held_ stays true until the next Hold, so WaitUntilHeld still reports a hold that has already
    // been let go.
    holding_ = false;
    changed_.notify_all();
}

bool FakeFiles::WaitUntilHeld(std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before any waiting, so a hold reached before this call returns true
    // at once.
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

// Returns a copy made under the lock, so a test can go through it while the writer goes on
// logging.
std::vector<FileCall> FakeFiles::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<FileStep> FakeFiles::Steps() const {
    std::lock_guard lock(mutex_);
    std::vector<FileStep> steps;
    for (const FileCall& call : calls_) steps.push_back(call.step);
    return steps;
}

}  // namespace fake
