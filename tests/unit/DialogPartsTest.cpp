// The dialog's parts on their own, against the fake platform: which notice
// the title shows, a save's end and its failure held back while the clock
// runs, and the copies on disk from start to the last recording.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/RecordingCopies.h"
#include "app/Saves.h"
#include "app/TitleNotices.h"
#include "tests/unit/DialogFixture.h"

namespace {

using namespace std::chrono_literals;

// ----- the title ---------------------------------------------------------

struct Raise {
    Notice kind;
    const char16_t* text;  // empty clears
};

// The raises go in order to a fresh set of notices, and the title is the one expected after the
// last of them.
struct TitleCase {
    const char* name;
    std::vector<Raise> raises;
    const char16_t* title;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

// Taken together the pairs fix one ranking: SoundLost, Input, Copy, SaveFailure, Progress. A new
// kind of notice needs a case against each neighbour in that order.
const TitleCase kTitleCases[] = {
    {"none", {}, u"Orvane"},
    {"one", {{Notice::Copy, u"copy"}}, u"Orvane — copy"},
    {"a lost sound wins over all",
     {{Notice::Progress, u"p"},
      {Notice::SaveFailure, u"s"},
      {Notice::Copy, u"c"},
      {Notice::Input, u"i"},
      {Notice::SoundLost, u"lost"}},
     u"Orvane — lost"},
    {"the input before the copy", {{Notice::Copy, u"c"}, {Notice::Input, u"i"}}, u"Orvane — i"},
    {"the copy before a save", {{Notice::SaveFailure, u"s"}, {Notice::Copy, u"c"}}, u"Orvane — c"},
    {"a save before progress",
     {{Notice::Progress, u"p"}, {Notice::SaveFailure, u"s"}},
     u"Orvane — s"},
    {"the next shows when the winner goes",
     {{Notice::SaveFailure, u"s"}, {Notice::SoundLost, u"lost"}, {Notice::SoundLost, u""}},
     u"Orvane — s"},
    {"a notice raised again replaces its text",
     {{Notice::Copy, u"first"}, {Notice::Copy, u"second"}},
     u"Orvane — second"},
    {"all cleared",
     {{Notice::Copy, u"c"}, {Notice::Input, u"i"}, {Notice::Copy, u""}, {Notice::Input, u""}},
     u"Orvane"},
};

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

// No window is attached here, so Title() has to work out the text from the raised notices alone.
TEST_P(TitleRule, TheNoticeThatMattersMostShows) {
    const TitleCase& c = GetParam();
    CTitleNotices notices(u"Orvane");
    for (const Raise& raise : c.raises) notices.Raise(raise.kind, raise.text);
    EXPECT_EQ(notices.Title(), c.title);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleRule, ::testing::ValuesIn(kTitleCases));

class Parts : public DialogFixture {
public:
    // The base sets the clock and the input device first, because Open() runs the dialog's
    // initialisation against them.
    void SetUp() override {
        DialogFixture::SetUp();
        Open();
    }
    fake::FakeFiles& files() { return platform.files_; }
    fake::FakeCopyFolder& copies() { return platform.fakeCopies(); }

