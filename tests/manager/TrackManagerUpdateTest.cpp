#include "UpdateTestSupport.h"

#include "CardFiles.h"
#include "CodecGate.h"
#include "PhoneCard.h"
#include "RtFileUtils.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace BvTest;

namespace {

// Whether a process is gone (or only waits to be reaped).
bool ProcessGone(int pid) {
    // The process can end between opening its stat file and reading it; a read
    // that fails then means it is gone.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
    if (fd < 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0)
        return true;
    const std::string text(buffer, static_cast<size_t>(n));
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// The kinds of descriptor a child's watcher holds: process descriptors, event
// descriptors and pipes, each by what it points at.
std::multiset<std::string> WatcherDescriptors() {
    std::multiset<std::string> found;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(e.path(), error).string();
        if (target.rfind("anon_inode:[pidfd]", 0) == 0 ||
            target.rfind("anon_inode:[eventfd]", 0) == 0 || target.rfind("pipe:", 0) == 0)
            found.insert(target);
    }
    return found;
}

bool WaitProcessGone(int pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        if (ProcessGone(pid))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// ---- The encoder's command lines ------------------------------------------------

TEST(EncoderArguments, TemplateIsSplitBeforeValuesGoIn) {
    TEncoderValues v;
    v.Bitrate = " -b 96";
    v.InFile = "C:\\music\\a b.mp3";
    v.OutDir = "C:\\tmp\\run";
    v.OutFile = "temp.mp3";
    v.Artist = "Evil\" --decode -o \"x";
    v.Title = "<infile> two words";
    v.Album = "-V 0";
    const std::string tpl = "<bitrate> -h  --tt \"<title>\"  --ta \"<artist>\"  --tl \"<album>\" "
                            "--add-id3v2 \"<infile>\" \"<outdir>\\<outfile>\"";
    const std::vector<std::string> expected = {
        "-b",     "96",   "-h",   "--tt",        "<infile> two words", "--ta",
        v.Artist, "--tl", "-V 0", "--add-id3v2", "/music/a b.mp3",     "/tmp/run/temp.mp3"};
    EXPECT_EQ(expected, BuildEncoderArguments(tpl, v));

    TEncoderValues d;
    d.InFile = "C:\\x.mp3";
    d.OutFile = "C:\\tmp\\run\\temp.wav";
    EXPECT_EQ((std::vector<std::string>{"--decode", "/x.mp3", "/tmp/run/temp.wav"}),
              BuildEncoderArguments(" --decode \"<infile>\" \"<outfile>\"", d));
    // No bitrate option at all leaves no empty argument behind.
    d.Bitrate.clear();
    EXPECT_EQ((std::vector<std::string>{"-h"}), BuildEncoderArguments("<BITRATE> -h", d));
}

TEST(EncoderArguments, BitrateWordsForCbrAndVbr) {
    TConvertSettings s;
    s.BitrateText = "96";
    EXPECT_EQ(" -b 96", EncoderBitrateText(s));
    s.Cbr = false;
    s.Vbr = true;
    s.VbrQuality = 7; // "ultra"
    EXPECT_EQ(" -V 0", EncoderBitrateText(s));
    s.VbrQuality = 0; // "lowest"
    EXPECT_EQ(" -V 7", EncoderBitrateText(s));
    s.Vbr = false;
    EXPECT_EQ("", EncoderBitrateText(s));
}

TEST(EncoderArguments, SplittingAndProgramPath) {
    EXPECT_EQ((std::vector<std::string>{"a", "b c", "", "d"}),
              SplitArgumentTemplate("  a \"b c\" \"\" d "));
    EXPECT_EQ("C:\\prog files\\enc", EncoderProgramPath("\"C:\\prog files\\enc\""));
    // Read as a command line: a quote opens a part that runs to the end.
    EXPECT_EQ("C:\\enc", EncoderProgramPath("C:\\enc\""));
    EXPECT_EQ("lame", EncoderProgramPath("C:\\no\\such\\folder\\lame.exe"));
    EXPECT_EQ("lame", EncoderProgramPath(""));
    EXPECT_EQ("C:\\no\\such\\enc.exe", EncoderProgramPath("C:\\no\\such\\enc.exe"));
}

// ---- Copying -----------------------------------------------------------------

TEST(TrackManagerUpdate, CopiesRenamesAndWritesACheckedDatabase) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "a/one.mp3"));
    t.Add(t.PcFile("v11_only.mp3", "b/two.mp3"));
    t.Add(t.PcM4a("three.m4a"));
    t.M().Options.cbRNTO = true;
    t.M().Options.comboRNTO = "<artist> - <title><ext>";
    t.M().Model.SyncAllMusic();
    t.Update();

    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(t.Logged("All files were successfuly copied."));
    EXPECT_TRUE(t.Logged("Copying file: one.mp3"));
    EXPECT_TRUE(fs::exists(t.Card + "/mobile/audio/Björk - Jóga.mp3"));
    EXPECT_TRUE(fs::exists(t.Card + "/mobile/audio/Sigur Rós - Café.mp3"));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(0u, t.Field(r, "FileName").rfind("E:\\mobile\\audio\\", 0)) << r;
    const auto check = DatabaseChecker::Check(t.Db());
    EXPECT_TRUE(check.Ok()) << check.Error;
    EXPECT_EQ(3, check.Tracks);
    EXPECT_EQ(1, t.Ui.Beeps);
    EXPECT_FALSE(t.M().IsBusy());

    // A second run copies nothing: every track lies on the card already.
    t.LogLines.clear();
    t.Update();
    EXPECT_FALSE(t.Logged("Copying file"));
    EXPECT_TRUE(t.Logged("Mobile updated!"));
}

