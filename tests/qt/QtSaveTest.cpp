// Saving the recording from the native window's context menu, in process
// on Qt's offscreen platform: the real window and Qt's own file dialog,
// the POSIX files service and worker threads writing into a private
// temporary folder, and the fake capture device feeding known samples.
// The entry is grey before START and after RESET; the dialog suggests the
// start moment's name, lists WAV files and confirms replacing a file; the
// saved file's header and samples are read back byte for byte; the
// longest name the folder takes saves; RESET and EXIT during a save whose
// writer the disk holds up return at once, and no file is left behind.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/OrvaneDlg.h"
#include "app/SuggestedFileName.h"
#include "platform/Messages.h"
#include "platform/linux/PosixFiles.h"
#include "platform/linux/ThreadWorkers.h"
#include "platform/linux/UnicodeText.h"
#include "tests/qt/QtHarness.h"
#include "tests/unit/SampleBlocks.h"

namespace {

using namespace sample_blocks;

namespace fs = std::filesystem;
using plat::qt::QtWindow;
using qttest::Later;
using qttest::WaitTicksOrRest;
using qttest::WaitUntil;

constexpr int kNotEnded = -2;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

// What the dialog's Save button does: Qt's own checks (the question
// before replacing a file) run, then the dialog ends with the name.
void Accept(QFileDialog& files) {
    static_cast<QDialog&>(files).accept();
}

// What a user types into the dialog's name box (a full name is taken as
// it is). selectFile would leave the box alone once it has the focus.
void TypeName(QFileDialog& files, const std::string& name) {
    auto* edit = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(name));
}

// The POSIX files service with a write that can be held, as a slow or
// stuck disk holds it: the real files, and a test that decides when the
// writer may go on.
class HoldingFiles : public plat::Files {
public:
    explicit HoldingFiles(plat::Files& files) : files_(files) {}

    // The writes after the next n block until Release.
    void HoldWritesAfter(int n) {
        std::lock_guard lock(mutex_);
        holding_ = true;
        passes_ = n;
        held_ = false;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    bool WaitUntilHeld(std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [this] { return held_; });
    }
    // True while a writer waits in a held write.
    bool Holding() const {
        std::lock_guard lock(mutex_);
        return held_ && holding_;
    }

    plat::WString FolderOf(const plat::WString& path) const override {
        return files_.FolderOf(path);
    }
    std::unique_ptr<plat::OutputFile> CreateNew(const plat::WString& path,
                                                plat::FileError& error) override {
        std::unique_ptr<plat::OutputFile> file = files_.CreateNew(path, error);
        if (file == nullptr) return nullptr;
        return std::make_unique<HoldingFile>(*this, std::move(file));
    }
    bool Rename(const plat::WString& from, const plat::WString& to,
                plat::FileError& error) override {
        return files_.Rename(from, to, error);
    }
    bool FlushFolder(const plat::WString& folder, plat::FileError& error) override {
        return files_.FlushFolder(folder, error);
    }
    bool Remove(const plat::WString& path) override { return files_.Remove(path); }

private:
    class HoldingFile : public plat::OutputFile {
    public:
        HoldingFile(HoldingFiles& owner, std::unique_ptr<plat::OutputFile> file)
            : owner_(owner), file_(std::move(file)) {}
        bool Write(const void* data, std::size_t bytes, plat::FileError& error) override {
            owner_.BeforeWrite();
            return file_->Write(data, bytes, error);
        }
        bool Flush(plat::FileError& error) override { return file_->Flush(error); }
        bool Close(plat::FileError& error) override { return file_->Close(error); }

    private:
        HoldingFiles& owner_;
        std::unique_ptr<plat::OutputFile> file_;
    };

    void BeforeWrite() {
        std::unique_lock lock(mutex_);
        if (!holding_ || passes_-- > 0) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
    }

    plat::Files& files_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int passes_ = 0;
    bool held_ = false;
};

// Lets a held writer go after a while, so that a program that waits for
// it (as it must not) fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(HoldingFiles& files)
        : thread_([this, &files] {
              std::unique_lock lock(mutex_);
              changed_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; });
              files.Release();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

plat::qt::Services SaveServices(fake::FakePlatform& fakes, plat::Files& files,
                                plat::Workers& workers) {
    plat::qt::Services services = qttest::FakeServices(fakes);
    services.files = &files;
    services.workers = &workers;
    return services;
}

