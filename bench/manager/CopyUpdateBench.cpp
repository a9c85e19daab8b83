// An update that copies about 286 MB of full-length MP3s below the re-encoding limit onto an
// empty mapped card, beside cp of the same files into an empty folder on the same disk: the
// update's wall time should stay within 1.3 times cp's. The tracks are those of
// make-copy-corpus.sh, made once into the scratch folder, or the folder BV_COPY_CORPUS names.
// Each run starts on an empty card; the track list is added before the clock starts.
#include "TrackManager.h"

#include "AudioKind.h"
#include "Drives.h"
#include "NullUi.h"
#include "RunEnd.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TCopyScratch {
    TCopyScratch() {
        std::string pattern = (fs::temp_directory_path() / "bv-copy-update-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
        if (const char* given = std::getenv("BV_COPY_CORPUS"); given && *given) {
            Music = given;
        } else {
            Music = Path + "/music";
            const std::string command =
                std::string("'") + BV_COPY_CORPUS_SCRIPT + "' '" + Music + "' 60 4";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
        for (const auto& entry : fs::directory_iterator(Music))
            if (entry.path().extension() == ".mp3") {
                Files.push_back(entry.path().string());
                Bytes += static_cast<int64_t>(entry.file_size());
            }
    }
    ~TCopyScratch() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    std::string Path;
    std::string Music;
    std::vector<std::string> Files;
    int64_t Bytes = 0;
};

TCopyScratch& Scratch() {
    static TCopyScratch scratch;
    return scratch;
}

void EmptyFolder(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The last run's bytes are on the disk before the next run writes: neither run pays
    // for the other's write-back.
    sync();
}

void BM_UpdateCopyingUnderTheLimit(benchmark::State& state) {
    TCopyScratch& s = Scratch();
    const std::string program = s.Path + "/program";
    const std::string card = s.Path + "/card";
    fs::create_directories(program);
    setenv("BRISVANE_DRIVES", ("E=" + card + ":removable").c_str(), 1);
    RefreshDriveTable();
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFolder(card);
        TNullUi ui;
        auto m =
            std::make_unique<TTrackManager>(ui, TManagerPaths{ToWindowsPath(program) + "\\", {}});
        m->Start();
        m->Model.PhoneDrive = 'E';
        m->Options.cbAutoEncode = true;
        m->Options.cbBitrate = "128";
        m->Options.comboConverters = "lame";
        m->ListBoxPlayLists.Items.Add("All music");
        m->ListBoxPlayLists.ItemIndex = 0;
        TStringList files;
        FindMusicFilesRecursive(ToWindowsPath(s.Music), files);
        m->AddFilesToTrackList(files.Items(), true);
        WaitForTheRun(*m);
        state.ResumeTiming();

        m->btnUpdateMobileClick();
        PumpWhileBusy(*m);

        state.PauseTiming();
        int onCard = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card))
            onCard += entry.path().extension() == ".mp3";
        if (onCard != static_cast<int>(s.Files.size()))
            state.SkipWithError("not every track reached the card");
        m.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes);
    state.counters["tracks"] = static_cast<double>(s.Files.size());
}
BENCHMARK(BM_UpdateCopyingUnderTheLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// cp of the same files, one process for all of them, as a user copies a folder.
void BM_CpOfTheSameFiles(benchmark::State& state) {
    TCopyScratch& s = Scratch();
    const std::string target = s.Path + "/cp-target";
    std::vector<const char*> argv = {"cp"};
    for (const std::string& file : s.Files)
        argv.push_back(file.c_str());
    argv.push_back(target.c_str());
    argv.push_back(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        EmptyFolder(target);
        state.ResumeTiming();
        const pid_t pid = fork();
        if (pid == 0) {
            execvp("cp", const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * s.Bytes);
}
BENCHMARK(BM_CpOfTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
