// Adding a folder of MP3 files to the track list, and loading and saving a large
// media library, at growing sizes so that the growth shows.
#include "TrackManager.h"

#include "AudioKind.h"
#include "Drives.h"
#include "NullUi.h"
#include "iTunesDB.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// Every folder a benchmark makes, removed when the program ends.
class TTempFolders {
public:
    // Removes every folder that Make handed out, when the one static instance in MakeTempFolder is
    // destroyed at program exit. The error_code overload reports failures into `ignored` rather
    // than throwing, so a folder that cannot be removed is left behind silently.
    ~TTempFolders() {
        std::error_code ignored;
        for (const std::string& folder : folders_)
            fs::remove_all(folder, ignored);
    }
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so `pattern` holds the real
    // folder name afterwards. A failure throws with errno rather than returning the untouched
    // pattern.
    std::string Make() {
        std::string pattern = (fs::temp_directory_path() / "bvbenchXXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw fs::filesystem_error("mkdtemp", pattern,
                                       std::error_code(errno, std::generic_category()));
        folders_.push_back(pattern);
        return pattern;
    }

private:
    std::vector<std::string> folders_;
};

std::string MakeTempFolder() {
    // A single function-local static, so the folders from all benchmarks land in one list and are
    // removed together at exit.
    static TTempFolders folders;
    return folders.Make();
}

// A file as a music shop sells it: an ID3v2.3 tag with the texts and a 60 KB cover,
// a VBR header and 400 KB of 128 kbit/s frames, an ID3v1 trailer.
std::string ShopFile(int n) {
    // An ID3v2.3 frame: the four-byte id, the data size as a plain big-endian 32-bit number (not
    // sync-safe), two zero flag bytes, then the data. For example, 300 bytes of data give the size
    // bytes 00 00 01 2C.
    auto frame = [](const std::string& id, const std::string& data) {
        const auto size = static_cast<uint32_t>(data.size());
        return id + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} +
               std::string(2, '\0') + data;
    };
    std::string body =
        frame("TPE1", std::string(1, '\0') + "Artist " + std::to_string(n)) +
        frame("TIT2", std::string(1, '\0') + "Title " + std::to_string(n)) +
        frame("TALB", std::string(1, '\0') + "Album") +
        frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(60 * 1024, char(0xD8)));
    // Padding after the frames, counted in the tag's size.
    body.append(2048, '\0');
    // The tag header's size is sync-safe, seven bits to a byte with the high bit clear. For
    // example, a body of 128 bytes gives 00 00 01 00.
    const auto size = static_cast<uint32_t>(body.size());
    std::string file = std::string("ID3\x03\0\0", 6) +
                       std::string{char((size >> 21) & 0x7F), char((size >> 14) & 0x7F),
                                   char((size >> 7) & 0x7F), char(size & 0x7F)} +
                       body;
    const std::string header("\xFF\xFB\x90\x64", 4);
    // 409,600 / 417 rounds down to 982 frames of 417 bytes, and the first of them carries the VBR
    // header.
    const int frames = 400 * 1024 / 417;
    std::string first = header + std::string(413, '\0');
    // The three 32-bit words written after the "Xing" mark. The last two are the frame count and
    // the byte count, 982 and 982 × 417 = 409,494.
    const uint32_t counts[] = {3, uint32_t(frames), uint32_t(frames * 417)};
    first.replace(36, 4, "Xing");
    // Each word goes most significant byte first into bytes 40 to 51 of the first frame, since b =
    // 0 shifts by 24.
    for (int k = 0; k < 3; ++k)
        for (int b = 0; b < 4; ++b)
            first[size_t(40 + 4 * k + b)] = char(counts[k] >> (24 - 8 * b));
    file += first;
    // The loop starts from 1 because the first frame is already in, so the file holds `frames`
    // frames in all.
    for (int i = 1; i < frames; ++i)
        file += header + std::string(413, char(0x55));
    return file + "TAG" + std::string(125, '\0');
}

