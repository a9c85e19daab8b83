// An update of real MP3s of half a minute, half of them above the bitrate limit, onto an
// empty mapped card in MP3 mode, beside the same encodes run by lame itself as many at a
// time as the machine has cores: the update's wall time should stay close to the encoder's
// own. The machine's core count is given as the counter "cores".
#include "TrackManager.h"

#include "Dispatcher.h"
#include "Drives.h"
#include "NullUi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int TrackCount = 16;

struct TEncodeScratch {
    TEncodeScratch() {
        std::string pattern = (fs::temp_directory_path() / "bv-encode-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
        fs::create_directories(Path + "/music");
        // Half at 256 kbit/s (re-encoded), half at 96 (copied), each tone its own.
        for (int i = 0; i < TrackCount; ++i) {
            const std::string file = Music(i);
            const std::string command =
                "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=" +
                std::to_string(220 + 20 * i) + ":duration=30' -ac 2 -b:a " +
                (i % 2 == 0 ? "256k" : "96k") + " '" + file + "'";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
    }
    ~TEncodeScratch() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    std::string Music(int i) const { return Path + "/music/track" + std::to_string(i) + ".mp3"; }
    std::string Path;
};

TEncodeScratch& Scratch() {
    static TEncodeScratch scratch;
    return scratch;
}

int Cores() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void BM_UpdateReencodingHalfTheTracks(benchmark::State& state) {
    TEncodeScratch& s = Scratch();
    const std::string program = s.Path + "/program";
    const std::string card = s.Path + "/card";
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
        m->Options.cbAutoEncode = true;
        m->Options.cbBitrate = "128";
        m->Options.comboM4ABitrate = "96";
        m->Options.rbM4A_CBR = true;
        m->Options.ComboFormat = 0;
        m->Options.comboConverters = "lame";
        m->ListBoxPlayLists.Items.Add("All music");
        m->ListBoxPlayLists.ItemIndex = 0;
        std::vector<std::string> files;
        for (int i = 0; i < TrackCount; ++i)
            files.push_back(ToWindowsPath(s.Music(i)));
        m->AddFilesToTrackList(files, true);
        while (CheckSynchronize(0)) {
        }
        state.ResumeTiming();

        m->btnUpdateMobileClick();
        PumpWhileBusy(*m);

        state.PauseTiming();
        int onCard = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card))
            onCard += entry.path().extension() == ".mp3";
        if (onCard != TrackCount)
            state.SkipWithError("not every track reached the card");
        m.reset();
        state.ResumeTiming();
    }
    state.counters["cores"] = Cores();
}
BENCHMARK(BM_UpdateReencodingHalfTheTracks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The same encodes by lame alone, as many at a time as there are cores.
void BM_LameAloneNAtATime(benchmark::State& state) {
    TEncodeScratch& s = Scratch();
    const std::string out = s.Path + "/lame-out";
    fs::create_directories(out);
    for (auto _ : state) {
        std::vector<pid_t> running;
        for (int i = 0; i < TrackCount; i += 2) {
            if (static_cast<int>(running.size()) == Cores()) {
                waitpid(running.front(), nullptr, 0);
                running.erase(running.begin());
            }
            const std::string in = s.Music(i);
            const std::string target = out + "/track" + std::to_string(i) + ".mp3";
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("lame", "lame", "--quiet", "-b", "96", "-h", in.c_str(), target.c_str(),
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            running.push_back(pid);
        }
        for (pid_t pid : running)
            waitpid(pid, nullptr, 0);
    }
    state.counters["cores"] = Cores();
}
BENCHMARK(BM_LameAloneNAtATime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
