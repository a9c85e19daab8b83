// One update onto an empty card of n tiny tracks (4.5 KB each, hard links to one small
// MP3): what the run costs beside the bytes it copies, so that a cost that grows with the
// files already in the upload folder shows as growth from 1,000 to 10,000 tracks. The
// CPU time is the whole process's, as the copy runs on the update's workers.
#include "TrackManager.h"

#include "AudioKind.h"
#include "Dispatcher.h"
#include "Drives.h"
#include "NullUi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TScratch {
    TScratch() {
        std::string pattern = (fs::temp_directory_path() / "bv-update-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    std::string Path;
};

TScratch& Scratch() {
    static TScratch scratch;
    return scratch;
}

// n names of one tiny MP3, 500 to a folder.
std::string TinyTracks(int n) {
    static std::map<int, std::string> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const std::string folder = Scratch().Path + "/tiny" + std::to_string(n);
    for (int i = 0; i < n; ++i) {
        const fs::path sub = fs::path(folder) / ("cd" + std::to_string(i / 500));
        fs::create_directories(sub);
        // A file system allows some tens of thousands of names of one file.
        const fs::path original =
            fs::path(Scratch().Path) / ("original" + std::to_string(i / 50000) + ".mp3");
        if (!fs::exists(original))
            fs::copy_file(std::string(BV_TEST_DATA_DIR) + "/tags/v24_multi_artist_mpeg25.mp3",
                          original);
        fs::create_hard_link(original, sub / ("Artist " + std::to_string(i) + " - Song.mp3"));
    }
    made[n] = folder;
    return folder;
}

void BM_UpdateOfTinyTracks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string music = ToWindowsPath(TinyTracks(n));
    const std::string program = Scratch().Path + "/program";
    const std::string card = Scratch().Path + "/card";
    fs::create_directories(program);
    setenv("BRISVANE_DRIVES", ("E=" + card + ":removable").c_str(), 1);
    RefreshDriveTable();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(card);
        fs::create_directories(card);
        TNullUi ui;
        auto m =
            std::make_unique<TTrackManager>(ui, TManagerPaths{ToWindowsPath(program) + "\\", {}});
        m->Start();
        m->Model.PhoneDrive = 'E';
        m->ListBoxPlayLists.Items.Add("All music");
        m->ListBoxPlayLists.ItemIndex = 0;
        TStringList files;
        FindMusicFilesRecursive(music, files);
        m->AddFilesToTrackList(files.Items(), true);
        while (CheckSynchronize(0)) {
        }
        state.ResumeTiming();

        m->btnUpdateMobileClick();
        PumpWhileBusy(*m);

        state.PauseTiming();
        int onCard = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card))
            onCard += entry.path().extension() == ".mp3";
        if (onCard != n)
            state.SkipWithError("not every track reached the card");
        m.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UpdateOfTinyTracks)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(1);

} // namespace
