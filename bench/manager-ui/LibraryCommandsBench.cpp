// The media library's own commands through the window on a library of 10,000 and 100,000
// rows, its box open: Sort, Clear and "Delete all dead links". The counters are the longest
// turn of the event loop from the click until the library's list shows the result and the
// loop is idle, as wall time and as the GUI thread's processor time.
#include "BenchGui.h"
#include "BenchTracks.h"
#include "Dialogs.h"
#include "Drives.h"
#include "LibraryBench.h"
#include "LongestTurn.h"
#include "Main.h"
#include "TrackModel.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

TBenchFolder& Scratch() {
    static TBenchFolder folder;
    return folder;
}

// A window of its own program folder (the library it saves when it closes is no other
// benchmark's), its "Media DB" box open.
struct TLibraryWindow {
    TLibraryWindow() : Folder(Scratch().Path + "/program" + std::to_string(++Made)) {
        std::filesystem::create_directories(Folder);
        Form = LibraryBench::StartWindow(Folder);
    }
    ~TLibraryWindow() {
        LibraryBench::Free(Form);
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    TTrackManager& M() { return *Form->Manager; }
    // The library made of these rows, shown in the open box.
    template <typename TRowOf> bool Fill(int n, TRowOf rowOf) {
        ClearTable(M().Model.MediaDB);
        for (int r = 0; r < n; ++r)
            AppendTableRow(M().Model.MediaDB, rowOf(r));
        M().RefreshMediaDBList();
        return LibraryBench::OpenTheLibraryBox(Form) && Form->MediaDBList->Count() == n;
    }
    bool Idle() {
        return !M().IsBusy() && !M().FillingMediaDBList() && !M().SortingMediaDB() &&
               !M().CheckingMediaDBLinks();
    }
    static inline int Made = 0;
    std::string Folder;
    TForm1* Form = nullptr;
};

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Sorted by artist and by title in turn, so every sort moves the rows.
void BM_LibrarySortLongestTurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TLibraryWindow w;
    if (!w.Fill(n, LibraryBench::LongRow))
        state.SkipWithError("the library is not shown");
    TLongestTurn longest;
    int k = 0;
    for (auto _ : state) {
        TMenuItem* item = w.Form->MediaDBSortItems[static_cast<size_t>(k++ % 2)];
        LongestTurn(
            longest, [&] { item->Click(); }, [&] { return w.Idle(); });
    }
    if (w.Form->MediaDBList->Count() != n)
        state.SkipWithError("the sorted library is not shown");
    Report(state, longest);
}
BENCHMARK(BM_LibrarySortLongestTurn)->Apply(Sizes)->Iterations(4);

void BM_LibraryClearLongestTurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TLibraryWindow w;
    TLongestTurn longest;
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.Fill(n, LibraryBench::LongRow))
            state.SkipWithError("the library is not shown");
        state.ResumeTiming();
        LongestTurn(
            longest, [&] { w.Form->Clear1->Click(); }, [&] { return w.Idle(); });
        if (w.Form->MediaDBList->Count() != 0 || TableRowCount(w.M().Model.MediaDB) != 0)
            state.SkipWithError("the library was not cleared");
    }
    Report(state, longest);
}
BENCHMARK(BM_LibraryClearLongestTurn)->Apply(Sizes)->Iterations(2);

// Every other row names a file that is there (a folder of n / 2 small MP3s), the others
// files that are not: half the library goes.
void BM_LibraryDeleteDeadLinksLongestTurn(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string music = ToWindowsPath(BenchMusicFolder(Scratch().Path, n / 2));
    const auto rowOf = [&music](int r) {
        TTrackRowSnapshot row = LibraryBench::LongRow(r);
        const int file = r / 2;
        row.FileName = r % 2 == 0 ? music + "\\cd" + std::to_string(file / 500) + "\\Artist " +
                                        std::to_string(file) + " - Song.mp3"
                                  : music + "\\gone\\Track " + std::to_string(r) + ".mp3";
        return row;
    };
    TLibraryWindow w;
    TLongestTurn longest;
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.Fill(n, rowOf))
            state.SkipWithError("the library is not shown");
        state.ResumeTiming();
        LongestTurn(
            longest, [&] { w.Form->Deletealldeadlinks1->Click(); },
            [&] {
                return w.Idle() && TableRowCount(w.M().Model.MediaDB) == n / 2 &&
                       w.Form->MediaDBList->Count() == n / 2;
            });
        if (TableRowCount(w.M().Model.MediaDB) != n / 2)
            state.SkipWithError("the dead links were not deleted");
    }
    Report(state, longest);
}
BENCHMARK(BM_LibraryDeleteDeadLinksLongestTurn)->Apply(Sizes)->Iterations(2);

} // namespace
