// The memory of the whole program with a large track list and a large library, against their
// text: the program started on the eight library files, the "Media DB" box open and searched,
// and as many tracks in the track list, put there by a card read (then the update that writes
// the card's database anew) or row by row as the adds put them. The peak is the most the system
// ever held for the process (resident memory, Qt and everything), from before the window
// opened to the end; the text is the library files' bytes and the list's texts as the same
// kind of files would hold them. A program of its own: every allocation here is counted,
// which would slow the timings of the other benchmarks.
#include "DatabaseImages.h"
#include "Dispatcher.h"
#include "HeapPeak.h"
#include "LibraryBench.h"
#include "TrackManager.h"
#include "iTunesDB.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace LibraryBench;
namespace fs = std::filesystem;

constexpr double MiB = 1024.0 * 1024.0;

// A track of the card: the library's long row, its file on the card.
TTrackRowSnapshot CardRow(int r) {
    TTrackRowSnapshot row = LongRow(r);
    row.FileName = "E:\\mobile\\audio\\" + row.Title + ".mp3";
    return row;
}

// The bytes the row's eight texts take as lines of the library's files.
int64_t RowTextBytes(const TTrackRowSnapshot& row) {
    return static_cast<int64_t>(row.Artist.size() + row.Title.size() + row.Album.size() +
                                row.Time.size() + row.Size.size() + row.FileName.size() +
                                row.BitRate.size() + row.UID.size() + 8 * 2);
}

// A card mapped as "E:" holding an empty file for each of n tracks and a database listing
// them in the master playlist and 99 playlists of 100; removed at the end.
class TBigCard {
public:
    explicit TBigCard(int tracks) {
        char name[] = "/tmp/bv-memory-bench-XXXXXX";
        root_ = mkdtemp(name);
        fs::create_directories(Card() + "/mobile/audio");
        fs::create_directories(Card() + "/iTunes/iTunes_Control/iTunes");
        setenv("BRISVANE_DRIVES", ("E=" + Card() + ":removable").c_str(), 1);
        RefreshDriveTable();
        for (int i = 0; i < tracks; ++i)
            TextBytes += RowTextBytes(CardRow(i));
        // The files and the database are made by a child process, so that what making them
        // takes is no part of this process's peak.
        const pid_t child = fork();
        if (child == 0) {
            Make(tracks);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || status != 0)
            std::abort();
    }
    ~TBigCard() {
        unsetenv("BRISVANE_DRIVES");
        RefreshDriveTable();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TBigCard(const TBigCard&) = delete;
    TBigCard& operator=(const TBigCard&) = delete;
    std::string Card() const { return root_ + "/card"; }
    int64_t TextBytes = 0;

private:
    void Make(int tracks) const {
        TDatabaseSnapshot s;
        s.PhoneDrive = 'E';
        std::vector<std::string> all;
        for (int i = 0; i < tracks; ++i) {
            TTrackRowSnapshot row = CardRow(i);
            std::ofstream(Card() + "/mobile/audio/" + row.Title + ".mp3");
            s.Tracks.push_back(std::move(row));
            all.push_back(std::to_string(i));
        }
        s.PlaylistNames.push_back("All music");
        s.PlaylistEntries.push_back(std::move(all));
        for (int p = 1; p < 100 && tracks > 0; ++p) {
            s.PlaylistNames.push_back("Playlist " + std::to_string(p));
            std::vector<std::string> entries;
            for (int j = 0; j < 100; ++j)
                entries.push_back(std::to_string((p * 100 + j * 7) % tracks));
            s.PlaylistEntries.push_back(std::move(entries));
        }
        std::ofstream(Card() + "/iTunes/iTunes_Control/iTunes/iTunesDB", std::ios::binary)
            << BuildDatabase(s);
    }

    std::string root_;
};

// Pumps the window until `done` holds, for at most ten minutes.
bool PumpUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    PumpGui();
    return true;
}

enum TListFill { ByCardRead, ByRows };

