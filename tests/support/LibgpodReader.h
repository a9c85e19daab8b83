// What libgpod, an independent reader of the phone's database, reads from a card's
// iTunesDB: its gpod_dump program is built once into the build folder from the peers'
// folder beside the repository, and its report is parsed into tracks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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

// The gpod_dump program, built on first use; empty when it cannot be had. Test programs run
// side by side on a new machine all ask for it at once: one builds it, under a lock, into a
// folder of its own that is then moved into place, so no test runs a half-written program.
inline std::string GpodDumpProgram() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(BV_BINARY_DIR) / "peers";
    const fs::path program = folder / "gpod_dump";
    if (fs::exists(program))
        return program.string();
    const fs::path source = fs::path(BV_TEST_DATA_DIR).parent_path().parent_path();
    const fs::path script = source.parent_path() / "shared" / "peers" / "build.sh";
    if (!fs::exists(script))
        return {};
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string quotedFolder = "'" + folder.string() + "'";
    const std::string staging = "'" + folder.string() + "/building." +
                                std::to_string(static_cast<long>(getpid())) + "'";
    const std::string build = "test -x " + quotedFolder + "/gpod_dump || { '" + script.string() +
                              "' " + staging + " && mv " + staging + "/* " + quotedFolder +
                              "/; rm -rf " + staging + "; }";
    const std::string command =
        "flock " + quotedFolder + "/.lock sh -c \"" + build + "\" >/dev/null 2>&1";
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
