// Writes the samples recorded so far as a WAV, FLAC or Opus file (its
// encoder makes the bytes) on a worker thread. The
// file is made new under a temporary name of its own in the target's
// folder, never one that exists, then written, flushed, closed, renamed
// over the chosen name and the folder flushed: the chosen name only ever
// holds a whole file, and nothing but the rename touches it. On failure
// or cancellation before the rename the temporary file is removed again
// (unflushed), so nothing is left; once renamed, the save stands.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "capture/SaveEncoder.h"
#include "capture/SaveFormat.h"
#include "capture/WavHeader.h"
#include "platform/CopyFolder.h"
#include "platform/Files.h"
#include "platform/Types.h"

// What the file is made of: its type and, for FLAC and Opus, its tags.
struct SaveEncoding {
    SaveFormat type = SaveFormat::Wav;
    SaveTags tags;
};

class CSaveWriter {
public:
    // Written between the chunks, so a cancellation waits for one at most.
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    // Temporary names tried while each one is found taken.
    static constexpr int kNameAttempts = 16;

    enum class Outcome { Pending, Saved, Failed, Cancelled };

    // The samples are read, not copied: the bytes below dataBytes must stay
    // as they are and alive until Run has returned.
    CSaveWriter(plat::Files& files, plat::WString path, const std::uint8_t* samples,
                std::uint32_t dataBytes, PcmFormat format, SaveEncoding encoding = {});
    // The samples are read from a recording's copy on disk instead, from
    // just after its header; the copy must stay open until Run has returned.
    CSaveWriter(plat::Files& files, plat::WString path, plat::OpenCopy& copy,
                std::uint32_t dataBytes, PcmFormat format, SaveEncoding encoding = {});
    CSaveWriter(const CSaveWriter&) = delete;
    CSaveWriter& operator=(const CSaveWriter&) = delete;

    // Called on the worker thread after each chunk with the sample bytes
    // done so far and in all; set before Run.
    using Progress = std::function<void(std::uint32_t done, std::uint32_t total)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // The whole save, on the worker thread.
    void Run();
    // From any thread: Run stops before its next step and leaves no file,
    // unless the rename has begun, which completes the save.
    void Cancel() { cancel_.store(true); }
    // From any thread: true once Run has returned.
    bool Finished() const { return finished_.load(); }

    // Read once Run has returned (after the worker was joined).
    Outcome Result() const { return outcome_; }
    const plat::FileError& Error() const { return error_; }
    const plat::WString& Path() const { return path_; }
    // The temporary file's name, once one was made.
    const plat::WString& TempPath() const { return tempPath_; }

    // A temporary file's name for a random number: ".orvane-", six letters
    // or digits, ".part". Short, so that any name the folder takes for the
    // recording can be saved, and recognisable to a user who finds one.
    static plat::WString TempName(std::uint64_t random);

private:
    Outcome Save();
    std::unique_ptr<plat::OutputFile> CreateTemporary();
    bool WriteAll(CSaveEncoder& encoder);
    Outcome Abandon(std::unique_ptr<CSaveEncoder> encoder, CEncodedOutput* output,
                    std::unique_ptr<plat::OutputFile> file, Outcome outcome);

    plat::Files& files_;
    plat::WString path_;
    plat::WString tempPath_;
    const std::uint8_t* samples_ = nullptr;
    plat::OpenCopy* copy_ = nullptr;
    std::uint32_t dataBytes_;
    PcmFormat format_;
    SaveEncoding encoding_;
    Progress progress_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    Outcome outcome_ = Outcome::Pending;
    plat::FileError error_;
};