TEST(TrackManagerUpdate, SameFileOnTheCardIsNotCopiedAgainButANewerOneIs) {
    TCardRun t;
    const std::string src = t.PcFile("v23_latin1_cbr.mp3", "one.mp3");
    const std::string src2 = t.PcFile("v11_only.mp3", "two.mp3");
    fs::create_directories(t.Card + "/mobile/audio");
    // The same bytes and time: not copied. The same size but another time: copied.
    fs::copy_file(ToLinuxPath(src), t.Card + "/mobile/audio/one.mp3",
                  fs::copy_options::overwrite_existing);
    fs::last_write_time(t.Card + "/mobile/audio/one.mp3", fs::last_write_time(ToLinuxPath(src)));
    BvTest::WriteWholeFile(t.Card + "/mobile/audio/two.mp3",
                           std::string(fs::file_size(ToLinuxPath(src2)), 'x'));
    fs::last_write_time(t.Card + "/mobile/audio/two.mp3",
                        fs::last_write_time(ToLinuxPath(src2)) - std::chrono::hours(5));
    t.Add(src);
    t.Add(src2);
    t.Update();
    EXPECT_TRUE(t.Logged("No sense to copy one.mp3. Same file already exists.")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Copying file: one.mp3"));
    EXPECT_TRUE(t.Logged("Copying file: two.mp3"));
    EXPECT_EQ(ReadWholeFile(ToLinuxPath(src2)), ReadWholeFile(t.Card + "/mobile/audio/two.mp3"));
    EXPECT_EQ("E:\\mobile\\audio\\one.mp3", t.Field(0, "FileName"));
}

TEST(TrackManagerUpdate, NewTrackNeverOverwritesTheCardFileOfAnotherRow) {
    TCardRun t;
    fs::create_directories(t.Card + "/mobile/audio");
    const std::string onCard = t.Card + "/mobile/audio/song.mp3";
    fs::copy_file(TagFixture("v11_only.mp3"), onCard);
    const std::string cardBytes = ReadWholeFile(onCard);
    ASSERT_EQ(0, t.Add("E:\\mobile\\audio\\song.mp3"));
    // Another recording with the same file name, not yet on the card.
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "song.mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_EQ(cardBytes, ReadWholeFile(onCard));
    EXPECT_EQ("E:\\mobile\\audio\\song.mp3", t.Field(0, "FileName"));
    EXPECT_EQ("E:\\mobile\\audio\\song (2).mp3", t.Field(1, "FileName"));
    EXPECT_EQ(ReadWholeFile(TagFixture("v23_latin1_cbr.mp3")),
              ReadWholeFile(t.Card + "/mobile/audio/song (2).mp3"));
    EXPECT_EQ(2, DatabaseChecker::Check(t.Db()).Tracks);
}

TEST(TrackManagerUpdate,
     NameTakenByAnotherProcessDuringTheRunIsNeverOverwrittenAndOnlyThatTrackIsLeftOut) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    fs::create_directories(t.Card + "/mobile/audio");
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Add(t.PcFile("v11_only.mp3", "two.mp3"));
    const std::string theirs = t.Card + "/mobile/audio/two.mp3";
    bool taken = false;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        if (taken)
            return;
        taken = true;
        // Another program writes the name the run is about to give the second track.
        const std::string command = "printf 'their file' > '" + theirs + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
    };
    t.Update();
    ASSERT_TRUE(taken);
    EXPECT_EQ("their file", ReadWholeFile(theirs));
    EXPECT_TRUE(t.Logged("Cannot create E:\\mobile\\audio\\two.mp3")) << t.AllLog();
    // That one track is left out; the run goes on and lists what it put on the card.
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
    EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
    EXPECT_EQ("E:\\mobile\\audio\\one.mp3", t.Field(0, "FileName"));
    EXPECT_EQ(t.Folder.Path("pc/two.mp3"), ToLinuxPath(t.Field(1, "FileName")));
    // No partial copy is left beside it.
    for (const auto& e : fs::directory_iterator(t.Card + "/mobile/audio"))
        EXPECT_NE('.', e.path().filename().string()[0]) << e.path();
}

TEST(TrackManagerUpdate, DatabaseListsOnlyEntriesThatNameARow) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Add(t.PcFile("v11_only.mp3", "two.mp3"));
    t.M().ListBoxPlayLists.Items.Add("Mix");
    for (const char* e : {"1", " ", "7", "-1", "0"})
        t.M().Model.PlaylistTracks[1].Add(e);
    t.Update();
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const auto db = DatabaseChecker::Check(t.Db());
    EXPECT_TRUE(db.Ok()) << db.Error;
    EXPECT_EQ(2, db.Tracks);
    // Read back, "Mix" holds the two entries that named a row, in their order.
    t.M().btnResetProgClick();
    t.M().ReadiTuneDB1Click();
    t.Pump();
    ASSERT_EQ(2, t.M().ListBoxPlayLists.Items.Count());
    EXPECT_EQ("Mix", t.M().ListBoxPlayLists.Items[1]);
    const TStringList& mix = t.M().Model.PlaylistTracks[1];
    ASSERT_EQ(2, mix.Count());
    EXPECT_EQ("E:\\mobile\\audio\\two.mp3", t.Field(StrToInt(mix[0]), "FileName"));
    EXPECT_EQ("E:\\mobile\\audio\\one.mp3", t.Field(StrToInt(mix[1]), "FileName"));
}

TEST(TrackManagerUpdate, NotEnoughSpaceWarnsBeforeStarting) {
    TCardRun t;
    for (int i = 0; i < 5; ++i) {
        t.Add(t.PcFile("v23_latin1_cbr.mp3",
                       std::string("t").append(std::to_string(i)).append(".mp3")));
        t.M().Model.TrackListHolder.StringsByName("Size").Put(i, "1048576");
    }
    t.M().Seams.FreeSpace = [](char) { return int64_t(1048576); };
    t.M().btnUpdateMobileClick();
    ASSERT_EQ(1u, t.Ui.Warnings.size());
    EXPECT_EQ("Not enough space to store files on mobile.\rYou need to free 4096 Kbytes.",
              t.Ui.Warnings[0]);
    EXPECT_FALSE(t.M().IsBusy());
    EXPECT_FALSE(fs::exists(t.Card + "/mobile"));
}

TEST(TrackManagerUpdate, CardTooSmallSkipsToTheDeletedListAndGoesOn) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    const std::string big = t.PcFile("v23_latin1_cbr.mp3", "big.mp3");
    const std::string small = t.PcFile("v24_utf8_vbr.mp3", "small.mp3");
    t.Add(big);
    t.Add(small);
    t.M().Options.cbCheckSpace = true;
    t.M().Options.cbAutoEncode = true; // the start check is skipped, each file is tested
    t.M().Options.cbBitrate = "320";
    // Room for the small file only, beside the room kept for the database.
    const int64_t room = DatabaseRoomNeeded(t.M().Model.Snapshot(t.M().ListBoxPlayLists.Items));
    t.M().Seams.FreeSpace = [room](char) { return 20000 + room; };
    t.Update();
    EXPECT_TRUE(t.Logged("Not enough space! Skeeping file big.mp3")) << t.AllLog();
    EXPECT_TRUE(fs::exists(t.Card + "/mobile/audio/small.mp3"));
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/big.mp3"));
    ASSERT_EQ(1, t.M().Model.TrackCount());
    EXPECT_EQ(big, t.M().Model.DeletedHolder.StringsByName("FileName")[0]);
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
}

TEST(TrackManagerUpdate, MissingSourceIsLoggedAndSkipped) {
    TCardRun t;
    const std::string gone = t.PcFile("v23_latin1_cbr.mp3", "gone.mp3");
    t.Add(gone);
    t.Add(t.PcFile("v11_only.mp3", "here.mp3"));
    fs::remove(ToLinuxPath(gone));
    t.Update();
    EXPECT_TRUE(t.Logged("File not found, skipped: " + gone)) << t.AllLog();
    EXPECT_TRUE(fs::exists(t.Card + "/mobile/audio/here.mp3"));
    EXPECT_FALSE(t.Logged("All files were successfuly copied."));
    EXPECT_TRUE(t.Logged("1 of 2 files could not be copied."));
    // The database lists only what lies on the card.
    EXPECT_TRUE(t.Logged("left out of the database"));
    EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
}

