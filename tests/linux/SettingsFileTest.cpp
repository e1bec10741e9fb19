// The settings file read back as registry values: a table of files, each
// queried as the program queries (4 bytes for a number, 20 for a time),
// must give exactly the bytes and results the registry would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/IniRegistry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The two parts after Software name the folder and the file: with a registry rooted at some
// directory, this key is read from VARN2012/Orvane.conf below it, which is where each test here
// puts its file.
constexpr char16_t kKey[] = u"Software\\VARN2012\\Orvane";

// One call of QueryValue. bufferSize is both the length of the buffer handed over and the size
// passed in; expected holds exactly the bytes reported back, so its own length is checked as well.
struct Query {
    std::u16string name;
    std::uint32_t bufferSize;
    std::optional<Bytes> expected;  // nullopt: the query fails
};

// The name becomes part of the test's name in gtest, so it must be unique in the table and hold no
// spaces or punctuation. The queries run in order on one opened key and are not reached where
// keyOpens is false.
struct FileCase {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file at all
    bool keyOpens;
    std::vector<Query> queries;
};

// The number 30 as 32 bits, low byte first, the way a REG_DWORD lies in memory.
const Bytes kThirty{30, 0, 0, 0};
// "07:30" as UTF-16 with its terminating zero.
const Bytes kHalfPastSeven{'0', 0, '7', 0, ':', 0, '3', 0, '0', 0, 0, 0};

// Gives each case a directory of its own, removed afterwards. The folder is made but not the file,
// so a case without content tests a missing file in a folder that exists.
class SettingsFileTest : public testing::TestWithParam<FileCase> {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/orvane-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "VARN2012");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& content) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // whole file is on disk when Write returns.
        std::ofstream(root_ / "VARN2012" / "Orvane.conf", std::ios::binary) << content;
    }

    fs::path root_;
};

TEST_P(SettingsFileTest, GivesTheRegistryBytes) {
    const FileCase& c = GetParam();
    // The file is in place before the registry is made, so the result does not depend on whether
    // it is read at construction or when the key is opened.
    if (c.content) Write(*c.content);
    lnx::IniRegistry registry(root_.string());
    std::unique_ptr<plat::RegistryKey> key = registry.OpenCurrentUserKey(kKey);
    // Stops the test on a mismatch, so a null key past this point is one the case expected and the
    // early return is a pass.
    ASSERT_EQ(key != nullptr, c.keyOpens);
    if (!key) return;
    for (const Query& q : c.queries) {
        // Narrows each UTF-16 unit to a char, which loses nothing as long as the names in the
        // table are ASCII.
        SCOPED_TRACE(std::string(q.name.begin(), q.name.end()));
        // The filler byte occurs in no expected value, so a byte the query should have written but
        // did not, or wrote during a failed read, shows up in the comparisons below.
        Bytes buffer(q.bufferSize, 0xCC);
        // Goes in as the room in the buffer and comes out as the size of the value: for
        // Ring1Time=07:30, 20 goes in and 12 comes out.
        std::uint32_t size = q.bufferSize;
        const bool ok = key->QueryValue(q.name, buffer.data(), size);
        // Must be an ASSERT: past it, a successful query is known to have an expected value, which
        // the checks at the end dereference.
        ASSERT_EQ(ok, q.expected.has_value());
        if (!ok) {
            // A failed read leaves the buffer alone.
            EXPECT_EQ(buffer, Bytes(q.bufferSize, 0xCC));
            continue;
        }
        EXPECT_EQ(size, q.expected->size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), *q.expected);
    }
}

