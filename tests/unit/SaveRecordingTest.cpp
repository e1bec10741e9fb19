// Saving the recording from the system menu on the fake platform: the menu
// entry and its grey state, the suggested name, the file read back field by
// field, a save that runs while capture goes on, every failing file
// operation, RESET, EXIT, Close or the window's end during a save, none of
// which waits for the writer, and a new save while a stopped one finishes.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/SuggestedFileName.h"
#include "tests/unit/SampleBlocks.h"
#include "tests/unit/SaveFixture.h"

namespace {

using namespace sample_blocks;

using namespace std::chrono_literals;

constexpr char16_t kPath[] = u"C:\\talks\\talk.wav";
constexpr char16_t kSecondPath[] = u"C:\\talks\\second.wav";

class SaveRecording : public SaveFixture {
public:
    // The file's header fields and its samples, which must be the bytes given.
    void ExpectWav(const plat::WString& path, const std::vector<std::uint8_t>& samples) {
        const std::vector<std::uint8_t> file = files().Contents(path);
        ASSERT_EQ(file.size(), 44 + samples.size());
        EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
        EXPECT_EQ(Read32(file, 4), 36 + samples.size());
        EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Read32(file, 24), 22050u);
        EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
        EXPECT_EQ(Read32(file, 40), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + 44));
    }
    bool SaveEnabled() const { return wnd->SystemMenuItemEnabled(IDM_SAVERECORDING); }
};

TEST(SuggestedFileName, NamesTheStartMinute) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char16_t* name;
    };
    const Case cases[] = {
        {2026, 12, 17, 14, 30, 15, u"Orvane-20261217-1430.wav"},
        {2027, 1, 5, 0, 0, 0, u"Orvane-20270105-0000.wav"},
        {2100, 3, 9, 23, 59, 59, u"Orvane-21000309-2359.wav"},
    };
    for (const Case& c : cases) {
        const CDateTime start = CDateTime::FromLocalTime(
            plat::LocalTime{c.year, c.month, c.day, c.hour, c.minute, c.second});
        EXPECT_EQ(SuggestedFileName(start), c.name);
    }
    CDateTime invalid;
    invalid.m_status = DateTimeStatus::Invalid;
    EXPECT_EQ(SuggestedFileName(invalid), u"Orvane.wav");
}

TEST_F(SaveRecording, TheEntryFollowsTheSpeakersAndIsGreyWithoutARecording) {
    OpenAndChoose(kPath);
    const auto& menu = wnd->SystemMenu();
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[1].id, IDM_ABOUTBOX);
    EXPECT_EQ(menu[2].id, IDM_SPEAKER);
    EXPECT_EQ(menu[3].id, IDM_SPEAKERMESSAGE);
    EXPECT_EQ(menu[4], (fake::MenuItem{false, IDM_SAVERECORDING, kSaveText}));
    // Only the choice of input comes below it.
    EXPECT_EQ(menu[5].id, IDM_INPUT_MENU);
    EXPECT_FALSE(SaveEnabled()) << "before the first START";

    wnd->Click(IDC_START);
    EXPECT_TRUE(SaveEnabled());
    wnd->Click(IDC_STOPLAP);
    EXPECT_TRUE(SaveEnabled()) << "recording goes on after a lap";

    files().HoldWritesAfter(0);
    ChooseSave();
    EXPECT_FALSE(SaveEnabled()) << "one save at a time";
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    files().ReleaseWrites();
    ASSERT_TRUE(WaitForSave());
    EXPECT_TRUE(SaveEnabled());

    wnd->Click(IDC_RESET);
    EXPECT_FALSE(SaveEnabled()) << "after RESET";
    EXPECT_TRUE(wnd->Errors().empty());
}

TEST_F(SaveRecording, NoEntryWithoutItsTextOrAPlaceToSave) {
    platform.SetString(IDS_SAVERECORDING, u"");
    Open();
    // Separator, About, the speaker's display and its message, the choice of input.
    ASSERT_EQ(wnd->SystemMenu().size(), 5u);

    fake::FakePlatform other;
    other.SetString(IDS_ABOUTBOX, u"About");
    other.SetString(IDS_SAVERECORDING, kSaveText);
    other.SetFilesOffered(false);
    COrvaneDlg dialog(other);
    fake::FakeWindow& window = other.Open(IDD_ORVANE_DIALOG, dialog);
    EXPECT_EQ(window.SystemMenu().size(), 5u);
}

