// The save's types on the fake platform: the names of the types and the
// rules that make a chosen name and the file's type agree (a known
// extension typed wins in any case and never gains a second one, a name
// without one gets the type's), the list the dialog gets, the type chosen
// last offered again and kept as SaveFormat, the tags, and the title's
// progress notice of a save that runs for more than a second.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/StoredSettings.h"
#include "app/SuggestedFileName.h"
#include "tests/unit/SampleBlocks.h"
#include "tests/unit/SaveFixture.h"

namespace {

using namespace sample_blocks;
using namespace std::chrono_literals;

// Holds the save's naming, typing and progress rules to tables, first by calling the plain
// functions, then by driving a whole dialog. The dialog tests share one fixture and one order:
// open the window, set the answer its save dialog will give, record, choose the save, and pump
// messages until the writer is done. What they check is what the fakes kept: dialog calls, files,
// window titles and the stored setting. Settings to be read at the start go into the registry
// before the window opens, and hooks on the files go in before the save begins.
constexpr char16_t kKey[] = u"Software\\VARN2012\\Orvane";

// Only ASCII comes through unchanged, which is enough for its uses here: test messages, and the
// digits of a percent.
std::string Narrow(const plat::WString& text) {
    return std::string(text.begin(), text.end());
}

TEST(SaveFormatName, TheSettingIsReadInAnyCaseAndNothingElse) {
    struct Case {
        const char16_t* text;
        std::optional<SaveFormat> type;
    };
    // The match is on the whole text: a trailing space or a leading dot is enough to give no type.
    const Case cases[] = {
        {u"wav", SaveFormat::Wav},   {u"flac", SaveFormat::Flac}, {u"opus", SaveFormat::Opus},
        {u"FLAC", SaveFormat::Flac}, {u"Opus", SaveFormat::Opus}, {u"", std::nullopt},
        {u"ogg", std::nullopt},      {u"flac ", std::nullopt},    {u".wav", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveFormatFromName(c.text), c.type) << Narrow(c.text);
}

TEST(ResolveSaveChoice, AKnownExtensionWinsAndANameWithoutOneGetsTheTypes) {
    // Positions in the list of types the save dialog gets, in the order that the dialog test below
    // checks.
    constexpr std::size_t kWav = 0, kFlac = 1, kOpus = 2;
    struct Case {
        const char16_t* typed;
        std::size_t listed;
        const char16_t* path;
        SaveFormat type;
    };
    const Case cases[] = {
        {u"C:\\talks\\talk", kWav, u"C:\\talks\\talk.wav", SaveFormat::Wav},
        {u"C:\\talks\\talk", kFlac, u"C:\\talks\\talk.flac", SaveFormat::Flac},
        {u"/home/a/talk", kOpus, u"/home/a/talk.opus", SaveFormat::Opus},
        // What the platform's dialog already gave the type's extension.
        {u"C:\\talks\\talk.flac", kFlac, u"C:\\talks\\talk.flac", SaveFormat::Flac},
        // A known extension typed under another type: that type, no second extension.
        {u"C:\\talks\\talk.OPUS", kWav, u"C:\\talks\\talk.OPUS", SaveFormat::Opus},
        {u"C:\\talks\\talk.opus", kFlac, u"C:\\talks\\talk.opus", SaveFormat::Opus},
        {u"C:\\talks\\talk.Flac", kOpus, u"C:\\talks\\talk.Flac", SaveFormat::Flac},
        {u"C:\\talks\\talk.WAV", kFlac, u"C:\\talks\\talk.WAV", SaveFormat::Wav},
        // Any other extension is part of the name.
        {u"C:\\talks\\talk.v2", kFlac, u"C:\\talks\\talk.v2.flac", SaveFormat::Flac},
        {u"C:\\talks\\talk.ogg", kOpus, u"C:\\talks\\talk.ogg.opus", SaveFormat::Opus},
        // A dot in a folder's name, or a name that is only an extension.
        {u"C:\\a.flac\\talk", kOpus, u"C:\\a.flac\\talk.opus", SaveFormat::Opus},
        {u"/home/a/.opus", kWav, u"/home/a/.opus.wav", SaveFormat::Wav},
        // A type the list does not have is WAV.
        {u"C:\\talks\\talk", 7, u"C:\\talks\\talk.wav", SaveFormat::Wav},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        // The path is compared exactly, so an extension the user typed must keep its case:
        // talk.OPUS stays talk.OPUS although the type is found as Opus.
        const ChosenSave chosen = ResolveSaveChoice(c.typed, c.listed);
        EXPECT_EQ(chosen.path, c.path);
        EXPECT_EQ(chosen.type, c.type);
    }
}

TEST(SuggestedFileName, TakesTheTypesExtension) {
    // The seconds are there to be dropped: 14:30:15 gives 1430 in the name.
    const CDateTime start = CDateTime::FromLocalTime(plat::LocalTime{2026, 12, 17, 14, 30, 15});
    EXPECT_EQ(SuggestedFileName(start, SaveFormat::Wav), u"Orvane-20261217-1430.wav");
    EXPECT_EQ(SuggestedFileName(start, SaveFormat::Flac), u"Orvane-20261217-1430.flac");
    EXPECT_EQ(SuggestedFileName(start, SaveFormat::Opus), u"Orvane-20261217-1430.opus");
    // Without a valid start there is no stamp to write, so the date and time go, with their
    // hyphens, and only the extension still follows the type.
    CDateTime invalid;
    invalid.m_status = DateTimeStatus::Invalid;
    EXPECT_EQ(SuggestedFileName(invalid, SaveFormat::Opus), u"Orvane.opus");
}

TEST(RecordingTags, NameTheStartMinuteAndDay) {
    // Single digits show the padding to two places, and second 59 shows that the time is cut to
    // the minute, not rounded: 09:07, not 09:08.
    const CDateTime start = CDateTime::FromLocalTime(plat::LocalTime{2027, 1, 5, 9, 7, 59});
    const SaveTags tags = RecordingTags(start);
    EXPECT_EQ(tags.title, "Orvane 2027-01-05 09:07");
    EXPECT_EQ(tags.date, "2027-01-05");
    CDateTime invalid;
    invalid.m_status = DateTimeStatus::Invalid;
    EXPECT_TRUE(RecordingTags(invalid).title.empty());
}

TEST(ProgressText, IsTheWordAndThePercent) {
    EXPECT_EQ(ProgressText(0), u"保存中 0 %");
    EXPECT_EQ(ProgressText(42), u"保存中 42 %");
    EXPECT_EQ(ProgressText(100), u"保存中 100 %");
}

class SaveFormats : public SaveFixture {
public:
    // The file's first bytes: "RIFF", "fLaC" or "OggS".
    std::string Magic(const plat::WString& path) const {
        const std::vector<std::uint8_t> file = platform.files_.Contents(path);
        // The size is checked first because begin() + 4 would run past the end of a shorter file.
        // The empty string then matches none of the expected marks.
        return file.size() < 4 ? std::string() : std::string(file.begin(), file.begin() + 4);
    }
    // Gives empty text both when the key does not exist and when it has no such value, so a test
    // that expects a name fails in either case without a crash.
    plat::WString StoredFormat() {
        std::unique_ptr<plat::RegistryKey> key = registry().OpenCurrentUserKey(kKey);
        if (key == nullptr) return {};
        std::uint8_t data[32] = {};
        // Goes in as the room in the buffer, and is then passed on as the length of the text to
        // decode.
        std::uint32_t size = sizeof data;
        if (!key->QueryValue(u"SaveFormat", data, size)) return {};
        return TextFromBytes(data, size);
    }
};

TEST_F(SaveFormats, TheDialogListsTheThreeTypesWithWavFirstOffered) {
    // The save dialog will answer with an empty path. The test reads only the call that the fake
    // window kept, so it has no writer to wait for.
    OpenAndChoose(u"");
    Record(10);
    ChooseSave();
    ASSERT_EQ(wnd->SaveDialogs().size(), 1u);
    const fake::SaveDialogCall& call = wnd->SaveDialogs()[0];
    ASSERT_EQ(call.types.size(), 3u);
    const char16_t* extensions[] = {u"wav", u"flac", u"opus"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(call.types[i].extension, extensions[i]);
        EXPECT_NE(call.types[i].label.find(u"(*." + plat::WString(extensions[i]) + u")"),
                  plat::WString::npos);
    }
    EXPECT_EQ(call.initialType, 0u);
    EXPECT_EQ(call.defaultName, u"Orvane-20261216-1430.wav");
}

TEST_F(SaveFormats, EachEntryWritesTheTypeChosenUnderTheNameItGets) {
    struct Case {
        const char16_t* typed;
        const char16_t* listed;
        const char16_t* written;
        const char* magic;
    };
    const Case cases[] = {
        {u"C:\\talks\\a", u"flac", u"C:\\talks\\a.flac", "fLaC"},
        {u"C:\\talks\\b", u"opus", u"C:\\talks\\b.opus", "OggS"},
        {u"C:\\talks\\c", u"wav", u"C:\\talks\\c.wav", "RIFF"},
        {u"C:\\talks\\talk.OPUS", u"wav", u"C:\\talks\\talk.OPUS", "OggS"},
        {u"C:\\talks\\d.FLAC", u"opus", u"C:\\talks\\d.FLAC", "fLaC"},
    };
    Open();
    // One recording serves every row, so the files differ only by the name and type chosen.
    Record(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.typed));
        Choose(c.typed, c.listed);
        ChooseSave();
        // The save must be over before its file is read and before the next row starts another
        // one.
        ASSERT_TRUE(WaitForSave());
        EXPECT_EQ(Magic(c.written), c.magic);
        // Looks for the listed type added after a name that was already complete: a.flac.flac in
        // the first row, talk.OPUS.wav in the fourth.
        EXPECT_FALSE(files().Exists(plat::WString(c.written) + u"." + c.listed));
    }
    EXPECT_TRUE(wnd->Errors().empty());
}