    // Stands in for the dialog's clock. SavesPart passes a lambda that reads it at each call, so a
    // test can flip it at any moment, even from inside a message box.
    bool clockRuns = false;
    CTitleNotices notices{u"Orvane"};
};

TEST_F(Parts, TheWindowsTitleFollowsTheWinnerOnly) {
    notices.Attach(wnd);
    // A marker no notice would produce: if it is gone after the raise, the raise wrote the title.
    wnd->SetTitle(u"untouched");
    notices.Raise(Notice::Progress, u"p");
    EXPECT_EQ(wnd->Title(), u"Orvane — p");
    notices.Raise(Notice::SoundLost, u"lost");
    EXPECT_EQ(wnd->Title(), u"Orvane — lost");
    // The marker is set again because a needless rewrite of "Orvane — lost" would look the same as
    // no write at all.
    wnd->SetTitle(u"untouched");
    notices.Raise(Notice::Copy, u"c");
    EXPECT_EQ(wnd->Title(), u"untouched") << "a notice below the winner set the title";
    // Copy was raised while hidden and must have been kept: with SoundLost gone it beats the older
    // Progress, so "c" shows and not "p".
    notices.Clear(Notice::SoundLost);
    EXPECT_EQ(wnd->Title(), u"Orvane — c");
    notices.Attach(nullptr);
    // Progress would now win and give "Orvane — p", so an unchanged title proves that the window
    // is no longer written to.
    notices.Clear(Notice::Copy);
    EXPECT_EQ(wnd->Title(), u"Orvane — c") << "a window taken away was written to";
}

// ----- saves -------------------------------------------------------------

class SavesPart : public Parts {
public:
    // Attach needs the window, which exists only after Parts::SetUp has opened the dialog.
    void SetUp() override {
        Parts::SetUp();
        saves.Attach(*wnd);
    }
    // The order matters: a test that stops early may leave a write held, and waiting for its
    // worker before releasing it could hang. The workers must end before the window and the buffer
    // go.
    void TearDown() override {
        files().ReleaseWrites();
        saves.WaitForAll();
        Parts::TearDown();
    }
    // Declared before saves, and so destroyed after it, because a save reads this buffer while its
    // worker runs.
    std::vector<std::uint8_t> samples = std::vector<std::uint8_t>(44100, 7);
    CSaves saves{platform, notices, [this] { return clockRuns; }};
};

TEST_F(SavesPart, ASaveEndsWithItsOwnMessageOnly) {
    ASSERT_TRUE(saves.SaveSamples(u"C:\\a.wav", samples.data(), 44100));
    EXPECT_TRUE(saves.Running());
    EXPECT_TRUE(saves.ReadsRecording());
    EXPECT_FALSE(saves.SaveSamples(u"C:\\b.wav", samples.data(), 44100))
        << "a second save started while one runs";
    // A number that doesn't match must leave the running save alone; the next call, with the right
    // number, still has to end it.
    EXPECT_FALSE(saves.OnDone(saves.LatestNumber() + 1).ended) << "another save's message";
    const CSaveEnd end = saves.OnDone(saves.LatestNumber());
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.outcome, CSaveWriter::Outcome::Saved);
    EXPECT_EQ(end.path, u"C:\\a.wav");
    EXPECT_TRUE(end.copyName.empty());
    EXPECT_FALSE(saves.Running());
    // A 44-byte WAV header and 44100 bytes of samples, 44144 in all.
    EXPECT_EQ(files().Contents(u"C:\\a.wav").size(), 44u + 44100);
}

// Failures reported while the clock runs are queued for boxes, but the title has room for one, so
// the second replaces the first. It shows only the file name, "b.wav" from "/home/chair/b.wav",
// while the boxes later give the full paths in the order reported.
TEST_F(SavesPart, AFailureWhileTheClockRunsWaitsForItInTheTitle) {
    notices.Attach(wnd);
    clockRuns = true;
    saves.ReportFailure(u"C:\\talks\\a.wav", u"no room");
    saves.ReportFailure(u"/home/chair/b.wav", u"gone");
    EXPECT_TRUE(wnd->MessageBoxes().empty());
    EXPECT_EQ(wnd->Title(), u"Orvane — 録音の保存失敗です b.wav gone") << "the latest failure";
    EXPECT_TRUE(saves.WaitsForTheClock());
    EXPECT_FALSE(saves.ShowWaitingFailures()) << "a box opened while the clock runs";
    EXPECT_TRUE(wnd->MessageBoxes().empty());

    clockRuns = false;
    EXPECT_TRUE(saves.ShowWaitingFailures());
    ASSERT_EQ(wnd->MessageBoxes().size(), 2u);
    EXPECT_EQ(wnd->MessageBoxes()[0].text, u"録音の保存失敗です \nC:\\talks\\a.wav \nno room ");
    EXPECT_EQ(wnd->MessageBoxes()[1].text, u"録音の保存失敗です \n/home/chair/b.wav \ngone ");
    EXPECT_EQ(wnd->Title(), u"Orvane");
    EXPECT_FALSE(saves.WaitsForTheClock());

    saves.ReportFailure(u"C:\\c.wav", u"denied");
    EXPECT_EQ(wnd->MessageBoxes().size(), 3u) << "with the clock stopped the box opens at once";
}

TEST_F(SavesPart, ABoxThatLetsTheClockStartKeepsTheRestWaiting) {
    clockRuns = true;
    saves.ReportFailure(u"a.wav", u"x");
    saves.ReportFailure(u"b.wav", u"y");
    clockRuns = false;
    // A hot key starts the clock while the first box is open.
    wnd->onMessageBox = [this](fake::FakeWindow&) {
        // Runs while the first box is open, so ShowWaitingFailures must ask about the clock again
        // before each box and not just once at the start.
        clockRuns = true;
        return plat::kIdOkResult;
    };
    // False means failures are left: "a.wav" has had its box and "b.wav" still waits.
    EXPECT_FALSE(saves.ShowWaitingFailures());
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);
    EXPECT_TRUE(saves.WaitsForTheClock());
}

