#include "M4aFile.h"
#include "Mp4HandlerBox.h"
#include "Mp4MediaHeader.h"
#include "Mp4MovieHeader.h"
#include "Mp4TrackExtends.h"
#include "Mp4TrackFragmentHeader.h"
#include "Mp4TrackHeader.h"
#include "Mp4TrackRun.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

std::string Box(const std::string& type, const std::string& payload, bool longForm = false) {
    return TMp4BoxHeader::Render(type, payload.size(), longForm) + payload;
}

TMp4TimeFields Times(uint8_t version, uint32_t scale, uint64_t duration) {
    TMp4TimeFields t;
    t.Version = version;
    t.TimeScale = scale;
    t.Duration = duration;
    return t;
}

std::string Track(const TMp4TimeFields& media, const std::string& handlerType = "soun") {
    TMp4MediaHeader mdhd;
    mdhd.Times = media;
    TMp4HandlerBox hdlr;
    hdlr.HandlerType = handlerType;
    hdlr.Name = "SoundHandler";
    return Box("trak", Box("mdia", mdhd.Render() + hdlr.Render()));
}

// ftyp, a small mdat, then the movie box, as an encoder that writes the index last does.
std::string M4a(const TMp4TimeFields& movie, const std::string& tracks, bool longMovie = false) {
    TMp4MovieHeader mvhd;
    mvhd.Times = movie;
    return Box("ftyp", std::string("M4A \0\0\0\0M4A mp42isom", 20)) +
           Box("mdat", std::string(300, '\x5A')) + Box("moov", mvhd.Render() + tracks, longMovie);
}

int32_t LengthOf(const std::string& bytes) {
    TM4aFile file;
    file.LoadFromBytes(bytes, "C:\\x.m4a");
    return file.LengthSeconds();
}

} // namespace

