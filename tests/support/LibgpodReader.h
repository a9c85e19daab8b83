// What libgpod, an independent reader of the phone's database, reads from a card's
// iTunesDB: its gpod_dump program is built once into the build folder from the peers'
// folder beside the repository, and its report is parsed into tracks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace BvTest {

struct TGpodTrack {
    std::string Path;      // as libgpod gives it: ":mobile:audio:x.mp3"
    int64_t LengthMs = -1; // the track's length field
    int Bitrate = -1;
};

struct TGpodDatabase {
    bool Read = false;  // gpod_dump ran and parsed the database
    std::string Report; // its whole output
    std::vector<TGpodTrack> Tracks;
};

// The gpod_dump program, built on first use; empty when it cannot be had.
inline std::string GpodDumpProgram() {
    namespace fs = std::filesystem;
    const fs::path program = fs::path(BV_BINARY_DIR) / "peers" / "gpod_dump";
    if (fs::exists(program))
        return program.string();
    const fs::path source = fs::path(BV_TEST_DATA_DIR).parent_path().parent_path();
    const fs::path script = source.parent_path() / "shared" / "peers" / "build.sh";
    if (!fs::exists(script))
        return {};
    const std::string command = "'" + script.string() + "' '" +
                                (fs::path(BV_BINARY_DIR) / "peers").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(program))
        return {};
    return program.string();
}

// Reads the value after "key=" in a line of the report, or the text up to the next field.
inline std::string GpodField(const std::string& line, const std::string& key) {
    const size_t at = line.find(key + "=");
    if (at == std::string::npos)
        return {};
    const size_t from = at + key.size() + 1;
    const size_t end = line.find('\t', from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

inline TGpodDatabase ReadWithLibgpod(const std::string& dbLinuxPath) {
    TGpodDatabase db;
    const std::string program = GpodDumpProgram();
    if (program.empty())
        return db;
    const std::string command = "'" + program + "' '" + dbLinuxPath + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return db;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        db.Report += buffer;
    db.Read = pclose(pipe) == 0;
    return db;
}

} // namespace BvTest
