// A whole process that reads the tags, playing time and bitrate of every MP3 file of a
// folder as adding the folder to the track list does, for timing the tag reader from start
// to exit against other programs that do the same:
//   bv_tags_process DIR         prints "N files SUM" (SUM adds up the seconds, the kbit/s
//                               and the lengths of the texts, so nothing read is left unused)
//   bv_tags_process DIR print   prints a line per file, in name order:
//                               name TAB artist TAB title TAB album TAB seconds TAB kbit/s
// A file whose ID3v2 tag names neither artist nor title takes its ID3v1 trailer's texts.
#include "BvID3v1.h"
#include "BvID3v2.h"
#include "BvReadStream.h"
#include "Drives.h"
#include "SysUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {

struct TTrackAnswer {
    std::string Artist, Title, Album;
    int Seconds = 0, Kbps = 0;
};

// The steps of the track list's add of one MP3 file: one open, the ID3v2 tag and the audio
// behind it from the file's head, the trailer only when the tag names nobody.
TTrackAnswer ReadTrack(const std::string& fileName) {
    TTrackAnswer answer;
    const std::unique_ptr<TBvReadStream> file = OpenTagFile(fileName);
    TBvID3v2 v2;
    v2.OpenStream(*file);
    answer.Seconds = v2.FileInfo().LengthSeconds;
    answer.Kbps = std::max(0, v2.FileInfo().BitrateKbps);
    if (v2.Header().HasTag()) {
        const TStrings& artists = v2.Texts().LeadArtist();
        answer.Artist = artists.Count() > 0 ? Trim(artists[0]) : std::string();
        answer.Title = Trim(v2.Texts().Title());
        answer.Album = Trim(v2.Texts().Album());
    }
    v2.Close();
    if (answer.Artist.empty() && answer.Title.empty()) {
        TBvID3v1 v1;
        v1.ReadFromStream(*file);
        if (v1.HasTag()) {
            answer.Artist = Trim(v1.Artist);
            answer.Title = Trim(v1.SongName);
            answer.Album = Trim(v1.Album);
        }
    }
    return answer;
}

bool IsMp3(const char* name) {
    const size_t n = std::char_traits<char>::length(name);
    return n > 4 && ::strcasecmp(name + n - 4, ".mp3") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "print")) {
        std::fprintf(stderr, "usage: bv_tags_process DIR [print]\n");
        return 2;
    }
    const bool print = argc == 3;
    std::string dir = argv[1];
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) {
        std::perror(argv[1]);
        return 1;
    }
    // The names lie one after another in one block, each with its terminating zero, and
    // are sorted as offsets into it: a folder of many files costs two growing blocks, not
    // a string each, and the sort moves numbers rather than strings.
    std::string nameBlock;
    std::vector<uint32_t> names;
    while (const dirent* entry = ::readdir(folder))
        if (IsMp3(entry->d_name)) {
            names.push_back(uint32_t(nameBlock.size()));
            nameBlock.append(entry->d_name).push_back('\0');
        }
    ::closedir(folder);
    const char* const block = nameBlock.data();
    std::sort(names.begin(), names.end(),
              [block](uint32_t a, uint32_t b) { return std::strcmp(block + a, block + b) < 0; });
    std::string path = ToWindowsPath(dir) + "\\";
    const size_t dirLength = path.size();
    uint64_t sum = 0;
    int files = 0;
    for (const uint32_t offset : names) {
        const char* const name = block + offset;
        path.resize(dirLength);
        path.append(name);
        TTrackAnswer a;
        try {
            a = ReadTrack(path);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s: %s\n", name, e.Message().c_str());
            continue;
        }
        ++files;
        sum += uint64_t(a.Seconds) + uint64_t(a.Kbps) + a.Artist.size() + a.Title.size() +
               a.Album.size();
        if (print)
            std::printf("%s\t%s\t%s\t%s\t%d\t%d\n", name, a.Artist.c_str(), a.Title.c_str(),
                        a.Album.c_str(), a.Seconds, a.Kbps);
    }
    if (!print)
        std::printf("%d files %llu\n", files, static_cast<unsigned long long>(sum));
    return 0;
}
