// The stored settings as the dialog reads them at initialisation.
#include "tests/unit/DialogFixture.h"

namespace {

constexpr char16_t kKey[] = u"Software\\VARN2012\\Orvane";

// Lays the text out low byte first and adds no terminating zero, so n code units give exactly 2n
// bytes.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t ch : text) {
        bytes.push_back(static_cast<std::uint8_t>(ch & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    return bytes;
}

// The registry's own type numbers, for rows that store bytes whose size or content does not fit
// their declared type.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

// The initialisers are the defaults the dialog must fall back to. A row names only the fields that
// its stored values change, so {} expects every default.
struct Expected {
    int minutes = 15;
    int waveAmp = 100;
    bool keyScan = true;
    std::u16string ring1 = u"08:00";
    std::u16string ring2 = u"10:00";
};

// `store` fills the registry before the dialog opens, and `name` marks the row in failure
// messages.
struct SettingsCase {
    const char* name;
    void (*store)(fake::FakeRegistry&);
    Expected expected;
};

// Numbers are held to 5..120 minutes and 1..400 for the wave; all bits set ends at 5, as -1 would.
// Only a DisableKeyScan of exactly 1 turns the key scan off. Size decides, not type: the text "5"
// with its zero is the bytes 35 00 00 00, read as 0x35 = 53, and the number 0x00390038 is the
// bytes 38 00 39 00, read as "89".
const SettingsCase kCases[] = {
    {"no key at all", [](fake::FakeRegistry&) {}, {}},
    {"empty key", [](fake::FakeRegistry& r) { r.CreateKey(kKey); }, {}},
    {"minutes 0",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"MaxTimeLength", 0); },
     {.minutes = 5}},
    {"minutes 121",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"MaxTimeLength", 121); },
     {.minutes = 120}},
    {"minutes all bits",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"MaxTimeLength", 0xFFFFFFFFu); },
     {.minutes = 5}},
    {"minutes 30",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"MaxTimeLength", 30); },
     {.minutes = 30}},
    {"wave 0", [](fake::FakeRegistry& r) { r.SetDword(kKey, u"WaveAmp", 0); }, {.waveAmp = 1}},
    {"wave 401",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"WaveAmp", 401); },
     {.waveAmp = 400}},
    {"keys 0", [](fake::FakeRegistry& r) { r.SetDword(kKey, u"DisableKeyScan", 0); }, {}},
    {"keys 1",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"DisableKeyScan", 1); },
     {.keyScan = false}},
    {"keys 2", [](fake::FakeRegistry& r) { r.SetDword(kKey, u"DisableKeyScan", 2); }, {}},
    {"ring ten chars with zero is too long",
     [](fake::FakeRegistry& r) { r.SetString(kKey, u"Ring1Time", u"0123456789", true); },
     {}},
    {"ring ten chars without zero is taken whole",
     [](fake::FakeRegistry& r) { r.SetString(kKey, u"Ring1Time", u"0123456789", false); },
     {.ring1 = u"0123456789"}},
    {"empty ring",
     [](fake::FakeRegistry& r) { r.SetString(kKey, u"Ring2Time", u"", true); },
     {.ring2 = u""}},
    {"ring text",
     [](fake::FakeRegistry& r) { r.SetString(kKey, u"Ring2Time", u"12:34", true); },
     {.ring2 = u"12:34"}},
    {"string stored as a number",
     [](fake::FakeRegistry& r) { r.SetString(kKey, u"MaxTimeLength", u"5", true); },
     {.minutes = 53}},
    {"dword stored as a time is taken by size",
     [](fake::FakeRegistry& r) { r.SetDword(kKey, u"Ring1Time", 0x00390038); },
     {.ring1 = u"89"}},
    {"binary number shorter than four bytes",
     [](fake::FakeRegistry& r) {
         // The bytes are low first and the absent upper ones count as zero: 0x012C = 300.
         r.SetValue(kKey, u"WaveAmp", kRegBinary, {0x2C, 0x01});
     },
     {.waveAmp = 300}},
    {"number larger than four bytes keeps the default",
     [](fake::FakeRegistry& r) {
         // Cutting this to four bytes would give 30 minutes, so the expected 15 shows that the
         // whole value is refused.
         r.SetValue(kKey, u"MaxTimeLength", kRegBinary, {30, 0, 0, 0, 0});
     },
     {}},
    {"typed as a string but four bytes",
     [](fake::FakeRegistry& r) {
         r.SetValue(kKey, u"WaveAmp", kRegSz, {50, 0, 0, 0});
     },
     {.waveAmp = 50}},
    {"one unreadable value does not stop the others",
     [](fake::FakeRegistry& r) {
         // Six bytes are too many for a number, so the minutes stay at 15 while the values after
         // it are still read.
         r.SetValue(kKey, u"MaxTimeLength", kRegDword, {1, 2, 3, 4, 5, 6});
         r.SetDword(kKey, u"WaveAmp", 7);
         r.SetDword(kKey, u"DisableKeyScan", 1);
         // Twelve characters take 24 bytes, over the 20 that the ten-character row shows to fit,
         // so the first ring keeps 08:00.
         r.SetValue(kKey, u"Ring1Time", kRegSz, Utf16Bytes(u"0123456789ab"));
         r.SetString(kKey, u"Ring2Time", u"11:11", true);
     },
     {.waveAmp = 7, .keyScan = false, .ring2 = u"11:11"}},
};

// Each row gets its own platform, so no stored value reaches the next one. The values must be in
// place before Open, which is when the dialog reads them.
TEST(Settings, AreReadClampedOrKeptAtTheirDefaults) {
    for (const SettingsCase& c : kCases) {
        fake::FakePlatform p;
        c.store(p.registry_);
        COrvaneDlg dialog(p);
        p.Open(IDD_ORVANE_DIALOG, dialog);
        EXPECT_EQ(dialog.m_nMaxMinutes, c.expected.minutes) << c.name;
        EXPECT_EQ(dialog.m_nWaveAmp, c.expected.waveAmp) << c.name;
        EXPECT_EQ(dialog.m_bKeyScan, c.expected.keyScan) << c.name;
        EXPECT_EQ(dialog.m_strRing1Time, c.expected.ring1) << c.name;
        EXPECT_EQ(dialog.m_strRing2Time, c.expected.ring2) << c.name;
        // The key must be closed again on every path, including rows where a value was refused.
        EXPECT_EQ(p.registry_.OpenKeys(), 0) << c.name;
    }
}

TEST(Settings, AnUnopenableKeyKeepsEveryDefault) {
    fake::FakePlatform p;
    // A readable 30 is stored first, so that the default 15 below can only come from the failed
    // open.
    p.registry_.SetDword(kKey, u"MaxTimeLength", 30);
    p.registry_.SetOpenFails(true);
    COrvaneDlg dialog(p);
    p.Open(IDD_ORVANE_DIALOG, dialog);
    EXPECT_EQ(dialog.m_nMaxMinutes, 15);
    EXPECT_TRUE(dialog.m_bKeyScan);
}

}  // namespace
