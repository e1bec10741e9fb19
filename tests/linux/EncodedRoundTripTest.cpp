// FLAC and Opus saves written through the POSIX files and read back with
// Debian's own tools: `flac -d` gives back the recording bit for bit and
// `metaflac` lists the tags; `opusinfo` gives the duration (within 20 ms
// of the recording's) and the tags, and `opusdec` a 440 Hz tone at
// 440 ± 2 Hz. The recording is a tone with pauses, as speech has them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "capture/SaveWriter.h"
#include "platform/linux/PosixFiles.h"

namespace fs = std::filesystem;

namespace {

// Each test builds 16-bit mono PCM in memory, saves it through the product's own writer into a
// fresh private folder, then lets command-line tools judge the result. The fixture makes the
// folder, insists that the tools are present and checks every save. The shell helper gathers each
// tool's text and status, which the tests compare with the samples and tags they put in. One rate
// constant ties the tone, the tools' expected figures and the measurements together.
constexpr int kRate = 22050;
const SaveTags kTags{"Orvane 2026-12-17 14:30", "2026-12-17"};

// Seconds of a 440 Hz tone, each second but every third, which is silent.
std::vector<std::uint8_t> ToneWithPauses(int seconds) {
    // Two bytes a sample: 7 seconds give 7 * 22050 * 2 = 308700 bytes.
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(seconds) * kRate * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) {
        // Integer division gives the second a sample lies in, so with 7 seconds samples 44100 to
        // 66149 (second 2) and all of second 5 are silent.
        const bool pause = (i / kRate) % 3 == 2;
        const double t = static_cast<double>(i) / kRate;
        const auto value = pause ? std::int16_t{0}
                                 : static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440 * t));
        // Low byte first, whatever the host's byte order. A negative value keeps its two's
        // complement bits: -2 becomes FE FF.
        pcm[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
        pcm[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }
    return pcm;
}

// A file that cannot be opened gives an empty vector, so a missing output shows up as a wrong size
// in the caller.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// What a command printed on its standard output and error, and whether it
// ended with status 0.
struct CommandRun {
    bool ok = false;
    std::string output;
};

// The command goes through the shell, so callers quote their paths. If no pipe can be opened, the
// run stays not ok with empty output.
CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
    // The pipe is read to its end first, so the command can't block on a full pipe while its exit
    // is awaited.
    run.ok = ::pclose(pipe) == 0;
    return run;
}

// "command -v" is built into the shell, so this works only because RunCommand starts one.
bool HasTool(const char* tool) {
    return RunCommand(std::string("command -v ") + tool).ok;
}

// Samples of a 16-bit mono WAV file, after its header.
std::vector<std::int16_t> WavSamples(const std::string& path) {
    const std::vector<std::uint8_t> file = ReadAll(path);
    std::vector<std::int16_t> samples;
    // Skips a fixed 44 bytes without parsing the header. The bound i + 1 drops an odd last byte,
    // and a shorter file gives no samples.
    for (std::size_t i = 44; i + 1 < file.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(file[i] | (file[i + 1] << 8)));
    return samples;
}