// A source whose name holds ":" (any Linux name may) is added by the Add command and found
// again at the update, with renaming off and on: its card file is there and listed.
TEST(TrackManagerUpdate, SourceNamedWithAColonIsCopiedAndListed) {
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "renaming on" : "renaming off");
        TCardRun t;
        const std::string colon = t.PcFile("v11_only.mp3", "Live: at home.mp3");
        const std::string m4a = t.PcM4a("Act 1: Scene 2.m4a");
        t.Ui.FileChoices.push_back({true, {colon, m4a}});
        t.M().btnAddFileClick();
        ASSERT_EQ(2, t.M().Model.TrackCount()) << "both files were added";
        // A track's title taken from its name shows the colon as it is.
        EXPECT_EQ("Act 1: Scene 2", t.Field(1, "Title"));
        t.M().Options.cbRNTO = rename;
        t.M().Options.comboRNTO = "<title><ext>";
        t.Update();
        EXPECT_FALSE(t.Logged("File not found")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        for (int r = 0; r < 2; ++r) {
            const std::string onCard = t.Field(r, "FileName");
            EXPECT_EQ(0u, onCard.rfind("E:\\mobile\\audio\\", 0)) << onCard;
            EXPECT_TRUE(fs::exists(ToLinuxPath(onCard))) << onCard;
        }
        // Every name on the card is one a FAT card holds: the colon is not carried there.
        for (const auto& e : fs::directory_iterator(t.Card + "/mobile/audio"))
            EXPECT_TRUE(IsCardFileName(e.path().filename().string())) << e.path();
        const auto check = DatabaseChecker::Check(t.Db());
        EXPECT_TRUE(check.Ok()) << check.Error;
        EXPECT_EQ(2, check.Tracks);
    }
    // A name's escaped colon, backslash and byte that is no UTF-8 are each refused as such.
    EXPECT_EQ("Live_ at home.mp3", CardFileName("Live\xEF\x9C\xBA at home.mp3"));
    EXPECT_EQ("AC_DC.mp3", CardFileName("AC\xEF\x9D\x9C"
                                        "DC.mp3"));
    EXPECT_EQ("caf_.mp3", CardFileName("caf\xEF\x9F\xA9.mp3"));
}

// However the rename template reads, the card file ends with the track's extension, so the
// phone knows it for a track.
TEST(TrackManagerUpdate, RenamedCardFileAlwaysEndsWithTheTracksExtension) {
    for (const char* renameTemplate : {"", "<size>", "<title>.x", "<title>.MP3"}) {
        SCOPED_TRACE(renameTemplate);
        TCardRun t;
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
        t.Add(t.PcM4a("two.m4a"));
        t.M().Options.cbRNTO = true;
        t.M().Options.comboRNTO = renameTemplate;
        t.M().Model.SyncAllMusic();
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(t.Card + "/mobile/audio"))
            names.push_back(e.path().filename().string());
        ASSERT_EQ(2u, names.size());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string ext = LowerCase(fs::path(name).extension().string());
            EXPECT_TRUE(ext == ".mp3" || ext == ".m4a") << name;
        }
        EXPECT_EQ(2, DatabaseChecker::Check(t.Db()).Tracks);
    }
}

TEST(TrackManagerUpdate, StopDuringACopyKeepsTheOldDatabase) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    const std::string bigPath = t.Folder.Path("pc/big.mp3");
    {
        std::string bytes = ReadWholeFile(TagFixture("v23_latin1_cbr.mp3"));
        std::string big;
        while (big.size() < 3 * FileCopyBlockSize)
            big += bytes;
        WriteWholeFile(bigPath, big);
    }
    t.Add(WindowsPathOf(bigPath));
    TLatch copying, stopped;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        copying.CountDown();
        stopped.Wait();
    };
    t.M().btnUpdateMobileClick();
    EXPECT_TRUE(t.M().IsBusy());
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    // Commands that would change the track list are refused meanwhile.
    t.M().btnUpdateMobileClick();
    t.M().btnResetProgClick();
    t.M().ReadiTuneDB1Click();
    t.M().btnScanMobileClick();
    EXPECT_EQ(4u, t.Ui.Messages.size());
    EXPECT_EQ(1, t.M().Model.TrackCount());
    t.M().btnCancelClick();
    stopped.CountDown();
    t.Pump();
    EXPECT_EQ(OldDatabase(), t.Db());
    EXPECT_TRUE(t.Logged("Update stopped.")) << t.AllLog();
    EXPECT_FALSE(t.Logged("Mobile updated!"));
    EXPECT_FALSE(t.Logged("All files were successfuly copied."));
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/big.mp3"));
    EXPECT_EQ(WindowsPathOf(bigPath), t.Field(0, "FileName"));
    EXPECT_TRUE(t.M().TransFlashTimer.Enabled);
    EXPECT_EQ(1, t.Ui.Beeps);
}

TEST(TrackManagerUpdate, CardFolderVanishingMidRunEndsItClearly) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Add(t.PcFile("v11_only.mp3", "two.mp3"));
    TLatch copying, pulled;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        if (copying.Done())
            return;
        copying.CountDown();
        pulled.Wait();
    };
    t.M().btnUpdateMobileClick();
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    fs::remove_all(t.Card);
    pulled.CountDown();
    t.Pump();
    EXPECT_TRUE(t.Logged("The memory card E: is not there.")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Update failed."));
    EXPECT_FALSE(t.Logged("Mobile updated!"));
    EXPECT_EQ(0, t.M().Model.DeletedHolder.StringsByName("FileName").Count());
    EXPECT_EQ(2, t.M().Model.TrackCount());
    // The card's folder was not made again by the run.
    EXPECT_FALSE(fs::exists(t.Card));
}

TEST(TrackManagerUpdate, ReadOnlyCardFailsAndKeepsTheOldDatabase) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    fs::create_directories(t.Card + "/mobile/audio");
    bool mounted = false;
    if (geteuid() == 0) {
        mounted =
            mount(t.Card.c_str(), t.Card.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, t.Card.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!mounted)
            GTEST_SKIP() << "cannot make a read-only folder as root here";
    } else {
        for (const char* d : {"", "/mobile", "/mobile/audio", "/iTunes", "/iTunes/iTunes_Control",
                              "/iTunes/iTunes_Control/iTunes"})
            chmod((t.Card + d).c_str(), 0555);
    }
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Update();
    if (mounted)
        umount(t.Card.c_str());
    else
        for (const char* d : {"", "/mobile", "/mobile/audio", "/iTunes", "/iTunes/iTunes_Control",
                              "/iTunes/iTunes_Control/iTunes"})
            chmod((t.Card + d).c_str(), 0755);
    EXPECT_EQ(OldDatabase(), t.Db());
    EXPECT_TRUE(t.Logged("Copying failed:")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Update failed."));
    EXPECT_FALSE(t.Logged("Mobile updated!"));
    EXPECT_FALSE(t.Logged("All files were successfuly copied."));
    // The user is told: the log is brought into view and a box names the reason; the
    // overall bar shows that the run did not get through.
    ASSERT_EQ(1u, t.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, t.Ui.Warnings[0].find("Copying failed:")) << t.Ui.Warnings[0];
    EXPECT_NE(std::string::npos, t.Ui.Warnings[0].find("Update failed.")) << t.Ui.Warnings[0];
    EXPECT_GE(t.Ui.LogShown, 1);
    EXPECT_LT(t.State().ProgressAllPos, t.State().ProgressAllMax);
}

TEST(TrackManagerUpdate, DatabaseThatCannotBeWrittenFailsTheRunAfterTheCopy) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    // A read-only database file is refused even to root, so the copy pass succeeds
    // and only the database write fails.
    chmod(t.DbPath().c_str(), 0444);
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Update();
    chmod(t.DbPath().c_str(), 0644);
    // No database lists the copy the run made: it goes again, and the row is the PC's.
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/one.mp3"));
    EXPECT_TRUE(t.Logged("1 file this run put on the memory card was removed")) << t.AllLog();
    EXPECT_EQ(t.Folder.Path("pc/one.mp3"), ToLinuxPath(t.Field(0, "FileName")));
    EXPECT_TRUE(t.Logged("Could not write iTunesDB:")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Update failed."));
    EXPECT_FALSE(t.Logged("Mobile updated!"));
    EXPECT_FALSE(t.Logged("Update stopped."));
    EXPECT_EQ(OldDatabase(), t.Db());
    // No temporary file of the failed write is left beside the database.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(t.DbPath()).parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(1, files);
    EXPECT_FALSE(t.M().IsBusy());
    EXPECT_EQ(1, t.Ui.Beeps);
    ASSERT_EQ(1u, t.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, t.Ui.Warnings[0].find("Could not write iTunesDB:"))
        << t.Ui.Warnings[0];
    EXPECT_GE(t.Ui.LogShown, 1);
}