TEST_F(SaveRecording, WritesEverySampleRecordedUnderTheChosenName) {
    OpenAndChoose(kPath);
    Record(100);  // 882,000 bytes: several chunks
    const std::vector<std::uint8_t> recorded = RecordedBytes();
    ASSERT_EQ(recorded.size(), 882000u);

    ChooseSave();
    ASSERT_EQ(wnd->SaveDialogs().size(), 1u);
    EXPECT_EQ(wnd->SaveDialogs()[0].defaultName, u"Orvane-20261216-1430.wav");
    EXPECT_EQ(wnd->SaveDialogs()[0].extension, u"wav");
    EXPECT_NE(wnd->SaveDialogs()[0].filterLabel.find(u"*.wav"), plat::WString::npos);
    ASSERT_TRUE(WaitForSave());

    ExpectWav(kPath, recorded);
    EXPECT_EQ(files().Paths(), std::vector<plat::WString>{kPath}) << "no temporary file left";
    EXPECT_EQ(files().OpenFiles(), 0);
    EXPECT_TRUE(wnd->MessageBoxes().empty());
    EXPECT_EQ(dlg->m_pCapture->m_bRecording, 1);
    EXPECT_EQ(RecordedBytes(), recorded) << "the recording is untouched";
}

TEST_F(SaveRecording, CaptureGoesOnWhileTheFileIsWritten) {
    OpenAndChoose(kPath);
    Record(40);
    const std::vector<std::uint8_t> atSave = RecordedBytes();
    files().HoldWritesAfter(1);  // the header, then the writer waits
    ChooseSave();
    ASSERT_TRUE(files().WaitUntilHeld(10s));

    Feed(10);
    Tick();
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, atSave.size() + 10 * 8820u) << "no block lost";
    EXPECT_EQ(dlg->m_strLevel.rfind(u"Level ", 0), 0u) << "the tick goes on";
    files().ReleaseWrites();
    ASSERT_TRUE(WaitForSave());
    ExpectWav(kPath, atSave);
}

TEST_F(SaveRecording, CancellingTheDialogWritesNothing) {
    Open();  // no choice: the dialog is cancelled
    Record(3);
    ChooseSave();
    EXPECT_EQ(wnd->SaveDialogs().size(), 1u);
    EXPECT_EQ(workers().Started(), 0);
    EXPECT_TRUE(files().Paths().empty());
    EXPECT_TRUE(SaveEnabled());
}

TEST_F(SaveRecording, SavingTwiceAndAfterALapGivesCompleteFiles) {
    OpenAndChoose(kPath);
    Record(5);
    const std::vector<std::uint8_t> first = RecordedBytes();
    ChooseSave();
    ASSERT_TRUE(WaitForSave());

    wnd->Click(IDC_STOPLAP);
    Feed(3);  // recording goes on after the lap
    const std::vector<std::uint8_t> second = RecordedBytes();
    wnd->onSaveDialog = [](fake::FakeWindow&, const fake::SaveDialogCall&) {
        return plat::WString(kSecondPath);
    };
    ChooseSave();
    ASSERT_TRUE(WaitForSave());

    ExpectWav(kPath, first);
    ExpectWav(kSecondPath, second);
    EXPECT_EQ(second.size(), first.size() + 3 * 8820u);
}

TEST_F(SaveRecording, AnExistingFileIsReplacedWhole) {
    OpenAndChoose(kPath);
    files().PutFile(kPath, std::vector<std::uint8_t>(2'000'000, 0xAB));
    Record(4);
    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    ExpectWav(kPath, RecordedBytes());
}

// Every failing file operation: one error box naming the file and the
// system's reason, no file left, an older file of that name unchanged, and
// the recording untouched, so the next save works.
struct FailureCase {
    const char* name;
    void (*inject)(fake::FakeFiles&, fake::FakeWorkers&);
    plat::FileError reason;
};

