// Every track is listed at the length it plays: files made with lame, the ffmpeg command
// and a few lines of code (a VBRI header), cut as downloads are cut, measured by the row
// builders and the update, and checked against what the FFmpeg libraries decode.
#include "UpdateTestSupport.h"

#include "AudioDecoder.h"
#include "BvMpegFrameWalk.h"
#include "DatabaseReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace BvTest;

namespace {

void RunCommand(const std::string& command) {
    ASSERT_EQ(0, std::system(command.c_str())) << command;
}

void Truncate(const std::string& path, size_t size) {
    std::string bytes = ReadWholeFile(path);
    ASSERT_GT(bytes.size(), size);
    bytes.resize(size);
    WriteWholeFile(path, bytes);
}

uint32_t LE(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Seconds of audio the FFmpeg libraries decode from the file; 0 when they decode none.
double DecodedSeconds(const std::string& path) {
    const std::string wav = path + ".decoded.wav";
    try {
        DecodeToWav(path, wav, path, nullptr);
    } catch (const Exception&) {
        return 0;
    }
    const std::string bytes = ReadWholeFile(wav);
    fs::remove(wav);
    if (bytes.size() < 44)
        return 0;
    const uint32_t channels = LE(bytes, 22, 2), rate = LE(bytes, 24, 4);
    return double(bytes.size() - 44) / (2.0 * channels * rate);
}

double ListedSeconds(const std::string& time) {
    const size_t colon = time.find(':');
    return std::stod(time.substr(0, colon)) * 60 + std::stod(time.substr(colon + 1));
}

std::string Be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// An MP3 whose first frame carries a VBRI header, as the Fraunhofer encoder writes it:
// a 160 kbit/s frame of silence ahead of the encoder's 32 kbit/s audio.
void WriteVbriMp3(const std::string& wav, const std::string& target) {
    const std::string plain = target + ".plain.mp3";
    RunCommand("lame --quiet -t --abr 32 --resample 44.1 '" + wav + "' '" + plain + "'");
    const std::string audio = ReadWholeFile(plain);
    fs::remove(plain);
    TBvMpegFrameWalk walk;
    walk.Feed(reinterpret_cast<const uint8_t*>(audio.data()), audio.size());
    std::string frame(522, '\0'); // 160 kbit/s at 44,100 Hz
    frame.replace(0, 4, std::string("\xFF\xFB\xA0\x40", 4));
    std::string vbri = "VBRI";
    vbri += std::string("\0\x01\0\0\0\x4B", 6);
    vbri += Be32(uint32_t(frame.size() + audio.size())) + Be32(uint32_t(walk.Frames()));
    vbri += std::string("\0\0\0\x01\0\x02\0\0", 8);
    frame.replace(36, vbri.size(), vbri);
    WriteWholeFile(target, frame + audio);
}

// An M4A made by the ffmpeg command: a sine of the given length, AAC at the given rate,
// laid out as the muxer's flags ask.
void WriteM4aAs(const std::string& target, int seconds, int kbps, const std::string& muxing,
                int channels = 2) {
    RunCommand(
        "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
        std::to_string(seconds) + "' -ac " + std::to_string(channels) + " -c:a aac -b:a " +
        std::to_string(kbps) + "k " + muxing + " '" + target + "'");
}

void WriteM4a(const std::string& target, int seconds, int kbps, bool movieFirst, int channels = 2) {
    WriteM4aAs(target, seconds, kbps, movieFirst ? "-movflags +faststart" : "", channels);
}

// Sets the size field of the first box of this type.
void ClaimBoxSize(const std::string& path, const char* type, uint32_t size) {
    std::string bytes = ReadWholeFile(path);
    const size_t at = bytes.find(type);
    ASSERT_NE(std::string::npos, at);
    bytes.replace(at - 4, 4, Be32(size));
    WriteWholeFile(path, bytes);
}

struct TKind {
    const char* name;
    std::string path; // Linux path
};

// The files of every kind the lengths went wrong for, in one folder.
class TLengthFixtures {
public:
    explicit TLengthFixtures(const std::string& folder) : folder_(folder) {
        const std::string wav60 = folder_ + "/tone60.wav";
        WriteSineWav(wav60, 60.0);
        const std::string wav10 = folder_ + "/tone10-22k.wav";
        WriteSineWav(wav10, 10.0, 22050, 1);

        Add("vbri", "vbri.mp3");
        WriteVbriMp3(wav60, Last());

        Add("vbr, first half", "vbr-half.mp3");
        RunCommand("lame --quiet -V6 '" + wav60 + "' '" + Last() + "'");
        Truncate(Last(), fs::file_size(Last()) / 2);

        Add("mpeg-2 vbr, first half", "mpeg2-half.mp3");
        RunCommand("lame --quiet -V6 '" + wav10 + "' '" + Last() + "'");
        Truncate(Last(), fs::file_size(Last()) / 2);

        Add("m4a, movie first, first half", "m4a-half.m4a");
        WriteM4a(Last(), 60, 128, true);
        Truncate(Last(), fs::file_size(Last()) / 2);

        Add("m4a audiobook, first 80 KB", "audiobook-piece.m4a");
        WriteM4a(Last(), 600, 32, true, 1);
        Truncate(Last(), 80 * 1024);

        // As streaming tools write it: the movie box holds no sample, or the first second's.
        Add("m4a fragmented, empty movie box", "fragmented.m4a");
        WriteM4aAs(Last(), 20, 128, "-movflags frag_keyframe+empty_moov");

        Add("m4a fragmented, one fragment in its movie box", "fragmented-first.m4a");
        WriteM4aAs(Last(), 20, 128, "-movflags frag_keyframe -frag_duration 1000000");

        Add("m4a fragmented, first half", "fragmented-half.m4a");
        WriteM4aAs(Last(), 20, 128, "-movflags frag_keyframe+empty_moov -frag_duration 1000000");
        Truncate(Last(), fs::file_size(Last()) / 2);

        Add("m4a, movie box of 0x7FFFFFFF", "moov-overrun.m4a");
        WriteM4a(Last(), 20, 128, false);
        ClaimBoxSize(Last(), "moov", 0x7FFFFFFF);

        Add("m4a, track box of 0xFFFFFF00", "trak-overrun.m4a");
        WriteM4a(Last(), 20, 128, false);
        ClaimBoxSize(Last(), "trak", 0xFFFFFF00);
    }
    const std::vector<TKind>& Kinds() const { return kinds_; }

private:
    void Add(const char* name, const std::string& file) {
        kinds_.push_back({name, folder_ + "/" + file});
    }
    const std::string& Last() const { return kinds_.back().path; }
    std::string folder_;
    std::vector<TKind> kinds_;
};

} // namespace

TEST(TrackLengths, ListedLengthAndBitrateAreWhatTheFilePlays) {
    TCardRun t;
    const TLengthFixtures fixtures(t.Folder.Path("pc"));
    for (const TKind& kind : fixtures.Kinds()) {
        SCOPED_TRACE(kind.name);
        const int row = t.Add(WindowsPathOf(kind.path));
        ASSERT_GE(row, 0) << t.AllLog();
        const double decoded = DecodedSeconds(kind.path);
        const double listed = ListedSeconds(t.Field(row, "Time"));
        EXPECT_NEAR(decoded, listed, 1.0);
        // The bitrate is that of the audio the file holds over the time it plays.
        const int kbps = StrToInt(t.Field(row, "BitRate"));
        if (decoded >= 2) {
            const double held = double(fs::file_size(kind.path)) * 8 / 1000 / decoded;
            EXPECT_NEAR(held, kbps, held * 0.15 + 2) << "listed " << kbps;
        } else {
            EXPECT_LE(kbps, 1000);
        }
    }
}

// Raw AAC frames under an .m4a name were listed as a track of 0:00 and copied as they
// are; the add refuses them and says why.
TEST(TrackLengths, RawAacUnderAnM4aNameIsRefused) {
    TCardRun t;
    const std::string adts = t.Folder.Path("pc/raw.m4a");
    RunCommand("ffmpeg -loglevel error -y -f lavfi -i 'sine=duration=3' -c:a aac -f adts '" + adts +
               "'");
    EXPECT_LT(t.Add(WindowsPathOf(adts)), 0);
    EXPECT_EQ(0, t.M().Model.TrackCount());
    EXPECT_TRUE(t.Logged("raw AAC audio (ADTS), not an M4A file")) << t.AllLog();
}

namespace {

// The card file and the listed milliseconds of every track of the card's database, as
// the program's own reader and the record's length field give them.
std::vector<std::pair<std::string, uint32_t>> CardTracks(TCardRun& t) {
    const std::string db = t.Db();
    auto temp = MakeTempStringHolder();
    TPlaylistLists uids;
    TDatabaseReader reader;
    reader.Scan(db, temp, uids, TReaderContext{}, false);
    const TStrings& names = temp.StringsByName("FileName");
    std::vector<uint32_t> lengths;
    const DatabaseChecker::TResult checked = DatabaseChecker::Check(db);
    EXPECT_TRUE(checked.Ok()) << checked.Error;
    for (const DatabaseChecker::TRecord& r : checked.Records)
        if (r.Tag == "tihm" && r.Offset + 44 <= db.size()) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v = (v << 8) | uint8_t(db[r.Offset + 40 + k]);
            lengths.push_back(v);
        }
    std::vector<std::pair<std::string, uint32_t>> tracks;
    EXPECT_EQ(size_t(names.Count()), lengths.size());
    for (int i = 0; i < names.Count() && size_t(i) < lengths.size(); ++i) {
        std::string path = names[i];
        // E:\mobile\audio\x.mp3 lies in the card folder.
        std::replace(path.begin(), path.end(), '\\', '/');
        tracks.push_back({t.Card + path.substr(2), lengths[size_t(i)]});
    }
    return tracks;
}

} // namespace

