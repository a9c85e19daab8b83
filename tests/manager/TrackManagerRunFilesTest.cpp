// The files an update puts on the card: a run that fails, is stopped or is killed leaves
// none that no database lists; a full card met again keeps the phone's list; and the
// messages of a run that goes wrong say what happened.
#include "ChildRun.h"
#include "UpdateTestSupport.h"

#include "CardFiles.h"
#include "PhoneCard.h"
#include "RtFileUtils.h"

#include <fstream>
#include <map>
#include <set>
#include <sys/mount.h>
#include <thread>

using namespace BvTest;

namespace {

// The regular files below the card's upload folder, by name.
std::set<std::string> CardFiles(const TCardRun& t) {
    std::set<std::string> names;
    const std::string folder = t.Card + "/mobile/audio";
    if (!fs::exists(folder))
        return names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            names.insert(e.path().filename().string());
    return names;
}

// The names of the card files the card's database lists.
std::set<std::string> ListedNames(char drive) {
    std::set<std::string> names;
    const std::optional<TCardListing> listing = TPhoneCard(drive).Listing();
    EXPECT_TRUE(listing.has_value()) << "the card's database reads whole";
    if (listing)
        for (const auto& [key, row] : *listing)
            names.insert(ExtractFileName(row.FileName));
    return names;
}

std::string MakeMp3(TCardRun& t, const std::string& name, double seconds, int kbps) {
    const std::string wav = t.Folder.Path("tone.wav");
    if (!fs::exists(wav))
        WriteSineWav(wav, seconds);
    const std::string mp3 = t.Folder.Path("pc/" + name);
    fs::create_directories(fs::path(mp3).parent_path());
    const std::string command =
        "lame --quiet -b " + std::to_string(kbps) + " '" + wav + "' '" + mp3 + "'";
    EXPECT_EQ(0, std::system(command.c_str()));
    return WindowsPathOf(mp3);
}

// A file larger than a few copy blocks, so a run can be held or stopped inside its copy.
std::string BigMp3(TCardRun& t, const std::string& name) {
    const std::string bytes = ReadWholeFile(TagFixture("v23_latin1_cbr.mp3"));
    std::string big;
    while (big.size() < 3 * FileCopyBlockSize)
        big += bytes;
    const std::string path = t.Folder.Path("pc/" + name);
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, big);
    return WindowsPathOf(path);
}

bool FileAppears(const std::string& path, int seconds = 120) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ReencodeOptions(TTrackManager& m) {
    m.Options.cbAutoEncode = true;
    m.Options.cbBitrate = "112";
    m.Options.comboM4ABitrate = "64";
    m.Options.rbM4A_CBR = true;
    m.Options.ComboFormat = 0;
    m.Options.comboConverters = "lame";
}

// A card of `bytes`: what the run sees free is that less what lies on the card, in blocks.
std::function<int64_t(char)> ScriptedCard(const std::string& card, int64_t bytes) {
    return [card, bytes](char) -> int64_t {
        // Tracks encoded side by side rename their copies while this counts: a file that
        // goes meanwhile is counted again from the start.
        for (;;) {
            try {
                int64_t used = 0;
                for (const auto& e : fs::recursive_directory_iterator(card))
                    if (e.is_regular_file())
                        used += (static_cast<int64_t>(e.file_size()) + 4095) / 4096 * 4096;
                return std::max<int64_t>(0, bytes - used);
            } catch (const fs::filesystem_error&) {
            }
        }
    };
}

} // namespace

// ---- A killed run ----------------------------------------------------------------------

