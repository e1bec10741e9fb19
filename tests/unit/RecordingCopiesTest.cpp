// The dialog's copy of each recording on the fake platform: the copy holds
// exactly what was recorded, silence for a lost stretch included, and is
// kept as the last recording after RESET or EXIT, which the next START
// replaces; the copy's troubles (a refused folder, too little room, a full
// disk mid-recording) go to the title and never stop the recording;
// KeepCopy 0 keeps nothing; and copies a crash left are offered at start,
// held ones left alone, short ones mended, with each answer doing what it
// says.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/CopiesFixture.h"
#include "tests/unit/SampleBlocks.h"

namespace {

using namespace sample_blocks;

using namespace std::chrono_literals;

constexpr char16_t kSettingsKey[] = u"Software\\VARN2012\\Orvane";
// Named as kLastCopy is, for the running copy.
constexpr char16_t kRunning[] = u"recording-20261216-143015-4242.wav";
constexpr char16_t kNoticeSeparator[] = u"Orvane V0.02 — ";

// A copy as a crash leaves it: a whole WAV of `bytes` samples, or one whose
// header still tells of fewer.
std::vector<std::uint8_t> CrashedCopy(std::uint32_t bytes, std::uint32_t described) {
    const WavHeader header = BuildWavHeader(kRecordingFormat, described);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    for (std::uint32_t i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(i * 3));
    return file;
}

class RecordingCopies : public CopiesFixture {
public:
    void Feed(int blocks) {
        for (int n = 0; n < blocks; ++n) {
            ASSERT_TRUE(waveIn().Deliver(Block(fed_++)));
            clock().AdvanceMilliseconds(200);
            wnd->Pump();
            Tick();
        }
    }
    void ExpectWav(const std::vector<std::uint8_t>& file,
                   const std::vector<std::uint8_t>& samples) {
        ASSERT_EQ(file.size(), 44 + samples.size());
        EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
        EXPECT_EQ(Read32(file, 4), 36 + samples.size());
        EXPECT_EQ(Read32(file, 40), samples.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + 44));
    }
    std::vector<plat::WString> CopyNames() { return copies().Names(); }
    fake::FakeCopyFolder& copies() { return platform.fakeCopies(); }
    fake::FakeFiles& files() { return platform.files_; }

    int fed_ = 0;
};

TEST_F(RecordingCopies, HoldsTheRecordingWithItsSilenceAndIsKeptAsTheLastRecording) {
    Open();
    wnd->Click(IDC_START);
    Feed(5);
    EXPECT_TRUE(copies().Held(kRunning)) << "the running copy is held";
    // The device goes quiet for 1.6 s: silence fills the recording.
    for (int t = 0; t < 16; ++t) {
        clock().AdvanceMilliseconds(100);
        Tick();
    }
    // Taken for lost, the device is opened again on a worker.
    ASSERT_TRUE(PumpUntil([this] {
        if (dlg->m_pRecorder->ReopenPending()) return false;
        if (waveIn().OpenDevices() > 0 && waveIn().Started()) return true;
        clock().AdvanceMilliseconds(100);
        return false;
    }));
    Feed(3);
    const std::vector<std::uint8_t> recorded = RecordedBytes();
    ASSERT_GT(recorded.size(), 8u * 8820) << "no silence was added for the quiet stretch";
    EXPECT_EQ(std::count(recorded.begin() + 5 * 8820, recorded.begin() + 6 * 8820, 0), 8820);

    wnd->Click(IDC_RESET);
    // The tick looks in on the copy's worker until it is done.
    Tick();
    EXPECT_EQ(wnd->TimerResting(), !dlg->m_copies.Finishing());
    ASSERT_TRUE(PumpUntil([this] { return !dlg->m_copies.Finishing(); }));
    EXPECT_EQ(CopyNames(), std::vector<plat::WString>{kLastCopy});
    ExpectWav(copies().Contents(kLastCopy), recorded);
    EXPECT_FALSE(copies().Held(kLastCopy));
    EXPECT_TRUE(wnd->SystemMenuItemEnabled(IDM_SAVELASTRECORDING));

    // The next START replaces it; one last recording at most.
    AdvanceSeconds(5);
    wnd->Click(IDC_START);
    EXPECT_FALSE(wnd->SystemMenuItemEnabled(IDM_SAVELASTRECORDING));
    Feed(2);
    const std::vector<std::uint8_t> second = RecordedBytes();
    wnd->Click(IDC_RESET);
    ASSERT_TRUE(PumpUntil([this] { return !dlg->m_copies.Finishing(); }));
    EXPECT_EQ(CopyNames(), std::vector<plat::WString>{u"last-20261216-143020-4242.wav"});
    ExpectWav(copies().Contents(u"last-20261216-143020-4242.wav"), second);
}

