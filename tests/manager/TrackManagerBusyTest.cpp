// What a run on the card holds off, how its results reach the GUI thread, the card
// read on its worker, and closing the program in the middle of a run.
#include "UpdateTestSupport.h"

#include "CardFiles.h"
#include "RtFileUtils.h"

#include <chrono>
#include <thread>

using namespace BvTest;

namespace {

using TRunKind = TTrackManager::TRunKind;

// One start or end notice from RunSink. The equality compares both fields, so a test can compare a
// whole recorded sequence with a single EXPECT_EQ.
struct TRunEvent {
    TRunKind Kind;
    bool Running;
    bool operator==(const TRunEvent& o) const { return Kind == o.Kind && Running == o.Running; }
};

// Lets gtest print a TRunEvent when a sequence comparison fails. The kind is printed as its
// integer value.
std::ostream& operator<<(std::ostream& out, const TRunEvent& e) {
    return out << static_cast<int>(e.Kind) << (e.Running ? " started" : " ended");
}

// A manager with tracks on the PC, two playlists, and a copy that waits at its
// first block until it is released.
struct THeldUpdate {
    TCardRun T;
    // The copy worker counts Copying down when it reaches the hold after its first block. It then
    // waits on Release, so the run stays in progress until the test counts Release down.
    TLatch Copying, Release;
    std::vector<TRunEvent> Events;

