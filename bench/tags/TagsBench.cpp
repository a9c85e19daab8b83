// Reads the tags and audio information of many MP3 files of a few MB each, as
// the track manager does when a folder is added. The files are generated into
// a temporary folder first; the reader should touch only the tag, the first
// frames and the last 128 bytes, so the time per file stays small whatever the size.
#include "BvID3v1.h"
#include "BvID3v2.h"
#include "HeapPeak.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FileCount = 1000;
constexpr size_t AudioBytes = 3 * 1024 * 1024;

std::string SyncSafe(uint32_t v) {
    return {char((v >> 21) & 0x7F), char((v >> 14) & 0x7F), char((v >> 7) & 0x7F), char(v & 0x7F)};
}

std::string BE32Of(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Frame(const std::string& id, const std::string& data) {
    return id + SyncSafe(uint32_t(data.size())) + std::string(2, '\0') + data;
}

// One file: an ID3v2.4 tag with texts and a 20 KB picture, 3 MB of 128 kbit/s
// frames, an ID3v1 trailer.
std::string MakeFile(int n) {
    std::string body =
        Frame("TPE1", "\x03"
                      "Artist " +
                          std::to_string(n)) +
        Frame("TIT2", "\x03"
                      "Title " +
                          std::to_string(n)) +
        Frame("TALB", "\x03"
                      "Album") +
        Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(20000, 'j'));
    body.append(1024, '\0');
    std::string file = "ID3\x04" + std::string(2, '\0') + SyncSafe(uint32_t(body.size())) + body;
    const std::string header("\xFF\xFB\x90\x00", 4);
    std::string frame = header + std::string(413, '\x55');
    while (file.size() + frame.size() < AudioBytes)
        file += frame;
    std::string trailer = "TAG" + std::string(125, '\0');
    return file + trailer;
}

struct TFolder {
    std::filesystem::path dir;
    std::vector<std::string> names;
    TFolder() {
        char tmpl[] = "/tmp/bv_tags_bench_XXXXXX";
        dir = mkdtemp(tmpl);
        for (int i = 0; i < FileCount; ++i) {
            const auto path = dir / ("track" + std::to_string(i) + ".mp3");
            const std::string bytes = MakeFile(i);
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            std::string windows = "C:" + path.string();
            for (char& c : windows)
                if (c == '/')
                    c = '\\';
            names.push_back(windows);
        }
    }
    ~TFolder() { std::filesystem::remove_all(dir); }
};