class QtSaveTest : public ::testing::Test {
protected:
    QtSaveTest() {
        std::string pattern = (fs::temp_directory_path() / "orvane-save-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        fakes_.waveIn_.SetDevices(1);
    }
    ~QtSaveTest() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    // Runs the main dialog; script runs once the modal loop is going.
    void RunMain(const std::function<void(QtWindow&, COrvaneDlg&)>& script) {
        COrvaneDlg dialog(platform_);
        Later([&] {
            QtWindow* window = platform_.Innermost();
            ASSERT_NE(window, nullptr);
            script(*window, dialog);
            if (!window->Ended()) window->End(kNotEnded);
        });
        dialog.DoModal();
    }

    static QAction* SaveAction(QtWindow& window) {
        for (QAction* action : window.Widget().actions())
            if (action->text() == QString::fromUtf16(u"録音を保存(&S)...")) return action;
        return nullptr;
    }
    static QPushButton* Button(QtWindow& window, int id) {
        return qobject_cast<QPushButton*>(window.Widget().Control(id));
    }
    // Feeds n more blocks, each once the dialog has taken the one before,
    // as a device delivering a block every tenth of a second would.
    void Feed(COrvaneDlg& dialog, int blocks) {
        for (int n = 0; n < blocks; ++n) {
            const std::vector<std::int16_t> samples = Block(fed_++);
            ASSERT_TRUE(WaitUntil([&] { return fakes_.waveIn_.Deliver(samples); }));
            recorded_.insert(
                recorded_.end(), reinterpret_cast<const std::uint8_t*>(samples.data()),
                reinterpret_cast<const std::uint8_t*>(samples.data() + samples.size()));
            ASSERT_TRUE(WaitUntil([&] {
                return dialog.m_pCapture != nullptr &&
                       dialog.m_pCapture->m_nWritePos >= recorded_.size();
            }));
        }
    }
    // Chooses the entry and answers the file dialog through answer, which
    // runs while the dialog is the active modal widget.
    void Save(QtWindow& window, const std::function<void(QFileDialog&)>& answer) {
        QAction* save = SaveAction(window);
        ASSERT_NE(save, nullptr);
        bool seen = false;
        Later([&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            seen = true;
            answer(*files);
            if (files->isVisible()) files->reject();
        });
        save->trigger();
        EXPECT_TRUE(seen);
    }
    // START, n blocks taken, and the save's entry enabled.
    void RecordForSave(QtWindow& window, COrvaneDlg& dialog, int blocks) {
        Button(window, IDC_START)->click();
        Feed(dialog, blocks);
        ASSERT_TRUE(WaitUntil([&] { return SaveAction(window)->isEnabled(); }));
    }
    // Saves under the name typed, as the user's Save button does.
    void SaveAs(QtWindow& window, const std::string& path) {
        Save(window, [&](QFileDialog& files) {
            TypeName(files, path);
            Accept(files);
        });
    }
    // Saves under the name of a file that is there, the question before
    // replacing it answered with `reply`; whether it was asked.
    bool SaveOver(QtWindow& window, const std::string& path, QMessageBox::StandardButton reply) {
        bool asked = false;
        Save(window, [&](QFileDialog& files) {
            TypeName(files, path);
            Later([&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                asked = true;
                box->button(reply)->click();
            });
            Accept(files);
            // Declined: the dialog stays open for another name.
            if (reply == QMessageBox::No) {
                EXPECT_TRUE(files.isVisible());
            }
        });
        return asked;
    }
    // The file's header fields, and its samples, which must be the bytes given.
    static void ExpectWav(const std::string& path, const std::vector<std::uint8_t>& samples) {
        const std::vector<std::uint8_t> file = ReadFile(path);
        ASSERT_EQ(file.size(), 44 + samples.size());
        EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
        EXPECT_EQ(Read32(file, 4), 36 + samples.size());
        EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Read32(file, 16), 16u);
        EXPECT_EQ(Read16(file, 20), 1u);      // PCM
        EXPECT_EQ(Read16(file, 22), 1u);      // mono
        EXPECT_EQ(Read32(file, 24), 22050u);  // samples a second
        EXPECT_EQ(Read32(file, 28), 44100u);  // bytes a second
        EXPECT_EQ(Read16(file, 32), 2u);      // bytes a frame
        EXPECT_EQ(Read16(file, 34), 16u);     // bits a sample
        EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
        EXPECT_EQ(Read32(file, 40), samples.size());
        const auto differ = std::mismatch(samples.begin(), samples.end(), file.begin() + 44);
        EXPECT_EQ(differ.first, samples.end())
            << "first different byte at " << (differ.first - samples.begin());
    }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // Only the given names are in the folder: no temporary file is left.
    void ExpectFolderHolds(std::vector<std::string> names) const {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(FolderNames(), names);
    }
    // Starts recording, then a save to path that the disk holds up after
    // the header and one chunk; returns once the writer is held.
    void StartHeldSave(QtWindow& window, COrvaneDlg& dialog, const std::string& path) {
        ASSERT_NO_FATAL_FAILURE(RecordForSave(window, dialog, 40));
        files_.HoldWritesAfter(2);
        SaveAs(window, path);
        ASSERT_TRUE(files_.WaitUntilHeld(std::chrono::seconds(10)));
    }