TEST_F(RecordingCopies, ResetAndStartWithinTheSecondNeverMeetAndExitCompletesTheCopy) {
    Open();
    wnd->Click(IDC_START);
    Feed(2);
    wnd->Click(IDC_RESET);
    // Same second: the first copy may still have its name.
    wnd->Click(IDC_START);
    Feed(3);
    const std::vector<std::uint8_t> second = RecordedBytes();
    EXPECT_EQ(dlg->m_notices.Text(Notice::Copy), u"");
    // EXIT ends the dialog; its end waits for the copy's worker.
    wnd->Click(plat::kIdOk);
    dlg.reset();
    const std::vector<plat::WString> names = CopyNames();
    ASSERT_EQ(names.size(), 1u) << "one last recording at most";
    EXPECT_EQ(names[0].rfind(u"last-20261216-143015-4242", 0), 0u);
    ExpectWav(copies().Contents(names[0]), second);
}

struct StartTrouble {
    const char* name;
    void (*arrange)(fake::FakePlatform&);
    const char16_t* notice;  // null: no notice
    bool copy;
};

void PrintTo(const StartTrouble& c, std::ostream* out) {
    *out << c.name;
}

const StartTrouble kStartTroubles[] = {
    {"all well", [](fake::FakePlatform&) {}, nullptr, true},
    {"folder refused",
     [](fake::FakePlatform& p) {
         p.fakeCopies().Refuse(plat::FileError{40, u"フォルダがリンクになっています。"});
     },
     u"録音のコピーを作れません", false},
    {"too little room for a full-length copy",
     [](fake::FakePlatform& p) { p.fakeCopies().SetFreeBytes(15 * kRecordingBytesPerMinute); },
     u"空き容量が足りないため、録音のコピーを作りません", false},
    {"KeepCopy 0",
     [](fake::FakePlatform& p) { p.fakeRegistry().SetDword(kSettingsKey, u"KeepCopy", 0); },
     nullptr, false},
};

class RecordingCopyAtStart : public RecordingCopies,
                             public ::testing::WithParamInterface<StartTrouble> {};

TEST_P(RecordingCopyAtStart, TroubleGoesToTheTitleAndTheRecordingGoesOn) {
    const StartTrouble& c = GetParam();
    c.arrange(platform);
    Open();
    wnd->Click(IDC_START);
    Feed(3);
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, 3u * 8820) << "the recording stopped";
    const plat::WString title =
        c.notice == nullptr ? plat::WString(kTitle) : kNoticeSeparator + plat::WString(c.notice);
    EXPECT_EQ(wnd->Title(), title);
    EXPECT_TRUE(wnd->MessageBoxes().empty()) << "a box over the clock";
    EXPECT_EQ(copies().Exists(kRunning), c.copy);
    wnd->Click(IDC_RESET);
    ASSERT_TRUE(PumpUntil([this] { return !dlg->m_copies.Finishing(); }));
    EXPECT_EQ(copies().Exists(kLastCopy), c.copy);
    EXPECT_EQ(wnd->Title(), kTitle) << "the notice outlived the recording";
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingCopyAtStart, ::testing::ValuesIn(kStartTroubles));

TEST_F(RecordingCopies, AFullDiskMidRecordingStopsTheCopyNotTheRecording) {
    Open();
    wnd->Click(IDC_START);
    Feed(2);
    ASSERT_TRUE(PumpUntil([this] { return dlg->m_copies.Running()->WrittenBytes() == 2 * 8820; }));
    copies().FailWritesBeyond(44 + 2 * 8820 + 100, plat::FileError{112, u"ディスクがいっぱいです"});
    Feed(3);
    ASSERT_TRUE(PumpUntil([this] { return dlg->m_copies.Running()->Failed(); }));
    Tick();
    EXPECT_EQ(wnd->Title(), kNoticeSeparator + plat::WString(u"録音のコピーを書けなくなりました"));
    Feed(2);
    EXPECT_EQ(dlg->m_pCapture->m_nWritePos, 7u * 8820);
    EXPECT_TRUE(wnd->MessageBoxes().empty());
    // What reached the disk stays, a whole WAV.
    const std::vector<std::uint8_t> file = copies().Contents(kRunning);
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(Read32(file, 40), 2u * 8820);
}