TEST(TrackManagerUpdate, AbsentCardIsRefusedAtTheStart) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    fs::remove_all(t.Card);
    t.M().btnUpdateMobileClick();
    ASSERT_EQ(1u, t.Ui.Warnings.size());
    EXPECT_EQ("The memory card E: is not there.", t.Ui.Warnings[0]);
    EXPECT_FALSE(t.M().IsBusy());
}

TEST(TrackManagerUpdate, StopWithoutARunOnlySetsTheFlag) {
    TCardRun t;
    t.M().TransFlashTimer.Enabled = false;
    t.M().btnCancelClick();
    EXPECT_EQ(1, t.M().Model.CancelRequested.load());
    EXPECT_TRUE(t.M().TransFlashTimer.Enabled);
    EXPECT_EQ(0, t.Ui.Beeps);
}

// ---- Re-encoding with the real encoder -----------------------------------------

namespace {

void ReencodeOptions(TTrackManager& m, int format) {
    m.Options.cbAutoEncode = true;
    m.Options.cbBitrate = "112";
    m.Options.comboM4ABitrate = "64";
    m.Options.rbM4A_CBR = true;
    m.Options.ComboFormat = format;
    m.Options.comboConverters = "lame";
}

} // namespace

TEST(TrackManagerConvert, Mp3AboveTheLimitIsReencodedByLame) {
    TCardRun t;
    ReencodeOptions(t.M(), 0);
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud.mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("Encoding file: loud.mp3")) << t.AllLog();
    EXPECT_TRUE(t.Logged("loud.mp3 was converted"));
    EXPECT_TRUE(t.Logged("All files were successfuly encoded."));
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    EXPECT_EQ("E:\\mobile\\audio\\loud.mp3", t.Field(0, "FileName"));
    EXPECT_EQ("64", t.Field(0, "BitRate"));
    EXPECT_EQ(IntToStr(fs::file_size(t.Card + "/mobile/audio/loud.mp3")), t.Field(0, "Size"));
    const TTrackRowSnapshot row = t.M().BuildMp3Row("E:\\mobile\\audio\\loud.mp3");
    EXPECT_NEAR(64, StrToInt(row.BitRate), 6);
    // The private folder of the run is gone.
    EXPECT_TRUE(t.UpdateJob().Convert.TempFolder.empty());
}

