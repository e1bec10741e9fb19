// The save of a recording: a temporary file made new, the encoder begun,
// the samples in chunks, the encoder ended, flush, close, rename, folder
// flush.
#include "capture/SaveWriter.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kNameLetters[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint64_t kNameLetterCount = sizeof kNameLetters / sizeof kNameLetters[0] - 1;
constexpr int kRandomLetters = 6;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// Saves started by this process, so that two in the same tick of the
// clock still start from different numbers.
std::atomic<std::uint32_t> g_nSavesStarted{0};

// The names need not be secret, only unlikely to meet those of another
// save; the exclusive creation is what keeps a taken name safe.
std::uint64_t NameSeed(const void* writer) {
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ (std::uint64_t{g_nSavesStarted.fetch_add(1)} * kGolden) ^
           static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(writer));
}

// SplitMix64: each step of the state gives a well-mixed number.
std::uint64_t NextRandom(std::uint64_t& state) {
    state += kGolden;
    std::uint64_t x = state;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

CSaveWriter::CSaveWriter(plat::Files& files, plat::WString path, const std::uint8_t* samples,
                         std::uint32_t dataBytes, PcmFormat format, SaveEncoding encoding)
    : files_(files),
      path_(std::move(path)),
      samples_(samples),
      dataBytes_(dataBytes),
      format_(format),
      encoding_(std::move(encoding)) {}

CSaveWriter::CSaveWriter(plat::Files& files, plat::WString path, plat::OpenCopy& copy,
                         std::uint32_t dataBytes, PcmFormat format, SaveEncoding encoding)
    : files_(files),
      path_(std::move(path)),
      copy_(&copy),
      dataBytes_(dataBytes),
      format_(format),
      encoding_(std::move(encoding)) {}

plat::WString CSaveWriter::TempName(std::uint64_t random) {
    plat::WString name = u".orvane-";
    for (int i = 0; i < kRandomLetters; ++i) {
        name.push_back(kNameLetters[random % kNameLetterCount]);
        random /= kNameLetterCount;
    }
    return name + u".part";
}

void CSaveWriter::Run() {
    outcome_ = Save();
    finished_.store(true);
}

CSaveWriter::Outcome CSaveWriter::Save() {
    std::unique_ptr<plat::OutputFile> file = CreateTemporary();
    // Nothing of ours was made, and a file of any name tried is not ours.
    if (!file) return cancel_.load() ? Outcome::Cancelled : Outcome::Failed;
    CEncodedOutput output(*file, error_);
    std::unique_ptr<CSaveEncoder> encoder =
        MakeSaveEncoder(encoding_.type, format_, dataBytes_, encoding_.tags);
    if (cancel_.load())
        return Abandon(std::move(encoder), &output, std::move(file), Outcome::Cancelled);
    if (!encoder->Begin(output, error_) || !WriteAll(*encoder))
        return Abandon(std::move(encoder), &output, std::move(file), Outcome::Failed);
    // What the encoder holds back is written only for a save that goes on.
    if (cancel_.load())
        return Abandon(std::move(encoder), &output, std::move(file), Outcome::Cancelled);
    if (!encoder->End(error_))
        return Abandon(std::move(encoder), &output, std::move(file), Outcome::Failed);
    encoder.reset();
    output.Detach();
    // A cancelled save is removed without its flush: waiting for the disk
    // to take what is about to be deleted only keeps the next save waiting.
    if (cancel_.load()) return Abandon(nullptr, nullptr, std::move(file), Outcome::Cancelled);
    if (!file->Flush(error_)) return Abandon(nullptr, nullptr, std::move(file), Outcome::Failed);
    if (cancel_.load()) return Abandon(nullptr, nullptr, std::move(file), Outcome::Cancelled);
    if (!file->Close(error_)) return Abandon(nullptr, nullptr, std::move(file), Outcome::Failed);
    file.reset();
    if (cancel_.load()) return Abandon(nullptr, nullptr, nullptr, Outcome::Cancelled);
    if (!files_.Rename(tempPath_, path_, error_))
        return Abandon(nullptr, nullptr, nullptr, Outcome::Failed);
    // The whole file is in place under its name, so the save stands. A
    // folder that cannot be flushed leaves the name at risk only from a
    // power cut, no reason to tell the user that a complete file failed.
    plat::FileError ignored;
    files_.FlushFolder(files_.FolderOf(path_), ignored);
    return Outcome::Saved;
}

std::unique_ptr<plat::OutputFile> CSaveWriter::CreateTemporary() {
    const plat::WString folder = files_.FolderOf(path_);
    std::uint64_t state = NameSeed(this);
    for (int attempt = 0; attempt < kNameAttempts && !cancel_.load(); ++attempt) {
        const plat::WString candidate = folder + TempName(NextRandom(state));
        error_ = plat::FileError{};
        std::unique_ptr<plat::OutputFile> file = files_.CreateNew(candidate, error_);
        if (file) {
            tempPath_ = candidate;
            return file;
        }
        if (!error_.exists) break;
    }
    return nullptr;
}

bool CSaveWriter::WriteAll(CSaveEncoder& encoder) {
    std::uint32_t written = 0;
    std::vector<std::uint8_t> buffer(copy_ != nullptr ? kChunkBytes : 0);
    while (written < dataBytes_) {
        if (cancel_.load()) return false;
        const std::size_t chunk = std::min<std::size_t>(kChunkBytes, dataBytes_ - written);
        // From memory, or read from the copy on disk (then there is no
        // memory to point into).
        const std::uint8_t* data = copy_ == nullptr ? samples_ + written : nullptr;
        if (copy_ != nullptr) {
            std::size_t read = 0;
            if (!copy_->ReadAt(kWavHeaderBytes + written, buffer.data(), chunk, read, error_))
                return false;
            // The copy's length was read before the save began; a file
            // shorter now was cut by someone else.
            if (read != chunk) {
                error_ = plat::FileError{38, u"録音のコピーが途中で終わっています。"};
                return false;
            }
            data = buffer.data();
        }
        if (cancel_.load() || !encoder.Encode(data, chunk, error_)) return false;
        written += static_cast<std::uint32_t>(chunk);
        if (progress_) progress_(written, dataBytes_);
    }
    return true;
}

CSaveWriter::Outcome CSaveWriter::Abandon(std::unique_ptr<CSaveEncoder> encoder,
                                          CEncodedOutput* output,
                                          std::unique_ptr<plat::OutputFile> file, Outcome outcome) {
    // The encoder goes first, writing nothing more: its output is detached.
    if (output != nullptr) output->Detach();
    encoder.reset();
    // Closed first: a file still open cannot be deleted on every system.
    file.reset();
    files_.Remove(tempPath_);
    // A failure after RESET asked to stop is no news to the user.
    return cancel_.load() ? Outcome::Cancelled : outcome;
}