// The child program is killed (kill -9) inside its fourth copy, with three whole copies on
// the card that no database lists. The next start of the program, the next update of a list
// without those files, and the next card scan each find them and remove them; what the
// program did not put there, or what a database lists, stays.
TEST(RunFiles, KilledUpdateLeavesNothingUnlistedAfterTheNextStartUpdateOrScan) {
    TCardRun t;
    const std::string data = t.Folder.Path("data");
    fs::create_directories(data);
    // A first whole run lists "kept.mp3".
    const std::string kept = BigMp3(t, "kept.mp3");
    t.Add(kept);
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const std::string audio = t.Card + "/mobile/audio/";

    std::vector<std::string> args = {t.Card, data, ToLinuxPath(kept)};
    for (const char* name : {"b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3"})
        args.push_back(ToLinuxPath(BigMp3(t, name)));
    auto killedRun = [&](const std::string& round) {
        const std::set<std::string> listedBefore = ListedNames('E');
        const std::string release = t.Folder.Path("release-" + round);
        TChildRun run(args, {"BV_CHILD_HOLD=" + release, "BV_CHILD_HOLD_AFTER=3"},
                      t.Folder.Path("out-" + round));
        // Three copies are whole on the card; the fourth waits after its first block.
        EXPECT_TRUE(FileAppears(release + ".holding")) << run.Output();
        run.Kill();
        EXPECT_EQ(128 + SIGKILL, run.Wait());
        for (const char* name : {"b.mp3", "c.mp3", "d.mp3"})
            EXPECT_TRUE(fs::exists(audio + name)) << name << "\n" << run.Output();
        EXPECT_EQ(listedBefore, ListedNames('E')) << "the killed run wrote no database";
        // Someone else's files: one never put there by the program, and one that took the
        // place of a killed run's copy.
        WriteWholeFile(audio + "mine.mp3", "the user's own");
        WriteWholeFile(audio + "c.mp3", "replaced by the user");
    };

    killedRun("start");
    {
        TScriptedManagerUi ui;
        TTrackManager next(ui, TManagerPaths{WindowsPathOf(data) + "\\", {}});
        std::vector<std::string> log;
        next.Log.SetSink([&](const std::string& line) { log.push_back(line); });
        next.Start();
        EXPECT_EQ((std::set<std::string>{"kept.mp3", "c.mp3", "mine.mp3"}), CardFiles(t));
        EXPECT_FALSE(fs::exists(t.Card + "/iTunes/iTunes_Control/iTunes/.bvplacing"));
        ASSERT_FALSE(log.empty());
        // Two whole copies and the partial one.
        EXPECT_NE(std::string::npos, log.back().find("3 files left on the memory card by an "
                                                     "interrupted run were removed"))
            << log.back();
    }
    EXPECT_EQ("replaced by the user", ReadWholeFile(audio + "c.mp3"));
    EXPECT_EQ("the user's own", ReadWholeFile(audio + "mine.mp3"));

    fs::remove(audio + "c.mp3");
    killedRun("update");
    // An update of another list: the killed run's files go before it copies anything.
    t.M().btnResetProgClick();
    t.Add(t.PcFile("v24_utf8_vbr.mp3", "other.mp3"));
    t.Ui.Answers.push_back(TQuestionResult::Yes); // the card's "kept.mp3" leaves the list
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(t.Logged("3 files left on the memory card by an interrupted run were removed"))
        << t.AllLog();
    EXPECT_EQ((std::set<std::string>{"kept.mp3", "c.mp3", "mine.mp3", "other.mp3"}), CardFiles(t));
    EXPECT_EQ(std::set<std::string>{"other.mp3"}, ListedNames('E'));
    const DatabaseChecker::TResult db = DatabaseChecker::Check(t.Db());
    EXPECT_TRUE(db.Ok()) << db.Error;

    // "Scan mobile" would take the killed run's copies for the card's own tracks: they go
    // before the card is read.
    fs::remove(audio + "c.mp3");
    killedRun("scan");
    t.LogLines.clear();
    t.M().btnScanClick();
    t.Pump();
    EXPECT_TRUE(t.Logged("3 files left on the memory card by an interrupted run were removed"))
        << t.AllLog();
    EXPECT_EQ((std::set<std::string>{"kept.mp3", "c.mp3", "mine.mp3", "other.mp3"}), CardFiles(t));
    for (int r = 0; r < t.M().Model.TrackCount(); ++r)
        for (const char* name : {"b.mp3", "d.mp3"})
            EXPECT_EQ(std::string::npos, t.Field(r, "FileName").find(name));
}

// ---- A run that fails or is stopped ----------------------------------------------------------