// The frequency of a tone from its rising zero crossings, interpolated.
double Frequency(const std::vector<std::int16_t>& s, int rate) {
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // The crossing is placed on the straight line between the two samples: -100 followed
            // by 300 lies 100 / 400 = 0.25 of a sample after the first. The condition above keeps
            // the divisor positive.
            const double at = static_cast<double>(i - 1) +
                              static_cast<double>(-s[i - 1]) / static_cast<double>(s[i] - s[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods. Fewer than two span none, and returning 0 avoids dividing by
    // zero.
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

class EncodedRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-codec-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // mkdtemp has filled in the pattern by now. Set only after it succeeds, so an empty
        // folder_ tells TearDown there is nothing to remove.
        folder_ = pattern;
        for (const char* tool : {"flac", "metaflac", "opusinfo", "opusdec"})
            ASSERT_TRUE(HasTool(tool)) << tool << " is missing: tools/install-deps.sh brings it";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    std::string In(const std::string& name) const { return folder_ + "/" + name; }

    void Save(SaveFormat type, const std::vector<std::uint8_t>& pcm, const std::string& name) {
        const std::string path = In(name);
        // The path is widened character by character, which is right for ASCII paths only.
        CSaveWriter writer(files_, plat::WString(path.begin(), path.end()), pcm.data(),
                           static_cast<std::uint32_t>(pcm.size()), kRecordingFormat,
                           SaveEncoding{type, kTags});
        writer.Run();
        ASSERT_EQ(writer.Result(), CSaveWriter::Outcome::Saved)
            << std::string(writer.Error().reason.begin(), writer.Error().reason.end());
        // The saved file must be alone in the folder, which also proves that no temporary file
        // stays behind. A test that saves twice must therefore clear the folder in between.
        ASSERT_EQ(std::vector<std::string>{name}, Names());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string folder_;
    lnx::PosixFiles files_;
};

TEST_F(EncodedRoundTrip, FlacDecodesBitExactAndCarriesTheTags) {
    // One second is pure tone; seven seconds include two silent stretches.
    for (int seconds : {1, 7}) {
        SCOPED_TRACE(seconds);
        const std::vector<std::uint8_t> pcm = ToneWithPauses(seconds);
        Save(SaveFormat::Flac, pcm, "talk.flac");
        const CommandRun decode =
            RunCommand("flac -d -s -f -o '" + In("back.wav") + "' '" + In("talk.flac") + "'");
        ASSERT_TRUE(decode.ok) << decode.output;
        const std::vector<std::uint8_t> back = ReadAll(In("back.wav"));
        // Must stop the test on a mismatch: the comparison below reads pcm.size() bytes from
        // offset 44 and would run past a shorter file.
        ASSERT_EQ(back.size(), 44 + pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), back.begin() + 44)) << "not bit-exact";
        const CommandRun tags = RunCommand("metaflac --export-tags-to=- '" + In("talk.flac") + "'");
        ASSERT_TRUE(tags.ok) << tags.output;
        // Compares the whole output, so an extra tag, another order or a warning on standard error
        // fails too.
        EXPECT_EQ(tags.output, "TITLE=Orvane 2026-12-17 14:30\nDATE=2026-12-17\n");
        const CommandRun info = RunCommand(
            "metaflac --show-sample-rate --show-channels --show-bps "
            "--show-total-samples '" +
            In("talk.flac") + "'");
        EXPECT_EQ(info.output, "22050\n1\n16\n" + std::to_string(seconds * kRate) + "\n");
        // Save expects an otherwise empty folder, so both files go before the next round.
        fs::remove(In("talk.flac"));
        fs::remove(In("back.wav"));
    }
}

TEST_F(EncodedRoundTrip, OpusKeepsTheLengthTheToneAndTheTags) {
    const int seconds = 7;
    Save(SaveFormat::Opus, ToneWithPauses(seconds), "talk.opus");
    const CommandRun info = RunCommand("opusinfo '" + In("talk.opus") + "'");
    ASSERT_TRUE(info.ok) << info.output;
    EXPECT_NE(info.output.find("TITLE=Orvane 2026-12-17 14:30"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("DATE=2026-12-17"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Original sample rate: 22050 Hz"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Channels: 1"), std::string::npos) << info.output;
    std::smatch length;
    ASSERT_TRUE(std::regex_search(info.output, length,
                                  std::regex(R"(Playback length: (\d+)m:(\d+\.\d+)s)")))
        << info.output;
    // The first group is minutes and the second is seconds with decimals, so 0m:7.00s gives 0 * 60
    // + 7.00 = 7.
    const double played = std::stod(length[1]) * 60 + std::stod(length[2]);
    EXPECT_NEAR(played, seconds, 0.020);

    const CommandRun decode = RunCommand("opusdec --quiet --rate 22050 '" + In("talk.opus") +
                                         "' '" + In("back.wav") + "'");
    ASSERT_TRUE(decode.ok) << decode.output;
    const std::vector<std::int16_t> back = WavSamples(In("back.wav"));
    // The tool was asked for 22050 Hz output, so samples divide by kRate; 0.020 s allows 441
    // samples either way.
    EXPECT_NEAR(static_cast<double>(back.size()) / kRate, seconds, 0.020);
    // The fourth and fifth seconds are tone (the third and sixth are silent).
    const std::vector<std::int16_t> tone(back.begin() + 3 * kRate + 2000,
                                         back.begin() + 5 * kRate - 2000);
    // The slice runs from sample 68150 to 108250, about 1.8 s or 800 periods. Leaving out 2000
    // samples (some 90 ms) at each end keeps the edges of the pauses out of the measurement.
    EXPECT_NEAR(Frequency(tone, kRate), 440, 2);
    // 32 kbit/s of sound, a little more with the pages' headers.
    EXPECT_LT(fs::file_size(In("talk.opus")), 1.1 * 32000 / 8 * seconds);
}

}  // namespace