TEST(TM4aFile, PlayingTimeFromTheBoxes) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t seconds;
    };
    const TMp4TimeFields sound = Times(0, 44100, 44100ull * 200);
    const Case cases[] = {
        {"version 0 movie header", M4a(Times(0, 1000, 185000), Track(sound)), 185},
        {"half a second rounds up", M4a(Times(0, 1000, 2500), Track(sound)), 3},
        {"just under half rounds down", M4a(Times(0, 1000, 2499), Track(sound)), 2},
        {"version 1 with a 64-bit duration", M4a(Times(1, 600, 600ull * 7000000), ""), 7000000},
        {"movie box in the long header form", M4a(Times(0, 1000, 61000), "", true), 61},
        {"movie without duration takes the sound track's", M4a(Times(0, 1000, 0), Track(sound)),
         200},
        {"unknown movie duration takes the sound track's",
         M4a(Times(0, 1000, 0xFFFFFFFF), Track(Times(0, 0, 5), "vide") + Track(sound)), 200},
        {"a video track alone is not used", M4a(Times(0, 1000, 0), Track(sound, "vide")), 0},
        {"no duration anywhere is 0", M4a(Times(1, 1000, ~uint64_t(0)), ""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.seconds, LengthOf(c.bytes)) << c.what;
}

TEST(TM4aFile, MovieBoxThatRunsToTheEndOfTheFile) {
    TMp4MovieHeader mvhd;
    mvhd.Times = Times(0, 1000, 9000);
    std::string open = std::string("\0\0\0\0moov", 8);
    EXPECT_EQ(9, LengthOf(Box("ftyp", "M4A ") + Box("mdat", "abc") + open + mvhd.Render()));
}

TEST(TM4aFile, DamagedFilesGiveClearErrors) {
    const TMp4TimeFields sound = Times(0, 44100, 44100);
    TMp4MovieHeader v2;
    v2.Times = Times(0, 1000, 1000);
    std::string version2 = v2.Render();
    version2[8] = 2;
    std::string tooSmall = Box("ftyp", "M4A ") + std::string("\0\0\0\4free", 8);
    TMp4MovieHeader mvhd;
    mvhd.Times = Times(0, 1000, 1000);
    // Without a sample table a box cut off at the end leaves no way to the audio.
    std::string overrun =
        Box("ftyp", "M4A ") +
        Box("moov", mvhd.Render() + std::string("\0\0\1\0trak", 8) + std::string(16, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty file", "", "C:\\x.m4a is not an M4A file"},
        {"an MP3 file", std::string("ID3\3\0\0\0\0\0\0\xFF\xFB\x90\x64", 14), "not an M4A file"},
        {"no movie box", Box("ftyp", "M4A ") + Box("mdat", "abc"), "it has no movie box"},
        {"box smaller than its header", tooSmall, "smaller than its header"},
        {"inner box runs past the movie box", overrun, "a box runs past the end of the file"},
        {"movie header version 2", Box("ftyp", "M4A ") + Box("moov", version2),
         "unknown header version 2"},
        {"movie header cut short", Box("ftyp", "M4A ") + Box("moov", Box("mvhd", "\0\0\0\0abc")),
         "movie header cut short"},
        {"media header cut short",
         M4a(Times(0, 1000, 0), Box("trak", Box("mdia", Box("mdhd", std::string(8, '\0'))))),
         "media header cut short"},
        {"time scale 0", M4a(Times(0, 0, 1000), Track(sound)), "time scale is 0"},
        {"empty movie box", Box("ftyp", "M4A ") + Box("moov", ""), "no movie header"},
        {"no movie header", Box("ftyp", "M4A ") + Box("moov", Track(sound)), "no movie header"},
        {"implausibly long", M4a(Times(1, 1, uint64_t(1) << 40), ""), "implausibly long"},
    };
    for (const Case& c : cases) {
        try {
            LengthOf(c.bytes);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EM4aError& e) {
            EXPECT_NE(std::string::npos, e.Message().find(c.message))
                << c.what << ": " << e.Message();
        }
    }
}

namespace {

std::string U32(uint32_t v) {
    std::string out;
    Mp4Bytes::Put32(out, v);
    return out;
}

// A sound track of `samples` samples of `size` bytes, each playing one second at a time
// scale of 1000, in chunks of `perChunk` samples laid end to end from `firstOffset`.
std::string TabledTrack(uint32_t samples, uint32_t size, uint32_t perChunk, uint32_t firstOffset,
                        uint64_t headerDuration) {
    const std::string flags(4, '\0');
    const std::string stts = Box("stts", flags + U32(1) + U32(samples) + U32(1000));
    std::string sizes;
    for (uint32_t i = 0; i < samples; ++i)
        sizes += U32(size);
    const std::string stsz = Box("stsz", flags + U32(0) + U32(samples) + sizes);
    const std::string stsc = Box("stsc", flags + U32(1) + U32(1) + U32(perChunk) + U32(1));
    const uint32_t chunks = (samples + perChunk - 1) / perChunk;
    std::string offsets;
    for (uint32_t c = 0; c < chunks; ++c)
        offsets += U32(firstOffset + c * perChunk * size);
    const std::string stco = Box("stco", flags + U32(chunks) + offsets);
    TMp4MediaHeader mdhd;
    mdhd.Times = Times(0, 1000, headerDuration);
    TMp4HandlerBox hdlr;
    hdlr.HandlerType = "soun";
    return Box("trak", Box("mdia", mdhd.Render() + hdlr.Render() +
                                       Box("minf", Box("stbl", stts + stsz + stsc + stco))));
}

} // namespace

// The length came from the movie header alone: a file cut to half its bytes was listed
// at its whole length, a piece of an audiobook at 46.9 hours. The samples whose bytes
// the file holds are what it plays, and their bytes give the bitrate.
TEST(TM4aFile, PlayingTimeOfTheSamplesTheFileHolds) {
    const std::string ftyp = Box("ftyp", std::string("M4A \0\0\0\0M4A mp42isom", 20));
    const uint32_t audioAt = uint32_t(ftyp.size() + 8);
    const std::string audio(20 * 1000, '\x5A'); // 20 samples of 1,000 bytes
    auto movieFirst = [&](uint64_t headerMs, const std::string& movieSize = "") {
        TMp4MovieHeader mvhd;
        mvhd.Times = Times(0, 1000, headerMs);
        // The table's offsets count the movie box that comes before the audio.
        std::string moov = Box("moov", mvhd.Render() + TabledTrack(20, 1000, 4, 0, headerMs));
        const uint32_t shift = uint32_t(moov.size());
        moov = Box("moov", mvhd.Render() + TabledTrack(20, 1000, 4, audioAt + shift, headerMs));
        if (!movieSize.empty())
            moov.replace(0, 4, movieSize);
        return ftyp + moov + Box("mdat", audio);
    };
    TMp4MovieHeader mvhd;
    mvhd.Times = Times(0, 1000, 20000);
    const std::string movieLast =
        ftyp + Box("mdat", audio) +
        Box("moov", mvhd.Render() + TabledTrack(20, 1000, 4, audioAt, 20000));
    const std::string whole = movieFirst(20000);
    // A track box that claims more than the movie holds, as a broken writer leaves it.
    std::string trakOverrun = movieLast;
    trakOverrun.replace(trakOverrun.find("trak") - 4, 4, U32(0xFFFFFF00));
    struct Case {
        const char* what;
        std::string bytes;
        int64_t ms;
        int32_t kbps;
    };
    const Case cases[] = {
        {"whole file", whole, 20000, 8},
        {"cut in its ninth sample", whole.substr(0, whole.size() - 11500), 8000, 8},
        {"cut before its first sample", whole.substr(0, whole.size() - 20000), 0, 0},
        {"header claims 46.9 hours", movieFirst(168840000).substr(0, whole.size() - 15000), 5000,
         8},
        {"header shorter than the samples", movieFirst(12000), 12000, 8},
        {"movie box claims 0x7FFFFFFF bytes", movieFirst(20000, U32(0x7FFFFFFF)), 20000, 8},
        {"movie box last claims 0x7FFFFFFF",
         movieLast.substr(0, movieLast.rfind("moov") - 4) + U32(0x7FFFFFFF) +
             movieLast.substr(movieLast.rfind("moov")),
         20000, 8},
        {"track box claims 0xFFFFFF00 bytes", trakOverrun, 20000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TM4aFile file;
        file.LoadFromBytes(c.bytes, "C:\\x.m4a");
        EXPECT_EQ(file.LengthMilliseconds(), c.ms);
        EXPECT_EQ(file.LengthSeconds(), int32_t(c.ms / 1000));
        EXPECT_EQ(file.AudioBitrateKbps(), c.kbps);
    }
}

// Raw AAC (ADTS frames) under an .m4a name is no MP4 file, and says what it is.
TEST(TM4aFile, RawAacIsNotAnM4aFile) {
    const std::string adts("\xFF\xF1\x50\x80\x02\x1F\xFC\x21\x00\x49", 10);
    try {
        LengthOf(adts + std::string(500, '\0'));
        ADD_FAILURE() << "no error";
    } catch (const ERawAacFile& e) {
        EXPECT_NE(std::string::npos, e.Message().find("raw AAC audio (ADTS)")) << e.Message();
    }
    EXPECT_THROW(LengthOf(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)), ENotM4aFile);
}

TEST(TM4aFile, EveryTruncationIsAnError) {
    const std::string whole = M4a(Times(0, 1000, 185000), Track(Times(0, 44100, 44100)));
    ASSERT_EQ(185, LengthOf(whole));
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_THROW(LengthOf(whole.substr(0, n)), EM4aError) << n << " bytes";
}

TEST(TM4aFile, CorruptedBytesNeverReadOutOfBounds) {
    const std::string whole = M4a(Times(1, 1000, 185000), Track(Times(1, 44100, 44100)));
    // The audio bytes of the mdat box are never read for the playing time.
    const size_t audioStart = whole.find(std::string(300, '\x5A'));
    ASSERT_NE(std::string::npos, audioStart);
    for (size_t i = 0; i < whole.size(); ++i) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(value));
            // An exact-size copy, so any read past its end is caught by the sanitizer.
            std::string bytes = whole;
            bytes[i] = static_cast<char>(value);
            bytes.shrink_to_fit();
            std::optional<int32_t> seconds;
            try {
                seconds = LengthOf(bytes);
            } catch (const EM4aError&) {
            }
            if (i >= audioStart && i < audioStart + 300) {
                EXPECT_EQ(std::optional<int32_t>(185), seconds);
            } else if (seconds) {
                EXPECT_GE(*seconds, 0);
            }
        }
    }
}

