// The card's database between two windows and when it is damaged: an update never drops
// without asking what another window put on the card since this list was read, and a
// database that did not read whole is said to be so, and replaced only when the user says
// so, the old file kept on the card.
#include "UpdateTestSupport.h"

#include "CardFiles.h"
#include "CardReadJob.h"
#include "DataSetRecord.h"
#include "DbBytes.h"
#include "DbHeaderRecord.h"
#include "LibgpodReader.h"
#include "ListRecord.h"
#include "PhoneCard.h"
#include "PlaylistRecord.h"
#include "StringRecord.h"
#include "TrackRecord.h"

#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace BvTest;

namespace {

// A second window on the same card: a manager of its own, its own data folder, the card
// mapped to the same letter as the first's.
struct TSecondWindow {
    TScriptedManagerUi Ui;
    std::unique_ptr<TTrackManager> Manager;
    std::vector<std::string> LogLines;

    explicit TSecondWindow(TCardRun& first) {
        fs::create_directories(first.Folder.Path("pc2"));
        Manager = std::make_unique<TTrackManager>(
            Ui, TManagerPaths{WindowsPathOf(first.Folder.Path("pc2")) + "\\", {}});
        Manager->Log.SetSink([this](const std::string& line) { LogLines.push_back(line); });
        Manager->Start();
        Manager->Model.PhoneDrive = 'E';
    }
    TTrackManager& M() { return *Manager; }
    void Pump() {
        EXPECT_TRUE(WaitFor([this] { return !M().IsBusy(); })) << "the run did not end";
        while (CheckSynchronize(0)) {
        }
    }
    void Read() {
        M().ReadiTuneDB1Click();
        Pump();
    }
    void Update() {
        M().btnUpdateMobileClick();
        Pump();
    }
    bool Logged(const std::string& part) const {
        return std::any_of(LogLines.begin(), LogLines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

int Tracks(const std::string& db) {
    const auto check = DatabaseChecker::Check(db);
    EXPECT_TRUE(check.Ok()) << check.Error;
    return check.Tracks;
}

size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            n += e.is_regular_file() ? 1 : 0;
    return n;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The card paths (":mobile:audio:x.mp3") of the tracks libgpod reads from the database.
std::set<std::string> GpodPaths(const std::string& dbPath) {
    std::set<std::string> paths;
    const TGpodDatabase gpod = ReadWithLibgpod(dbPath);
    EXPECT_FALSE(GpodDumpProgram().empty()) << "gpod_dump could not be built";
    EXPECT_TRUE(gpod.Read) << gpod.Report;
    std::istringstream lines(gpod.Report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(" path=");
        if (line.rfind("T ", 0) != 0 || at == std::string::npos)
            continue;
        const size_t end = line.find(" size=", at);
        paths.insert(line.substr(at + 6, end - at - 6));
    }
    return paths;
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
    return names;
}

} // namespace

// Window 2 reads the card; window 1 then adds tracks and updates; window 2's update asks,
// naming the tracks the phone would lose. No writes nothing; Yes writes window 2's list,
// and window 1's next update asks in turn. An update of an unchanged card asks nothing.
TEST(TwoWindows, UpdateAfterAnotherWindowWroteTheCardAsksFirst) {
    TCardRun one;
    TSecondWindow two(one);
    const std::string audio = one.Card + "/mobile/audio";
    one.Add(one.PcFile("v23_latin1_cbr.mp3", "a1.mp3"));
    one.Add(one.PcFile("v11_only.mp3", "a2.mp3"));
    one.Update();
    ASSERT_TRUE(one.Logged("Mobile updated!")) << one.AllLog();
    ASSERT_EQ(2, Tracks(one.Db()));

    two.Read();
    ASSERT_EQ(2, two.M().Model.TrackCount());

    for (const char* name : {"b1.mp3", "b2.mp3", "b3.mp3"})
        one.Add(one.PcFile("v24_utf8_vbr.mp3", name));
    one.Update();
    ASSERT_TRUE(one.Ui.Questions.empty()) << one.Ui.Questions[0];
    const std::string fiveTracks = one.Db();
    ASSERT_EQ(5, Tracks(fiveTracks));
    ASSERT_EQ(5u, FilesIn(audio));

    // Window 2 adds a track of its own and updates: asked, answered No.
    const std::string pc2 = WindowsPathOf(one.Folder.Path("pc2/c1.mp3"));
    fs::copy_file(TagFixture("v24_utf16be_mpeg2.mp3"), one.Folder.Path("pc2/c1.mp3"));
    two.M().AddMp3ToTrackList(pc2);
    two.Ui.Answers.push_back(TQuestionResult::No);
    two.Update();
    ASSERT_EQ(1u, two.Ui.Questions.size());
    EXPECT_TRUE(Contains(two.Ui.Questions[0], "was changed since this track list was read"))
        << two.Ui.Questions[0];
    EXPECT_TRUE(Contains(two.Ui.Questions[0], "loses 3 tracks")) << two.Ui.Questions[0];
    EXPECT_TRUE(two.Logged("Nothing was changed"));
    EXPECT_FALSE(two.Logged("Mobile updated!"));
    EXPECT_EQ(fiveTracks, one.Db());
    EXPECT_EQ(5u, FilesIn(audio)); // nothing of window 2's was copied either

    // Asked again, answered Yes: window 2's list is written.
    two.Ui.Answers.push_back(TQuestionResult::Yes);
    two.Update();
    ASSERT_EQ(2u, two.Ui.Questions.size());
    ASSERT_TRUE(two.Logged("Mobile updated!"));
    EXPECT_EQ(3, Tracks(one.Db()));

    // Window 2 updates again: its own database is on the card, nothing is asked.
    two.Update();
    EXPECT_EQ(2u, two.Ui.Questions.size());

    // Window 1 now asks in turn: of its five, the card lists two plus window 2's one; its
    // three own tracks are back in the list it writes, window 2's is what the phone loses.
    one.Ui.Answers.push_back(TQuestionResult::No);
    one.Update();
    ASSERT_EQ(1u, one.Ui.Questions.size());
    EXPECT_TRUE(Contains(one.Ui.Questions[0], "loses 1 track")) << one.Ui.Questions[0];
    EXPECT_EQ(3, Tracks(one.Db()));
}

// Another window changed the card's database, but every track it lists is in this list too:
// the phone would lose none, so the update asks nothing and writes this list's database.
TEST(TwoWindows, AChangedDatabaseThatLosesNoTrackIsReplacedWithoutAQuestion) {
    TCardRun one;
    TSecondWindow two(one);
    one.Add(one.PcFile("v23_latin1_cbr.mp3", "a1.mp3"));
    one.Add(one.PcFile("v11_only.mp3", "a2.mp3"));
    one.Update();
    ASSERT_TRUE(one.Logged("Mobile updated!")) << one.AllLog();
    two.Read();
    ASSERT_EQ(2, two.M().Model.TrackCount());
    // Window 1 changes the database without a track of its own: a playlist of one track.
    one.M().ListBoxPlayLists.Items.Add("Mine");
    one.M().Model.PlaylistTracks[1].Add("0");
    const std::string before = one.Db();
    one.Update();
    ASSERT_TRUE(one.Ui.Questions.empty()) << one.Ui.Questions[0];
    ASSERT_NE(before, one.Db()) << "the database did not change";

    two.Update();
    EXPECT_TRUE(two.Ui.Questions.empty()) << two.Ui.Questions[0];
    EXPECT_TRUE(two.Logged("Mobile updated!"));
    EXPECT_EQ(2, Tracks(one.Db()));
}

// A window whose list was read from a card without a database asks when a database has
// appeared there since; the same window after "Read iTunesDB" asks nothing.
TEST(TwoWindows, DatabaseThatAppearedSinceTheReadIsNotOverwrittenUnasked) {
    TCardRun one;
    TSecondWindow two(one);
    two.Read();
    one.Add(one.PcFile("v23_latin1_cbr.mp3", "a1.mp3"));
    one.Update();
    ASSERT_EQ(1, Tracks(one.Db()));
    const std::string pc2 = WindowsPathOf(one.Folder.Path("pc2/c1.mp3"));
    fs::copy_file(TagFixture("v11_only.mp3"), one.Folder.Path("pc2/c1.mp3"));
    two.M().AddMp3ToTrackList(pc2);
    two.Ui.Answers.push_back(TQuestionResult::No);
    two.Update();
    ASSERT_EQ(1u, two.Ui.Questions.size());
    EXPECT_TRUE(Contains(two.Ui.Questions[0], "loses 1 track")) << two.Ui.Questions[0];
    EXPECT_EQ(1, Tracks(one.Db()));

    two.Read();
    two.M().AddMp3ToTrackList(pc2);
    two.Update();
    EXPECT_EQ(1u, two.Ui.Questions.size());
    EXPECT_EQ(2, Tracks(one.Db()));
}

// ---- Two processes ----------------------------------------------------------------

namespace {

// The program's child run (UpdateChild.cpp) in a process of its own.
class TChild {
public:
    TChild(std::vector<std::string> args, std::vector<std::string> env, const std::string& out)
        : out_(out) {
        args.insert(args.begin(), BV_UPDATE_CHILD);
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, (out + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(0, posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TChild() {
        if (pid_ > 0 && code_ < 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;
    int Wait() {
        if (code_ < 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return code_;
    }
    std::string Output() const { return ReadWholeFile(out_) + ReadWholeFile(out_ + ".err"); }

private:
    std::string out_;
    pid_t pid_ = -1;
    int code_ = -1;
};

} // namespace

// Two program processes on one card: the second reads the card (one track) and waits; the
// first, another process, adds three tracks and updates; the second then adds one of its own
// and updates, and is asked, naming the three tracks the phone would lose. No: the first's
// database stays whole with all its tracks, as libgpod reads it, and nothing of the second's
// is copied. Yes: the second's list is written, as it said, and the three files stay on
// the card.
TEST(TwoWindows, TwoProcessesOnOneCardTheSecondIsAsked) {
    for (const std::string answer : {"no", "yes"}) {
        SCOPED_TRACE(answer);
        TCardRun t;
        for (const char* d : {"data1", "data2", "data3"})
            fs::create_directories(t.Folder.Path(d));
        const std::string a = ToLinuxPath(t.PcFile("v23_latin1_cbr.mp3", "a.mp3"));
        {
            TChild first({t.Card, t.Folder.Path("data1"), a}, {}, t.Folder.Path("out1"));
            ASSERT_EQ(0, first.Wait()) << first.Output();
        }
        ASSERT_EQ(1, Tracks(t.Db()));

        const std::string go = t.Folder.Path("go");
        TChild second(
            {t.Card, t.Folder.Path("data2"), ToLinuxPath(t.PcFile("v11_only.mp3", "c.mp3"))},
            {"BV_CHILD_READ=1", "BV_CHILD_WAIT=" + go, "BV_CHILD_ANSWER=" + answer},
            t.Folder.Path("out2"));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(go + ".read"); }, 120)) << second.Output();

        std::vector<std::string> args = {t.Card, t.Folder.Path("data3")};
        for (const char* name : {"b1.mp3", "b2.mp3", "b3.mp3"})
            args.push_back(ToLinuxPath(t.PcFile("v24_utf8_vbr.mp3", name)));
        {
            TChild third(args, {"BV_CHILD_READ=1"}, t.Folder.Path("out3"));
            ASSERT_EQ(0, third.Wait()) << third.Output();
        }
        const std::string fourTracks = t.Db();
        ASSERT_EQ(4, Tracks(fourTracks));
        const std::set<std::string> four = {":mobile:audio:a.mp3", ":mobile:audio:b1.mp3",
                                            ":mobile:audio:b2.mp3", ":mobile:audio:b3.mp3"};
        ASSERT_EQ(four, GpodPaths(t.DbPath()));

        WriteWholeFile(go, "go");
        const std::string audio = t.Card + "/mobile/audio";
        const int code = second.Wait();
        const std::string out = second.Output();
        EXPECT_TRUE(Contains(out, "QUESTION: The database on the memory card E: was changed"))
            << out;
        EXPECT_TRUE(Contains(out, "loses 3 tracks")) << out;
        if (answer == "no") {
            EXPECT_EQ(3, code) << out;
            EXPECT_FALSE(Contains(out, "Mobile updated!")) << out;
            EXPECT_EQ(fourTracks, t.Db());
            EXPECT_EQ(four, GpodPaths(t.DbPath()));
            EXPECT_EQ((std::set<std::string>{"a.mp3", "b1.mp3", "b2.mp3", "b3.mp3"}),
                      Names(audio));
        } else {
            EXPECT_EQ(0, code) << out;
            EXPECT_EQ((std::set<std::string>{":mobile:audio:a.mp3", ":mobile:audio:c.mp3"}),
                      GpodPaths(t.DbPath()));
            EXPECT_EQ((std::set<std::string>{"a.mp3", "b1.mp3", "b2.mp3", "b3.mp3", "c.mp3"}),
                      Names(audio));
        }
    }
}

// ---- A damaged database -------------------------------------------------------------

namespace {

// The peak of the process's resident memory since the last reset, in KiB; the reset
// starts a new peak at what is resident now.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

// Damaged databases made from one the program wrote (cut, zeroed, its header repeated, huge
// counts, a text longer than its record): the read says how far it read and what it left,
// in the log and a box, bounded in time and memory; the update that would replace it asks
// (No keeps the file and the card's files as they are), and Yes keeps the old file on the
// card beside a whole new one that libgpod reads, every file of the card kept.
TEST(DamagedCardDatabase, ReadSaysSoAndTheUpdateAsksAndKeepsItAside) {
    TCardRun writer;
    for (const char* name : {"t1.mp3", "t2.mp3", "t3.mp3"})
        writer.Add(writer.PcFile("v23_latin1_cbr.mp3", name));
    writer.Update();
    ASSERT_TRUE(writer.Logged("Mobile updated!")) << writer.AllLog();
    const std::string db = writer.Db();
    ASSERT_EQ(3, Tracks(db));
    const auto records = DatabaseChecker::Check(db).Records;
    auto offset = [&](const std::string& tag, int n) {
        for (const auto& r : records)
            if (r.Tag == tag && n-- == 0)
                return r.Offset;
        ADD_FAILURE() << "no record " << tag;
        return size_t{0};
    };
    auto with32 = [&](size_t at, uint32_t value) {
        std::string bytes = db;
        DbBytes::Put32(bytes.data(), at, value);
        return bytes;
    };
    const size_t firstString = offset("dohm", 0);
    const size_t secondTrack = offset("tihm", 1);

    std::string repeated;
    for (int i = 0; i < 5000; ++i)
        repeated += db.substr(0, TDbHeaderRecord::Length);
    std::string emptySets = db.substr(0, TDbHeaderRecord::Length);
    for (int i = 0; i < 200000; ++i)
        emptySets += TDataSetRecord::Build(TDataSetRecord::Length, 1);
    std::string zeroed = db;
    std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(secondTrack), 64, '\0');

    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Says;   // in the box and the log
        const char* Tracks; // what it says of the tracks
    };
    const TCase cases[] = {
        {"empty", "", "is damaged (the file is empty). No track list",
         "No track list was found in it; 0 tracks"},
        {"4 bytes", db.substr(0, 4), "it ends inside a record", "0 tracks were read"},
        {"100 bytes", db.substr(0, 100), "only its first 0 of 100 bytes", "0 tracks were read"},
        {"cut in the second track", db.substr(0, secondTrack + 100), "it ends inside a record",
         "of the 3 its track list names"},
        {"1 MB of zeros", std::string(1 << 20, '\0'), "does not begin with a database header",
         "0 tracks were read"},
        {"second track zeroed", zeroed, "a record stands where another kind belongs",
         "of the 3 its track list names"},
        {"header 5000 times", repeated, "only its first 104 of 520000 bytes",
         "0 tracks were read"},
        {"200000 empty data sets", emptySets, "more or fewer records than it states",
         "0 tracks were read"},
        {"huge data set count", with32(TDbHeaderRecord::Field::DataSetCount, 0x7FFFFFFF),
         "(it ends before all the records it states). 3 tracks",
         "of the 3 its track list names"},
        {"huge track count", with32(offset("tlhm", 0) + TListRecord::Field::Count, 0x7FFFFFFF),
         "more or fewer records than it states", "of the 2147483647 its track list names"},
        {"huge text count", with32(secondTrack + TTrackRecord::Field::StringCount, 0xFFFFFFF0),
         "more or fewer records than it states", "of the 3 its track list names"},
        {"huge item count", with32(offset("pyhm", 0) + TPlaylistRecord::Field::ItemCount,
                                   0x7FFFFFFF),
         "more or fewer records than it states", "of the 3 its track list names"},
        {"string past its record",
         with32(firstString + TStringRecord::Field::TextLength, 5000),
         "does not fit the record that holds it", "of the 3 its track list names"},
        {"string length near 4 GB",
         with32(firstString + TStringRecord::Field::TextLength, 0xFFFFFFF0),
         "does not fit the record that holds it", "of the 3 its track list names"},
    };
    const std::set<std::string> writersFiles = {"t1.mp3", "t2.mp3", "t3.mp3"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCardRun t;
        // The card's tracks, as the writer put them there.
        fs::copy(writer.Card, t.Card, fs::copy_options::recursive);
        t.WriteOldDb(c.Bytes);
        const std::string audio = t.Card + "/mobile/audio";
        const std::string dbFolder = fs::path(t.DbPath()).parent_path().string();

        // The read ends (the pump waits a generous minute at most) and reads the file in
        // pieces: a few MiB at its peak (19 MB of data sets among them), whatever count or
        // length the file states.
        ResetPeakResident();
        const long before = ResidentKiB();
        t.M().ReadiTuneDB1Click();
        t.Pump();
        const long grew = PeakResidentKiB() - before;
        EXPECT_LT(grew, 64 * 1024) << "KiB more at the read's peak";
        ASSERT_EQ(1u, t.Ui.Warnings.size());
        const std::string& box = t.Ui.Warnings[0];
        EXPECT_TRUE(Contains(box, "is damaged")) << box;
        EXPECT_TRUE(Contains(box, c.Says)) << box;
        EXPECT_TRUE(Contains(box, c.Tracks)) << box;
        const int read = t.M().Model.TrackCount();
        EXPECT_TRUE(Contains(box, std::to_string(read) + (read == 1 ? " track " : " tracks ")))
            << box;
        EXPECT_TRUE(Contains(box, "iTunesDB.damaged")) << box;
        EXPECT_TRUE(t.Logged(box));

        // No: nothing changes on the card.
        t.Add(t.PcFile("v11_only.mp3", "new.mp3"));
        t.Ui.Answers.push_back(TQuestionResult::No);
        t.Update();
        ASSERT_EQ(1u, t.Ui.Questions.size());
        EXPECT_TRUE(Contains(t.Ui.Questions[0], "is damaged")) << t.Ui.Questions[0];
        EXPECT_TRUE(Contains(t.Ui.Questions[0], c.Tracks)) << t.Ui.Questions[0];
        EXPECT_TRUE(Contains(t.Ui.Questions[0], "kept on the card as iTunesDB.damaged"))
            << t.Ui.Questions[0];
        EXPECT_TRUE(t.Logged("Nothing was changed"));
        EXPECT_EQ(c.Bytes, t.Db());
        EXPECT_EQ(writersFiles, Names(audio));
        EXPECT_EQ(std::set<std::string>{"iTunesDB"}, Names(dbFolder));

        // Yes: the old file is kept aside and a whole database written, which libgpod
        // reads: the tracks read and the new one, each file there. No file of the card goes.
        t.Ui.Answers.push_back(TQuestionResult::Yes);
        t.Update();
        ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        ASSERT_TRUE(fs::exists(t.DbPath() + ".damaged"));
        EXPECT_EQ(c.Bytes, ReadWholeFile(t.DbPath() + ".damaged"));
        EXPECT_TRUE(t.Logged("kept on the memory card as E:\\iTunes\\iTunes_Control\\iTunes\\"
                             "iTunesDB.damaged"));
        EXPECT_EQ(read + 1, Tracks(t.Db()));
        const std::set<std::string> listed = GpodPaths(t.DbPath());
        EXPECT_EQ(static_cast<size_t>(read + 1), listed.size());
        EXPECT_EQ(1u, listed.count(":mobile:audio:new.mp3"));
        for (const std::string& p : listed)
            EXPECT_TRUE(fs::exists(audio + "/" + p.substr(p.rfind(':') + 1))) << p;
        std::set<std::string> all = writersFiles;
        all.insert("new.mp3");
        EXPECT_EQ(all, Names(audio));
        EXPECT_EQ((std::set<std::string>{"iTunesDB", "iTunesDB.damaged"}), Names(dbFolder));

        // A second damaged file later is kept under a name of its own.
        t.WriteOldDb("damaged again");
        t.Ui.Answers.push_back(TQuestionResult::Yes);
        t.Update();
        EXPECT_EQ("damaged again", ReadWholeFile(t.DbPath() + ".damaged2"));
        EXPECT_EQ(c.Bytes, ReadWholeFile(t.DbPath() + ".damaged"));
    }
}

// A database that did not read whole may list files its read did not reach: the files the
// card's journal names as a killed run's stay while it is damaged, and go only once a
// database that reads whole says no track is theirs.
TEST(DamagedCardDatabase, FilesOfAKilledRunStayWhileTheDatabaseIsDamaged) {
    TCardRun t;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        t.Add(t.PcFile("v23_latin1_cbr.mp3", name));
    t.Update();
    ASSERT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    const std::string db = t.Db();
    // A run killed after its database was written, before it cleared its journal.
    const std::string b = t.Card + "/mobile/audio/b.mp3";
    struct stat st {};
    ASSERT_EQ(0, ::stat(b.c_str(), &st));
    TPlacingJournal('E').Add("E:\\mobile\\audio\\b.mp3", st.st_size, st.st_mtim);
    ASSERT_EQ(1u, ReadPlacingJournal('E').size());

    // b's track record zeroed: the read finds a and c and nothing it could call cut.
    size_t second = 0;
    int tracks = 0;
    for (const auto& r : DatabaseChecker::Check(db).Records)
        if (r.Tag == "tihm" && tracks++ == 1)
            second = r.Offset;
    ASSERT_GT(second, 0u);
    std::string zeroed = db;
    std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(second), 64, '\0');
    t.WriteOldDb(zeroed);
    EXPECT_FALSE(TPhoneCard('E').Listing().has_value());
    EXPECT_EQ(0, TPhoneCard('E').RemoveFilesOfUnfinishedRuns());
    EXPECT_TRUE(fs::exists(b));
    EXPECT_EQ(1u, ReadPlacingJournal('E').size());

    // Whole again, the database lists b: it stays and the journal is done with.
    t.WriteOldDb(db);
    EXPECT_EQ(0, TPhoneCard('E').RemoveFilesOfUnfinishedRuns());
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(ReadPlacingJournal('E').empty());
}