    std::string folder_;
    fake::FakePlatform fakes_;
    lnx::PosixFiles posix_;
    HoldingFiles files_{posix_};
    lnx::ThreadWorkers workers_;
    plat::qt::QtPlatform platform_{SaveServices(fakes_, files_, workers_)};
    qttest::Deliveries seen_{platform_};
    std::vector<std::uint8_t> recorded_;
    int fed_ = 0;
};

TEST_F(QtSaveTest, TheEntryFollowsAboutAndIsGreyBeforeStartAndAfterReset) {
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        const QList<QAction*> actions = window.Widget().actions();
        ASSERT_EQ(actions.size(), 6);
        EXPECT_TRUE(actions[0]->isSeparator());
        EXPECT_EQ(actions[1]->text(), QString::fromUtf16(u"バージョン情報 Orvane(&A)..."));
        EXPECT_EQ(actions[2]->text(), QString::fromUtf16(kSpeakerMenuText));
        EXPECT_EQ(actions[3]->text(), QString::fromUtf16(kSpeakerMessageMenuText));
        EXPECT_EQ(actions[4], SaveAction(window));
        // The choice of input comes last, a submenu.
        EXPECT_EQ(actions[5]->text(), QString::fromUtf16(kInputMenuText));
        EXPECT_NE(actions[5]->menu(), nullptr);
        QAction* save = SaveAction(window);
        ASSERT_NE(save, nullptr);
        EXPECT_FALSE(save->isEnabled());

        Button(window, IDC_START)->click();
        Feed(dialog, 1);
        EXPECT_TRUE(WaitUntil([&] { return save->isEnabled(); }));

        Button(window, IDC_RESET)->click();
        EXPECT_TRUE(WaitUntil([&] { return !save->isEnabled(); }));
        Button(window, 1)->click();
    });
}

// The type chosen in the dialog's list: the default extension follows it,
// so a name typed without one is written as that type under its
// extension; a known extension typed wins over the list; the next dialog
// offers the type written last.
TEST_F(QtSaveTest, TheTypeChosenInTheListDecidesTheExtensionAndTheFile) {
    ASSERT_FALSE(folder_.empty());
    struct Case {
        int listed;
        const char* typed;
        const char* written;
        const char* magic;
        const char* suffix;  // the dialog's default extension once the type is chosen
    };
    const Case cases[] = {
        {1, "talk", "talk.flac", "fLaC", "flac"},
        {2, "talk", "talk.opus", "OggS", "opus"},
        {0, "shout.OPUS", "shout.OPUS", "OggS", "wav"},
    };
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        Button(window, IDC_START)->click();
        Feed(dialog, 5);
        QString offered;
        QString last;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            ASSERT_TRUE(WaitUntil([&] { return SaveAction(window)->isEnabled(); }));
            Save(window, [&](QFileDialog& files) {
                offered = files.selectedNameFilter();
                auto* types = files.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                types->setCurrentIndex(c.listed);
                // What a user's choice in the list sends.
                emit types->activated(c.listed);
                emit types->textActivated(types->itemText(c.listed));
                EXPECT_EQ(files.defaultSuffix(), QString::fromLatin1(c.suffix));
                TypeName(files, folder_ + "/" + c.typed);
                Accept(files);
            });
            if (!last.isEmpty()) {
                EXPECT_EQ(offered, last) << "the type written last is offered";
            }
            ASSERT_TRUE(WaitUntil([&] { return !dialog.m_saves.Running(); }));
            const std::vector<std::uint8_t> file = ReadFile(folder_ + "/" + c.written);
            ASSERT_GE(file.size(), 4u);
            EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.magic);
            last = QString::fromUtf16(std::string(c.magic) == "fLaC" ? u"FLAC ファイル (*.flac)"
                                                                     : u"Opus ファイル (*.opus)");
        }
        ExpectFolderHolds({"shout.OPUS", "talk.flac", "talk.opus"});
        Button(window, 1)->click();
    });
}