// The encoder reads no AAC: an M4A above the limit is decoded through the codec library
// and encoded to the chosen format like any other track above it.
TEST(TrackManagerConvert, M4aAboveTheLimitIsReencodedToEitherFormat) {
    for (int format : {0, 1}) {
        SCOPED_TRACE(format == 0 ? "to MP3" : "to M4A");
        TCardRun t;
        ReencodeOptions(t.M(), format);
        t.M().Options.cbBitrate = "128";
        const std::string source = t.PcM4a("aac.m4a", 5.0, 256);
        t.Add(source);
        ASSERT_GT(StrToInt(t.Field(0, "BitRate")), 128);
        t.Update();
        EXPECT_TRUE(t.Logged("Decoding file: aac.m4a")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Encoding file: aac.m4a"));
        EXPECT_TRUE(t.Logged("All files were successfuly encoded.")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!"));
        const std::string ext = format == 0 ? ".mp3" : ".m4a";
        const std::string card = "E:\\mobile\\audio\\aac" + ext;
        EXPECT_EQ(card, t.Field(0, "FileName"));
        EXPECT_EQ("64", t.Field(0, "BitRate"));
        const std::string linux = t.Card + "/mobile/audio/aac" + ext;
        ASSERT_TRUE(fs::exists(linux));
        EXPECT_EQ(IntToStr(fs::file_size(linux)), t.Field(0, "Size"));
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/aac" + (format == 0 ? ".m4a" : ".mp3")));
        // The card file is what the row says: the conversion bitrate, the source's length.
        const int64_t sourceMs = PlayingTimeMs(source);
        const int64_t cardMs = PlayingTimeMs(card);
        EXPECT_NEAR(5000, sourceMs, 100);
        EXPECT_NEAR(sourceMs, cardMs, 100);
        const int64_t kbps = static_cast<int64_t>(fs::file_size(linux)) * 8 / cardMs;
        EXPECT_NEAR(64, kbps, 10);
        if (format == 0) {
            EXPECT_NEAR(64, StrToInt(t.M().BuildMp3Row(card).BitRate), 6);
        }
        const DatabaseChecker::TResult db = DatabaseChecker::Check(t.Db());
        ASSERT_TRUE(db.Ok()) << db.Error;
        EXPECT_EQ(1, db.Tracks);
    }
}

// Where the encoding fails, an M4A that decodes goes to the card as it is, and the log says
// why; one whose audio does not decode is left out.
TEST(TrackManagerConvert, M4aThatDecodesButCannotBeReencodedIsCopiedAsItIs) {
    struct Case {
        const char* name;
        int format;
        bool failingEncoder;
        bool undecodable; // its boxes are sound, its AAC data is not
        const char* why;
    };
    const Case cases[] = {
        {"the encoder fails", 0, true, false, "The encoder failed (exit code 3)."},
        // A source that does not decode is no track to copy: it is left out.
        {"the AAC data cannot be decoded", 1, false, true, "aac.m4a holds no playable audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        ReencodeOptions(t.M(), c.format);
        t.M().Options.cbBitrate = "128";
        if (c.failingEncoder) {
            const std::string encoder = t.Folder.Path("failing-encoder");
            WriteWholeFile(encoder, "#!/bin/sh\necho 'cannot encode' >&2\nexit 3\n");
            fs::permissions(encoder, fs::perms::owner_all);
            t.M().Options.comboConverters = WindowsPathOf(encoder);
        }
        const std::string source = t.PcM4a("aac.m4a", 2.0, 256);
        if (c.undecodable) {
            std::string bytes = ReadWholeFile(ToLinuxPath(source));
            const size_t mdat = bytes.find("mdat");
            ASSERT_NE(std::string::npos, mdat);
            std::fill(bytes.begin() + long(mdat) + 4,
                      bytes.begin() + long(std::min(bytes.size(), mdat + 60000)), '\xFF');
            WriteWholeFile(ToLinuxPath(source), bytes);
        }
        t.Add(source);
        const std::string listedBitRate = t.Field(0, "BitRate");
        t.Update();
        if (c.undecodable) {
            EXPECT_TRUE(t.Logged(c.why)) << t.AllLog();
            EXPECT_FALSE(t.Logged("copied as it is")) << t.AllLog();
            EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
            EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/aac.m4a"));
            EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/aac.mp3"));
            EXPECT_EQ(0, DatabaseChecker::Check(t.Db()).Tracks);
            continue;
        }
        EXPECT_TRUE(t.Logged(std::string("aac.m4a could not be re-encoded, so it was copied as "
                                         "it is: ") +
                             c.why))
            << t.AllLog();
        EXPECT_TRUE(t.Logged("1 of 1 files could not be encoded.")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!"));
        EXPECT_FALSE(t.Logged("tracks are missing"));
        EXPECT_EQ("E:\\mobile\\audio\\aac.m4a", t.Field(0, "FileName"));
        EXPECT_EQ(listedBitRate, t.Field(0, "BitRate"));
        EXPECT_EQ(ReadWholeFile(ToLinuxPath(source)),
                  ReadWholeFile(t.Card + "/mobile/audio/aac.m4a"));
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/aac.mp3"));
        EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
    }
}

TEST(TrackManagerConvert, Mp3IsReencodedToM4aThroughTheCodecLayer) {
    TCardRun t;
    ReencodeOptions(t.M(), 1);
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "song.mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("Decoding file: song.mp3")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    const std::string card = t.Card + "/mobile/audio/song.m4a";
    ASSERT_TRUE(fs::exists(card));
    EXPECT_EQ("E:\\mobile\\audio\\song.m4a", t.Field(0, "FileName"));
    EXPECT_EQ("64", t.Field(0, "BitRate"));
    const int32_t seconds = CodecGate::gettime("E:\\mobile\\audio\\song.m4a");
    EXPECT_EQ(2, seconds);
    const auto kbps = static_cast<int64_t>(fs::file_size(card)) * 8 / 1000 / seconds;
    EXPECT_GT(kbps, 40);
    EXPECT_LT(kbps, 90);
    EXPECT_TRUE(DatabaseChecker::Check(t.Db()).Ok());
}

namespace {

// The playing time in milliseconds of every track record of a database.
std::vector<uint32_t> TrackLengthsMs(const std::string& db) {
    std::vector<uint32_t> lengths;
    for (const DatabaseChecker::TRecord& r : DatabaseChecker::Check(db).Records)
        if (r.Tag == "tihm" && r.Offset + 44 <= db.size()) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v = (v << 8) | uint8_t(db[r.Offset + 40 + k]);
            lengths.push_back(v);
        }
    return lengths;
}

} // namespace

// The encoder takes random bytes or a cut file for MP3 and says it succeeded; the run
// must not put the few frames it makes onto the phone as the track.
TEST(TrackManagerConvert, DamagedSourceIsLeftOutAndCountedMissing) {
    TAudioFixtureFolder sources;
    const std::string wav = sources.Path("tone.wav");
    WriteSineWav(wav, 4.0);
    const std::string mp3 = sources.Path("tone.mp3");
    ASSERT_EQ(0, std::system(("lame --quiet -b 192 '" + wav + "' '" + mp3 + "'").c_str()));
    const std::string audio = ReadWholeFile(mp3);
    std::mt19937 random(33);
    std::string noise(500000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    const std::string noiseAfterHead = audio.substr(0, 2000) + noise.substr(0, audio.size() - 2000);
    const char* unreadable = "damaged.mp3 changed since it was added and is no readable MP3";
    // Of the size it was added with: that it changed cannot be told, only what it is now.
    const char* noLength = "damaged.mp3 holds no playable audio (";
    const char* tooShort = "Could not convert damaged.mp3: the encoded file plays 0.";
    struct Case {
        const char* name;
        int format;
        std::string damaged; // what the file holds at the update
        const char* why;
    };
    const Case cases[] = {
        {"random bytes, to MP3", 0, noise, unreadable},
        {"random bytes, to M4A", 1, noise, unreadable},
        // Its size is the same as when it was added, so only its contents betray it.
        {"random bytes of the listed size", 0, noise.substr(0, audio.size()), noLength},
        // Cut inside the VBR header of its first frame.
        {"cut short", 0, audio.substr(0, 200), unreadable},
        // Its first frames and their VBR header say four seconds; the rest is noise, which
        // the encoder skips and still ends well, with a file of a fraction of that.
        {"sound head, noise after, to MP3", 0, noiseAfterHead, tooShort},
        {"sound head, noise after, to M4A", 1, noiseAfterHead, tooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        ReencodeOptions(t.M(), c.format);
        const std::string damaged = t.Folder.Path("pc/damaged.mp3");
        const std::string sound = t.Folder.Path("pc/sound.mp3");
        fs::copy_file(mp3, damaged);
        fs::copy_file(mp3, sound);
        t.Add(WindowsPathOf(damaged));
        t.Add(WindowsPathOf(sound));
        WriteWholeFile(damaged, c.damaged);
        t.Update();
        EXPECT_TRUE(t.Logged("Copying file: sound.mp3")) << t.AllLog();
        EXPECT_FALSE(t.Logged("Copying file: damaged.mp3")) << t.AllLog();
        EXPECT_TRUE(t.Logged(c.why)) << t.AllLog();
        EXPECT_TRUE(t.Logged("1 of 2 files could not be encoded.")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!"));
        EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/damaged.mp3"));
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/damaged.m4a"));
        EXPECT_EQ(WindowsPathOf(damaged), t.Field(0, "FileName"));
        const DatabaseChecker::TResult db = DatabaseChecker::Check(t.Db());
        ASSERT_TRUE(db.Ok()) << db.Error;
        EXPECT_EQ(1, db.Tracks);
        for (uint32_t ms : TrackLengthsMs(t.Db()))
            EXPECT_NEAR(4000, ms, 100);
    }
}

// The setting keeps the edit's text, quoted when the path has a blank; the program run is the
// file that text names, never the text with its quotes nor the path cut at its first blank.
TEST(EncoderArguments, ProgramPathReadsTheSettingAsTheFileEditDoes) {
    TAudioFixtureFolder folder;
    const std::string dir = folder.Path("my encoders");
    fs::create_directories(dir + "/sub dir");
    std::ofstream(dir + "/lame enc").put('x');
    const std::string exe = WindowsPathOf(dir + "/lame enc");
    const std::string sub = WindowsPathOf(dir + "/sub dir");
    struct Case {
        const char* name;
        std::string setting;
        std::string program;
    };
    const Case cases[] = {
        {"quoted path with blanks", "\"" + exe + "\"", exe},
        {"existing path with blanks, unquoted", exe, exe},
        {"quoted path and an argument", "\"" + exe + "\" --quiet", exe},
        {"blanks around the quotes", "  \"" + exe + "\"  ", exe},
        {"existing folder with its separator", sub + "\\", sub},
        {"Linux path", dir + "/lame enc", dir + "/lame enc"},
        {"missing path with a blank is a command line", "C:\\no such\\enc -b", "C:\\no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.program, EncoderProgramPath(c.setting));
    }
}

TEST(TrackManagerConvert, QuotedEncoderPathWithABlankRuns) {
    TCardRun t;
    ReencodeOptions(t.M(), 0);
    const std::string dir = t.Folder.Path("Program Files/lame dir");
    fs::create_directories(dir);
    const char* found = nullptr;
    for (const char* candidate : {"/usr/bin/lame", "/usr/local/bin/lame"})
        if (fs::exists(candidate))
            found = candidate;
    ASSERT_NE(nullptr, found) << "the lame encoder is not installed";
    fs::create_symlink(found, dir + "/lame");
    t.M().Options.comboConverters = "\"" + WindowsPathOf(dir + "/lame") + "\"";
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud.mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("loud.mp3 was converted")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    EXPECT_EQ("64", t.Field(0, "BitRate"));
    // The setting itself keeps its quotes.
    EXPECT_EQ('"', t.M().Options.comboConverters.front());
}

TEST(TrackManagerConvert, MissingEncoderFailsTheRunAndKeepsTheOldDatabase) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    ReencodeOptions(t.M(), 0);
    t.M().Options.comboConverters = "\"C:\\no\\such\\encoder\"";
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud.mp3"));
    t.Add(t.PcFile("v24_utf8_vbr.mp3", "quiet.mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("cannot be used: the file does not exist")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Update failed."));
    EXPECT_FALSE(t.Logged("All files were successfuly encoded."));
    EXPECT_FALSE(t.Logged("Copying file")) << "nothing is copied before the encoder is checked";
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/quiet.mp3"));
    EXPECT_EQ(OldDatabase(), t.Db());
}

// An encoder that is there but will not start fails every worker that takes a track at
// once: the run fails, and says why once, not once per worker.
TEST(TrackManagerConvert, AnEncoderThatWillNotStartIsNamedOnce) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    ReencodeOptions(t.M(), 0);
    const std::string encoder = t.Folder.Path("bin/lame");
    fs::create_directories(t.Folder.Path("bin"));
    WriteWholeFile(encoder, "#!/no/such/interpreter\n");
    fs::permissions(encoder, fs::perms::owner_all);
    t.M().Options.comboConverters = "\"" + WindowsPathOf(encoder) + "\"";
    for (int i = 0; i < 8; ++i)
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud" + std::to_string(i) + ".mp3"));
    t.Update();
    EXPECT_TRUE(t.Logged("Update failed.")) << t.AllLog();
    std::map<std::string, int> seen;
    for (const std::string& line : t.LogLines)
        ++seen[line];
    for (const auto& [line, times] : seen) {
        if (line.find("ncod") != std::string::npos && line.find("failed") != std::string::npos) {
            EXPECT_EQ(1, times) << line << "\n" << t.AllLog();
        }
    }
    EXPECT_EQ(OldDatabase(), t.Db());
}

TEST(TrackManagerConvert, FailingEncodingLeavesTheTrackOffTheCardAndGoesOn) {
    TCardRun t;
    ReencodeOptions(t.M(), 0);
    // Not MP3 audio at all: the encoder ends with an error.
    const std::string broken = t.Folder.Path("pc/broken.mp3");
    WriteWholeFile(broken, std::string(40000, 'x'));
    t.Add(WindowsPathOf(broken));
    t.M().Model.TrackListHolder.StringsByName("BitRate").Put(0, "320");
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "good.mp3"));
    t.Update();
    // It never changed: the log says what it is, not that it changed.
    EXPECT_TRUE(t.Logged("broken.mp3 holds no playable audio (")) << t.AllLog();
    EXPECT_FALSE(t.Logged("changed since it was added")) << t.AllLog();
    EXPECT_TRUE(t.Logged("good.mp3 was converted"));
    // The pass went on, but not every file was encoded, and the log says so.
    EXPECT_FALSE(t.Logged("All files were successfuly encoded."));
    EXPECT_TRUE(t.Logged("1 of 2 files could not be encoded."));
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/broken.mp3"));
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
}

TEST(TrackManagerConvert, StopDuringEncodingOrDecodingEndsTheEncoderProcess) {
    TAudioFixtureFolder sources;
    // A long source keeps the encoder busy.
    const std::string wav = sources.Path("long.wav");
    WriteSineWav(wav, 120.0);
    const std::string mp3 = sources.Path("long.mp3");
    ASSERT_EQ(0, std::system(("lame --quiet -b 192 '" + wav + "' '" + mp3 + "'").c_str()));
    for (int format : {0, 1}) {
        TCardRun t;
        t.WriteOldDb(OldDatabase());
        ReencodeOptions(t.M(), format);
        t.Add(WindowsPathOf(mp3));
        int pid = 0;
        t.M().Seams.EncoderStarted = [&](int started) {
            pid = started;
            t.M().btnCancelClick();
        };
        const std::multiset<std::string> before = WatcherDescriptors();
        t.Update();
        // Once the update reports its end, the encoder's watcher has let go of all it held.
        EXPECT_EQ(before, WatcherDescriptors()) << format;
        ASSERT_GT(pid, 0) << format;
        EXPECT_TRUE(WaitProcessGone(pid)) << format;
        EXPECT_EQ(OldDatabase(), t.Db()) << format;
        EXPECT_TRUE(t.Logged("Update stopped.")) << t.AllLog();
        EXPECT_FALSE(t.Logged("Copying file")) << format;
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/long.mp3")) << format;
        EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/long.m4a")) << format;
        EXPECT_EQ(WindowsPathOf(mp3), t.Field(0, "FileName")) << format;
    }
}

namespace {

// Resident memory of a process in MiB; -1 once it is gone.
long ResidentMiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

} // namespace

TEST(TrackManagerConvert, StoppedRunEndsOnlyAfterTheEncoderWatcherLetGo) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    ReencodeOptions(t.M(), 0);
    // An encoder that takes a moment to end once killed: it has much memory to give back.
    t.M().Options.comboConverters = BV_CHILD_HELPER;
    t.M().Options.ComboConvParams = "hold-memory 400";
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "loud.mp3"));
    std::thread stopper;
    t.M().Seams.EncoderStarted = [&](int pid) {
        stopper = std::thread([&t, pid] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (ResidentMiB(pid) >= 0 && ResidentMiB(pid) < 400 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Queue([&t] { t.M().btnCancelClick(); });
        });
    };
    const std::multiset<std::string> before = WatcherDescriptors();
    t.Update();
    const std::multiset<std::string> after = WatcherDescriptors();
    ASSERT_TRUE(stopper.joinable());
    stopper.join();
    EXPECT_TRUE(t.Logged("Update stopped.")) << t.AllLog();
    EXPECT_EQ(before, after);
    EXPECT_EQ(OldDatabase(), t.Db());
}