// A folder of n music files under distinct names, made once per size and kind: copies
// of a small tagged fixture, or shop files with a cover.
std::string MusicFolder(int n, bool shopFiles) {
    // A cache keyed by the count and the kind. A size that is asked for again reuses the folder
    // made the first time, and that folder stays on disk until exit.
    static std::map<std::pair<int, bool>, std::string> made;
    if (auto it = made.find({n, shopFiles}); it != made.end())
        return it->second;
    const std::string folder = MakeTempFolder();
    const std::string fixture = std::string(BV_TEST_DATA_DIR) + "/tags/v23_latin1_cbr.mp3";
    for (int i = 0; i < n; ++i) {
        // There are 500 files to each cdN subfolder, so file 1234 lands in cd2 and the add walks
        // nested folders.
        const fs::path sub = fs::path(folder) / ("cd" + std::to_string(i / 500));
        fs::create_directories(sub);
        const fs::path target = sub / ("Artist " + std::to_string(i) + " - Song.mp3");
        if (!shopFiles) {
            fs::copy_file(fixture, target);
            continue;
        }
        const std::string bytes = ShopFile(i);
        std::ofstream(target, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    made[{n, shopFiles}] = folder;
    return folder;
}

// Each iteration starts from a new manager and an empty track list. The timing therefore covers
// the folder search, the tag reads and the additions, but not the making of the music folder,
// which happens before the loop.
void AddFolder(benchmark::State& state, bool shopFiles) {
    const int n = static_cast<int>(state.range(0));
    const std::string folder = ToWindowsPath(MusicFolder(n, shopFiles));
    const std::string program = ToWindowsPath(MakeTempFolder()) + "\\";
    for (auto _ : state) {
        TNullUi ui;
        TTrackManager m(ui, {program, program});
        m.ListBoxPlayLists.Items.Add("All music");
        m.ListBoxPlayLists.ItemIndex = 0;
        TStringList files;
        FindMusicFilesRecursive(folder, files);
        m.AddFilesToTrackList(files.Items(), true);
        // A count other than n marks the run as failed instead of reporting the time of a partial
        // add.
        if (m.Model.TrackCount() != n)
            state.SkipWithError("not every file was added");
    }
    state.SetComplexityN(n);
}

void BM_AddFolder(benchmark::State& state) {
    AddFolder(state, false);
}

void BM_AddFolderOfShopFiles(benchmark::State& state) {
    AddFolder(state, true);
}
// Each shop file is about 473 KB, so 1,000 of them already come to some 470 MB on disk.
BENCHMARK(BM_AddFolderOfShopFiles)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AddFolder)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Every row adds one value to each of the eight columns, so each column ends with `rows` entries.
// Row 1234, for example, gives "Artist 237", "Album 22", time "1:34" and C:\music\cd2\Track
// 1234.mp3. Artists repeat every 997 rows and albums every 101.
void FillLibrary(TTrackManager& m, int rows) {
    const char* const columns[] = {"Artist", "Title",    "Album",   "Time",
                                   "Size",   "FileName", "BitRate", "UID"};
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r);
        const std::string values[] = {"Artist " + std::to_string(r % 997),
                                      "Title " + n,
                                      "Album " + std::to_string(r % 101),
                                      std::to_string(r % 9) + ":" + std::to_string(r % 60),
                                      std::to_string(3000000 + r),
                                      "C:\\music\\cd" + std::to_string(r / 500) + "\\Track " + n +
                                          ".mp3",
                                      "128",
                                      n};
        for (int c = 0; c < 8; ++c)
            m.Model.MediaDB.StringsByName(columns[c]).Add(values[c]);
    }
}

// Only the save is timed. The same filled manager is saved again on every iteration, each time to
// the same folder.
void BM_SaveLibrary(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string folder = ToWindowsPath(MakeTempFolder()) + "\\";
    TNullUi ui;
    TTrackManager m(ui, {folder, folder});
    FillLibrary(m, rows);
    for (auto _ : state)
        m.SaveMediaDB();
    state.SetComplexityN(rows);
}
BENCHMARK(BM_SaveLibrary)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_LoadLibrary(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::string folder = ToWindowsPath(MakeTempFolder()) + "\\";
    TNullUi ui;
    {
        TTrackManager m(ui, {folder, folder});
        FillLibrary(m, rows);
        m.SaveMediaDB();
    }
    // Each load builds a new manager that reads the saved file. A UID column that does not hold
    // `rows` entries fails the run.
    for (auto _ : state) {
        TTrackManager m(ui, {folder, folder});
        m.LoadMediaDB();
        if (m.Model.MediaDB.StringsByName("UID").Count() != rows)
            state.SkipWithError("rows lost");
    }
    state.SetComplexityN(rows);
}
BENCHMARK(BM_LoadLibrary)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
