// The names an update plan gives every row of the list (the rename template with the master
// playlist position, "<#>"), at 1,000 to 100,000 rows: the positions are looked up once for
// all rows, so the time grows with the rows, not with their square.
#include "CardNames.h"
#include "TrackModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_UploadNamesOfAllRows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TBvMultiStringHolder tracks = MakeTrackTable();
    TStringList master;
    for (int r = 0; r < n; ++r) {
        TTrackRowSnapshot row;
        row.Artist = "Artist " + std::to_string(r % 97);
        row.Title = "Song " + std::to_string(r);
        row.Album = "Album";
        row.Time = "3:25";
        row.Size = "4500";
        row.FileName = "C:\\music\\cd" + std::to_string(r / 500) + "\\Song " + std::to_string(r) +
                       ".mp3";
        row.BitRate = "128";
        AppendTableRow(tracks, row);
        master.Add(std::to_string(r));
    }
    const TCardNaming naming{true, "<#> - <artist> - <title><ext>", "kbps"};
    for (auto _ : state) {
        const std::vector<int> positions = MasterPlaylistPositions(master, n);
        size_t bytes = 0;
        for (int r = 0; r < n; ++r)
            bytes += UploadNameFor(UploadNameFieldsOf(tracks, r, positions), naming).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_UploadNamesOfAllRows)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