struct TFailCase {
    const char* Name;
    // Called on the copy worker after the first block of the third copy; true when the
    // case could be set up here.
    std::function<bool(TCardRun&)> AtThirdCopy;
    const char* Logged;
    // What is undone once the run has ended, before the next run.
    std::function<void(TCardRun&)> After;
    // How many copies the run itself removes (a read-only card lets it remove none).
    int Removed;
};

class RunFails : public ::testing::TestWithParam<TFailCase> {};

// Two copies are whole on the card when the run fails or is stopped inside the third: no
// copy stays that no database lists, the rows are the PC's files again, and the old
// database is there as it was.
TEST_P(RunFails, ItsCopiesGoAndTheOldDatabaseStays) {
    const TFailCase& c = GetParam();
    TCardRun t;
    t.Add(BigMp3(t, "kept.mp3"));
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const std::string oldDb = t.Db();
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        t.Add(BigMp3(t, name));
    int copies = 0;
    bool setUp = true;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        if (++copies == 3)
            setUp = c.AtThirdCopy(t);
    };
    t.LogLines.clear();
    t.Update();
    if (c.After)
        c.After(t);
    if (!setUp)
        GTEST_SKIP() << "cannot set up " << c.Name << " here";
    EXPECT_TRUE(t.Logged(c.Logged)) << t.AllLog();
    EXPECT_FALSE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(oldDb == t.Db());
    EXPECT_EQ(std::set<std::string>{"kept.mp3"}, ListedNames('E'));
    for (int r = 1; r < t.M().Model.TrackCount(); ++r)
        EXPECT_FALSE(t.M().Model.IsOnPhone(t.Field(r, "FileName"))) << t.Field(r, "FileName");
    if (c.Removed > 0) {
        EXPECT_EQ(std::set<std::string>{"kept.mp3"}, CardFiles(t)) << t.AllLog();
        EXPECT_TRUE(t.Logged(std::to_string(c.Removed) +
                             " files this run put on the memory card were removed"))
            << t.AllLog();
    }
    // The next run finds nothing of it either way, and lists every track.
    t.LogLines.clear();
    t.M().Seams.AfterFirstCopyBlock = nullptr;
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_EQ(CardFiles(t), ListedNames('E'));
    EXPECT_EQ(5u, CardFiles(t).size());
}