    // big.mp3 is the fixture's bytes repeated until the data holds at least blocks *
    // FileCopyBlockSize bytes. The last append can overshoot, so with the default of 3 the file is
    // three blocks or more, and the copy still has work left when it pauses after block one.
    explicit THeldUpdate(int blocks = 3) {
        T.WriteOldDb(OldDatabase());
        const std::string big = T.Folder.Path("pc/big.mp3");
        std::string bytes = ReadWholeFile(TagFixture("v23_latin1_cbr.mp3"));
        std::string data;
        while (data.size() < static_cast<size_t>(blocks) * FileCopyBlockSize)
            data += bytes;
        WriteWholeFile(big, data);
        T.Add(WindowsPathOf(big));
        T.Add(T.PcFile("v11_only.mp3", "two.mp3"));
        T.M().Model.UpdateAllMusic();
        // Adds a second playlist entry and puts track "1" into PlaylistTracks[1]. Rename, delete
        // and the drags onto playlist 1 then have something to act on, and a change to them would
        // show in Fingerprint.
        T.M().ListBoxPlayLists.Items.Add("Mix");
        T.M().Model.PlaylistTracks[1].Add("1");
        // Records every start and end notice in the order the manager reports them.
        T.M().RunSink = [this](TRunKind kind, bool running) { Events.push_back({kind, running}); };
        // Runs on the copy worker. It signals the test, then blocks until Release is counted down,
        // which keeps the manager busy for as long as the test needs.
        T.M().Seams.AfterFirstCopyBlock = [this] {
            Copying.CountDown();
            Release.Wait();
        };
    }
    // Clicks Update and returns only once the worker sits in the first-block hold. The ASSERT in
    // this void helper ends the calling test's step if the wait times out.
    void StartAndWaitForTheCopy() {
        T.M().btnUpdateMobileClick();
        ASSERT_TRUE(WaitFor([&] { return Copying.Done(); }));
    }
    // The state the held commands would change.
    std::string Fingerprint() {
        TTrackManager& m = T.M();
        std::string s = IntToStr(m.Model.TrackCount()) + "|" + m.ListBoxPlayLists.Items.Text();
        for (int p = 0; p < 3; ++p)
            s += "|" + m.Model.PlaylistTracks[static_cast<size_t>(p)].Text();
        return s + "|" + m.Model.TrackListHolder.StringsByName("Artist").Text();
    }
};

// Every command a run refuses, called as its control calls it.
struct THeldCommand {
    TCommand Command;
    // Sets up whatever the command needs, such as queued dialog results or a selection, and then
    // calls the handler as its control would.
    std::function<void(TTrackManager&, TCardRun&)> Call;
};

// Built once as a function-local static and shared by both loops of the guard test. Entries that
// open a dialog queue its answer first, so the call never waits on a real prompt.
const std::vector<THeldCommand>& HeldCommands() {
    static const std::vector<THeldCommand> commands = {
        {TCommand::btnUpdateMobileClick,
         [](TTrackManager& m, TCardRun&) { m.btnUpdateMobileClick(); }},
        {TCommand::btnScanClick, [](TTrackManager& m, TCardRun&) { m.btnScanClick(); }},
        {TCommand::ReadiTuneDB1Click, [](TTrackManager& m, TCardRun&) { m.ReadiTuneDB1Click(); }},
        {TCommand::Checkforbadfiles1Click,
         [](TTrackManager& m, TCardRun&) { m.Checkforbadfiles1Click(); }},
        {TCommand::DeletephoneDB1Click,
         [](TTrackManager& m, TCardRun&) { m.DeletephoneDB1Click(); }},
        {TCommand::btnScanMobileClick, [](TTrackManager& m, TCardRun&) { m.btnScanMobileClick(); }},
        {TCommand::btnAddFileClick,
         [](TTrackManager& m, TCardRun& t) {
             // Queues a file-dialog result naming one new file for the add command to take.
             t.Ui.FileChoices.push_back({true, {t.PcFile("v24_utf8_vbr.mp3", "new.mp3")}});
             m.btnAddFileClick();
         }},
        {TCommand::btnAddDIRClick,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.FolderChoices.push_back({true, WindowsPathOf(t.Folder.Path("pc"))});
             m.btnAddDIRClick();
         }},
        {TCommand::BvDragDrop1Drop,
         [](TTrackManager& m, TCardRun& t) {
             m.BvDragDrop1Drop({t.PcFile("v24_utf8_vbr.mp3", "dropped.mp3")});
         }},
        {TCommand::btnRemoveClick,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.Answers.push_back(TQuestionResult::Yes);
             // Yes answers the removal question. Playlist 0 is selected and all its lines marked,
             // so the remove has a selection to act on.
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.SelectAll();
             m.btnRemoveClick();
         }},
        {TCommand::btnResetProgClick, [](TTrackManager& m, TCardRun&) { m.btnResetProgClick(); }},
        {TCommand::Copytotracklist1Click,
         [](TTrackManager& m, TCardRun& t) {
             // Puts one file into the media database and refreshes the list. Copytotracklist1Click
             // then has selected rows to copy.
             m.AddMp3ToMediaDB(t.PcFile("v24_utf8_vbr.mp3", "lib.mp3"));
             m.RefreshMediaDBList();
             m.MediaDBList.SelectAll();
             m.Copytotracklist1Click();
         }},
        {TCommand::MenuItem1Click,
         [](TTrackManager& m, TCardRun&) {
             m.RefreshDeletedList();
             m.DeletedList.SelectAll();
             m.MenuItem1Click();
         }},
        {TCommand::SortbyArtist1Click, [](TTrackManager& m, TCardRun&) { m.SortbyArtist1Click(); }},
        {TCommand::SortbyTitle1Click, [](TTrackManager& m, TCardRun&) { m.SortbyTitle1Click(); }},
        {TCommand::SortbyAlbum1Click, [](TTrackManager& m, TCardRun&) { m.SortbyAlbum1Click(); }},
        {TCommand::SortbyBitrate1Click,
         [](TTrackManager& m, TCardRun&) { m.SortbyBitrate1Click(); }},
        {TCommand::SortbySize1Click, [](TTrackManager& m, TCardRun&) { m.SortbySize1Click(); }},
        {TCommand::Sortbylength1Click, [](TTrackManager& m, TCardRun&) { m.Sortbylength1Click(); }},
        {TCommand::mbNewPlstClick,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.Inputs.push_back({true, "New"});
             m.mbNewPlstClick();
         }},
        {TCommand::Renameplaylist1Click,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.Inputs.push_back({true, "Renamed"});
             // Selects playlist 1 so the rename has a target; the queued input gives the new name.
             m.ListBoxPlayListsClick(1);
             m.Renameplaylist1Click();
         }},
        {TCommand::Deleteplaylist1Click,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.Answers.push_back(TQuestionResult::Yes);
             m.ListBoxPlayListsClick(1);
             m.Deleteplaylist1Click();
         }},
        {TCommand::Clearplaylists2Click,
         [](TTrackManager& m, TCardRun& t) {
             t.Ui.Answers.push_back(TQuestionResult::Yes);
             m.Clearplaylists2Click();
         }},
        {TCommand::ListBoxPlayListsDragDrop,
         [](TTrackManager& m, TCardRun&) {
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.SelectAll();
             // Drags every line of playlist 0 onto playlist 1.
             m.ListBoxPlayListsDragDrop(TDragSource::TrackView, 1);
         }},
        {TCommand::MoveUp2Click,
         [](TTrackManager& m, TCardRun&) {
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.FocusLine(1);
             m.MoveUp2Click();
         }},
        {TCommand::MoveDown2Click,
         [](TTrackManager& m, TCardRun&) {
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.FocusLine(0);
             m.MoveDown2Click();
         }},
        {TCommand::CopyToPlayListPopup1Click,
         [](TTrackManager& m, TCardRun&) {
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.SelectAll();
             // Opens the track-list popup before its first copy-to-playlist item is clicked.
             m.TrackListMenuPopup();
             m.CopyToPlayListPopup1Click(0);
         }},
        {TCommand::BvPlaylistGLDragDrop,
         [](TTrackManager& m, TCardRun&) {
             m.ListBoxPlayListsClick(0);
             m.BvPlaylist.FocusLine(1);
             m.BvPlaylist.Select(1);
             m.BvPlaylistGLDragDrop(TDragSource::TrackView, 0);
         }},
    };
    return commands;
}

} // namespace