// The copies a crash left: one whole, one whose header was not yet
// rewritten for its last batch, and one a running instance holds.
struct OfferCase {
    const char* name;
    int answer;
    int confirm;   // the answer to "delete for good?", when asked
    bool saved;    // both saved through the save dialog
    bool removed;  // both gone from the folder afterwards
};

void PrintTo(const OfferCase& c, std::ostream* out) {
    *out << c.name;
}

const OfferCase kOfferCases[] = {
    {"yes saves each in turn", plat::kIdYesResult, 0, true, true},
    {"no and sure deletes them", plat::kIdNoResult, plat::kIdOkResult, false, true},
    {"no then cancel keeps them", plat::kIdNoResult, plat::kIdCancelResult, false, false},
    {"cancel keeps them for the next start", plat::kIdCancelResult, 0, false, false},
};

class CrashedCopies : public RecordingCopies, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(CrashedCopies, AreOfferedOnceAndEachAnswerDoesWhatItSays) {
    const OfferCase& c = GetParam();
    const plat::WString whole = u"recording-20261216-091500-77.wav";
    const plat::WString cut = u"recording-20261216-101500-78.wav";
    const plat::WString live = u"recording-20261217-143000-79.wav";
    copies().PutFile(whole, CrashedCopy(44100 * 75, 44100 * 75));
    copies().PutFile(cut, CrashedCopy(44100 * 3, 44100 * 2));
    copies().PutFile(live, CrashedCopy(44100, 44100));
    copies().HoldElsewhere(live, true);
    copies().PutFile(u"notes.txt", {1, 2, 3});

    std::vector<fake::MessageBoxCall> boxes;
    int box = 0;
    platform.SetString(IDS_ABOUTBOX, u"バージョン情報 Orvane(&A)...");
    std::vector<plat::WString> offered;
    Open();
    wnd->onMessageBox = [&](fake::FakeWindow&) { return box++ == 0 ? c.answer : c.confirm; };
    int saveNumber = 0;
    wnd->onSaveDialog = [&](fake::FakeWindow&, const fake::SaveDialogCall& call) {
        offered.push_back(call.defaultName);
        return plat::WString(u"C:\\talks\\saved-") + static_cast<char16_t>(u'0' + saveNumber++) +
               u".wav";
    };
    ASSERT_TRUE(PumpUntil([&] {
        return !wnd->MessageBoxes().empty() && !dlg->m_saves.Running() &&
               !dlg->m_copies.OfferWaiting() && !dlg->m_saves.HasQueued();
    }));
    const fake::MessageBoxCall& offer = wnd->MessageBoxes()[0];
    EXPECT_EQ(offer.flags, plat::kMbYesNoCancel | plat::kMbIconQuestion);
    EXPECT_NE(offer.text.find(u"2026/12/16 09:15:00 から 1:15"), plat::WString::npos);
    EXPECT_NE(offer.text.find(u"2026/12/16 10:15:00 から 0:03"), plat::WString::npos)
        << "the short copy is offered with all the sound it holds";
    EXPECT_EQ(offer.text.find(u"14:30:00"), plat::WString::npos) << "a live copy was offered";
    EXPECT_EQ(wnd->MessageBoxes().size(), c.answer == plat::kIdNoResult ? 2u : 1u);

    if (c.saved) {
        EXPECT_EQ(offered, (std::vector<plat::WString>{u"Orvane-20261216-0915.wav",
                                                       u"Orvane-20261216-1015.wav"}));
        const std::vector<std::uint8_t> first = files().Contents(u"C:\\talks\\saved-0.wav");
        const std::vector<std::uint8_t> second = files().Contents(u"C:\\talks\\saved-1.wav");
        const std::vector<std::uint8_t> wholeFile = CrashedCopy(44100 * 75, 44100 * 75);
        const std::vector<std::uint8_t> cutFile = CrashedCopy(44100 * 3, 44100 * 3);
        EXPECT_EQ(first, wholeFile);
        EXPECT_EQ(second, cutFile) << "the short copy's header is mended from its length";
    } else {
        EXPECT_TRUE(offered.empty());
    }
    EXPECT_EQ(copies().Exists(whole), !c.removed);
    EXPECT_EQ(copies().Exists(cut), !c.removed);
    if (!c.removed) {
        EXPECT_EQ(copies().Contents(cut), CrashedCopy(44100 * 3, 44100 * 3))
            << "the short copy kept is not mended on the disk";
    }
    EXPECT_TRUE(copies().Exists(live)) << "a live copy was touched";
    EXPECT_EQ(copies().Contents(live), CrashedCopy(44100, 44100));
    EXPECT_TRUE(copies().Exists(u"notes.txt"));
}