TEST_F(SaveFormats, TheTypeWrittenLastIsOfferedNextAndKept) {
    OpenAndChoose(u"C:\\talks\\a", u"flac");
    Record(10);
    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    EXPECT_EQ(StoredFormat(), u"flac");

    // A known extension typed decides the type remembered, not the list.
    Choose(u"C:\\talks\\b.opus", u"wav");
    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    EXPECT_EQ(StoredFormat(), u"opus");

    // This third dialog is opened only to see what it offers after the Opus save. Its empty answer
    // names no file, so no wait follows.
    Choose(u"");
    ChooseSave();
    ASSERT_EQ(wnd->SaveDialogs().size(), 3u);
    // Each dialog shows what the save before it left behind: WAV before any save, then FLAC at
    // position 1, then Opus at position 2. The suggested name's extension moves along with the
    // position.
    EXPECT_EQ(wnd->SaveDialogs()[0].initialType, 0u);
    EXPECT_EQ(wnd->SaveDialogs()[1].initialType, 1u);
    EXPECT_EQ(wnd->SaveDialogs()[1].defaultName, u"Orvane-20261216-1430.flac");
    EXPECT_EQ(wnd->SaveDialogs()[2].initialType, 2u);
    EXPECT_EQ(wnd->SaveDialogs()[2].defaultName, u"Orvane-20261216-1430.opus");
}