TEST_F(QtSaveTest, SavingThroughTheFileDialogWritesTheWholeRecording) {
    ASSERT_FALSE(folder_.empty());
    const std::string path = folder_ + "/talk.wav";
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        ASSERT_NO_FATAL_FAILURE(RecordForSave(window, dialog, 3));
        std::vector<std::uint8_t> expected;
        Save(window, [&](QFileDialog& files) {
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(files.defaultSuffix(), QStringLiteral("wav"));
            EXPECT_EQ(files.nameFilters(),
                      (QStringList{QString::fromUtf16(u"WAV ファイル (*.wav)"),
                                   QString::fromUtf16(u"FLAC ファイル (*.flac)"),
                                   QString::fromUtf16(u"Opus ファイル (*.opus)")}));
            ASSERT_EQ(files.selectedFiles().size(), 1);
            EXPECT_EQ(QFileInfo(files.selectedFiles().front()).fileName(),
                      QString::fromStdU16String(SuggestedFileName(dialog.m_dtStart)));
            // Capture goes on under the dialog; what is recorded until the
            // name is chosen is saved.
            Feed(dialog, 2);
            expected = recorded_;
            // The typed name without its extension gets it from the dialog.
            TypeName(files, folder_ + "/talk");
            Accept(files);
        });
        ASSERT_TRUE(WaitUntil([&] { return !dialog.m_saves.Running(); }));
        EXPECT_TRUE(SaveAction(window)->isEnabled());
        ExpectWav(path, expected);
        ExpectFolderHolds({"talk.wav"});
        // The recording goes on after the save.
        Feed(dialog, 1);
        EXPECT_EQ(dialog.m_pCapture->m_nWritePos, recorded_.size());
        Button(window, 1)->click();
    });
}

TEST_F(QtSaveTest, ReplacingAFileTakesTheUsersConfirmation) {
    ASSERT_FALSE(folder_.empty());
    const std::string path = folder_ + "/talk.wav";
    {
        std::ofstream old(path, std::ios::binary);
        old << "an older talk";
    }
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        ASSERT_NO_FATAL_FAILURE(RecordForSave(window, dialog, 2));
        // Declined: the dialog stays open and the old file is kept.
        EXPECT_TRUE(SaveOver(window, path, QMessageBox::No));
        EXPECT_EQ(ReadFile(path).size(), 13u);

        // Confirmed: the old file is replaced by the whole recording.
        EXPECT_TRUE(SaveOver(window, path, QMessageBox::Yes));
        ASSERT_TRUE(WaitUntil([&] { return !dialog.m_saves.Running(); }));
        ExpectWav(path, recorded_);
        ExpectFolderHolds({"talk.wav"});
        Button(window, 1)->click();
    });
}

