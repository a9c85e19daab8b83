// M4A files as streaming tools write them (in fragments), M4A files whose audio does not
// decode, and sources shorter than a second, from the add to the card: every case checks
// what libgpod reads of the database, the files on the card, and that every listed track
// decodes (with the ffmpeg command) to within a second of its listed length.
#include "UpdateTestSupport.h"

#include "LibgpodReader.h"

#include <cstdio>
#include <map>
#include <random>
#include <set>

using namespace BvTest;

namespace {

void RunCommand(const std::string& command) {
    ASSERT_EQ(0, std::system(command.c_str())) << command;
}

// Seconds the ffmpeg command decodes from the file (0 when it decodes nothing).
double DecodedSeconds(const std::string& linuxPath) {
    const std::string command = "ffmpeg -nostdin -v quiet -i '" + linuxPath +
                                "' -ac 1 -ar 44100 -f s16le - 2>/dev/null | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long long bytes = -1;
    if (std::fscanf(pipe, "%lld", &bytes) != 1)
        bytes = -1;
    pclose(pipe);
    return double(bytes) / 2 / 44100;
}

// A tone made by the ffmpeg command into an M4A: AAC at kbps, with the muxer's flags.
std::string FfmpegM4a(const std::string& target, double seconds, int kbps,
                      const std::string& muxing) {
    RunCommand("ffmpeg -loglevel error -y -f lavfi -i "
               "'sine=frequency=440:sample_rate=44100:duration=" +
               std::to_string(seconds) + "' -ac 2 -c:a aac -b:a " + std::to_string(kbps) + "k " +
               muxing + " '" + target + "'");
    return target;
}

// A tone of the given length encoded by lame at a constant bitrate.
std::string LameMp3(const std::string& target, double seconds, int kbps) {
    const std::string wav = target + ".wav";
    WriteSineWav(wav, seconds);
    RunCommand("lame --quiet -b " + std::to_string(kbps) + " '" + wav + "' '" + target + "'");
    fs::remove(wav);
    return target;
}

// The audio bytes of an M4A made noise but for its first `kept` bytes.
void DamageSamples(const std::string& path, size_t kept) {
    std::string bytes = ReadWholeFile(path);
    const size_t mdat = bytes.find("mdat");
    ASSERT_NE(std::string::npos, mdat);
    std::mt19937 random(53);
    for (size_t i = mdat + 4 + kept; i < bytes.size(); ++i)
        bytes[i] = char(random() & 0xFF);
    WriteWholeFile(path, bytes);
}

std::set<std::string> CardFiles(const std::string& card) {
    std::set<std::string> names;
    const std::string folder = card + "/mobile/audio";
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
    return names;
}

double ListedSeconds(const std::string& time) {
    const size_t colon = time.find(':');
    return std::stod(time.substr(0, colon)) * 60 + std::stod(time.substr(colon + 1));
}

struct TGpodListed {
    std::string Name; // the card file's name
    double Seconds;
    int Bitrate;
};

// The tracks libgpod reads from the card's database, each checked: its file is on the card
// and decodes to within a second of its listed length.
std::vector<TGpodListed> ListedByLibgpod(TCardRun& t) {
    std::vector<TGpodListed> listed;
    const TGpodDatabase db = ReadWithLibgpod(t.DbPath());
    if (GpodDumpProgram().empty()) {
        ADD_FAILURE() << "gpod_dump could not be built";
        return listed;
    }
    EXPECT_TRUE(db.Read) << db.Report;
    size_t from = 0;
    while (from < db.Report.size()) {
        size_t end = db.Report.find('\n', from);
        if (end == std::string::npos)
            end = db.Report.size();
        const std::string line = db.Report.substr(from, end - from);
        from = end + 1;
        if (line.rfind("T ", 0) != 0)
            continue;
        const size_t path = line.find(" path="), size = line.find(" size=", path);
        const size_t ms = line.find(" ms="), bitrate = line.find(" bitrate=");
        if (path == std::string::npos || size == std::string::npos || ms == std::string::npos ||
            bitrate == std::string::npos) {
            ADD_FAILURE() << line;
            continue;
        }
        const std::string where = line.substr(path + 6, size - path - 6);
        TGpodListed track{where.substr(where.rfind(':') + 1), std::stod(line.substr(ms + 4)) / 1000,
                          std::stoi(line.substr(bitrate + 9))};
        EXPECT_EQ(":mobile:audio:" + track.Name, where);
        const std::string file = t.Card + "/mobile/audio/" + track.Name;
        EXPECT_TRUE(fs::exists(file)) << track.Name;
        EXPECT_NEAR(DecodedSeconds(file), track.Seconds, 1.0) << track.Name;
        listed.push_back(track);
    }
    return listed;
}

std::set<std::string> Names(const std::vector<TGpodListed>& tracks) {
    std::set<std::string> names;
    for (const TGpodListed& t : tracks)
        names.insert(t.Name);
    return names;
}

// Re-encoding on above 128 kbit/s, into the given format (0 MP3, 1 M4A) at 64 kbit/s.
void Reencode(TCardRun& t, int format) {
    t.M().Options.cbAutoEncode = true;
    t.M().Options.cbBitrate = "128";
    t.M().Options.comboM4ABitrate = "64";
    t.M().Options.rbM4A_CBR = true;
    t.M().Options.ComboFormat = format;
    t.M().Options.comboConverters = "lame";
}

} // namespace