void BM_ReadTagsOfFiles(benchmark::State& state) {
    static TFolder folder;
    size_t checksum = 0;
    for (auto _ : state) {
        for (const std::string& name : folder.names) {
            TBvID3v2 tag;
            tag.SetFileName(name);
            tag.Open();
            const TStrings& artists = tag.Texts().LeadArtist();
            checksum += artists.Count() + tag.Texts().Title().size() +
                        size_t(tag.FileInfo().LengthSeconds) + size_t(tag.FileInfo().BitrateKbps);
            TBvID3v1 v1;
            v1.SetFileName(name);
            if (v1.HasTag()) {
                v1.Open();
                checksum += v1.SongName.size();
            }
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()) * FileCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadTagsOfFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Small tagged files, as a large collection of short tracks: the cost per file is the
// open, the first read, the tag and the close, with no large read to hide them. Each
// count has a folder of its own, made once.
std::string SmallFile(int n) {
    std::string body = Frame("TPE1", "\x03"
                                     "Artist " +
                                         std::to_string(n % 500)) +
                       Frame("TIT2", "\x03"
                                     "Title " +
                                         std::to_string(n)) +
                       Frame("TALB", "\x03"
                                     "Album");
    body.append(256, '\0');
    std::string file = "ID3\x04" + std::string(2, '\0') + SyncSafe(uint32_t(body.size())) + body;
    const std::string frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\x55');
    for (int i = 0; i < 8; ++i)
        file += frame;
    return file;
}

// A folder of `count` generated files, named as the add names them, removed at the end.
struct TGeneratedFolder {
    std::filesystem::path dir;
    std::vector<std::string> names;
    TGeneratedFolder(int count, std::string (*make)(int)) {
        char tmpl[] = "/tmp/bv_tags_XXXXXX";
        dir = mkdtemp(tmpl);
        for (int i = 0; i < count; ++i) {
            const auto path = dir / ("track" + std::to_string(i) + ".mp3");
            const std::string bytes = make(i);
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            names.push_back("C:" + path.string());
            for (char& c : names.back())
                if (c == '/')
                    c = '\\';
        }
    }
    ~TGeneratedFolder() { std::filesystem::remove_all(dir); }
};

// The add's reading of one MP3 file: one open, the ID3v2 tag and the audio behind it, the
// trailer only when the tag names nobody.
size_t ReadAsTheAddDoes(const std::string& name) {
    const auto file = OpenTagFile(name);
    TBvID3v2 v2;
    v2.OpenStream(*file);
    size_t got = size_t(v2.FileInfo().LengthSeconds) + size_t(v2.FileInfo().BitrateKbps);
    const TStrings& artists = v2.Texts().LeadArtist();
    got += artists.Count() + v2.Texts().Title().size();
    if (artists.Count() == 0 && v2.Texts().Title().empty()) {
        TBvID3v1 v1;
        v1.ReadFromStream(*file);
        got += v1.SongName.size();
    }
    return got;
}

void BM_ReadTagsOfSmallFiles(benchmark::State& state) {
    const int count = int(state.range(0));
    static std::map<int, std::unique_ptr<TGeneratedFolder>> folders;
    auto& folder = folders[count];
    if (!folder)
        folder = std::make_unique<TGeneratedFolder>(count, SmallFile);
    size_t checksum = 0;
    double peak = 0;
    for (auto _ : state) {
        const int64_t start = HeapNow();
        ResetHeapPeak();
        for (const std::string& name : folder->names)
            checksum += ReadAsTheAddDoes(name);
        peak = std::max(peak, HeapPeakGrowthMB(start));
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["peak_heap_MB"] = peak;
}
BENCHMARK(BM_ReadTagsOfSmallFiles)
    ->ArgName("files")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A collection as people have it: a quarter of the files with only an ID3v1 trailer, ID3v2.3
// tags with ISO-8859-1 or UTF-16 texts, some ID3v2.4 tags in UTF-8, a 20 KB cover in every
// seventh, and a VBR header ("Xing" or "Info") counting the audio in most files.
std::string Frame23(const std::string& id, const std::string& data) {
    const uint32_t n = uint32_t(data.size());
    return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} +
           std::string(2, '\0') + data;
}

std::string Utf16Text(const std::string& ascii) {
    std::string t = "\x01\xFF\xFE";
    for (char c : ascii)
        t += std::string{c, '\0'};
    return t;
}

std::string MixedFile(int n) {
    const std::string artist = "Artist " + std::to_string(n % 300);
    const std::string title = "Title number " + std::to_string(n);
    const std::string album = "Album " + std::to_string(n / 12);
    const std::string cover =
        n % 7 == 0 ? std::string("\0image/jpeg\0\x03\0", 14) + std::string(20000, 'j') : "";
    std::string file;
    switch (n % 4) {
    case 0: // ID3v1 only
        break;
    case 1: { // ID3v2.4, UTF-8
        std::string body = Frame("TPE1", "\x03" + artist) + Frame("TIT2", "\x03" + title) +
                           Frame("TALB", "\x03" + album) + Frame("TRCK", "\x03" "3/12") +
                           Frame("TCON", "\x03" "Rock") +
                           Frame("COMM", std::string("\x03" "eng\0", 5) + "A comment");
        if (!cover.empty())
            body += Frame("APIC", cover);
        file = "ID3\x04" + std::string(2, '\0') + SyncSafe(uint32_t(body.size())) + body;
        break;
    }
    default: { // ID3v2.3, ISO-8859-1 or UTF-16
        const bool wide = n % 4 == 3;
        const auto text = [&](const std::string& t) { return wide ? Utf16Text(t) : "\0" + t; };
        std::string body = Frame23("TSSE", "\0" "LAME 64bits version 3.100") +
                           Frame23("TIT2", text(title)) + Frame23("TPE1", text(artist)) +
                           Frame23("TALB", text(album)) + Frame23("TRCK", "\0" "3/12") +
                           Frame23("TCON", "\0" "Rock") +
                           Frame23("COMM", std::string("\0" "eng\0", 5) + "A comment") +
                           Frame23("TLEN", "\0" "4000");
        if (!cover.empty())
            body += Frame23("APIC", cover);
        body.append(n % 5 == 0 ? 512 : 0, '\0');
        file = "ID3\x03" + std::string(2, '\0') + SyncSafe(uint32_t(body.size())) + body;
        break;
    }
    }
    // 40 frames of 128 kbit/s; all but every tenth file start with a VBR header counting them.
    const std::string header("\xFF\xFB\x90\x00", 4);
    std::string first = header + std::string(413, '\x55');
    if (n % 10 != 9) {
        const uint32_t frames = 40, bytes = 40 * 417;
        const std::string vbr = std::string(n % 3 == 0 ? "Xing" : "Info") + BE32Of(3) +
                                BE32Of(frames) + BE32Of(bytes);
        first.replace(36, vbr.size(), vbr);
    }
    file += first;
    for (int i = 1; i < 40; ++i)
        file += header + std::string(413, '\x55');
    if (n % 4 == 0 || n % 3 == 0) {
        std::string trailer = "TAG" + std::string(125, '\0');
        trailer.replace(3, title.size() > 30 ? 30 : title.size(), title.substr(0, 30));
        trailer.replace(33, artist.size(), artist);
        trailer.replace(63, album.size(), album);
        file += trailer;
    }
    return file;
}

void BM_ReadTagsOfMixedFiles(benchmark::State& state) {
    const int count = int(state.range(0));
    static std::map<int, std::unique_ptr<TGeneratedFolder>> folders;
    auto& folder = folders[count];
    if (!folder)
        folder = std::make_unique<TGeneratedFolder>(count, MixedFile);
    size_t checksum = 0;
    double peak = 0;
    for (auto _ : state) {
        const int64_t start = HeapNow();
        ResetHeapPeak();
        for (const std::string& name : folder->names)
            checksum += ReadAsTheAddDoes(name);
        peak = std::max(peak, HeapPeakGrowthMB(start));
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["files_per_second"] =
        benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
    state.counters["peak_heap_MB"] = peak;
}
BENCHMARK(BM_ReadTagsOfMixedFiles)
    ->ArgName("files")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A file named .mp3 that holds no audio is searched to its end for a first frame: zeros
// written out, random bytes (a sync byte every 256 bytes, each tried), and zeros left as
// a hole of a sparse file. Sizes in MiB.
enum TFillKind { fkZeros, fkRandom, fkHole };

void BM_SearchFileWithoutAudio(benchmark::State& state) {
    const auto kind = TFillKind(state.range(0));
    const int64_t bytes = state.range(1) * 1024 * 1024;
    char tmpl[] = "/tmp/bv_no_audio_XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) {
        state.SkipWithError("cannot make the file");
        return;
    }
    if (kind == fkHole) {
        if (::ftruncate(fd, off_t(bytes)) != 0)
            state.SkipWithError("cannot size the file");
    } else {
        std::vector<char> piece(1024 * 1024, '\0');
        std::mt19937 random(7);
        for (int64_t done = 0; done < bytes; done += int64_t(piece.size())) {
            if (kind == fkRandom)
                for (char& c : piece)
                    c = char(random());
            if (::write(fd, piece.data(), piece.size()) != ssize_t(piece.size()))
                state.SkipWithError("cannot write the file");
        }
    }
    ::close(fd);
    std::string name = std::string("C:") + tmpl;
    for (char& c : name)
        if (c == '/')
            c = '\\';
    double peak = 0;
    for (auto _ : state) {
        const int64_t start = HeapNow();
        ResetHeapPeak();
        benchmark::DoNotOptimize(ReadAsTheAddDoes(name));
        peak = std::max(peak, HeapPeakGrowthMB(start));
    }
    ::unlink(tmpl);
    state.counters["MiB"] = double(state.range(1));
    state.counters["peak_heap_MB"] = peak;
}
BENCHMARK(BM_SearchFileWithoutAudio)
    ->ArgNames({"kind", "MiB"})
    ->ArgsProduct({{fkZeros, fkRandom}, {1, 10, 100}})
    ->Args({fkHole, 2048})
    ->Unit(benchmark::kMillisecond);

} // namespace
