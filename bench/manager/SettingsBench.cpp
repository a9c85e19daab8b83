// Reading the settings at start with a settings file that other programs have filled:
// the "SETTINGS" section among 100,000 others (about 1.3 MB). The start reads some 40 keys;
// each read is a lookup in the file read once, so the time grows with the file's size
// alone, not with the size times the keys.
#include "Drives.h"
#include "IniFiles.h"
#include "NullUi.h"
#include "TrackManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TTempFolder {
public:
    TTempFolder() {
        char tmpl[] = "/tmp/bv_settings_bench_XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TTempFolder() { fs::remove_all(path_); }
    const std::string& Path() const { return path_; }
    std::string Windows() const { return ToWindowsPath(path_) + "\\"; }

private:
    std::string path_;
};

// The program's own section after `others` sections of two keys each.
void WriteSettingsFile(const std::string& path, int others) {
    std::string text;
    for (int i = 0; i < others; ++i)
        text += "[Other" + std::to_string(i) + "]\r\nx=1\r\n";
    text += "[SETTINGS]\r\nAutoEncode=1\r\nMaxBitrate=160\r\nUploadPath=\\mobile\\music\\\r\n"
            "RenameTo=<title><ext>\r\nLanguage=English.lng\r\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The whole settings read of the start: every key into the options' controls.
void BM_StartSettingsRead(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    TTempFolder folder;
    WriteSettingsFile(folder.Path() + "/brisvane.ini", sections);
    TNullUi ui;
    TTrackManager manager(ui, {folder.Windows(), folder.Windows()});
    for (auto _ : state) {
        manager.LoadSettings();
        benchmark::DoNotOptimize(manager.Options.cbBitrate);
    }
    if (manager.Options.cbBitrate != "160")
        state.SkipWithError("the settings were not read");
    state.SetComplexityN(sections);
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder.Path() + "/brisvane.ini"));
}
BENCHMARK(BM_StartSettingsRead)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// One key read from a file already read: a lookup, whatever the file's size.
void BM_OneKeyOfAReadFile(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    TTempFolder folder;
    WriteSettingsFile(folder.Path() + "/brisvane.ini", sections);
    TIniFile ini(folder.Windows() + "brisvane.ini");
    ini.ReadString("SETTINGS", "MaxBitrate", "");
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString("SETTINGS", "MaxBitrate", ""));
    state.SetComplexityN(sections);
}
BENCHMARK(BM_OneKeyOfAReadFile)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

} // namespace