namespace {

// A fragmented file as streaming writers lay it out: a movie box whose sample table holds
// the first `inMovie` samples (none for an empty movie box), then one fragment per
// `perFragment` samples, each a "moof" and the "mdat" of its samples. Every sample is
// `size` bytes and plays 1024 ticks at 44,100 Hz. With `defaultsOnly` the fragments give
// no per-sample entries: the movie's defaults (trex) say the duration, the fragment
// header (tfhd) the size.
std::string Fragmented(uint32_t inMovie, uint32_t fragmented, uint32_t perFragment, uint32_t size,
                       bool defaultsOnly = false) {
    const std::string flags(4, '\0');
    const std::string ftyp = Box("ftyp", std::string("M4A \0\0\0\0M4A mp42isom", 20));
    auto movie = [&](uint32_t firstOffset) {
        std::string sizes;
        for (uint32_t i = 0; i < inMovie; ++i)
            sizes += U32(size);
        const std::string stts =
            Box("stts", flags + (inMovie ? U32(1) + U32(inMovie) + U32(1024) : U32(0)));
        const std::string stsz = Box("stsz", flags + U32(0) + U32(inMovie) + sizes);
        const std::string stsc =
            Box("stsc", flags + (inMovie ? U32(1) + U32(1) + U32(inMovie) + U32(1) : U32(0)));
        const std::string stco =
            Box("stco", flags + (inMovie ? U32(1) + U32(firstOffset) : U32(0)));
        TMp4TrackHeader tkhd;
        tkhd.TrackId = 1;
        TMp4MediaHeader mdhd;
        mdhd.Times = Times(0, 44100, uint64_t(inMovie) * 1024);
        TMp4HandlerBox hdlr;
        hdlr.HandlerType = "soun";
        TMp4MovieHeader mvhd;
        mvhd.Times = Times(0, 1000, uint64_t(inMovie) * 1024 * 1000 / 44100);
        TMp4TrackExtends trex;
        trex.TrackId = 1;
        trex.DefaultSampleDuration = 1024;
        return Box("moov",
                   mvhd.Render() +
                       Box("trak", tkhd.Render() +
                                       Box("mdia", mdhd.Render() + hdlr.Render() +
                                                       Box("minf", Box("stbl", stts + stsz + stsc +
                                                                                   stco)))) +
                       Box("mvex", trex.Render()));
    };
    const uint32_t movieLength = uint32_t(movie(0).size());
    std::string out = ftyp + movie(uint32_t(ftyp.size() + movieLength + 8));
    if (inMovie)
        out += Box("mdat", std::string(size_t(inMovie) * size, '\x5A'));
    for (uint32_t done = 0; done < fragmented; done += perFragment) {
        const uint32_t n = std::min(perFragment, fragmented - done);
        TMp4TrackFragmentHeader tfhd;
        tfhd.TrackId = 1;
        tfhd.Flags = TMp4TrackFragmentHeader::DefaultBaseIsMoof;
        if (defaultsOnly) {
            tfhd.Flags |= TMp4TrackFragmentHeader::DefaultSampleSizePresent;
            tfhd.DefaultSampleSize = size;
        }
        TMp4TrackRun trun;
        trun.Flags =
            TMp4TrackRun::DataOffsetPresent | (defaultsOnly ? 0 : TMp4TrackRun::SampleSizePresent);
        std::vector<TMp4TrackRun::TEntry> entries;
        if (!defaultsOnly)
            entries.assign(n, TMp4TrackRun::TEntry{0, size, 0, 0});
        auto moof = [&](int32_t dataOffset) {
            trun.DataOffset = dataOffset;
            std::string run = trun.Render(entries);
            if (defaultsOnly) // the count without entries
                run.replace(12, 4, U32(n));
            return Box("moof", Box("mfhd", flags + U32(done / perFragment + 1)) +
                                   Box("traf", tfhd.Render() + run));
        };
        const int32_t dataOffset = int32_t(moof(0).size() + 8);
        out += moof(dataOffset) + Box("mdat", std::string(size_t(n) * size, '\x5A'));
    }
    return out;
}

} // namespace