struct StoredCase {
    const char16_t* stored;
    std::size_t offered;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one the fixture already has.
class StoredType : public SaveFormats, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredType, IsOfferedAtStart) {
    // Has to come before the window opens, as the row is about a setting left by an earlier run.
    registry().SetString(kKey, u"SaveFormat", GetParam().stored);
    OpenAndChoose(u"");
    Record(2);
    ChooseSave();
    ASSERT_EQ(wnd->SaveDialogs().size(), 1u);
    EXPECT_EQ(wnd->SaveDialogs()[0].initialType, GetParam().offered);
}

// The stored name is taken in any case, and one that is no known type, such as mp3, falls back to
// WAV at position 0.
INSTANTIATE_TEST_SUITE_P(Settings, StoredType,
                         ::testing::Values(StoredCase{u"opus", 2}, StoredCase{u"FLAC", 1},
                                           StoredCase{u"wav", 0}, StoredCase{u"mp3", 0}));

// The progress notices a run of titles showed, as their percents.
std::vector<int> ProgressShown(const std::vector<plat::WString>& titles) {
    std::vector<int> percents;
    for (const plat::WString& title : titles) {
        // The text searched for is seven UTF-16 units long, dash and spaces included, hence the 7
        // below. A title ending in " — 保存中 42 %" leaves "42 %", and cutting the last two units
        // leaves "42" for stoi.
        const std::size_t at = title.find(u" — 保存中 ");
        if (at == plat::WString::npos) continue;
        const plat::WString rest = title.substr(at + 7);
        // Also requires the progress notice to be the last thing in the title, since anything
        // after it would take the place of the percent sign.
        EXPECT_EQ(rest.substr(rest.size() - 2), u" %") << Narrow(title);
        percents.push_back(std::stoi(Narrow(rest.substr(0, rest.size() - 2))));
    }
    return percents;
}

struct ProgressCase {
    const char* name;
    const char16_t* listed;
    int msPerWrite;  // how long the disk takes for each write
    bool shown;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name instead of
// the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ProgressCase& c) {
    return out << c.name;
}

