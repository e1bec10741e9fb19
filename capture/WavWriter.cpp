// The save of a recording: header, samples in chunks, close, rename.
#include "capture/WavWriter.h"

#include <algorithm>
#include <memory>
#include <utility>

// tempPath_ is built from the member path_, since the parameter has been moved from; this relies
// on path_ being declared before tempPath_.
CWavWriter::CWavWriter(plat::Files& files, plat::WString path, const std::uint8_t* samples,
                       std::uint32_t dataBytes, PcmFormat format)
    : files_(files),
      path_(std::move(path)),
      tempPath_(TempPathFor(path_)),
      samples_(samples),
      dataBytes_(dataBytes),
      format_(format) {}

void CWavWriter::Run() {
    std::unique_ptr<plat::OutputFile> file = files_.Create(tempPath_, error_);
    if (!file) {
        // Nothing of ours was created, and a file of that name is not ours.
        outcome_ = Outcome::Failed;
        return;
    }
    const WavHeader header = BuildWavHeader(format_, dataBytes_);
    if (!file->Write(header.data(), header.size(), error_) || !WriteSamples(*file)) {
        file.reset();
        // WriteSamples returns false for a cancellation and for a failed write alike, so the flag
        // decides which outcome is reported.
        Abandon(cancel_.load() ? Outcome::Cancelled : Outcome::Failed);
        return;
    }
    const bool closed = file->Close(error_);
    file.reset();
    if (!closed) return Abandon(Outcome::Failed);
    // The last look at the flag: a Cancel arriving later no longer stops the rename.
    if (cancel_.load()) return Abandon(Outcome::Cancelled);
    if (!files_.Rename(tempPath_, path_, error_)) return Abandon(Outcome::Failed);
    outcome_ = Outcome::Saved;
}

bool CWavWriter::WriteSamples(plat::OutputFile& file) {
    std::uint32_t written = 0;
    // With no data the loop is skipped and the file is a header alone.
    while (written < dataBytes_) {
        if (cancel_.load()) return false;
        // The last chunk is the remainder: 600000 bytes go out as 262144, 262144 and 75712.
        const std::size_t chunk = std::min<std::size_t>(kChunkBytes, dataBytes_ - written);
        if (!file.Write(samples_ + written, chunk, error_)) return false;
        written += static_cast<std::uint32_t>(chunk);
    }
    return true;
}

// Remove is not given error_, so Error() still tells of the step that failed.
void CWavWriter::Abandon(Outcome outcome) {
    files_.Remove(tempPath_);
    outcome_ = outcome;
}