TEST(TrackManagerUpdate, ClosingDuringARunStopsAndWaits) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    TLatch copying, release;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        copying.CountDown();
        release.Wait();
    };
    t.M().btnUpdateMobileClick();
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    std::thread releaser([&] { release.CountDown(); });
    t.M().FormClose();
    releaser.join();
    EXPECT_FALSE(t.M().IsBusy());
    EXPECT_EQ(OldDatabase(), t.Db());
}

TEST(TrackManagerUpdate, ResultsFindTheirRowBySerialAfterRowsMoved) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "first.mp3"));
    t.Add(t.PcFile("v11_only.mp3", "second.mp3"));
    TLatch copying, release;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        if (copying.Done())
            return;
        copying.CountDown();
        release.Wait();
    };
    t.M().btnUpdateMobileClick();
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    // The row being copied goes while its copy runs; the other row moves up.
    t.M().Model.DeleteTrack(0, 0);
    release.CountDown();
    t.Pump();
    ASSERT_EQ(1, t.M().Model.TrackCount());
    EXPECT_EQ("E:\\mobile\\audio\\second.mp3", t.Field(0, "FileName"));
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_EQ(1, DatabaseChecker::Check(t.Db()).Tracks);
}

TEST(TrackManagerUpdate, TrackTooLargeForTheDatabaseIsLeftOutAndTheRestWritten) {
    TCardRun t;
    // Rows already on the card (sparse files of those sizes): nothing is copied, only the
    // database is written.
    fs::create_directories(t.Card + "/mobile/audio");
    for (const auto& [name, size] : std::vector<std::pair<std::string, uintmax_t>>{
             {"huge.mp3", 4294967296u}, {"big.mp3", 3000000000u}, {"small.mp3", 4000u}}) {
        WriteWholeFile(t.Card + "/mobile/audio/" + name, "");
        fs::resize_file(t.Card + "/mobile/audio/" + name, size);
    }
    t.M().Model.AppendTrack(
        {"A", "Huge", "", "3:5", "4294967296", "E:\\mobile\\audio\\huge.mp3", "128", "0"});
    t.M().Model.AppendTrack(
        {"A", "Big", "", "3:5", "3000000000", "E:\\mobile\\audio\\big.mp3", "128", "1"});
    t.M().Model.AppendTrack(
        {"A", "Small", "", "3:5", "4000", "E:\\mobile\\audio\\small.mp3", "128", "2"});
    t.M().Model.SyncAllMusic();
    t.Update();
    EXPECT_TRUE(t.Logged("E:\\mobile\\audio\\huge.mp3 was left out of the database: its size of "
                         "4294967296 bytes"))
        << t.AllLog();
    EXPECT_TRUE(t.Logged("Mobile updated!"));
    const auto check = DatabaseChecker::Check(t.Db());
    ASSERT_TRUE(check.Ok()) << check.Error;
    EXPECT_EQ(2, check.Tracks);
    // The master playlist names the two tracks that were written.
    EXPECT_EQ(2, check.Items / 2);
    const std::string db = t.Db();
    std::vector<uint32_t> sizes;
    for (const auto& rec : check.Records)
        if (rec.Tag == "tihm")
            sizes.push_back((uint32_t(uint8_t(db[rec.Offset + 36])) << 24) |
                            (uint32_t(uint8_t(db[rec.Offset + 37])) << 16) |
                            (uint32_t(uint8_t(db[rec.Offset + 38])) << 8) |
                            uint32_t(uint8_t(db[rec.Offset + 39])));
    EXPECT_EQ((std::vector<uint32_t>{3000000000u, 4000u}), sizes);
}