// ---- The busy guard ----------------------------------------------------------------

TEST(BusyGuard, EveryHeldCommandIsRefusedDuringAnUpdateAndEnabledAfter) {
    // Each command the windows grey during a run, called as its control calls it.
    std::vector<const THeldCommand*> held;
    // Looks up every command the manager greys while busy. A command with no table entry fails the
    // test but is skipped, so the other commands are still checked and the table must grow with
    // that list.
    for (TCommand command : TTrackManager::CommandsHeldWhileBusy()) {
        const auto& table = HeldCommands();
        const auto it = std::find_if(table.begin(), table.end(),
                                     [&](const THeldCommand& c) { return c.Command == command; });
        if (it == table.end())
            ADD_FAILURE() << "no call for the greyed command " << CommandName(command);
        else
            held.push_back(&*it);
    }

    THeldUpdate h;
    TTrackManager& m = h.T.M();
    // The refusal text is read before the run so it can be compared exactly.
    const std::string refusal = m.Messages.Text(MessageName::OperationRunning);
    h.StartAndWaitForTheCopy();
    EXPECT_EQ(TRunKind::Update, m.CurrentRun());
    // Taken while the copy is held, so it is the baseline every refused command must leave
    // untouched.
    const std::string before = h.Fingerprint();
    for (const THeldCommand* c : held) {
        SCOPED_TRACE(std::string(CommandName(c->Command)));
        // Each held command must add exactly one message, that message must be the refusal, and
        // the model must be unchanged.
        const size_t messages = h.T.Ui.Messages.size();
        c->Call(m, h.T);
        ASSERT_EQ(messages + 1, h.T.Ui.Messages.size());
        EXPECT_EQ(refusal, h.T.Ui.Messages.back());
        EXPECT_EQ(before, h.Fingerprint());
    }
    // The detection starts no read during the run.
    m.Options.cbAutoDetect = true;
    m.Model.TransFlashHandled = 0;
    h.T.M().Detection.Connect = [](uint8_t) { return uint8_t{1}; };
    h.T.M().Detection.Disk = [](char) { return 'E'; };
    m.TransFlashTimerTimer();
    EXPECT_EQ(0, m.Model.TransFlashHandled.load());
    EXPECT_EQ(TRunKind::Update, m.CurrentRun());

    // Cancel is pressed before the worker is released, so it sees the stop when it resumes. Pump
    // then delivers the queued results, including the end notice, on this thread.
    m.btnCancelClick();
    h.Release.CountDown();
    h.T.Pump();
    EXPECT_EQ((std::vector<TRunEvent>{{TRunKind::Update, true}, {TRunKind::Update, false}}),
              h.Events);
    EXPECT_EQ(TRunKind::None, m.CurrentRun());
    // After the run none is refused, and they work again.
    for (const THeldCommand* c : held) {
        SCOPED_TRACE(std::string(CommandName(c->Command)));
        const size_t messages = h.T.Ui.Messages.size();
        c->Call(m, h.T);
        h.T.Pump();
        for (size_t i = messages; i < h.T.Ui.Messages.size(); ++i)
            EXPECT_NE(refusal, h.T.Ui.Messages[i]);
    }
    // One concrete check that a command works again: a new playlist adds exactly one entry.
    h.T.Ui.Inputs.push_back({true, "After"});
    const int lists = m.ListBoxPlayLists.Items.Count();
    m.mbNewPlstClick();
    EXPECT_EQ(lists + 1, m.ListBoxPlayLists.Items.Count());
}

