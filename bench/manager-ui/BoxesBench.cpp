// The main window's lists at sizes a large collection reaches: refreshing the track view,
// adding a folder through the window, a key press in the library search, and dropping many
// lines onto a playlist. Each should grow no worse than n log n.
#include "BenchGui.h"
#include "BenchTracks.h"
#include "Dialogs.h"
#include "Drives.h"
#include "LibraryBench.h"
#include "Main.h"
#include "TrackModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// One temporary folder serves every benchmark here: it is made on the first call and kept until
// the process ends, so each window's program and data folder and the music folder for the add lie
// under it.
TBenchFolder& Home() {
    static TBenchFolder folder;
    return folder;
}

// A main window whose program and data folder is Home(), shown at 1024 by 700 with the event loop
// pumped once so it is on screen before any timing starts.
struct TWindow {
    TWindow() {
        EnsureGui();
        TManagerPaths paths;
        paths.ProgramFolder = ToWindowsPath(Home().Path) + "\\";
        paths.DataFolder = paths.ProgramFolder;
        Form = new TForm1(Application, paths);
        Form->AfterConstruction();
        Form->Manager->OptionsFormCreate();
        Form->SetBounds(0, 0, 1024, 700);
        Form->Show();
        PumpGui();
    }
    // The event loop runs once more after the form is deleted, before the next benchmark makes its
    // own window.
    ~TWindow() {
        delete Form;
        PumpGui();
    }
    TTrackManager& M() { return *Form->Manager; }
    // The n rows go into the model first; only then is the master list synced, the first playlist
    // line chosen and the view refreshed.
    void Tracks(int n) {
        for (int r = 0; r < n; ++r)
            M().Model.AppendTrack(BenchTrackRow(r));
        M().Model.SyncAllMusic();
        M().ListBoxPlayLists.ItemIndex = 0;
        M().RefreshTrackView();
        PumpGui();
    }
    TForm1* Form = nullptr;
};

void BM_RefreshTrackView(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TWindow w;
    w.Tracks(n);
    for (int line = 0; line < n; line += 97)
        w.M().BvPlaylist.Select(line);
    w.M().BvPlaylist.TopIndex = n / 2;
    for (auto _ : state) {
        w.M().RefreshTrackView();
        PumpGui();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_RefreshTrackView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AddFolderThroughTheWindow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string folder = BenchMusicFolder(Home().Path, n);
    TWindow w;
    w.M().ListBoxPlayLists.ItemIndex = 0;
    SetDialogResponder([folder](const TDialogRequest&) {
        TDialogAnswer a;
        a.Accepted = true;
        a.Paths = {folder};
        return a;
    });
    for (auto _ : state) {
        // Emptying the list and its view is left out of the timing, so each timed add starts from
        // no tracks.
        state.PauseTiming();
        w.M().Model.ClearTracks();
        w.M().RefreshTrackView();
        PumpGui();
        state.ResumeTiming();
        w.Form->Adddirectory2->Click();
        // A long add runs in pieces, one per turn of the event loop.
        do
            PumpGui();
        while (w.M().IsBusy());
        // The view must show exactly n lines once the add has ended.
        if (w.Form->BvPlaylist->Items()->Count() != n)
            state.SkipWithError("not every file is shown");
    }
    SetDialogResponder({});
    state.SetComplexityN(n);
}
// The iterations are fixed at two because each one reads a whole folder of files.
BENCHMARK(BM_AddFolderThroughTheWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity();

// A letter typed in the library list that matches no line, so the search reads every line.
void BM_LibrarySearchKeyPress(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TWindow w;
    for (int r = 0; r < n; ++r)
        AppendTableRow(w.M().Model.MediaDB, BenchTrackRow(r));
    LibraryBench::OpenTheLibraryBox(w.Form);
    QWidget* list = w.Form->MediaDBList->Widget();
    auto key = [&](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(list, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(list, &release);
        PumpGui();
    };
    // Only the 'q' is timed; the untimed backspace empties the search again, so every timed key
    // press starts from the same unfiltered list.
    for (auto _ : state) {
        key(Qt::Key_Q, "q");
        state.PauseTiming();
        key(Qt::Key_Backspace, "");
        state.ResumeTiming();
    }
    // After the last backspace, the library box must show all n rows again.
    if (w.Form->MediaDBList->Items()->Count() != n)
        state.SkipWithError("the library is not shown");
    state.SetComplexityN(n);
}
BENCHMARK(BM_LibrarySearchKeyPress)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// n selected lines dropped on a playlist name.
void BM_DropLinesOnAPlaylist(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TWindow w;
    w.M().ListBoxPlayLists.Items.Add("Mine");
    w.M().NotifyView(TViewId::PlaylistBox);
    w.Tracks(n);
    w.Form->BvPlaylist->SelectAll();
    PumpGui();
    const TRect target = w.Form->ListBoxPlayLists->ItemRect(1);
    for (auto _ : state) {
        state.PauseTiming();
        // The playlist is emptied outside the timing, so each drop adds all n lines anew.
        w.M().Model.PlaylistTracks[1].Clear();
        state.ResumeTiming();
        // The selection is read and the drag begun before the drop, in the order a mouse drag
        // would give.
        w.Form->ReadSelections();
        w.M().BeginDrag(TDragSource::TrackView);
        w.Form->ListBoxPlayLists->OnDragDrop(w.Form->ListBoxPlayLists, w.Form->BvPlaylist,
                                             target.Left + 5, target.Top + 3);
        PumpGui();
        if (w.M().Model.PlaylistTracks[1].Count() != n)
            state.SkipWithError("lines lost");
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DropLinesOnAPlaylist)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
