// The walk over an MP3's frame headers that the copy makes in the bytes it reads, against
// the copy of a 4 MB file onto a card folder: the walk alone over blocks in memory (cold,
// and fresh in the copy's buffer), and the copy without and with it.
#include "BvMpegFrameWalk.h"
#include "CardFiles.h"
#include "Drives.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr size_t FileBytes = 4u << 20;

// 128 kbit/s frames at 44,100 Hz (417 bytes, every third padded) of random contents.
std::string Mp3Bytes() {
    std::mt19937 random(7);
    std::string bytes;
    bytes.reserve(FileBytes + 1024);
    for (int i = 0; bytes.size() < FileBytes; ++i) {
        const bool padded = i % 3 == 0;
        std::string frame(padded ? 418 : 417, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90 | (padded ? 2 : 0));
        frame[3] = char(0x64);
        for (size_t k = 4; k < frame.size(); ++k)
            frame[k] = char(random() & 0xFF);
        bytes += frame;
    }
    bytes.resize(FileBytes);
    return bytes;
}

struct TFiles {
    TFiles() : Bytes(Mp3Bytes()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bv-walk-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Folder = pattern;
        std::filesystem::create_directories(Folder + "/card");
        Source = Folder + "/track.mp3";
        std::ofstream(Source, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
        Dest = Folder + "/card/track.mp3";
    }
    ~TFiles() { std::filesystem::remove_all(Folder); }
    std::string Bytes, Folder, Source, Dest;
};

TFiles& Files() {
    static TFiles files;
    return files;
}

void BM_FrameWalkOf4MB(benchmark::State& state) {
    const std::string& bytes = Files().Bytes;
    int64_t frames = 0;
    for (auto _ : state) {
        TBvMpegFrameWalk walk;
        for (size_t at = 0; at < bytes.size(); at += FileCopyBlockSize)
            walk.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                      std::min(FileCopyBlockSize, bytes.size() - at));
        frames = walk.Frames();
    }
    benchmark::DoNotOptimize(frames);
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(state.iterations() * int64_t(FileBytes));
}
BENCHMARK(BM_FrameWalkOf4MB)->Unit(benchmark::kMicrosecond);

// The same walk as the copy makes it: each block walked while it is fresh in the buffer
// the copy has just read it into. One block of whole 417-byte frames, fed again and again.
void BM_FrameWalkOf4MBInTheCopyBuffer(benchmark::State& state) {
    std::string block;
    const std::string frame = Files().Bytes.substr(417, 417); // an unpadded frame
    while (block.size() + frame.size() <= FileCopyBlockSize)
        block += frame;
    const size_t blocks = FileBytes / block.size() + 1;
    int64_t frames = 0;
    for (auto _ : state) {
        TBvMpegFrameWalk walk;
        for (size_t i = 0; i < blocks; ++i)
            walk.Feed(reinterpret_cast<const uint8_t*>(block.data()), block.size());
        frames = walk.Frames();
    }
    benchmark::DoNotOptimize(frames);
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(state.iterations() * int64_t(blocks * block.size()));
}
BENCHMARK(BM_FrameWalkOf4MBInTheCopyBuffer)->Unit(benchmark::kMicrosecond);

void Copy(benchmark::State& state, bool walk) {
    TFiles& files = Files();
    TFileCopyOptions options;
    int64_t frames = 0;
    for (auto _ : state) {
        // A new file each time, as the update writes them.
        state.PauseTiming();
        std::filesystem::remove(files.Dest);
        state.ResumeTiming();
        TBvMpegFrameWalk frameWalk;
        if (walk)
            options.Block = [&frameWalk](const uint8_t* data, size_t n) {
                frameWalk.Feed(data, n);
            };
        CopyConvertedFile(ToWindowsPath(files.Source), ToWindowsPath(files.Dest), options);
        frames = frameWalk.Frames();
    }
    benchmark::DoNotOptimize(frames);
    state.SetBytesProcessed(state.iterations() * int64_t(FileBytes));
}

void BM_CopyOf4MB(benchmark::State& state) {
    Copy(state, false);
}
BENCHMARK(BM_CopyOf4MB)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_CopyOf4MBWithFrameWalk(benchmark::State& state) {
    Copy(state, true);
}
BENCHMARK(BM_CopyOf4MBWithFrameWalk)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