// Covers a run that finishes and one refused before it starts. In both cases a formerly held
// command must then go through without a message.
TEST(BusyGuard, CommandsComeBackWhenARunEndsWellOrFails) {
    {
        TCardRun t;
        std::vector<TRunEvent> events;
        t.M().RunSink = [&](TRunKind k, bool r) { events.push_back({k, r}); };
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_EQ((std::vector<TRunEvent>{{TRunKind::Update, true}, {TRunKind::Update, false}}),
                  events);
        EXPECT_FALSE(t.M().IsBusy());
        const size_t messages = t.Ui.Messages.size();
        t.M().ReadiTuneDB1Click();
        t.Pump();
        EXPECT_EQ(messages, t.Ui.Messages.size()) << "the read is not refused";
        // The read after the update finds on the card the one track that was copied.
        EXPECT_EQ(1, t.M().Model.TrackCount());
    }
    {
        // The encoder is not there: the run is refused before it begins, and nothing was
        // ever held.
        TCardRun t;
        std::vector<TRunEvent> events;
        t.M().RunSink = [&](TRunKind k, bool r) { events.push_back({k, r}); };
        // Auto-encode points at a path with no encoder in it. The update fails before any run
        // starts, so RunSink receives nothing at all.
        t.M().Options.cbAutoEncode = true;
        t.M().Options.cbBitrate = "64";
        t.M().Options.comboConverters = t.Folder.Path("no-such-encoder");
        t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
        t.Update();
        EXPECT_TRUE(t.Logged("Update failed.")) << t.AllLog();
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(t.M().IsBusy());
        const size_t messages = t.Ui.Messages.size();
        t.Ui.FileChoices.push_back({true, {t.PcFile("v11_only.mp3", "two.mp3")}});
        t.M().btnAddFileClick();
        t.Pump();
        EXPECT_EQ(messages, t.Ui.Messages.size()) << "the add is not refused";
        // Two tracks: the one added before the failed update plus the one just added.
        EXPECT_EQ(2, t.M().Model.TrackCount());
    }
}

// ---- Results reach the GUI thread in batches ------------------------------------------