// Some of the bytes worked out: -5 is 0xFFFFFFFB, stored as FB FF FF FF; 4294967296 is 2 to the
// 32nd, one past the largest number, so it is kept as ten characters and a zero, 22 bytes; the
// three UTF-8 bytes E3 81 82 are U+3042, stored as 42 30; a stray FF becomes U+FFFD, stored as FD
// FF. The garbage case passes its length because its text starts with a zero byte, which would
// otherwise end it at once; 18 bytes stop just before the last newline.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    testing::Values(
        FileCase{"NumbersAndTexts",
                 "MaxTimeLength=30\nRing1Time=07:30\n",
                 true,
                 {{u"MaxTimeLength", 4, kThirty},
                  {u"Ring1Time", 20, kHalfPastSeven},
                  {u"WaveAmp", 4, std::nullopt}}},
        FileCase{"QSettingsGeneralSectionAndSpaces",
                 "[General]\r\n  MaxTimeLength = 30 \r\nRing1Time=07:30\r\n",
                 true,
                 {{u"MaxTimeLength", 4, kThirty}, {u"Ring1Time", 20, kHalfPastSeven}}},
        // Editors on other systems start a UTF-8 file with a byte-order mark;
        // the first name must still be found.
        FileCase{"ByteOrderMarkBeforeTheFirstName",
                 "\xEF\xBB\xBFMaxTimeLength=30\nRing1Time=07:30\n",
                 true,
                 {{u"MaxTimeLength", 4, kThirty}, {u"Ring1Time", 20, kHalfPastSeven}}},
        FileCase{"ByteOrderMarkBeforeAnotherSection",
                 "\xEF\xBB\xBF[Other]\r\nMaxTimeLength=99\r\n",
                 true,
                 {{u"MaxTimeLength", 4, std::nullopt}}},
        // Registry names ignore case; the file's do too.
        FileCase{"NamesIgnoreCase", "maxtimelength=30\n", true, {{u"MaxTimeLength", 4, kThirty}}},
        FileCase{"OtherSectionsAndCommentsSkipped",
                 "; MaxTimeLength=7\n# WaveAmp=7\n[Other]\nMaxTimeLength=99\n",
                 true,
                 {{u"MaxTimeLength", 4, std::nullopt}, {u"WaveAmp", 4, std::nullopt}}},
        FileCase{"LaterLineWins",
                 "WaveAmp=5\nWaveAmp=200\n",
                 true,
                 {{u"WaveAmp", 4, Bytes{200, 0, 0, 0}}}},
        FileCase{"LargeAndNegativeNumbers",
                 "WaveAmp=4294967295\nMaxTimeLength=-5\nDisableKeyScan=+1\n",
                 true,
                 {{u"WaveAmp", 4, Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
                  {u"MaxTimeLength", 4, Bytes{0xFB, 0xFF, 0xFF, 0xFF}},
                  {u"DisableKeyScan", 4, Bytes{1, 0, 0, 0}}}},
        // Text where a number is read: six bytes do not fit four, so the
        // program ignores the value, as it would a REG_SZ on Windows.
        FileCase{"TextWhereNumberExpected",
                 "MaxTimeLength=30min\nWaveAmp=\"12\"\n",
                 true,
                 {{u"MaxTimeLength", 4, std::nullopt}, {u"WaveAmp", 4, std::nullopt}}},
        // Beyond 32 bits a number is text, and too long for a number.
        FileCase{"NumberBeyondThirtyTwoBits",
                 "WaveAmp=4294967296\n",
                 true,
                 {{u"WaveAmp", 4, std::nullopt},
                  {u"WaveAmp", 22, Bytes{'4', 0,   '2', 0,   '9', 0,   '4', 0,   '9', 0, '6',
                                         0,   '7', 0,   '2', 0,   '9', 0,   '6', 0,   0, 0}}}},
        // A one-character quoted text fits the number's four bytes: the
        // registry hands over '1' and its zero, as for a REG_SZ "1".
        FileCase{"ShortQuotedText",
                 "DisableKeyScan=\"1\"\n",
                 true,
                 {{u"DisableKeyScan", 4, Bytes{'1', 0, 0, 0}}}},
        // A comma is part of the text, not a list.
        FileCase{"CommaStaysInText",
                 "Ring2Time=10,00\n",
                 true,
                 {{u"Ring2Time", 20, Bytes{'1', 0, '0', 0, ',', 0, '0', 0, '0', 0, 0, 0}}}},
        // Ten characters and the zero make 22 bytes: more than the 20 the
        // program offers, so the read fails and the default stays.
        FileCase{"TooLongText",
                 "Ring1Time=07:30:0000\nRing2Time=07:30:000\n",
                 true,
                 {{u"Ring1Time", 20, std::nullopt},
                  {u"Ring2Time", 20, Bytes{'0', 0, '7', 0, ':', 0, '3', 0, '0', 0,
                                           ':', 0, '0', 0, '0', 0, '0', 0, 0,   0}}}},
        FileCase{"EmptyValueIsEmptyText", "Ring1Time=\n", true, {{u"Ring1Time", 20, Bytes{0, 0}}}},
        FileCase{"NonAsciiText",
                 "Ring1Time=\xE3\x81\x82\n",
                 true,
                 {{u"Ring1Time", 20, Bytes{0x42, 0x30, 0, 0}}}},
        FileCase{"MalformedUtf8BecomesReplacement",
                 "Ring1Time=\xFF\n",
                 true,
                 {{u"Ring1Time", 20, Bytes{0xFD, 0xFF, 0, 0}}}},
        FileCase{"EmptyFile", "", true, {{u"MaxTimeLength", 4, std::nullopt}}},
        FileCase{"Garbage",
                 std::string("\x00\x01garbage\n=30\n[\n==\n", 18),
                 true,
                 {{u"MaxTimeLength", 4, std::nullopt}, {u"Ring1Time", 20, std::nullopt}}},
        FileCase{"MissingFile", std::nullopt, false, {}}),
    [](const testing::TestParamInfo<FileCase>& p) { return std::string(p.param.name); });