// ---- One card file per row ---------------------------------------------------

TEST(TrackManagerUpdate, TwoAlbumsWithTheSameFileNameKeepTheirOwnCardFiles) {
    TCardRun t;
    const std::string first = t.PcFile("v23_latin1_cbr.mp3", "albumA/01 - Intro.mp3");
    const std::string second = t.PcFile("v11_only.mp3", "albumB/01 - Intro.mp3");
    t.Add(first);
    t.Add(second);
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    ASSERT_TRUE(fs::exists(t.Card + "/mobile/audio/01 - Intro (2).mp3"));

    // After Reset the same two tracks come back in the other order, and again with a row
    // of the first run still on the card beside them.
    struct Case {
        const char* what;
        bool keepCardRow;
    } cases[] = {{"both from the PC", false}, {"beside the card's own row", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.M().btnResetProgClick();
        // The list was not read from the card, so the update asks first; Yes goes on.
        t.Ui.Answers.push_back(TQuestionResult::Yes);
        if (c.keepCardRow)
            t.Add("E:\\mobile\\audio\\01 - Intro.mp3");
        t.Add(second);
        t.Add(first);
        t.LogLines.clear();
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        const int rows = t.M().Model.TrackCount();
        std::set<std::string> cardFiles;
        for (int r = 0; r < rows; ++r) {
            const std::string card = t.Field(r, "FileName");
            ASSERT_EQ(0u, card.rfind("E:\\mobile\\audio\\", 0)) << card;
            cardFiles.insert(AnsiUpperCase(card));
        }
        // Each row has a card file of its own, and that file holds the row's own track.
        EXPECT_EQ(static_cast<size_t>(rows), cardFiles.size());
        const int offset = c.keepCardRow ? 1 : 0;
        EXPECT_TRUE(ReadWholeFile(ToLinuxPath(second)) ==
                    ReadWholeFile(ResolvePath(t.Field(offset, "FileName"))))
            << t.Field(offset, "FileName");
        EXPECT_TRUE(ReadWholeFile(ToLinuxPath(first)) ==
                    ReadWholeFile(ResolvePath(t.Field(offset + 1, "FileName"))))
            << t.Field(offset + 1, "FileName");
        if (c.keepCardRow) {
            EXPECT_EQ("E:\\mobile\\audio\\01 - Intro.mp3", t.Field(0, "FileName"));
            EXPECT_TRUE(ReadWholeFile(ToLinuxPath(first)) ==
                        ReadWholeFile(t.Card + "/mobile/audio/01 - Intro.mp3"));
        }
        EXPECT_EQ(rows, DatabaseChecker::Check(t.Db()).Tracks);
    }
}

TEST(TrackManagerUpdate, StopDuringACopyLeavesTheFileTheOldDatabaseListsWhole) {
    TCardRun t;
    auto bigFile = [&](const std::string& name, const std::string& fixture) {
        const std::string path = t.Folder.Path(name);
        fs::create_directories(fs::path(path).parent_path());
        const std::string bytes = ReadWholeFile(TagFixture(fixture));
        std::string big;
        while (big.size() < 3 * FileCopyBlockSize)
            big += bytes;
        WriteWholeFile(path, big);
        return WindowsPathOf(path);
    };
    const std::string v1 = bigFile("pc/old/big.mp3", "v23_latin1_cbr.mp3");
    t.Add(v1);
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const std::string card = t.Card + "/mobile/audio/big.mp3";
    const std::string cardBytes = ReadWholeFile(card);
    const std::string oldDb = t.Db();

    // Another recording under the same name goes to the same card file (the user is asked
    // first: the phone would lose the old one); Stop comes while it is copied.
    t.M().btnResetProgClick();
    t.Ui.Answers.push_back(TQuestionResult::Yes);
    t.Add(bigFile("pc/new/big.mp3", "v11_only.mp3"));
    TLatch copying, stopped;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        copying.CountDown();
        stopped.Wait();
    };
    t.M().btnUpdateMobileClick();
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    EXPECT_TRUE(cardBytes == ReadWholeFile(card)); // not truncated while the copy runs
    t.M().btnCancelClick();
    stopped.CountDown();
    t.Pump();
    EXPECT_TRUE(t.Logged("Update stopped.")) << t.AllLog();
    EXPECT_TRUE(oldDb == t.Db());
    EXPECT_TRUE(cardBytes == ReadWholeFile(card));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.Card + "/mobile/audio"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"big.mp3"}, names); // the partial copy is gone
}

// ---- Several tracks encoded at once ---------------------------------------------------

namespace {

// MP3s of a few seconds at 192 kbit/s, above the limit of ReencodeOptions, copied under
// the given names into the run's PC folder; their Windows paths in that order.
std::vector<std::string> LoudMp3s(TCardRun& t, const std::vector<std::string>& names,
                                  double seconds) {
    const std::string wav = t.Folder.Path("source.wav");
    const std::string mp3 = t.Folder.Path("source.mp3");
    WriteSineWav(wav, seconds);
    EXPECT_EQ(0, std::system(("lame --quiet -b 192 '" + wav + "' '" + mp3 + "'").c_str()));
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const std::string target = t.Folder.Path("pc/" + name);
        fs::copy_file(mp3, target, fs::copy_options::overwrite_existing);
        paths.push_back(WindowsPathOf(target));
    }
    return paths;
}