TEST_F(SavesPart, ACancelledSaveKeepsTheBufferUntilItsWorkerIsDone) {
    files().HoldWritesAfter(1);
    ASSERT_TRUE(saves.SaveSamples(u"C:\\a.wav", samples.data(), 44100));
    // Without this wait the cancel could come before the worker has begun to write, or after it is
    // done, and the test would not reach the case it is for.
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    saves.Cancel({});
    // The cancelled save stops counting as running at once, but its worker may still read the
    // samples, so it moves to the stopped ones until it ends.
    EXPECT_FALSE(saves.Running());
    EXPECT_EQ(saves.Stopped(), 1u);
    saves.ReleaseFinished();
    EXPECT_EQ(saves.Stopped(), 1u) << "a stopped save still writing was let go";
    files().ReleaseWrites();
    // The worker ends on its own thread, so the test polls. The deadline turns a stuck worker into
    // a failed check below instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (saves.Stopped() != 0 && std::chrono::steady_clock::now() < deadline) {
        saves.ReleaseFinished();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(saves.Stopped(), 0u);
    EXPECT_TRUE(files().Paths().empty()) << "a cancelled save left a file";
    EXPECT_TRUE(wnd->MessageBoxes().empty()) << "a cancelled save reported something";
}

TEST_F(SavesPart, CrashCopiesAreSavedInTheOrderQueued) {
    CCrashedCopy first;
    first.m_strName = u"one";
    CCrashedCopy second;
    second.m_strName = u"two";
    saves.Queue({first, second});
    // Queued copies count as waiting too, even with the clock stopped and no failure reported.
    EXPECT_TRUE(saves.WaitsForTheClock());
    EXPECT_EQ(saves.TakeQueued().m_strName, u"one");
    EXPECT_EQ(saves.TakeQueued().m_strName, u"two");
    EXPECT_FALSE(saves.HasQueued());
}

// ----- the copies on disk -----------------------------------------------

class CopiesPart : public SavesPart {
public:
    void SetUp() override {
        // Set before the base opens the dialog, so that its initialisation already sees a platform
        // that offers copies.
        platform.SetCopiesOffered(true);
        SavesPart::SetUp();
    }
    // The copies' workers end first, while the saves and the window they were given still exist.
    void TearDown() override {
        parts.WaitForAll();
        SavesPart::TearDown();
    }
    CRecordingCopies parts{platform, notices, saves};
};