TEST(TrackLengths, UpdateListsEveryTrackAtTheLengthItsCardFilePlays) {
    TCardRun t;
    t.M().Options.cbAutoEncode = true;
    t.M().Options.cbBitrate = "128";
    t.M().Options.comboM4ABitrate = "64";
    t.M().Options.rbM4A_CBR = true;
    t.M().Options.ComboFormat = 1;
    t.M().Options.comboConverters = "lame";
    const TLengthFixtures fixtures(t.Folder.Path("pc"));
    for (const TKind& kind : fixtures.Kinds())
        ASSERT_GE(t.Add(WindowsPathOf(kind.path)), 0) << kind.name;

    // 128 kbit/s, its first 4,000 bytes real and the rest noise of the same size: the
    // header says 20 s, the frames 0.2 s.
    const std::string wav20 = t.Folder.Path("tone20.wav");
    WriteSineWav(wav20, 20.0);
    const std::string stops = t.Folder.Path("pc/stops-early.mp3");
    RunCommand("lame --quiet -b 128 '" + wav20 + "' '" + stops + "'");
    std::string bytes = ReadWholeFile(stops);
    std::mt19937 random(43);
    for (size_t i = 4000; i < bytes.size(); ++i)
        bytes[i] = char(random() & 0xFF);
    WriteWholeFile(stops, bytes);
    ASSERT_GE(t.Add(WindowsPathOf(stops)), 0);
    // Noise through and through by the update, at the size it was added with.
    const std::string noise = t.Folder.Path("pc/noise.mp3");
    fs::copy_file(t.Folder.Path("pc/vbr-half.mp3"), noise);
    ASSERT_GE(t.Add(WindowsPathOf(noise)), 0);
    bytes = ReadWholeFile(noise);
    for (char& c : bytes)
        c = char(random() & 0xFF);
    WriteWholeFile(noise, bytes);
    // 320 kbit/s for 20 s, cut to 20,000 bytes after it was added: re-encoded to M4A.
    const std::string cut = t.Folder.Path("pc/cut-after-adding.mp3");
    RunCommand("lame --quiet -b 320 '" + wav20 + "' '" + cut + "'");
    ASSERT_GE(t.Add(WindowsPathOf(cut)), 0);
    Truncate(cut, 20000);

    t.Update();
    EXPECT_TRUE(t.Logged("Mobile updated!")) << t.AllLog();
    // Noise and a piece that plays nothing are left out, whichever check finds them first.
    EXPECT_TRUE(t.Logged("noise.mp3 holds no")) << t.AllLog();
    EXPECT_TRUE(t.Logged("audiobook-piece.m4a holds no")) << t.AllLog();
    EXPECT_TRUE(t.Logged("Encoding file: cut-after-adding.mp3")) << t.AllLog();
    // Copied as it is, not re-encoded from 32 kbit/s into a file three times its size.
    EXPECT_EQ(ReadWholeFile(fixtures.Kinds()[0].path),
              ReadWholeFile(t.Card + "/mobile/audio/vbri.mp3"));
    EXPECT_FALSE(fs::exists(t.Card + "/mobile/audio/noise.mp3"));

    const auto tracks = CardTracks(t);
    // Every kind but the audiobook piece, and the two made above.
    EXPECT_EQ(fixtures.Kinds().size() - 1 + 2, tracks.size());
    for (const auto& [file, ms] : tracks) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_NEAR(DecodedSeconds(file), ms / 1000.0, 1.0);
    }
}