// A null buffer with size 0 asks for the size alone. It must succeed, unlike a real buffer that is
// too small, where the query fails.
TEST(SettingsFile, SizeOnlyQueryReportsTheSize) {
    char pattern[] = "/tmp/orvane-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "VARN2012");
    std::ofstream(root / "VARN2012" / "Orvane.conf") << "Ring1Time=07:30\n";
    lnx::IniRegistry registry(root.string());
    auto key = registry.OpenCurrentUserKey(kKey);
    ASSERT_NE(key, nullptr);
    std::uint32_t size = 0;
    EXPECT_TRUE(key->QueryValue(u"Ring1Time", nullptr, size));
    // Five characters and the terminating zero, two bytes each.
    EXPECT_EQ(size, 12u);
    fs::remove_all(root);
}

TEST(SettingsFile, UnreadableFileAndForeignKeysOpenNothing) {
    char pattern[] = "/tmp/orvane-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    // A directory where the file should be cannot be read as one.
    fs::create_directories(root / "VARN2012" / "Orvane.conf");
    lnx::IniRegistry registry(root.string());
    EXPECT_EQ(registry.OpenCurrentUserKey(kKey), nullptr);
    // Joined as a path, the two dots would lead out of the root, so such a key must open nothing.
    EXPECT_EQ(registry.OpenCurrentUserKey(u"Software\\..\\Orvane"), nullptr);
    // One part short: it names a folder but no file in it.
    EXPECT_EQ(registry.OpenCurrentUserKey(u"Software\\VARN2012"), nullptr);
    // An empty root is what ConfigDirectory gives when neither variable is set; it must mean no
    // settings, not a path relative to the working directory.
    EXPECT_EQ(lnx::IniRegistry("").OpenCurrentUserKey(kKey), nullptr);
    fs::remove_all(root);
}

// A null xdg or home means the variable is unset, which is not the same as set to an empty text.
struct DirectoryCase {
    const char* xdg;
    const char* home;
    const char* expected;
};

// The environment belongs to the whole process, so later tests would see what these cases set.
// Both variables are saved by the member initialisers, before the test body changes them, and
// TearDown puts them back even when a check fails.
class ConfigDirectoryTest : public testing::TestWithParam<DirectoryCase> {
protected:
    void TearDown() override {
        Restore("XDG_CONFIG_HOME", xdg_);
        Restore("HOME", home_);
    }
    // Copies the text, because the pointer from getenv may no longer hold after setenv changes the
    // variable.
    static std::optional<std::string> Save(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    // setenv may not be given a null value, so null is turned into removing the variable.
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        Set(name, value ? value->c_str() : nullptr);
    }
    std::optional<std::string> xdg_ = Save("XDG_CONFIG_HOME");
    std::optional<std::string> home_ = Save("HOME");
};