// An encoder that runs lame once another encoder of the run has started too (or after 30
// seconds alone), and writes down how many of them were under way when it went on.
std::string SideBySideEncoder(TCardRun& t) {
    const std::string marks = t.Folder.Path("marks");
    fs::create_directories(marks);
    const std::string script = t.Folder.Path("side-by-side-lame");
    WriteWholeFile(script, "#!/bin/sh\n"
                           "m='" + marks + "'\n"
                           "touch \"$m/started.$$\"\n"
                           "n=0\n"
                           "while [ $(ls \"$m\" | grep -c '^started') -lt 2 ] && [ $n -lt 600 ]; do\n"
                           "  sleep 0.05; n=$((n+1))\n"
                           "done\n"
                           "echo $(( $(ls \"$m\" | grep -c '^started') - $(ls \"$m\" | grep -c '^done') ))"
                           " > \"$m/seen.$$\"\n"
                           "lame \"$@\"; rc=$?\n"
                           "touch \"$m/done.$$\"\n"
                           "exit $rc\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// The most encoders the side-by-side encoder saw under way at once.
int MostSideBySide(TCardRun& t) {
    int most = 0;
    for (const auto& e : fs::directory_iterator(t.Folder.Path("marks")))
        if (e.path().filename().string().rfind("seen.", 0) == 0)
            most = std::max(most, std::atoi(ReadWholeFile(e.path().string()).c_str()));
    return most;
}

// The index of the log line that says text (after its time); lines.size() when none does.
size_t LinePosition(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [&](const std::string& line) {
                         return line.size() >= text.size() + 2 &&
                                line.compare(line.size() - text.size() - 2, std::string::npos,
                                             ") " + text) == 0;
                     }) -
        lines.begin());
}

} // namespace

TEST(TrackManagerConvert, TracksAreEncodedSideBySideAndListedInListOrder) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core encodes one track at a time";
    for (int format : {0, 1}) {
        TCardRun t;
        ReencodeOptions(t.M(), format);
        t.M().Options.comboConverters = SideBySideEncoder(t);
        const std::vector<std::string> names = {"e.mp3", "c.mp3", "a.mp3", "f.mp3", "b.mp3",
                                                "d.mp3"};
        // A track under the limit goes through the copy pass beside them.
        t.Add(t.PcFile("v24_utf8_vbr.mp3", "quiet.mp3"));
        for (const std::string& path : LoudMp3s(t, names, 6.0))
            t.Add(path);
        t.Update();
        EXPECT_GE(MostSideBySide(t), 2) << format;
        EXPECT_TRUE(t.Logged("All files were successfuly encoded.")) << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!"));
        // Each track's lines stay together, the tracks in list order.
        const std::string ext = format == 0 ? ".mp3" : ".m4a";
        size_t previous = 0;
        for (const std::string& name : names) {
            const std::vector<std::string> lines =
                format == 0 ? std::vector<std::string>{"Encoding file: " + name,
                                                       name + " was converted",
                                                       "Copying file: " + name}
                            : std::vector<std::string>{"Decoding file: " + name,
                                                       "Encoding file: " + name,
                                                       "Copying file: " + name};
            const size_t first = LinePosition(t.LogLines, lines[0]);
            ASSERT_LT(first, t.LogLines.size()) << name << "\n" << t.AllLog();
            EXPECT_GT(first, previous) << name << "\n" << t.AllLog();
            for (size_t k = 1; k < lines.size(); ++k)
                EXPECT_EQ(first + k, LinePosition(t.LogLines, lines[k])) << name << t.AllLog();
            previous = first;
        }
        // Every row names its card file, in the track list's order, and the database
        // lists them in that order.
        ASSERT_EQ(7, t.M().Model.TrackCount());
        const std::string db = t.Db();
        EXPECT_EQ(7, DatabaseChecker::Check(db).Tracks) << format;
        size_t at = db.find(":mobile:audio:quiet.mp3");
        ASSERT_NE(std::string::npos, at) << format;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string file = fs::path(names[i]).stem().string() + ext;
            EXPECT_EQ("E:\\mobile\\audio\\" + file, t.Field(static_cast<int>(i) + 1, "FileName"))
                << format;
            EXPECT_TRUE(fs::exists(t.Card + "/mobile/audio/" + file)) << file;
            const size_t next = db.find(":mobile:audio:" + file);
            EXPECT_TRUE(next != std::string::npos && next > at) << file;
            at = next;
        }
        EXPECT_TRUE(t.UpdateJob().Convert.TempFolder.empty());
    }
}

TEST(TrackManagerConvert, StopDuringEncodesSideBySideEndsEveryEncoder) {
    const size_t cores = std::thread::hardware_concurrency();
    if (cores < 2)
        GTEST_SKIP() << "one core encodes one track at a time";
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    ReencodeOptions(t.M(), 0);
    // Long sources keep the encoders busy.
    const std::vector<std::string> names = {"one.mp3", "two.mp3", "three.mp3", "four.mp3"};
    for (const std::string& path : LoudMp3s(t, names, 120.0))
        t.Add(path);
    const size_t together = std::min<size_t>(cores, names.size());
    std::vector<int> pids;
    t.M().Seams.EncoderStarted = [&](int pid) {
        pids.push_back(pid);
        if (pids.size() == together)
            t.M().btnCancelClick();
    };
    t.Update();
    ASSERT_EQ(together, pids.size()) << t.AllLog();
    for (int pid : pids)
        EXPECT_TRUE(WaitProcessGone(pid)) << pid;
    EXPECT_EQ(OldDatabase(), t.Db());
    EXPECT_TRUE(t.Logged("Update stopped.")) << t.AllLog();
    // Nothing the old database does not list is left on the card, and the private folder
    // of the run is gone.
    const std::string audio = t.Card + "/mobile/audio";
    EXPECT_TRUE(!fs::exists(audio) || fs::is_empty(audio));
    EXPECT_TRUE(t.UpdateJob().Convert.TempFolder.empty());
    for (int row = 0; row < t.M().Model.TrackCount(); ++row)
        EXPECT_EQ(WindowsPathOf(t.Folder.Path("pc/" + names[static_cast<size_t>(row)])),
                  t.Field(row, "FileName"));
}

TEST(TrackManagerConvert, CardFillingDuringEncodesSideBySideSkipsWhatDoesNotFit) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core encodes one track at a time";
    TCardRun t;
    ReencodeOptions(t.M(), 0);
    t.M().Options.cbCheckSpace = true;
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'h'; ++c)
        names.push_back(std::string(1, c) + ".mp3");
    for (const std::string& path : LoudMp3s(t, names, 10.0))
        t.Add(path);
    // 10 s at 64 kbit/s is about 80 KB: room for three such files beside the database's,
    // less what lies on the card already.
    const int64_t room =
        DatabaseRoomNeeded(t.M().Model.Snapshot(t.M().ListBoxPlayLists.Items)) + 3 * 100 * 1024;
    const std::string card = t.Card;
    t.M().Seams.FreeSpace = [room, card](char) {
        int64_t used = 0;
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(card, error))
            if (e.is_regular_file(error))
                used += static_cast<int64_t>(e.file_size(error));
        return std::max<int64_t>(0, room - used);
    };
    t.Update();
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Not enough space! Skeeping file")) << t.AllLog();
    // What went on the card fits in the room, and the database lists exactly that.
    std::vector<std::string> onCard;
    int64_t used = 0;
    for (const auto& e : fs::directory_iterator(t.Card + "/mobile/audio")) {
        onCard.push_back(e.path().filename().string());
        used += static_cast<int64_t>(e.file_size());
    }
    EXPECT_LE(used, 3 * 100 * 1024);
    EXPECT_GE(onCard.size(), 1u);
    EXPECT_LT(onCard.size(), names.size());
    EXPECT_EQ(static_cast<int>(onCard.size()), t.M().Model.TrackCount());
    EXPECT_EQ(static_cast<int>(onCard.size()), DatabaseChecker::Check(t.Db()).Tracks);
    for (const std::string& file : onCard)
        EXPECT_NE(std::string::npos, t.Db().find(":mobile:audio:" + file)) << file;
    EXPECT_EQ(static_cast<int>(names.size() - onCard.size()),
              t.M().Model.DeletedHolder.StringsByName("FileName").Count());
}