INSTANTIATE_TEST_SUITE_P(
    , RunFails,
    ::testing::Values(TFailCase{"Stopped",
                                [](TCardRun& t) {
                                    // Stop is pressed on the GUI thread while this copy waits for
                                    // it.
                                    Queue([&t] { t.M().btnCancelClick(); });
                                    // The stop reaches the copy before its next block.
                                    for (int i = 0; i < 12000 && t.State().Cancel.load() == 0; ++i)
                                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                    return true;
                                },
                                "Update stopped.", nullptr, 2},
                      TFailCase{"DatabaseNotWritten",
                                [](TCardRun& t) {
                                    // A read-only database file is refused even to root.
                                    return chmod(t.DbPath().c_str(), 0444) == 0;
                                },
                                "Could not write iTunesDB:",
                                [](TCardRun& t) { chmod(t.DbPath().c_str(), 0644); }, 4},
                      TFailCase{"CardTurnsReadOnly",
                                [](TCardRun& t) {
                                    const std::string card = t.Card;
                                    return mount(card.c_str(), card.c_str(), nullptr, MS_BIND,
                                                 nullptr) == 0 &&
                                           mount(nullptr, card.c_str(), nullptr,
                                                 MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
                                },
                                "Read-only file system",
                                [](TCardRun& t) { umount2(t.Card.c_str(), MNT_DETACH); }, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A source that changes while it is copied ---------------------------------------------

struct TSourceChange {
    const char* Name;
    std::function<void(const std::string& linuxPath)> Change;
};

class SourceChangesWhileCopied : public ::testing::TestWithParam<TSourceChange> {};

// Another program writes to a source while the run copies it: that track alone is left out,
// with the reason, and the others are listed.
TEST_P(SourceChangesWhileCopied, OnlyThatTrackIsLeftOutWithItsReason) {
    const TSourceChange& c = GetParam();
    TCardRun t;
    const std::string big = BigMp3(t, "big.mp3");
    // Written long ago, as a collection's files are: a write during the copy moves its date.
    fs::last_write_time(ToLinuxPath(big),
                        fs::last_write_time(ToLinuxPath(big)) - std::chrono::hours(24));
    t.Add(big);
    t.Add(t.PcFile("v24_utf8_vbr.mp3", "other.mp3"));
    bool changed = false;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        if (!changed)
            c.Change(ToLinuxPath(big));
        changed = true;
    };
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(t.Logged("big.mp3 changed while it was being copied")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Copying failed")) << t.AllLog();
    EXPECT_EQ(std::set<std::string>{"other.mp3"}, CardFiles(t));
    EXPECT_EQ(std::set<std::string>{"other.mp3"}, ListedNames('E'));
    EXPECT_EQ(big, t.Field(0, "FileName"));
}

INSTANTIATE_TEST_SUITE_P(
    , SourceChangesWhileCopied,
    ::testing::Values(
        TSourceChange{"Shrinks",
                      [](const std::string& f) { fs::resize_file(f, FileCopyBlockSize + 1000); }},
        TSourceChange{"Grows",
                      [](const std::string& f) {
                          std::ofstream(f, std::ios::app)
                              << std::string(3 * FileCopyBlockSize, 'x');
                      }},
        TSourceChange{
            "WrittenOverInPlace",
            [](const std::string& f) {
                std::fstream(f, std::ios::in | std::ios::out | std::ios::binary).write("over", 4);
            }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- A full card met again ------------------------------------------------------------------

class FullCardMetAgain : public ::testing::TestWithParam<bool> {};

// A small card filled by an update with re-encoding on lists what fits. A fresh start adds
// the same files and updates again: nothing is asked, and the phone keeps its list, the
// card's copies with it. The room for the database is kept whether the free-space check is
// on or off.
TEST_P(FullCardMetAgain, ThePhoneKeepsItsList) {
    const bool checkSpace = GetParam();
    TCardRun t;
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Band - Song %03d.mp3", i);
        const std::string path = t.Folder.Path(std::string("pc/") + name);
        if (i == 0)
            ASSERT_EQ(ToLinuxPath(MakeMp3(t, name, 1.0, 192)), path);
        else
            fs::copy_file(files[0], path);
        files.push_back(path);
    }
    const int64_t cardBytes = 1024 * 1024;
    auto update = [&](TTrackManager& m, TScriptedManagerUi& ui) {
        m.Seams.FreeSpace = ScriptedCard(t.Card, cardBytes);
        ReencodeOptions(m);
        m.Options.cbCheckSpace = checkSpace;
        for (const std::string& f : files)
            m.AddMp3ToTrackList(WindowsPathOf(f));
        m.btnUpdateMobileClick();
        EXPECT_TRUE(WaitFor([&] { return !m.IsBusy(); }, 600));
        while (CheckSynchronize(0)) {
        }
        EXPECT_TRUE(ui.Questions.empty()) << ui.Questions.front();
    };
    update(t.M(), t.Ui);
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const std::set<std::string> first = ListedNames('E');
    EXPECT_GT(first.size(), 20u);
    EXPECT_LT(first.size(), 200u);
    EXPECT_EQ(first, CardFiles(t)) << "every file on the card is listed";

    TScriptedManagerUi ui;
    TTrackManager again(ui, TManagerPaths{WindowsPathOf(t.Folder.Path("pc")) + "\\", {}});
    std::vector<std::string> log;
    again.Log.SetSink([&](const std::string& line) { log.push_back(line); });
    again.Start();
    again.Model.PhoneDrive = 'E';
    update(again, ui);
    std::string all;
    for (const std::string& l : log)
        all += l + "\n";
    EXPECT_NE(std::string::npos, all.find("Mobile updated!")) << all;
    EXPECT_NE(std::string::npos, all.find("the copy already on the memory card was kept")) << all;
    EXPECT_EQ(first, ListedNames('E')) << all;
    EXPECT_EQ(first, CardFiles(t));
    const DatabaseChecker::TResult db = DatabaseChecker::Check(t.Db());
    EXPECT_TRUE(db.Ok()) << db.Error;
    EXPECT_EQ(int(first.size()), db.Tracks);
}

INSTANTIATE_TEST_SUITE_P(, FullCardMetAgain, ::testing::Values(true, false), [](const auto& info) {
    return std::string(info.param ? "CheckOn" : "CheckOff");
});

// ---- Messages that say what happened ---------------------------------------------------------

TEST(EncoderFailureText, KeepsTheWordsWithoutBarsOrControlCodes) {
    struct Case {
        const char* Name;
        std::vector<std::string> Lines;
        std::string Shown;
    };
    const Case cases[] = {
        {"progress bar over itself, then the error",
         {"LAME 3.100 64bits (http://lame.sf.net)",
          "    Frame          |  CPU time/estim | REAL time/estim | play/CPU |    ETA ",
          "     0/38      ( 0%)|    0:00/     :  |    0:00/     :  |         |     :  \r"
          "    12/38      (31%)|    0:00/    0:00|    0:00/    0:00|   20.00x|    0:00 ",
          "\x1b[1A\x1b[2K[=====               ]\r[==========          ]",
          "Error writing to output: No space left on device"},
         "LAME 3.100 64bits (http://lame.sf.net) Error writing to output: No space left on "
         "device"},
        {"escape codes around words",
         {"\x1b[31mCould not open \x1b[1m'song.mp3'\x1b[0m", "\x1b]0;lame\x07"
                                                             "done badly"},
         "Could not open 'song.mp3' done badly"},
        {"only the last three lines with words",
         {"one word", "two words", "three words", "four words"},
         "two words three words four words"},
        {"nothing but a bar", {"[==========]  ", "\r\r", "  "}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string shown = EncoderFailureText(c.Lines);
        EXPECT_EQ(c.Shown, shown);
        for (unsigned char ch : shown)
            EXPECT_GE(ch, 0x20);
    }
    // A long text is cut, never inside a character.
    const std::string cut = EncoderFailureText({std::string(400, 'a') + "\xc3\xa9"}, 3, 301);
    EXPECT_EQ(std::string(301, 'a') + "...", cut);
}

// A file of one MPEG frame (417 bytes at 128 kbit/s), added and never changed, above the
// limit: the log says why it is left out, not that it changed.
TEST(RunMessages, TinyFileThatNeverChangedIsNotSaidToHaveChanged) {
    TCardRun t;
    ReencodeOptions(t.M());
    const std::string whole = ToLinuxPath(MakeMp3(t, "whole.mp3", 1.0, 128));
    const std::string tiny = t.Folder.Path("pc/tiny.mp3");
    WriteWholeFile(tiny, ReadWholeFile(whole).substr(0, 417));
    t.Add(WindowsPathOf(tiny));
    t.M().Model.TrackListHolder.StringsByName("BitRate").Put(0, "128");
    t.Update();
    EXPECT_TRUE(t.Logged("tiny.mp3 holds no playable audio (")) << t.AllLog();
    EXPECT_FALSE(t.Logged("changed since it was added")) << t.AllLog();
}

// The card is unmounted while the run re-encodes: the log says the card is gone, not that
// an encoding failed or a folder cannot be opened.
TEST(RunMessages, CardUnmountedDuringTheRunIsSaidToBeGone) {
    TCardRun t;
    if (mount("tmpfs", t.Card.c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount a card here";
    ReencodeOptions(t.M());
    t.Add(MakeMp3(t, "loud.mp3", 2.0, 192));
    bool unmounted = false;
    t.M().Seams.EncoderStarted = [&](int) { unmounted = umount2(t.Card.c_str(), MNT_DETACH) == 0; };
    t.Update();
    if (!unmounted)
        umount2(t.Card.c_str(), MNT_DETACH);
    ASSERT_TRUE(unmounted);
    EXPECT_TRUE(t.Logged("The memory card E: is not there.")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Encoding failed")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Cannot open")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Mobile updated!")) << t.AllLog();
}