class SaveFailure : public SaveRecording, public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailures[] = {
    {"create", [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailCreate(fake::kAccessDenied); },
     fake::kAccessDenied},
    {"createWithAnInvalidName",
     [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailCreate(fake::kInvalidName); },
     fake::kInvalidName},
    {"headerWrite",
     [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailWritesAfter(20, fake::kDiskFull); },
     fake::kDiskFull},
    {"writePartWay",
     [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailWritesAfter(300'000, fake::kDiskFull); },
     fake::kDiskFull},
    {"lastChunk",
     [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailWritesAfter(882'000, fake::kDiskFull); },
     fake::kDiskFull},
    {"flush", [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailFlush(fake::kDiskFull); },
     fake::kDiskFull},
    {"close", [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailClose(fake::kDiskFull); },
     fake::kDiskFull},
    {"rename", [](fake::FakeFiles& f, fake::FakeWorkers&) { f.FailRename(fake::kAccessDenied); },
     fake::kAccessDenied},
    {"everyTemporaryNameTaken",
     [](fake::FakeFiles& f, fake::FakeWorkers&) { f.TakeNextNames(CSaveWriter::kNameAttempts); },
     fake::kFileExists},
    {"workerStart", [](fake::FakeFiles&, fake::FakeWorkers& w) { w.SetStartFails(true); },
     plat::FileError{0, u"書き込みを始められません"}},
};

TEST_P(SaveFailure, OneBoxNoFileAndTheRecordingIntact) {
    const FailureCase& c = GetParam();
    OpenAndChoose(kPath);
    const std::vector<std::uint8_t> older(1000, 0x5A);
    files().PutFile(kPath, older);
    Record(100);
    const std::vector<std::uint8_t> recorded = RecordedBytes();
    c.inject(files(), workers());

    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    // The clock runs: the title tells of the failure, and the box waits
    // until the clock stops.
    EXPECT_TRUE(wnd->MessageBoxes().empty());
    EXPECT_EQ(wnd->Title(),
              u"Orvane V0.02 — 録音の保存失敗です talk.wav " + plat::WString(c.reason.reason));
    wnd->Click(IDC_STOPLAP);
    wnd->Pump();
    ASSERT_EQ(wnd->MessageBoxes().size(), 1u);
    EXPECT_EQ(wnd->Title(), u"Orvane V0.02");
    const fake::MessageBoxCall& box = wnd->MessageBoxes()[0];
    EXPECT_EQ(box.text,
              u"録音の保存失敗です \n" + plat::WString(kPath) + u" \n" + c.reason.reason + u" ");
    EXPECT_EQ(box.caption, u"ERROR");
    EXPECT_EQ(box.flags, plat::kMbIconError);
    EXPECT_EQ(files().Paths(), std::vector<plat::WString>{kPath}) << "no temporary file";
    EXPECT_EQ(files().Contents(kPath), older) << "the older file is left as it was";
    EXPECT_EQ(files().OpenFiles(), 0);
    EXPECT_EQ(RecordedBytes(), recorded);
    EXPECT_EQ(dlg->m_pCapture->m_bRecording, 1);
    EXPECT_TRUE(SaveEnabled());

    // The user tries again once the cause is gone.
    files().ClearFaults();
    workers().SetStartFails(false);
    ChooseSave();
    ASSERT_TRUE(WaitForSave());
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);
    ExpectWav(kPath, recorded);
}

INSTANTIATE_TEST_SUITE_P(EveryFileOperation, SaveFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// RESET, EXIT, Close and the window's end during a save, with the writer
// held inside a write or inside the file's flush as a slow disk holds it.
// None of them waits for the writer: the recorder goes at once and the
// recording's buffer stays for the writer. Once let go, the writer stops
// after the step it was in and removes its file unflushed, reporting
// nothing. Its worker is joined, and the buffer freed, on its message
// while the window is there, else as the dialog goes: only then is the
// file gone.
struct EndCase {
    const char* name;
    void (*end)(fake::FakeWindow&);
    bool windowEnds;
    bool messageArrives;
};

const EndCase kEnds[] = {
    {"reset", [](fake::FakeWindow& w) { w.Click(IDC_RESET); }, false, true},
    {"exit", [](fake::FakeWindow& w) { w.Click(plat::kIdOk); }, true, false},
    {"close", [](fake::FakeWindow& w) { w.Send(plat::kWmSysCommand, plat::kScClose, 0); }, true,
     false},
    {"destroy", [](fake::FakeWindow& w) { w.Destroy(); }, false, false},
};

struct HoldCase {
    const char* name;
    fake::FileStep step;
    int after;  // calls of the step that go through before one is held
};

const HoldCase kHolds[] = {
    {"inAWrite", fake::FileStep::Write, 2},  // the header and one chunk
    {"inTheFlush", fake::FileStep::Flush, 0},
};

class EndDuringSave : public SaveRecording,
                      public ::testing::WithParamInterface<std::tuple<EndCase, HoldCase>> {};

TEST_P(EndDuringSave, ReturnsAtOnceAndTheWriterLeavesNoFile) {
    const auto& [end, hold] = GetParam();
    OpenAndChoose(kPath);
    files().PutFile(kSecondPath, {1, 2, 3});  // someone else's file nearby
    Record(100);
    files().Hold(hold.step, hold.after);
    ChooseSave();
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    const int writesBefore = files().Writes();

    // A join now would wait for the held writer for ever: it lets the
    // writer go instead, and is counted.
    workers().beforeJoin = [this] { files().ReleaseWrites(); };
    end.end(*wnd);

    EXPECT_EQ(workers().Joined(), 0) << "the writer was waited for";
    EXPECT_EQ(dlg->m_pRecorder, nullptr);
    EXPECT_FALSE(dlg->m_saves.Running());
    ASSERT_EQ(dlg->m_saves.Stopped(), 1u);
    EXPECT_EQ(heap().LiveBlocks(), 1) << "only the recording's buffer, which the writer reads";
    EXPECT_EQ(wnd->Ended(), end.windowEnds);

    if (end.messageArrives) {
        files().ReleaseWrites();
        ASSERT_TRUE(PumpUntil([this] { return dlg->m_saves.Stopped() == 0; }));
    } else {
        // The worker's message cannot come: the dialog waits for it as it
        // goes, after its window.
        dlg.reset();
    }
    EXPECT_EQ(workers().Joined(), 1);
    EXPECT_EQ(heap().LiveBlocks(), 0);
    EXPECT_EQ(files().Paths(), std::vector<plat::WString>{kSecondPath}) << "no file of ours left";
    EXPECT_EQ(files().OpenFiles(), 0);
    const std::vector<fake::FileStep> steps = files().Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), fake::FileStep::Remove);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), fake::FileStep::Rename), 0);
    EXPECT_EQ(files().Writes(), writesBefore + (hold.step == fake::FileStep::Write ? 1 : 0))
        << "no chunk after the one in progress";
    EXPECT_EQ(std::count(steps.begin(), steps.end(), fake::FileStep::Flush),
              hold.step == fake::FileStep::Flush ? 1 : 0)
        << "a cancelled file is not flushed";
    wnd->Pump();
    EXPECT_TRUE(wnd->MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, EndDuringSave,
                         ::testing::Combine(::testing::ValuesIn(kEnds),
                                            ::testing::ValuesIn(kHolds)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// RESET during a save, then START and a new save at once: the new one runs
// and completes while the stopped one is still held in its write, and the
// stopped one's late message ends nothing.
TEST_F(SaveRecording, ANewSaveRunsWhileAStoppedOneFinishes) {
    OpenAndChoose(kPath);
    Record(100);
    files().HoldWritesAfter(2);
    ChooseSave();
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    const plat::WParam stopped = dlg->m_saves.LatestNumber();
    workers().beforeJoin = [this] { files().ReleaseWrites(); };
    wnd->Click(IDC_RESET);
    ASSERT_EQ(workers().Joined(), 0) << "RESET waited for the writer";
    workers().beforeJoin = nullptr;
    ASSERT_EQ(dlg->m_saves.Stopped(), 1u);

    Record(20);
    EXPECT_TRUE(SaveEnabled()) << "the stopped save holds no new one back";
    const std::vector<std::uint8_t> recorded = RecordedBytes();
    wnd->onSaveDialog = [](fake::FakeWindow&, const fake::SaveDialogCall&) {
        return plat::WString(kSecondPath);
    };
    ChooseSave();
    ASSERT_TRUE(dlg->m_saves.Running());
    wnd->Send(WM_SAVE_DONE, stopped, 0);
    EXPECT_TRUE(dlg->m_saves.Running()) << "the stopped save's message ended the new one";
    ASSERT_TRUE(WaitForSave());
    ExpectWav(kSecondPath, recorded);
    EXPECT_EQ(dlg->m_saves.Stopped(), 1u) << "the stopped save is still held";
    EXPECT_EQ(files().Paths().size(), 2u) << "the new file and the stopped one's temporary";

    files().ReleaseWrites();
    ASSERT_TRUE(PumpUntil([this] { return dlg->m_saves.Stopped() == 0; }));
    EXPECT_EQ(files().Paths(), std::vector<plat::WString>{kSecondPath});
    EXPECT_EQ(files().OpenFiles(), 0);
    EXPECT_TRUE(wnd->MessageBoxes().empty());
    EXPECT_TRUE(SaveEnabled());
}

}  // namespace
