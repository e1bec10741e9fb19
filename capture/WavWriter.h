// Writes the samples recorded so far as a WAV file on a worker thread. The
// file is written under a temporary name in the same folder and renamed
// into place only when complete, so the chosen name only ever holds a whole
// file; on failure or cancellation the temporary file is removed again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "capture/WavHeader.h"
#include "platform/Files.h"
#include "platform/Types.h"

class CWavWriter {
public:
    // Written between the chunks, so a cancellation waits for one at most.
    static constexpr std::size_t kChunkBytes = 256 * 1024;

    enum class Outcome { Pending, Saved, Failed, Cancelled };

    // The samples are read, not copied: the bytes below dataBytes must stay
    // as they are and alive until Run has returned.
    CWavWriter(plat::Files& files, plat::WString path, const std::uint8_t* samples,
               std::uint32_t dataBytes, PcmFormat format);
    CWavWriter(const CWavWriter&) = delete;
    CWavWriter& operator=(const CWavWriter&) = delete;

    // The whole save, on the worker thread.
    void Run();
    // From any thread: Run stops before its next chunk and leaves no file.
    void Cancel() { cancel_.store(true); }

    // Read once Run has returned (after the worker was joined).
    Outcome Result() const { return outcome_; }
    const plat::FileError& Error() const { return error_; }
    const plat::WString& Path() const { return path_; }

    // The temporary name: beside the file, so the rename stays in one folder.
    static plat::WString TempPathFor(const plat::WString& path) { return path + u".part"; }

private:
    bool WriteSamples(plat::OutputFile& file);
    void Abandon(Outcome outcome);

    plat::Files& files_;
    plat::WString path_;
    plat::WString tempPath_;
    const std::uint8_t* samples_;
    std::uint32_t dataBytes_;
    PcmFormat format_;
    std::atomic<bool> cancel_{false};
    Outcome outcome_ = Outcome::Pending;
    plat::FileError error_;
};