class SaveProgress : public SaveFormats, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(SaveProgress, ShowsOnlyForASaveOfMoreThanASecondAndGoesWhenItEnds) {
    const ProgressCase& c = GetParam();
    OpenAndChoose(u"C:\\talks\\long", c.listed);
    Record(200);  // 1,764,000 bytes: 27 chunks
    // Taken after recording and before the save, so that it is the title to which the window must
    // return.
    const plat::WString base = dlg->m_notices.Title();
    const std::size_t titlesBefore = wnd->Titles().size();
    // The fake clock moves only when a write is made, so the save's length depends on the row and
    // not on the machine. At 200 ms six writes pass one second, at 40 ms it takes 26, and at 0 ms
    // the save never gets there.
    files().onStep = [this, &c](const fake::FileCall& call) {
        if (call.step == fake::FileStep::Write) clock().AdvanceMilliseconds(c.msPerWrite);
    };
    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    EXPECT_TRUE(files().Exists(u"C:\\talks\\long." + plat::WString(c.listed)));
    // Leaves out the titles set before the save, which belong to opening and recording.
    const std::vector<plat::WString> titles(wnd->Titles().begin() + titlesBefore,
                                            wnd->Titles().end());
    const std::vector<int> percents = ProgressShown(titles);
    EXPECT_EQ(!percents.empty(), c.shown);
    // Strictly rising, so a title that shows the same percent twice fails as well as one that goes
    // back.
    for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
    for (int percent : percents) EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    // At most one post a quarter second of the save's own clock.
    const std::int64_t lasted = static_cast<std::int64_t>(files().Writes()) * c.msPerWrite;
    EXPECT_LE(static_cast<std::int64_t>(percents.size()), lasted / kProgressIntervalMs + 1);
    EXPECT_FALSE(dlg->m_notices.Shows(Notice::Progress)) << "gone when the save ends";
    if (c.shown) {
        EXPECT_EQ(wnd->Title(), base);
    }
}

// The last argument names each test after its row, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Saves, SaveProgress,
                         ::testing::Values(ProgressCase{"quickWav", u"wav", 0, false},
                                           ProgressCase{"quickFlac", u"flac", 0, false},
                                           ProgressCase{"slowWav", u"wav", 200, true},
                                           ProgressCase{"slowFlac", u"flac", 40, true},
                                           ProgressCase{"slowOpus", u"opus", 200, true}),
                         [](const auto& test) { return std::string(test.param.name); });

class ResetDuringAnEncodedSave : public SaveFormats,
                                 public ::testing::WithParamInterface<const char16_t*> {};

TEST_P(ResetDuringAnEncodedSave, TakesTheProgressAndTheFileAway) {
    OpenAndChoose(u"C:\\talks\\gone", GetParam());
    Record(200);
    // With 200 ms a write, the 40 writes let through below put 8000 ms on the clock, well past the
    // second after which progress shows.
    files().onStep = [this](const fake::FileCall& call) {
        if (call.step == fake::FileStep::Write) clock().AdvanceMilliseconds(200);
    };
    // Stops the writer midway, so that RESET surely finds a save still running. Without it the
    // save could end before the click.
    files().HoldWritesAfter(40);
    ChooseSave();
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    // The wait above handles no messages, so the dialog learns of the progress only now, while the
    // writer stands still.
    ASSERT_TRUE(PumpUntil([this] { return dlg->m_notices.Shows(Notice::Progress); }));

    wnd->Click(IDC_RESET);
    // The writer is still held here, so this can hold only if RESET lets go of the save at once.
    // The release must therefore stay below this check.
    EXPECT_FALSE(dlg->m_saves.Running()) << "RESET does not wait for the writer";
    EXPECT_FALSE(dlg->m_notices.Shows(Notice::Progress));
    files().ReleaseWrites();
    // A writer let go by RESET is counted in Stopped() until it has ended. Only when the count is
    // back to 0 can the files be checked, as until then the writer may not have removed its
    // part-written one.
    ASSERT_TRUE(PumpUntil([this] { return dlg->m_saves.Stopped() == 0; }));
    EXPECT_TRUE(files().Paths().empty());
    // Handles whatever the writer posted before it ended, so that the check below also covers
    // messages that arrive after RESET.
    wnd->Pump();
    EXPECT_FALSE(dlg->m_notices.Shows(Notice::Progress)) << "a late post shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Types, ResetDuringAnEncodedSave, ::testing::Values(u"flac", u"opus"));

}  // namespace