// A fragmented file was listed at 0 s and 0 kbit/s (or at the length of the samples in its
// movie box): every fragment's samples play, and their bytes give the bitrate.
TEST(TM4aFile, FragmentedFilePlaysEveryFragment) {
    // 431 samples of 1024 ticks at 44,100 Hz play 10.008 s; 700 bytes each are 241 kbit/s.
    const std::string emptyMovie = Fragmented(0, 431, 44, 700);
    const std::string oneInMovie = Fragmented(44, 387, 44, 700);
    struct Case {
        const char* what;
        std::string bytes;
        int64_t ms;
        int32_t kbps;
    };
    const Case cases[] = {
        {"empty movie box", emptyMovie, 10008, 241},
        {"one fragment in the movie box", oneInMovie, 10008, 241},
        {"defaults from trex and tfhd", Fragmented(0, 431, 44, 700, true), 10008, 241},
        {"one fragment only", Fragmented(0, 44, 44, 700), 1021, 241},
        {"cut in its fifth fragment", emptyMovie.substr(0, emptyMovie.size() / 2), 4992, 241},
        {"cut in its first sample", oneInMovie.substr(0, oneInMovie.find("mdat") + 100), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TM4aFile file;
        file.LoadFromBytes(c.bytes, "C:\\x.m4a");
        EXPECT_TRUE(file.Fragmented());
        EXPECT_NEAR(double(file.LengthMilliseconds()), double(c.ms), 30.0);
        EXPECT_EQ(file.AudioBitrateKbps(), c.kbps);
    }
}

// Cut anywhere or with any byte changed, a fragmented file is read within its bytes: a
// length no longer than the whole, or a clear error.
TEST(TM4aFile, DamagedFragmentsNeverReadOutOfBounds) {
    const std::string whole = Fragmented(2, 6, 3, 40);
    TM4aFile file;
    file.LoadFromBytes(whole, "C:\\x.m4a");
    const int64_t wholeMs = file.LengthMilliseconds();
    ASSERT_NEAR(8 * 1024 * 1000 / 44100, wholeMs, 1);
    for (size_t n = 0; n <= whole.size(); ++n) {
        std::string cut = whole.substr(0, n);
        cut.shrink_to_fit();
        try {
            TM4aFile part;
            part.LoadFromBytes(cut, "C:\\x.m4a");
            EXPECT_LE(part.LengthMilliseconds(), wholeMs) << n << " bytes";
        } catch (const EM4aError&) {
        }
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        for (unsigned char value : {0x00, 0x01, 0x80, 0xFF}) {
            std::string bytes = whole;
            bytes[i] = static_cast<char>(value);
            bytes.shrink_to_fit();
            try {
                TM4aFile changed;
                changed.LoadFromBytes(bytes, "C:\\x.m4a");
                EXPECT_GE(changed.LengthMilliseconds(), 0);
            } catch (const EM4aError&) {
            }
        }
    }
}

// A run that claims four thousand million samples without entries is counted, not walked
// sample by sample, and a run whose entries do not fit its box is damage.
TEST(TM4aFile, ImplausibleRunsAreCountedOrRefused) {
    std::string huge = Fragmented(0, 3, 3, 40, true);
    const size_t trun = huge.find("trun");
    ASSERT_NE(std::string::npos, trun);
    huge.replace(trun + 8, 4, U32(0xFFFFFFFF));
    TM4aFile file;
    file.LoadFromBytes(huge, "C:\\x.m4a");
    // Only the samples whose bytes the file holds play.
    EXPECT_NEAR(3 * 1024 * 1000 / 44100, file.LengthMilliseconds(), 1);

    std::string cut = Fragmented(0, 3, 3, 40);
    const size_t run = cut.find("trun");
    cut.replace(run + 8, 4, U32(1000));
    try {
        TM4aFile damaged;
        damaged.LoadFromBytes(cut, "C:\\x.m4a");
        ADD_FAILURE() << "no error";
    } catch (const EM4aError& e) {
        EXPECT_NE(std::string::npos, e.Message().find("track run cut short")) << e.Message();
    }
}