TEST_F(CopiesPart, ARecordingBecomesTheLastRecordingAndTheNextStartRemovesIt) {
    EXPECT_FALSE(parts.Prepare(*wnd)) << "nothing to offer";
    const CDateTime start = CDateTime::Now(platform.clock());
    parts.Start(start, 15);
    ASSERT_NE(parts.Running(), nullptr);
    const std::vector<std::uint8_t> recorded(8820 * 3, 9);
    parts.Feed(recorded.data(), 8820);
    // Feed handed over only the first 8820 of 26460 bytes. End gets the whole recording and must
    // write the other 17640, which the size check below proves: 44 + 26460 = 26504.
    parts.End(recorded.data(), static_cast<std::uint32_t>(recorded.size()));
    EXPECT_EQ(parts.Running(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (parts.Finishing() && std::chrono::steady_clock::now() < deadline) {
        parts.ReleaseFinished();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(parts.Finishing());
    // The date and time come from the start passed to Start, 14:30:15 on the fixture's clock, not
    // from the moment of the end.
    EXPECT_EQ(parts.LastName(), u"last-20261216-143015-4242.wav");
    const std::vector<std::uint8_t> file = copies().Contents(parts.LastName());
    ASSERT_EQ(file.size(), 44u + recorded.size()) << "the copy lost what was handed over";
    EXPECT_TRUE(wnd->SystemMenuItemEnabled(IDM_SAVELASTRECORDING));

    std::uint32_t bytes = 0;
    plat::WString problem;
    EXPECT_NE(parts.OpenToSave(parts.LastName(), bytes, problem), nullptr);
    EXPECT_EQ(bytes, recorded.size());
    // Unlike a copy left by a crash, the last recording stays after it is saved; the next Start
    // removes it.
    parts.Saved(parts.LastName());
    EXPECT_TRUE(copies().Exists(parts.LastName())) << "a saved last recording went before START";

    // Moves the clock to 14:30:20, so the next recording's name differs and cannot be mistaken for
    // the old file in the last check.
    AdvanceSeconds(5);
    // Kept here because Start empties LastName().
    const plat::WString last = parts.LastName();
    parts.Start(CDateTime::Now(platform.clock()), 15);
    EXPECT_TRUE(parts.LastName().empty());
    EXPECT_FALSE(wnd->SystemMenuItemEnabled(IDM_SAVELASTRECORDING));
    parts.End(nullptr, 0);
    parts.WaitForAll();
    EXPECT_FALSE(copies().Exists(last)) << "the next recording kept the one before";
}

TEST_F(CopiesPart, CopiesACrashLeftAreOfferedOnceAndSavedOnesGo) {
    const WavHeader header = BuildWavHeader(kRecordingFormat, 44100);
    std::vector<std::uint8_t> crashed(header.begin(), header.end());
    crashed.resize(44 + 44100 * 2, 1);  // a header that tells of half of it
    copies().PutFile(u"recording-20261216-091500-77.wav", crashed);
    ASSERT_TRUE(parts.Prepare(*wnd));
    EXPECT_TRUE(parts.OfferWaiting());
    wnd->onMessageBox = [](fake::FakeWindow&) { return plat::kIdYesResult; };
    const std::vector<CCrashedCopy> toSave = parts.Offer();
    ASSERT_EQ(toSave.size(), 1u);
    // The header tells of 44100 bytes but 88200 follow it, so the length must come from the file's
    // size; trusting the header would lose the second half.
    EXPECT_EQ(toSave[0].m_nDataBytes, 44100u * 2) << "the cut copy's length";
    EXPECT_FALSE(parts.OfferWaiting());
    EXPECT_TRUE(parts.Offer().empty()) << "the offer was made twice";
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);

    std::uint32_t bytes = 0;
    plat::WString problem;
    EXPECT_NE(parts.OpenToSave(toSave[0].m_strName, bytes, problem), nullptr);
    parts.Saved(toSave[0].m_strName);
    EXPECT_FALSE(copies().Exists(toSave[0].m_strName));
    // The copy was removed by Saved, so opening it again is the failing case: null, with the
    // reason in problem.
    EXPECT_EQ(parts.OpenToSave(toSave[0].m_strName, bytes, problem), nullptr);
    EXPECT_FALSE(problem.empty()) << "a copy that cannot be read gave no reason";
}

TEST_F(CopiesPart, KeepCopyOffWritesNothing) {
    copies().PutFile(u"recording-20261216-091500-77.wav", std::vector<std::uint8_t>(100, 1));
    parts.SetKeepCopy(false);
    EXPECT_FALSE(parts.Prepare(*wnd));
    parts.Start(CDateTime::Now(platform.clock()), 15);
    EXPECT_EQ(parts.Running(), nullptr);
    // The one name is the file put there above: it was neither offered nor removed, and Start
    // added none beside it.
    EXPECT_EQ(copies().Names().size(), 1u);
}

}  // namespace