// A fragmented M4A was listed at 0 s and 0 kbit/s, or at 1 s with one fragment in its movie
// box, so a 224 kbit/s file was never above the limit and went to the card as it was. It is
// timed by all its fragments' samples, as a plain file is, and re-encoded like one.
TEST(TrackManagerM4aUpdate, FragmentedM4aIsTimedByEveryFragment) {
    const struct {
        const char* name;
        const char* muxing;
    } kinds[] = {
        {"empty-movie.m4a", "-movflags frag_keyframe+empty_moov"},
        {"one-in-movie.m4a", "-movflags frag_keyframe -frag_duration 1000000"},
        {"plain.m4a", "-movflags +faststart"},
    };
    for (int format : {1, 0}) {
        SCOPED_TRACE(format == 1 ? "to M4A" : "to MP3");
        TCardRun t;
        Reencode(t, format);
        for (const auto& kind : kinds) {
            SCOPED_TRACE(kind.name);
            const std::string source =
                FfmpegM4a(t.Folder.Path(std::string("pc/") + kind.name), 12, 224, kind.muxing);
            const int row = t.Add(WindowsPathOf(source));
            ASSERT_GE(row, 0) << t.AllLog();
            EXPECT_NEAR(DecodedSeconds(source), ListedSeconds(t.Field(row, "Time")), 1.0);
            EXPECT_NEAR(224, StrToInt(t.Field(row, "BitRate")), 224 * 0.15);
        }
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        const char* ext = format == 1 ? ".m4a" : ".mp3";
        std::set<std::string> expected;
        for (const auto& kind : kinds) {
            EXPECT_TRUE(t.Logged(std::string("Encoding file: ") + kind.name)) << t.AllLog();
            expected.insert(fs::path(kind.name).replace_extension(ext).string());
        }
        EXPECT_EQ(expected, CardFiles(t.Card));
        const std::vector<TGpodListed> listed = ListedByLibgpod(t);
        EXPECT_EQ(expected, Names(listed));
        for (const TGpodListed& track : listed) {
            EXPECT_NEAR(12.0, track.Seconds, 1.0) << track.Name;
            EXPECT_EQ(64, track.Bitrate) << track.Name;
        }
    }
}

