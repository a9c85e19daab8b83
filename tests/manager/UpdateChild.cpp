// A whole run of the program in a process of its own, for the tests that need a second
// process or one they can kill: start-up, tracks added from the PC to the track list and
// the library, an update of the card "E:", and the close that saves the settings and the
// library.
//
//   bv_update_child <card folder> <data folder> <file>...
//
// BV_CHILD_ENCODE=1 re-encodes the tracks above 112 kbit/s with lame. BV_CHILD_HOLD=<file>
// makes the first copy wait after its first block, once "<file>.holding" is made, until
// <file> exists; with BV_CHILD_HOLD_AFTER=<n> the copy that waits is the one after n copies.
// BV_CHILD_READ=1 reads the card's database into the track list first; BV_CHILD_WAIT=<file>
// then makes "<file>.read" and waits until <file> exists before the files are added.
// BV_CHILD_ANSWER=no answers No to the update's questions (else Yes). Every log line,
// question and warning goes to the standard output. Exit code 0 when the update wrote the
// database, 3 when it did not.
//
// BV_CHILD_LIBRARY_SAVES=1 instead saves one library after another on the library's worker
// until the child is killed: library n has 40 + n % 90 rows, each of whose values is
// "<n>-<row>"; "saving" is printed once the first is on its way.
#include "TrackManager.h"
#include "TrackManagerRuns.h"
#include "TrackModel.h"

#include "Dispatcher.h"
#include "Drives.h"
#include "Files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

// Turns the program's loop (posted calls and timers: a read ends with the track view's
// fill on a timer) until the run that is on ends, then runs what it left pending.
void WaitIdle(TTrackManager& m) {
    while (m.IsBusy()) {
        CheckSynchronize(20);
        FireDueTimers();
    }
    while (CheckSynchronize(0) || FireDueTimers() > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <card folder> <data folder> <file>...\n", argv[0]);
        return 2;
    }
    setenv("BRISVANE_DRIVES", (std::string("E=") + argv[1] + ":removable").c_str(), 1);
    RefreshDriveTable();
    TScriptedManagerUi ui;
    TTrackManager m(ui, TManagerPaths{ToWindowsPath(argv[2]) + "\\", {}});
    bool updated = false;
    m.Log.SetSink([&](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        updated = updated || line.find("Mobile updated!") != std::string::npos;
    });
    m.Start();
    if (const char* saves = std::getenv("BV_CHILD_LIBRARY_SAVES"); saves && *saves == '1') {
        for (int set = 0;; ++set) {
            ClearTable(m.Model.MediaDB);
            for (int r = 0; r < 40 + set % 90; ++r)
                for (TTrackColumn c : TrackColumns)
                    TrackColumn(m.Model.MediaDB, c).Add(IntToStr(set) + "-" + IntToStr(r));
            m.SaveMediaDBInBackground();
            if (set == 0) {
                std::printf("saving\n");
                std::fflush(stdout);
            }
            // Now and then one waits for the worker, so that kills find it idle too.
            if (set % 3 == 0)
                m.WaitForMediaDBSave();
            CheckSynchronize(0);
        }
    }
    m.Model.PhoneDrive = 'E';
    if (const char* encode = std::getenv("BV_CHILD_ENCODE"); encode && *encode == '1') {
        m.Options.cbAutoEncode = true;
        m.Options.cbBitrate = "112";
        m.Options.comboM4ABitrate = "64";
        m.Options.rbM4A_CBR = true;
        m.Options.comboConverters = "lame";
    }
    if (const char* read = std::getenv("BV_CHILD_READ"); read && *read == '1') {
        m.ReadiTuneDB1Click();
        WaitIdle(m);
    }
    if (const char* wait = std::getenv("BV_CHILD_WAIT"); wait && *wait) {
        const std::string go = wait;
        std::ofstream(go + ".read").put('1');
        struct stat st;
        for (int i = 0; i < 6000 && ::stat(go.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 3; i < argc; ++i) {
        const std::string file = ToWindowsPath(argv[i]);
        const bool m4a = LowerCase(ExtractFileExt(file)) == ".m4a";
        m4a ? m.AddM4aToTrackList(file) : m.AddMp3ToTrackList(file);
        m4a ? m.AddM4aToMediaDB(file) : m.AddMp3ToMediaDB(file);
    }
    m.Model.SyncAllMusic();
    if (const char* hold = std::getenv("BV_CHILD_HOLD"); hold && *hold) {
        const std::string release = hold;
        const char* after = std::getenv("BV_CHILD_HOLD_AFTER");
        const int holdAt = after ? std::atoi(after) : 0;
        m.Seams.AfterFirstCopyBlock = [release, holdAt] {
            static int copies = 0;
            if (copies++ != holdAt)
                return;
            std::ofstream(release + ".holding").put('1');
            struct stat st;
            for (int i = 0; i < 3000 && ::stat(release.c_str(), &st) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
    }
    // A list never read from the card asks before the card's other tracks leave the phone's
    // list: the runs here mean to write their own list.
    const char* answer = std::getenv("BV_CHILD_ANSWER");
    ui.Answers.push_back(answer && std::string(answer) == "no" ? TQuestionResult::No
                                                               : TQuestionResult::Yes);
    m.btnUpdateMobileClick();
    WaitIdle(m);
    m.FormClose();
    for (const std::string& q : ui.Questions)
        std::printf("QUESTION: %s\n", q.c_str());
    for (const std::string& w : ui.Warnings)
        std::printf("WARNING: %s\n", w.c_str());
    return updated ? 0 : 3;
}