INSTANTIATE_TEST_SUITE_P(Answers, CrashedCopies, ::testing::ValuesIn(kOfferCases));

// Nothing the program opens by itself covers a running clock: with copies
// a crash left, Yes answered and the first copy's save still writing, the
// clock started and the sound lost, neither the offer opens again nor the
// next copy's save dialog once the first save ends; that dialog opens when
// the clock stops. The offer itself, arriving with the clock running,
// waits the same way.
struct ClockStopCase {
    const char* name;
    int stop;  // the button that stops the clock
    bool startBeforeTheOffer;
};

void PrintTo(const ClockStopCase& c, std::ostream* out) {
    *out << c.name;
}

const ClockStopCase kClockStops[] = {
    {"stop lap", IDC_STOPLAP, false},
    {"reset", IDC_RESET, false},
    {"offer waits for stop lap", IDC_STOPLAP, true},
    {"offer waits for reset", IDC_RESET, true},
};

class CrashedCopiesAndTheClock : public RecordingCopies,
                                 public ::testing::WithParamInterface<ClockStopCase> {};

TEST_P(CrashedCopiesAndTheClock, WaitUntilItStops) {
    const ClockStopCase& c = GetParam();
    const plat::WString first = u"recording-20261216-091500-77.wav";
    const plat::WString second = u"recording-20261216-101500-78.wav";
    copies().PutFile(first, CrashedCopy(44100 * 5, 44100 * 5));
    copies().PutFile(second, CrashedCopy(44100 * 3, 44100 * 3));
    files().HoldWritesAfter(1);  // the first save's header, then it waits
    Open();
    wnd->onMessageBox = [](fake::FakeWindow&) { return plat::kIdYesResult; };
    std::vector<plat::WString> asked;
    wnd->onSaveDialog = [&](fake::FakeWindow&, const fake::SaveDialogCall& call) {
        asked.push_back(call.defaultName);
        return plat::WString(u"C:\\talks\\saved-") + static_cast<char16_t>(u'0' + asked.size()) +
               u".wav";
    };
    if (c.startBeforeTheOffer) {
        wnd->Click(IDC_START);
        Feed(2);
        EXPECT_TRUE(wnd->MessageBoxes().empty()) << "the offer opened over the running clock";
        wnd->Click(c.stop);
        ASSERT_TRUE(PumpUntil([&] { return !wnd->MessageBoxes().empty(); }));
    } else {
        ASSERT_TRUE(PumpUntil([&] { return !wnd->MessageBoxes().empty(); }));
    }
    ASSERT_TRUE(files().WaitUntilHeld(10s));
    ASSERT_EQ(asked.size(), 1u);

    wnd->Click(IDC_START);
    Feed(2);
    waveIn().SetOpenFails(0, true);
    ASSERT_TRUE(waveIn().ReportLost());
    wnd->Pump();
    EXPECT_EQ(wnd->Title(), kSoundLostTitle);
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u) << "the offer opened again over the clock";

    files().ReleaseWrites();
    ASSERT_TRUE(PumpUntil([&] { return !copies().Exists(first); }));
    for (int t = 0; t < 10; ++t) {
        clock().AdvanceMilliseconds(100);
        wnd->Pump();
        Tick();
    }
    EXPECT_EQ(asked.size(), 1u) << "the next copy's save dialog opened over the clock";
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u);

    waveIn().SetOpenFails(0, false);
    wnd->Click(c.stop);
    ASSERT_TRUE(PumpUntil([&] { return !copies().Exists(second); }));
    EXPECT_EQ(asked, (std::vector<plat::WString>{u"Orvane-20261216-0915.wav",
                                                 u"Orvane-20261216-1015.wav"}));
    EXPECT_EQ(files().Contents(u"C:\\talks\\saved-2.wav"), CrashedCopy(44100 * 3, 44100 * 3));
    EXPECT_EQ(wnd->MessageBoxes().size(), 1u) << "the offer was made twice";
}

INSTANTIATE_TEST_SUITE_P(Stops, CrashedCopiesAndTheClock, ::testing::ValuesIn(kClockStops));

}  // namespace
