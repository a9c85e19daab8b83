// An update of 64 real MP3s of about a minute, half of them above the bitrate limit, onto an
// empty mapped card, in MP3 mode (re-encoded by lame) and in M4A mode (decoded by lame, encoded
// to AAC by the codec library), beside the same encodes run by the same encoders themselves, as
// many at a time as the machine has cores, with the other half copied by cp at the same time:
// the update's wall time should stay within 1.3 times theirs. The argument is the mode (0 MP3,
// 1 M4A); the machine's core count is the counter "cores", and the processor time of the
// whole work (this process's threads and every process it started, per iteration) the
// counter "cpu_s", which tells the work each does apart from how busy the machine is.
#include "TrackManager.h"

#include "Dispatcher.h"
#include "Drives.h"
#include "NullUi.h"
#include "RunEnd.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int TrackCount = 64;
// What the update encodes at: the conversion bitrate, and the encoders' own words for it.
constexpr const char* Kbps = "96";

using TCommand = std::vector<std::string>;

// Processor seconds used so far by this process and the children it has waited for.
double ProcessorSeconds() {
    auto seconds = [](const rusage& u) {
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self) + seconds(children);
}

int Cores() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Runs the commands, n at a time, each as its own process; false when one failed.
bool RunNAtATime(const std::vector<TCommand>& commands, int n) {
    std::deque<pid_t> running;
    bool ok = true;
    auto reap = [&] {
        int status = 0;
        waitpid(running.front(), &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        running.pop_front();
    };
    for (const TCommand& command : commands) {
        if (static_cast<int>(running.size()) == n)
            reap();
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execvp(argv[0], argv.data());
            _exit(127);
        }
        running.push_back(pid);
    }
    while (!running.empty())
        reap();
    return ok;
}

struct TEncodeScratch {
    TEncodeScratch() {
        std::string pattern = (fs::temp_directory_path() / "bv-encode-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
        fs::create_directories(Path + "/music");
        // Every even track at 256 kbit/s (re-encoded), every odd one at 128 (copied); 55 to
        // 66 s each, a tone with noise of its own.
        std::vector<TCommand> make;
        for (int i = 0; i < TrackCount; ++i) {
            const std::string seconds = std::to_string(55 + (i * 7) % 12);
            const std::string graph =
                "aevalsrc=0.25*sin(2*PI*" + std::to_string(180 + i * 11) + "*t)+0.1*sin(2*PI*" +
                std::to_string(440 + i * 3) + "*t):d=" + seconds +
                ":s=44100,aformat=channel_layouts=stereo[a];anoisesrc=d=" + seconds +
                ":c=pink:a=0.08:seed=" + std::to_string(i + 1) +
                ":r=44100,aformat=channel_layouts=stereo[b];[a][b]amix=inputs=2:normalize=0";
            make.push_back({"ffmpeg", "-v", "error", "-y", "-filter_complex", graph, "-c:a",
                            "libmp3lame", "-b:a", Above(i) ? "256k" : "128k", "-metadata",
                            "artist=Artist " + std::to_string(i % 7), "-metadata",
                            "title=Song " + std::to_string(i), Music(i)});
        }
        if (!RunNAtATime(make, Cores()))
            std::abort();
    }
    ~TEncodeScratch() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    static bool Above(int i) { return i % 2 == 0; }
    std::string Music(int i) const { return Path + "/music/track" + std::to_string(i) + ".mp3"; }
    std::string Path;
};

TEncodeScratch& Scratch() {
    static TEncodeScratch scratch;
    return scratch;
}

void BM_UpdateReencodingHalfTheTracks(benchmark::State& state) {
    const bool m4a = state.range(0) == 1;
    TEncodeScratch& s = Scratch();
    const std::string program = s.Path + "/program";
    const std::string card = s.Path + "/card";
    fs::create_directories(program);
    setenv("BRISVANE_DRIVES", ("E=" + card + ":removable").c_str(), 1);
    RefreshDriveTable();
    double cpu = 0;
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
        m->Options.comboM4ABitrate = Kbps;
        m->Options.rbM4A_CBR = true;
        m->Options.ComboFormat = m4a ? 1 : 0;
        m->Options.comboConverters = "lame";
        m->ListBoxPlayLists.Items.Add("All music");
        m->ListBoxPlayLists.ItemIndex = 0;
        std::vector<std::string> files;
        for (int i = 0; i < TrackCount; ++i)
            files.push_back(ToWindowsPath(s.Music(i)));
        m->AddFilesToTrackList(files, true);
        WaitForTheRun(*m);
        state.ResumeTiming();
        const double before = ProcessorSeconds();

        m->btnUpdateMobileClick();
        PumpWhileBusy(*m);

        cpu += ProcessorSeconds() - before;
        state.PauseTiming();
        int onCard = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card))
            onCard += entry.path().extension() == (m4a ? ".m4a" : ".mp3");
        const int expected = m4a ? TrackCount / 2 : TrackCount;
        if (onCard < expected)
            state.SkipWithError("not every track reached the card");
        m.reset();
        state.ResumeTiming();
    }
    state.counters["cores"] = Cores();
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateReencodingHalfTheTracks)
    ->ArgName("m4a")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same encodes by the encoders themselves, as many at a time as there are cores: lame
// with the update's own arguments in MP3 mode; in M4A mode lame's decoding followed by the
// codec library's AAC encoder (as the ffmpeg command, with the update's fast coder). The
// tracks below the limit are copied by cp beside them, as the update copies them beside its
// encodes.
void BM_EncodersAloneNAtATime(benchmark::State& state) {
    const bool m4a = state.range(0) == 1;
    TEncodeScratch& s = Scratch();
    const std::string out = s.Path + "/encoders-out";
    const std::string copies = s.Path + "/cp-out";
    std::vector<TCommand> commands;
    TCommand cp = {"cp"};
    for (int i = 0; i < TrackCount; ++i)
        if (!TEncodeScratch::Above(i))
            cp.push_back(s.Music(i));
    cp.push_back(copies);
    for (int i = 0; i < TrackCount; ++i) {
        if (!TEncodeScratch::Above(i))
            continue;
        const std::string target = out + "/track" + std::to_string(i);
        if (m4a) {
            commands.push_back({"sh", "-c",
                                "lame --quiet --decode \"$1\" \"$2.wav\" && ffmpeg -v error -y -i "
                                "\"$2.wav\" -c:a aac -aac_coder fast -b:a " +
                                    std::string(Kbps) + "k \"$2.m4a\" && rm \"$2.wav\"",
                                "sh", s.Music(i), target});
        } else {
            commands.push_back({"lame", "--quiet", "-b", Kbps, "-h", "--tt", "Song", "--ta",
                                "Artist", "--tl", "", "--add-id3v2", s.Music(i), target + ".mp3"});
        }
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::remove_all(copies);
        fs::create_directories(out);
        fs::create_directories(copies);
        state.ResumeTiming();
        const double before = ProcessorSeconds();
        bool copied = false;
        std::thread copying([&] { copied = RunNAtATime({cp}, 1); });
        const bool encoded = RunNAtATime(commands, Cores());
        copying.join();
        cpu += ProcessorSeconds() - before;
        if (!encoded || !copied)
            state.SkipWithError("an encoder or cp failed");
    }
    state.counters["cores"] = Cores();
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EncodersAloneNAtATime)
    ->ArgName("m4a")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