TEST_P(ConfigDirectoryTest, FollowsTheBaseDirectoryRules) {
    // Both variables are set or cleared in every case, so the environment of the machine running
    // the test has no influence.
    Set("XDG_CONFIG_HOME", GetParam().xdg);
    Set("HOME", GetParam().home);
    EXPECT_EQ(lnx::ConfigDirectory(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Environment, ConfigDirectoryTest,
                         testing::Values(DirectoryCase{"/x/config", "/home/u", "/x/config"},
                                         DirectoryCase{nullptr, "/home/u", "/home/u/.config"},
                                         // A relative XDG_CONFIG_HOME is invalid and ignored.
                                         DirectoryCase{"rel/config", "/home/u", "/home/u/.config"},
                                         DirectoryCase{nullptr, nullptr, ""}));

}  // namespace

namespace {

// Writing the speaker's display's values beside the settings a user wrote:
// their lines are set in place or added to the general part, and every
// other line stays as it was.
struct WriteCase {
    // Shown only in the failure trace, so unlike the name in FileCase it may hold spaces.
    const char* name;
    std::optional<std::string> before;  // nullopt: no folder, no file
    std::string after;
};

// The order matters: values not yet in the file are added in this order. The cast wraps -1280 to
// 4294966016, or 0xFFFFFB00, and the file must show it as -1280 again.
const std::vector<plat::StoredValue> kWritten = {
    {u"SpeakerOpen", false, 1, u""},
    {u"SpeakerScreen", true, 0, u"HDMI-1"},
    {u"SpeakerLeft", false, static_cast<std::uint32_t>(-1280), u""},
};

// A line set in place is rewritten whole: "speakeropen = 0" becomes "SpeakerOpen=1", with the new
// value's spelling and no spaces. Added lines go at the end of the general part, before the blank
// line that precedes the next section, and a SpeakerOpen under [Window] does not count as the same
// value. Texts are written in quotes, so they read back as text even when they look like numbers.
const WriteCase kWrites[] = {
    {"no file yet", std::nullopt, "SpeakerOpen=1\nSpeakerScreen=\"HDMI-1\"\nSpeakerLeft=-1280\n"},
    {"after the five settings",
     "MaxTimeLength=30\nWaveAmp=50\nDisableKeyScan=1\nRing1Time=07:30\nRing2Time=09:00\n",
     "MaxTimeLength=30\nWaveAmp=50\nDisableKeyScan=1\nRing1Time=07:30\nRing2Time=09:00\n"
     "SpeakerOpen=1\nSpeakerScreen=\"HDMI-1\"\nSpeakerLeft=-1280\n"},
    {"a value set again in place, whatever its case", "; mine\nspeakeropen = 0\nRing1Time=07:30\n",
     "; mine\nSpeakerOpen=1\nRing1Time=07:30\nSpeakerScreen=\"HDMI-1\"\nSpeakerLeft=-1280\n"},
    {"other sections stay other", "[General]\nRing1Time=07:30\n\n[Window]\nSpeakerOpen=7\n",
     "[General]\nRing1Time=07:30\nSpeakerOpen=1\nSpeakerScreen=\"HDMI-1\"\nSpeakerLeft=-1280\n"
     "\n[Window]\nSpeakerOpen=7\n"},
};

// Unlike SettingsFileTest, SetUp does not make the VARN2012 folder, so a first write has to create
// it.
class SettingsWriteTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvane-write-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path File() const { return root_ / "VARN2012" / "Orvane.conf"; }
    // A file that is missing gives an empty string, which then fails the comparison with the
    // expected content.
    std::string Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
};

TEST_F(SettingsWriteTest, SetsItsValuesAndKeepsEveryOtherLine) {
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        // The cases share one root, so each must first clear away the folder, and with it the
        // file, that the case before left.
        fs::remove_all(root_ / "VARN2012");
        if (c.before) {
            fs::create_directories(root_ / "VARN2012");
            std::ofstream(File(), std::ios::binary) << *c.before;
        }
        lnx::IniRegistry registry(root_.string());
        ASSERT_TRUE(registry.WriteCurrentUserValues(kKey, kWritten));
        EXPECT_EQ(Read(File()), c.after);
        // No Orvane.conf.new may stay beside the settings after a write that succeeded.
        EXPECT_FALSE(fs::exists(root_ / "VARN2012" / "Orvane.conf.new"));

        // Read back as the program reads: a number, negative too, and a text.
        auto key = registry.OpenCurrentUserKey(kKey);
        ASSERT_NE(key, nullptr);
        std::uint8_t number[4] = {};
        std::uint32_t size = sizeof number;
        ASSERT_TRUE(key->QueryValue(u"SpeakerLeft", number, size));
        // 0xFFFFFB00 with its low byte first, so the sign survives the way through the text
        // "-1280". The parentheses round the second Bytes are needed: the macro would otherwise
        // split its arguments at the commas in the braces.
        EXPECT_EQ(Bytes(number, number + 4), (Bytes{0x00, 0xFB, 0xFF, 0xFF}));
    }
}