struct TFigures {
    double Idle = 0, Peak = 0, Heap = 0, Text = 0, Loaded = 0, LoadedHeap = 0, LoadPeak = 0;
};

// The library of `rows` long rows open and searched, the list filled with as many tracks,
// then the update; the figures of one run.
TFigures OneRun(benchmark::State& state, TListFill fill, int rows) {
    const TLibraryFiles& files = LibraryFiles(LongRows, rows);
    const TLibraryFiles& empty = LibraryFiles(LongRows, 0);
    TBigCard card(fill == ByCardRead ? rows : 0);
    int64_t listText = card.TextBytes;
    if (fill == ByRows)
        for (int r = 0; r < rows; ++r)
            listText += RowTextBytes(LongRow(r));
    TFigures f;
    f.Text = static_cast<double>(files.Bytes + listText) / MiB;

    // The idle program: the same window with an empty library and list.
    TForm1* idle = StartWindow(empty.Folder);
    idle->BvGroupMediaDB->Collapse(false);
    PumpGui();
    Free(idle);
    malloc_trim(0);
    f.Idle = RssNowMB();
    const int64_t idleHeap = HeapNow();
    ResetRssPeak();
    ResetHeapPeak();

    TForm1* form = StartWindow(files.Folder);
    TTrackManager& m = *form->Manager;
    form->BvGroupMediaDB->Collapse(false);
    PumpGui();
    TypeKey(form, Qt::Key_Q, "q");
    // A loaded machine may take more than a turn to show the library's lines.
    PumpUntil([&] { return !m.FillingMediaDBList() && m.MediaDBList.Count() == rows; });
    if (m.MediaDBList.Count() != rows)
        state.SkipWithError("the library is not shown");
    if (fill == ByCardRead) {
        m.ReadiTuneDB1Click();
    } else {
        for (int r = 0; r < rows; ++r)
            m.Model.AppendTrack(LongRow(r));
        m.Model.SyncAllMusic();
        m.RefreshTrackView();
    }
    if (!PumpUntil([&] { return !m.IsBusy() && m.BvPlaylist.Count() == rows; }))
        state.SkipWithError("the list was not filled");
    f.Loaded = RssNowMB();
    f.LoadPeak = RssPeakMB();
    f.LoadedHeap = static_cast<double>(HeapNow() - idleHeap) / MiB;
    if (fill == ByCardRead) {
        // The update of a card that holds every track already: the database written anew.
        const auto database = fs::path(card.Card()) / "iTunes/iTunes_Control/iTunes/iTunesDB";
        fs::remove(database);
        m.btnUpdateMobileClick();
        if (!PumpUntil([&] { return !m.IsBusy(); }) || !fs::exists(database))
            state.SkipWithError("the update wrote no database");
    }
    f.Peak = RssPeakMB();
    f.Heap = HeapPeakGrowthMB(idleHeap);
    Free(form);
    malloc_trim(0);
    return f;
}

void BM_ListAndLibraryPeak(benchmark::State& state) {
    const TListFill fill = static_cast<TListFill>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    TFigures f;
    for (auto _ : state)
        f = OneRun(state, fill, rows);
    state.counters["text_MiB"] = f.Text;
    state.counters["idle_rss_MiB"] = f.Idle;
    state.counters["loaded_rss_MiB"] = f.Loaded;
    state.counters["load_peak_rss_MiB"] = f.LoadPeak;
    state.counters["peak_rss_MiB"] = f.Peak;
    state.counters["peak_x_text"] = f.Peak / f.Text;
    state.counters["above_idle_x_text"] = (f.Peak - f.Idle) / f.Text;
    state.counters["peak_heap_above_idle_MiB"] = f.Heap;
    state.counters["loaded_heap_above_idle_MiB"] = f.LoadedHeap;
}
BENCHMARK(BM_ListAndLibraryPeak)
    ->Args({ByCardRead, 10000})
    ->Args({ByCardRead, 100000})
    ->Args({ByRows, 10000})
    ->Args({ByRows, 100000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