// An M4A above the limit whose samples do not decode (its movie box first, its audio noise
// after its first 20,000 bytes) was copied as it is and listed at its header's length. It
// is left out and counted missing; a source that decodes but cannot be encoded is still
// copied as it is.
TEST(TrackManagerM4aUpdate, UndecodableM4aAboveTheLimitIsLeftOut) {
    const struct {
        const char* name;
        int format;
        const char* bitrate; // the conversion bitrate
        const char* encoder; // the encoder program
    } cases[] = {
        {"to M4A at a bitrate the codec refuses", 1, "4", "lame"},
        {"to MP3 with an encoder that fails", 0, "64", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        Reencode(t, c.format);
        t.M().Options.comboM4ABitrate = c.bitrate;
        t.M().Options.comboConverters = c.encoder;
        const std::string damaged =
            FfmpegM4a(t.Folder.Path("pc/damaged.m4a"), 10, 256, "-movflags +faststart");
        FfmpegM4a(t.Folder.Path("pc/decodes.m4a"), 4, 256, "-movflags +faststart");
        LameMp3(t.Folder.Path("pc/quiet.mp3"), 3, 96);
        for (const char* name : {"damaged.m4a", "decodes.m4a", "quiet.mp3"})
            ASSERT_GE(t.Add(WindowsPathOf(t.Folder.Path(std::string("pc/") + name))), 0);
        DamageSamples(damaged, 20000);
        t.Update();

        EXPECT_TRUE(t.Logged("damaged.m4a holds no playable audio")) << t.AllLog();
        EXPECT_FALSE(t.Logged("damaged.m4a could not be re-encoded, so it was copied"))
            << t.AllLog();
        EXPECT_TRUE(t.Logged("decodes.m4a could not be re-encoded, so it was copied as it is"))
            << t.AllLog();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        EXPECT_TRUE(t.Logged("1 track is missing")) << t.AllLog();
        const std::set<std::string> expected = {"decodes.m4a", "quiet.mp3"};
        EXPECT_EQ(expected, CardFiles(t.Card));
        EXPECT_EQ(ReadWholeFile(t.Folder.Path("pc/decodes.m4a")),
                  ReadWholeFile(t.Card + "/mobile/audio/decodes.m4a"));
        EXPECT_EQ(expected, Names(ListedByLibgpod(t)));
    }
}

// Sources shorter than a second whose re-encoded file decoded to nothing were listed at 1 s
// or 0 s: the encoded-length check allowed max(1 s, 10 %). An encoded file reaches the card
// only when it decodes to about its source's length; otherwise its track is left out. The
// "short encoder" writes a 0.03 s file whatever it is given, as an encoder that loses its
// input would.
TEST(TrackManagerM4aUpdate, SubSecondSourcesAreListedAtWhatTheyPlay) {
    TAudioFixtureFolder tools;
    const std::string tiny = LameMp3(tools.Path("tiny.mp3"), 0.03, 64);
    const std::string shortEncoder = tools.Path("short-encoder");
    WriteWholeFile(shortEncoder,
                   "#!/bin/sh\nfor a in \"$@\"; do out=\"$a\"; done\ncp '" + tiny + "' \"$out\"\n");
    fs::permissions(shortEncoder, fs::perms::owner_all);
    const struct {
        const char* name;
        int format;
        std::string encoder;
        std::set<std::string> listed;
        const char* missing;
    } cases[] = {
        {"to MP3", 0, "lame", {"a310ms.mp3", "a3s.mp3"}, "1 track is missing"},
        {"to M4A", 1, "lame", {"a310ms.m4a", "a3s.m4a"}, "1 track is missing"},
        {"short encoder", 0, WindowsPathOf(shortEncoder), {}, "3 tracks are missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCardRun t;
        Reencode(t, c.format);
        t.M().Options.comboConverters = c.encoder;
        std::map<std::string, double> decoded;
        for (const auto& [name, seconds] : std::vector<std::pair<std::string, double>>{
                 {"a20ms.mp3", 0.02}, {"a310ms.mp3", 0.31}, {"a3s.mp3", 3.0}}) {
            const std::string source = LameMp3(t.Folder.Path("pc/" + name), seconds, 320);
            ASSERT_GE(t.Add(WindowsPathOf(source)), 0) << t.AllLog();
            decoded[fs::path(name).stem().string()] = DecodedSeconds(source);
        }
        t.Update();
        EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
        // Less than one frame of audio is no track, encoded or not.
        EXPECT_TRUE(t.Logged("a20ms.mp3 holds no playable audio")) << t.AllLog();
        EXPECT_TRUE(t.Logged(c.missing)) << t.AllLog();
        if (c.listed.empty()) {
            EXPECT_TRUE(t.Logged("Could not convert a310ms.mp3: the encoded file plays 0.0"))
                << t.AllLog();
            EXPECT_TRUE(t.Logged("Could not convert a3s.mp3: the encoded file plays 0.0"))
                << t.AllLog();
        }
        EXPECT_EQ(c.listed, CardFiles(t.Card));
        const std::vector<TGpodListed> listed = ListedByLibgpod(t);
        EXPECT_EQ(c.listed, Names(listed));
        for (const TGpodListed& track : listed) {
            // What reached the card plays as long as its source, to a few frames.
            const std::string file = t.Card + "/mobile/audio/" + track.Name;
            EXPECT_NEAR(decoded[fs::path(track.Name).stem().string()], DecodedSeconds(file), 0.08)
                << track.Name;
        }
    }
}