TEST(RunResults, ManyFilesReachTheGuiThreadAFewDozenTimesASecondAtMost) {
    TCardRun t;
    // 300 small files alternating between two fixtures, enough that one flush per file would
    // exceed the limits below.
    constexpr int Files = 300;
    for (int i = 0; i < Files; ++i)
        t.Add(t.PcFile(i % 2 ? "v23_latin1_cbr.mp3" : "v11_only.mp3",
                       "many/" + std::to_string(i) + ".mp3"));
    int shown = 0;
    int lastAll = -1;
    // Counts only updates of the All bar and remembers the last position it was given.
    t.M().ProgressSink = [&](TProgressBarId bar, int position, int) {
        if (bar == TProgressBarId::All) {
            ++shown;
            lastAll = position;
        }
    };
    const auto start = std::chrono::steady_clock::now();
    t.Update();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    // Every file's line arrived, however few the batches.
    EXPECT_EQ(Files, std::count_if(t.LogLines.begin(), t.LogLines.end(), [](const auto& l) {
                  return l.find(" was successfully copied") != std::string::npos;
              }));
    const auto& st = t.State();
    // Allows one flush per 40 ms plus 8 of slack. A 2000 ms run, for example, allows 58 flushes
    // and 66 All-bar updates. FlushCount must also stay below 300, which proves batching even on a
    // slow run.
    const long allowed = ms / 40 + 8;
    EXPECT_LE(st.FlushCount, allowed) << ms << " ms";
    EXPECT_LE(shown, allowed + 8) << ms << " ms";
    EXPECT_LT(st.FlushCount, Files);
    // The All bar's last position equals its maximum, so the bar ends full.
    EXPECT_EQ(t.State().ProgressAllMax, lastAll);
}

// EncoderPercent returns a negative value when a block has no usable percent, and the position
// then keeps its previous value. Blocks with no usable figure leave 25, and the final block gives
// 100.
TEST(RunResults, EncoderProgressIsTheLastPercentItWrote) {
    int position = 0;
    struct TCase {
        const char* Block;
        int Expected;
    };
    const TCase cases[] = {
        {"    12/3151   ( 0%)|    0:00/    0:00|", 0},
        {"\r   400/3151  (13%)|  0:01\r   800/3151  (25%)|  0:02", 25},
        {"Encoding as 32 kHz j-stereo MPEG-1 Layer III", 25}, // no figure: unchanged
        {"(150%) (x%) ()", 25},                               // none that is a percent
        {"  3151/3151  (100%)|", 100},
    };
    for (const TCase& c : cases) {
        if (const int percent = EncoderPercent(c.Block); percent >= 0)
            position = percent;
        EXPECT_EQ(c.Expected, position) << c.Block;
    }
}

TEST(RunResults, RealEncoderMovesTheEncodingBarWhileItRuns) {
    TAudioFixtureFolder sources;
    const std::string wav = sources.Path("long.wav");
    WriteSineWav(wav, 60.0);
    const std::string mp3 = sources.Path("long.mp3");
    // Needs lame on the PATH and a POSIX shell because of the single quotes. It builds a 60 s, 192
    // kbps MP3 that the run re-encodes at 112.
    ASSERT_EQ(0, std::system(("lame --quiet -b 192 '" + wav + "' '" + mp3 + "'").c_str()));
    TCardRun t;
    t.M().Options.cbAutoEncode = true;
    t.M().Options.cbBitrate = "112";
    t.M().Options.comboM4ABitrate = "64";
    t.M().Options.comboConverters = "lame";
    t.Add(WindowsPathOf(mp3));
    // The bar's position while the encoder runs: after the encoder started and before the
    // track is said converted (the copy of its output comes after).
    bool started = false;
    // Marks when the encoder has started, so progress is only counted from then on.
    t.M().Seams.EncoderStarted = [&](int) { started = true; };
    bool moved = false;
    t.M().btnUpdateMobileClick();
    // Each poll latches moved once the encoding bar is above 0 after the encoder started and
    // before the track is logged as converted. Polling stops when the manager is no longer busy.
    EXPECT_TRUE(WaitFor([&] {
        moved = moved || (started && !t.Logged("was converted") && t.State().Progress2Pos > 0);
        return !t.M().IsBusy();
    }));
    // Delivers any results still queued when the run ended.
    t.Pump();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    EXPECT_TRUE(moved);
}