TEST_F(QtSaveTest, AFailedSaveShowsOneBoxNamingTheFileAndTheReason) {
    ASSERT_FALSE(folder_.empty());
    // The chosen folder is gone by the time the file is made, so its
    // creation fails with the system's own reason (root may write anywhere
    // that exists).
    const std::string path = folder_ + "/gone/talk.wav";
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        ASSERT_NO_FATAL_FAILURE(RecordForSave(window, dialog, 2));
        // The box is modal: it is answered from a timer in its own loop.
        int boxes = 0;
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        answer.start();
        SaveAs(window, path);
        // The clock runs: the title tells of the failure, and the box
        // waits until the clock stops.
        ASSERT_TRUE(WaitUntil([&] { return !dialog.m_saves.Running(); }));
        EXPECT_EQ(boxes, 0) << "the box opened over the running clock";
        EXPECT_TRUE(window.Widget().windowTitle().startsWith(
            QStringLiteral("Orvane V0.02 — 録音の保存失敗です talk.wav ")))
            << window.Widget().windowTitle().toStdString();
        Button(window, IDC_STOPLAP)->click();
        ASSERT_TRUE(WaitUntil([&] { return boxes > 0; }));
        // No second box follows.
        const int ticks = seen_.Count(window, plat::kWmTimer) + 3;
        ASSERT_TRUE(WaitUntil([&] { return seen_.Count(window, plat::kWmTimer) >= ticks; }));
        answer.stop();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(title, QStringLiteral("ERROR"));
        EXPECT_EQ(icon, QMessageBox::Critical);
        const plat::WString reason = lnx::ErrnoError(ENOENT).reason;
        EXPECT_EQ(text.toStdU16String(),
                  u"録音の保存失敗です \n" + lnx::Utf16FromUtf8(path) + u" \n" + reason + u" ");
        // No file, the recording untouched and ready to be saved elsewhere.
        ExpectFolderHolds({});
        EXPECT_EQ(dialog.m_pCapture->m_nWritePos, recorded_.size());
        EXPECT_TRUE(SaveAction(window)->isEnabled());
        Button(window, 1)->click();
    });
}

// Any name the folder takes saves: the temporary file's own name is short.
TEST_F(QtSaveTest, TheLongestNameTheFolderTakesSaves) {
    ASSERT_FALSE(folder_.empty());
    const std::string name = std::string(251, 'n') + ".wav";
    ASSERT_EQ(name.size(), 255u);
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        ASSERT_NO_FATAL_FAILURE(RecordForSave(window, dialog, 3));
        SaveAs(window, folder_ + "/" + name);
        ASSERT_TRUE(WaitUntil([&] { return !dialog.m_saves.Running(); }));
        ExpectWav(folder_ + "/" + name, recorded_);
        ExpectFolderHolds({name});
        Button(window, 1)->click();
    });
}

// RESET while the disk holds the writer up returns at once: the window
// goes on (a tick follows) while the writer still waits; once let go, it
// removes its file.
TEST_F(QtSaveTest, ResetDuringASaveReturnsWithoutWaitingForTheDisk) {
    ASSERT_FALSE(folder_.empty());
    RunMain([&](QtWindow& window, COrvaneDlg& dialog) {
        StartHeldSave(window, dialog, folder_ + "/talk.wav");
        bool heldAfterReset = false;
        {
            Watchdog watchdog(files_);
            Button(window, IDC_RESET)->click();
            heldAfterReset = files_.Holding();
            EXPECT_TRUE(WaitTicksOrRest(seen_, window, 2));
            EXPECT_TRUE(files_.Holding()) << "the writer went on before it was let go";
            EXPECT_EQ(FolderNames().size(), 1u) << "the temporary file, until the writer goes";
        }
        EXPECT_TRUE(heldAfterReset) << "RESET waited for the writer";
        files_.Release();
        EXPECT_TRUE(WaitUntil([&] { return dialog.m_saves.Stopped() == 0; }));
        ExpectFolderHolds({});
        Button(window, 1)->click();
    });
}

// EXIT while the disk holds the writer up takes the window down at once;
// the dialog, as it goes after its window, waits for the writer to remove
// its file, so nothing is left once it is gone.
TEST_F(QtSaveTest, ExitDuringASaveEndsTheWindowAtOnceAndLeavesNoFile) {
    ASSERT_FALSE(folder_.empty());
    bool heldWhenTheWindowWent = false;
    std::vector<std::string> namesWhenTheWindowWent;
    {
        Watchdog watchdog(files_);
        {
            COrvaneDlg dialog(platform_);
            Later([&] {
                QtWindow* window = platform_.Innermost();
                ASSERT_NE(window, nullptr);
                StartHeldSave(*window, dialog, folder_ + "/talk.wav");
                Button(*window, 1)->click();
            });
            dialog.DoModal();
            heldWhenTheWindowWent = files_.Holding();
            namesWhenTheWindowWent = FolderNames();
            EXPECT_EQ(platform_.Innermost(), nullptr);
            files_.Release();
        }
        ExpectFolderHolds({});
    }
    EXPECT_TRUE(heldWhenTheWindowWent) << "the window waited for the writer";
    ASSERT_EQ(namesWhenTheWindowWent.size(), 1u);
    EXPECT_EQ(namesWhenTheWindowWent[0].rfind(".orvane-", 0), 0u);
}

}  // namespace
