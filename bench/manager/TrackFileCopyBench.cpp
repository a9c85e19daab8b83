// The block copy onto a card folder against a plain copy of the same files on the same
// disk: 20 tracks of 10 MB each.
#include "BvMpegFrameWalk.h"
#include "CardFiles.h"
#include "Drives.h"
#include "SideWorker.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int TrackCount = 20;
constexpr size_t TrackBytes = 10u << 20;
constexpr size_t FrameBytes = 417;

struct TTracks {
    TTracks() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bv-copy-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        std::filesystem::create_directories(Folder + "/card");
        // MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz, 417 bytes each, as a track holds.
        std::string bytes(TrackBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 2654435761u >> 13);
        for (size_t at = 0; at + 4 <= bytes.size(); at += FrameBytes)
            bytes.replace(at, 4, "\xFF\xFB\x90\x00", 4);
        for (int t = 0; t < TrackCount; ++t) {
            std::string path = Folder + "/track" + std::to_string(t) + ".mp3";
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
            Sources.push_back(path);
        }
    }
    ~TTracks() { std::filesystem::remove_all(Folder); }
    std::string Folder;
    std::vector<std::string> Sources;
};

TTracks& Tracks() {
    static TTracks tracks;
    return tracks;
}

void BM_BlockCopyOntoCard(benchmark::State& state) {
    TTracks& tracks = Tracks();
    std::atomic<uint8_t> cancel{0};
    TFileCopyOptions options;
    int last = 0;
    options.Progress = [&last](int percent) { last = percent; };
    options.Cancel = &cancel;
    for (auto _ : state) {
        for (int t = 0; t < TrackCount; ++t)
            CopyConvertedFile(ToWindowsPath(tracks.Sources[t]),
                              ToWindowsPath(tracks.Folder + "/card/t" + std::to_string(t) + ".mp3"),
                              options);
    }
    benchmark::DoNotOptimize(last);
    state.SetBytesProcessed(state.iterations() * int64_t(TrackCount) * int64_t(TrackBytes));
}
BENCHMARK(BM_BlockCopyOntoCard)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same copy with the walk over each track's frames, as the update's copy of an MP3 has
// it: on a side thread beside the copy (1), or on the copying thread behind each block (0).
void BM_BlockCopyWithFrameWalk(benchmark::State& state) {
    TTracks& tracks = Tracks();
    TSideWorker side;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int t = 0; t < TrackCount; ++t) {
            TBvMpegFrameWalk walk;
            TFileCopyOptions options;
            options.Block = [&walk](const uint8_t* data, size_t n) { walk.Feed(data, n); };
            options.Beside = state.range(0) ? &side : nullptr;
            CopyConvertedFile(ToWindowsPath(tracks.Sources[t]),
                              ToWindowsPath(tracks.Folder + "/card/w" + std::to_string(t) + ".mp3"),
                              options);
            frames += walk.Frames();
        }
    }
    // Every frame that begins in the track, the last one cut short included.
    if (frames !=
        int64_t(state.iterations()) * TrackCount * int64_t((TrackBytes - 4) / FrameBytes + 1))
        state.SkipWithError("the walk missed frames");
    state.SetBytesProcessed(state.iterations() * int64_t(TrackCount) * int64_t(TrackBytes));
}
BENCHMARK(BM_BlockCopyWithFrameWalk)
    ->ArgName("beside")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_PlainCopy(benchmark::State& state) {
    TTracks& tracks = Tracks();
    for (auto _ : state) {
        for (int t = 0; t < TrackCount; ++t)
            std::filesystem::copy_file(tracks.Sources[t],
                                       tracks.Folder + "/card/p" + std::to_string(t) + ".mp3",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(TrackCount) * int64_t(TrackBytes));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