// ---- The card read on its worker ------------------------------------------------------

TEST(CardReadWorker, ReadsOffTheGuiThreadAndStopLeavesTheResetState) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    TTrackManager& m = t.M();
    std::vector<TRunEvent> events;
    m.RunSink = [&](TRunKind k, bool r) { events.push_back({k, r}); };

    // The seam holds the read worker and records its thread, which proves the read does not run on
    // the test thread.
    TLatch reading, release;
    std::thread::id readerThread;
    t.M().Seams.CardReadStarted = [&] {
        readerThread = std::this_thread::get_id();
        reading.CountDown();
        release.Wait();
    };
    m.ReadiTuneDB1Click();
    ASSERT_TRUE(WaitFor([&] { return reading.Done(); }));
    EXPECT_NE(std::this_thread::get_id(), readerThread);
    EXPECT_EQ(TRunKind::Read, m.CurrentRun());
    const size_t messages = t.Ui.Messages.size();
    // Reset, Update and a second read are each refused with one message while the read is held.
    m.btnResetProgClick();
    m.btnUpdateMobileClick();
    m.ReadiTuneDB1Click();
    EXPECT_EQ(messages + 3, t.Ui.Messages.size());
    // Cancel before release: the worker stops at its next check. The model is left as a reset
    // would leave it, with no tracks and "All music" first.
    m.btnCancelClick();
    release.CountDown();
    t.Pump();
    EXPECT_TRUE(t.Logged("Reading the memory card was stopped.")) << t.AllLog();
    EXPECT_EQ(0, m.Model.TrackCount());
    EXPECT_EQ("All music", m.ListBoxPlayLists.Items[0]);
    EXPECT_EQ((std::vector<TRunEvent>{{TRunKind::Read, true}, {TRunKind::Read, false}}), events);

    // Read again to the end: the track comes back.
    t.M().Seams.CardReadStarted = nullptr;
    m.ReadiTuneDB1Click();
    EXPECT_TRUE(m.IsBusy());
    t.Pump();
    EXPECT_EQ(1, m.Model.TrackCount());
    // The track is recorded with its card path in Windows form on drive E.
    EXPECT_EQ("E:\\mobile\\audio\\one.mp3", t.Field(0, "FileName"));
}

// What a killed update left is taken off the card by the read's worker, before it reads: the
// command's own turn lists no folder of the card.
TEST(CardReadWorker, RemovesWhatAKilledRunLeftOnTheWorkerBeforeItReads) {
    TCardRun t;
    t.Add(t.PcFile("v23_latin1_cbr.mp3", "one.mp3"));
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    TTrackManager& m = t.M();
    // Three commands that each start a card read on the worker.
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Read iTunesDB", [&m] { m.ReadiTuneDB1Click(); }},
        {"Scan mobile", [&m] { m.btnScanClick(); }},
        {"Check for dead files", [&m] { m.Checkforbadfiles1Click(); }}};
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        // One partial copy in the audio folder and one temporary database. They are rewritten on
        // each pass because the previous pass removed them.
        const std::vector<std::string> left = {
            t.Card + "/mobile/audio/.bvcopy-0123456789abcdef",
            t.Card + "/iTunes/iTunes_Control/iTunes/.iTunesDB.89abcdef01234567"};
        for (const auto& f : left)
            WriteWholeFile(f, "partial");
        TLatch reading, release;
        m.Seams.CardReadStarted = [&] {
            reading.CountDown();
            release.Wait();
        };
        // Cleared so that Logged sees only this command's lines.
        t.LogLines.clear();
        command();
        ASSERT_TRUE(WaitFor([&] { return reading.Done(); }));
        // While the worker is held at the read seam, both files still exist, so the command's
        // GUI-thread part did not remove them.
        for (const auto& f : left)
            EXPECT_TRUE(fs::exists(f)) << f << " went on the GUI thread";
        release.CountDown();
        t.Pump();
        // Cleared after Pump, once the held worker has finished.
        m.Seams.CardReadStarted = nullptr;
        EXPECT_TRUE(t.Logged("2 files left on the memory card by an interrupted run were removed."))
            << t.AllLog();
        for (const auto& f : left)
            EXPECT_FALSE(fs::exists(f)) << f;
        EXPECT_FALSE(m.IsBusy());
        ASSERT_EQ(1, m.Model.TrackCount());
        EXPECT_EQ("E:\\mobile\\audio\\one.mp3", t.Field(0, "FileName"));
    }
}