// Putting a new file in the link's place would leave the target with its old content and turn the
// link into a plain file. The two checks at the end catch one each: the link is still a link, and
// the new lines are in its target.
TEST_F(SettingsWriteTest, ALinkedFileIsUpdatedWhereItLies) {
    fs::create_directories(root_ / "VARN2012");
    const fs::path target = root_ / "kept.conf";
    std::ofstream(target) << "Ring1Time=07:30\n";
    fs::create_symlink(target, File());
    lnx::IniRegistry registry(root_.string());
    ASSERT_TRUE(registry.WriteCurrentUserValues(kKey, kWritten));
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(Read(target),
              "Ring1Time=07:30\nSpeakerOpen=1\nSpeakerScreen=\"HDMI-1\"\nSpeakerLeft=-1280\n");
}

TEST_F(SettingsWriteTest, AFolderWhereTheFileShouldBeIsLeftAloneAndReported) {
    // Makes a directory with the file's name and another inside it, so it is not empty; finding
    // the inner one afterwards shows that the failed write removed nothing.
    fs::create_directories(File() / "inside");
    lnx::IniRegistry registry(root_.string());
    EXPECT_FALSE(registry.WriteCurrentUserValues(kKey, kWritten));
    EXPECT_TRUE(fs::is_directory(File() / "inside"));
    EXPECT_FALSE(fs::exists(root_ / "VARN2012" / "Orvane.conf.new"));
    // With an empty root there is no place to write, and the caller must be told so by a false
    // result.
    EXPECT_FALSE(lnx::IniRegistry("").WriteCurrentUserValues(kKey, kWritten));
}

}  // namespace

namespace {

// A token written makes the settings file the user's alone, and a private
// file stays so when other values are written later; other files keep the
// mode the umask gives.
struct PrivacyCase {
    const char* name;
    int before;  // the file's mode, 0 for no file
    bool secret;
    unsigned after;
};

const PrivacyCase kPrivacy[] = {
    {"no file, no secret", 0, false, 0644},
    {"no file, a secret", 0, true, 0600},
    {"a readable file, no secret", 0644, false, 0644},
    {"a readable file, a secret", 0644, true, 0600},
    {"a private file, no secret", 0600, false, 0600},
};

TEST_F(SettingsWriteTest, ATokenMakesTheFilePrivateForGood) {
    const mode_t mask = ::umask(022);
    for (const PrivacyCase& c : kPrivacy) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "VARN2012");
        if (c.before != 0) {
            fs::create_directories(root_ / "VARN2012");
            std::ofstream(File()) << "Ring1Time=07:30\n";
            ::chmod(File().c_str(), static_cast<mode_t>(c.before));
        }
        plat::StoredValue value{u"NetworkViewToken", true, 0, u"0123456789abcdef0123456789abcdef"};
        value.isPrivate = c.secret;
        lnx::IniRegistry registry(root_.string());
        ASSERT_TRUE(registry.WriteCurrentUserValues(kKey, {value}));
        struct stat status {};
        ASSERT_EQ(::stat(File().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, c.after);
        EXPECT_NE(Read(File()).find("NetworkViewToken=\"0123456789abcdef"), std::string::npos);
    }
    ::umask(mask);
}

}  // namespace