// ---- Closing during a run -------------------------------------------------------------

TEST(ClosingDuringARun, NoKeepsTheRunAndYesStopsItWithTheOldDatabaseWhole) {
    // Four blocks, so the copy still has work left while it is held.
    THeldUpdate h(4);
    TTrackManager& m = h.T.M();
    h.StartAndWaitForTheCopy();
    // No keeps the program open: FormCloseQuery returns false after asking once, and the run goes
    // on.
    h.T.Ui.Answers = {TQuestionResult::No};
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(1u, h.T.Ui.Questions.size());
    EXPECT_TRUE(m.IsBusy());

    // Yes: the copy worker is still held, so the bounded wait ends and names it.
    h.T.M().CloseWaitMs = 300;
    h.T.Ui.Answers = {TQuestionResult::Yes};
    EXPECT_TRUE(m.FormCloseQuery());
    ASSERT_EQ(1u, h.T.Ui.Warnings.size());
    EXPECT_NE(std::string::npos, h.T.Ui.Warnings[0].find("the copy worker")) << h.T.Ui.Warnings[0];
    // The worker is freed only after the close was accepted. Afterwards the old database must be
    // whole, the partial big.mp3 gone from the card and brisvane.ini written.
    h.Release.CountDown();
    m.FormClose();
    h.T.Pump();
    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ(OldDatabase(), h.T.Db());
    EXPECT_FALSE(fs::exists(h.T.Card + "/mobile/audio/big.mp3"));
    EXPECT_TRUE(fs::exists(h.T.Folder.Path("pc/brisvane.ini")));
}

// Here the seam polls CancelRequested instead of a latch. Stopping the run frees the worker within
// about 2 ms, so the close wait ends without a warning. The 60 s bound stops a broken cancel from
// hanging the test.
TEST(ClosingDuringARun, YesInTheMiddleOfACopyWaitsForTheWorkersAndSaves) {
    TCardRun t;
    t.WriteOldDb(OldDatabase());
    const std::string big = t.Folder.Path("pc/big.mp3");
    // Frames of a real MP3 over and over: only a file that plays is copied.
    const std::string frames = ReadWholeFile(TagFixture("v23_latin1_cbr.mp3"));
    std::string bytes;
    // 64 blocks, so the copy is far from done when it is stopped.
    while (bytes.size() < 64 * FileCopyBlockSize)
        bytes += frames;
    WriteWholeFile(big, bytes);
    t.Add(WindowsPathOf(big));
    // The copy waits after its first block until the run is stopped.
    TLatch copying;
    t.M().Seams.AfterFirstCopyBlock = [&] {
        copying.CountDown();
        // Held until Stop, however long a loaded machine takes to press it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!t.M().Model.CancelRequested && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    t.M().btnUpdateMobileClick();
    ASSERT_TRUE(WaitFor([&] { return copying.Done(); }));
    t.Ui.Answers = {TQuestionResult::Yes};
    EXPECT_TRUE(t.M().FormCloseQuery());
    EXPECT_TRUE(t.Ui.Warnings.empty()) << t.Ui.Warnings[0];
    // Not busy as soon as FormCloseQuery returns, so the wait saw the workers finish.
    EXPECT_FALSE(t.M().IsBusy());
    t.M().FormClose();
    EXPECT_EQ(OldDatabase(), t.Db());
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/big.mp3"));
    EXPECT_TRUE(fs::exists(t.Folder.Path("pc/brisvane.ini")));
}
