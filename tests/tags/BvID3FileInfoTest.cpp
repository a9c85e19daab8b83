#include "BvID3FileInfo.h"
#include "TagBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tagtest;

namespace {

TBvID3FileInfo Measure(const std::string& bytes, int64_t start = 0) {
    TBvBytesStream stream(bytes);
    TBvID3FileInfo info;
    info.ReadFileInfo(stream, start);
    return info;
}

} // namespace

TEST(BvID3FileInfo, WorkedExampleReadsOnlyTheHeadAndTheTrailer) {
    std::string file(2048, 'x');
    file += Frames(FrameHeader(3, 1, 9, 0), 5000000 - 128 - 2048);
    file += V1Trailer("t", "a", "b");
    TBvBytesStream stream(file);
    TBvID3FileInfo info;
    info.ReadFileInfo(stream, 0);
    EXPECT_EQ(info.FirstFrameOffset, 2048);
    EXPECT_TRUE(info.HasV1Trailer);
    EXPECT_EQ(info.AudioByteCount, 4997824);
    EXPECT_EQ(info.LengthSeconds, 312);
    EXPECT_EQ(info.BitrateKbps, 128);
    EXPECT_EQ(info.SampleRateHz, 44100);
    EXPECT_EQ(info.FileByteSize, 5000000);
    EXPECT_EQ(info.FrameByteLength, 418); // 417.96 rounds up
    EXPECT_EQ(info.FrameTotal, 11958);
    EXPECT_LT(stream.BytesRead(), 8 * 1024);
}

TEST(BvID3FileInfo, TrailerIsExcludedOnlyWhenPresent) {
    const std::string audio = CbrAudio(300); // 125,100 bytes
    const auto with = Measure(audio + V1Trailer("t", "a", "b"));
    const auto without = Measure(audio + std::string(128, '\0'));
    EXPECT_EQ(with.AudioByteCount, 125100);
    EXPECT_EQ(without.AudioByteCount, 125228);
    EXPECT_FALSE(without.HasV1Trailer);
    EXPECT_EQ(with.LengthSeconds, 8);     // 7.82 s
    EXPECT_EQ(with.FrameByteLength, 418); // the nominal length with padding averaged in
    EXPECT_EQ(with.FrameTotal, 299);
}

TEST(BvID3FileInfo, SyncSplitAcrossReadsAndFalseSyncs) {
    // The search reads the file in pieces; a header or the next frame's header
    // across a piece's end is still seen.
    for (size_t at : {size_t(3839), size_t(4094), size_t(4095), size_t(4096 - 417 - 2)}) {
        SCOPED_TRACE(at);
        std::string file(at, '\0');
        file += CbrAudio(40);
        EXPECT_EQ(Measure(file).FirstFrameOffset, int64_t(at));
    }

    std::string none(5000, '\0');
    none[100] = char(0xFF);
    none[101] = char(0xDF);
    const auto noFrame = Measure(none);
    EXPECT_EQ(noFrame.FirstFrameOffset, -1);
    EXPECT_EQ(noFrame.LengthSeconds, 0);
    EXPECT_EQ(noFrame.BitrateKbps, 0);
    EXPECT_EQ(noFrame.FileByteSize, 5000); // the true size even without a frame

    // A sync with a reserved layer is no frame.
    std::string bad = "\xFF\xE0" + std::string(100, '\0');
    const auto badInfo = Measure(bad);
    EXPECT_EQ(badInfo.FirstFrameOffset, -1);
    EXPECT_EQ(badInfo.LayerCode, 0);
    EXPECT_EQ(badInfo.LengthSeconds, 0);

    // A sync too close to the end for a whole header copy is no frame.
    EXPECT_EQ(Measure(std::string(10, '\0') + "\xFF\xFB\x90").FirstFrameOffset, -1);
    EXPECT_EQ(Measure("").FirstFrameOffset, -1);
}

TEST(BvID3FileInfo, StartOffsetSkipsTheTag) {
    // Frames inside what the tag covers are not looked at.
    std::string file = "ID3" + CbrAudio(2) + CbrAudio(10);
    EXPECT_EQ(Measure(file, 3 + 834).FirstFrameOffset, 3 + 834);
    EXPECT_EQ(Measure(file, 0).FirstFrameOffset, 3);
}

struct VbrCase {
    const char* name;
    int version, rateIndex, channelMode;
    const char* signature;
    int32_t frames, bytes;
    int expectBitrate, expectSeconds;
};

TEST(BvID3FileInfo, VbrHeaders) {
    const VbrCase cases[] = {
        {"xing mpeg1", 3, 0, 0, "Xing", 1000, 417000, 128, 26},
        {"info mpeg1", 3, 0, 0, "Info", 1000, 417000, 128, 26},
        {"xing mpeg1 mono", 3, 0, 3, "Xing", 2000, 209000, 32, 52},
        {"xing mpeg2 22050", 2, 0, 0, "Xing", 1000, 209000, 64, 26},
        {"xing mpeg2.5 11025", 0, 0, 1, "Xing", 500, 52250, 16, 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = FrameHeader(c.version, 1, 5, c.rateIndex, false, c.channelMode);
        std::string file = VbrFrame(header, FrameLength(header), c.signature, c.frames, c.bytes);
        file += Frames(header, size_t(c.bytes) - file.size());
        const auto info = Measure(file);
        EXPECT_TRUE(info.IsVariableRate);
        EXPECT_EQ(info.FrameTotal, c.frames);
        EXPECT_EQ(info.AudioByteCount, c.bytes);
        EXPECT_EQ(info.BitrateKbps, c.expectBitrate);
        EXPECT_EQ(info.LengthSeconds, c.expectSeconds);
        EXPECT_FALSE(info.HasV1Trailer);
    }
}

TEST(BvID3FileInfo, VbrHeaderWithFramesOnlyTakesTheBytesFromTheFile) {
    std::string file = VbrFrame(FrameHeader(3, 1, 9, 0), 417, "Xing", 100, 0, true, false);
    file += CbrAudio(99) + V1Trailer("a", "b", "c");
    const auto info = Measure(file);
    EXPECT_TRUE(info.HasV1Trailer);
    EXPECT_EQ(info.AudioByteCount, 41700);
    EXPECT_EQ(info.FrameByteLength, 417);
    EXPECT_EQ(info.BitrateKbps, 128);
}

// A header whose fields name nothing real was taken as the first frame, and its
// marker values leaked out as a bitrate of -1 or -2 and a length of 0:00.
TEST(BvID3FileInfo, BadFirstHeaderIsNoFrame) {
    const struct {
        const char* name;
        std::string first;
    } cases[] = {
        {"free format bitrate", Frame(FrameHeader(3, 1, 0, 0), 417)},
        {"forbidden bitrate", Frame(FrameHeader(3, 1, 15, 0), 417)},
        {"reserved version", VbrFrame(FrameHeader(1, 1, 9, 0), 417, "Xing", 100, 41700)},
        {"reserved sample rate", VbrFrame(FrameHeader(3, 1, 9, 3), 417, "Xing", 100, 41700)},
        {"reserved layer", Frame(FrameHeader(3, 0, 9, 0), 417)},
        // A good header that the bytes after it do not continue: a stray sync.
        {"unconfirmed", Frame(FrameHeader(3, 1, 9, 0), 300)},
        {"next header of another rate", Frame(FrameHeader(3, 1, 9, 1), 384)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = Measure(c.first + CbrAudio(300) + V1Trailer("t", "a", "b"));
        EXPECT_EQ(info.FirstFrameOffset, int64_t(c.first.size()));
        EXPECT_EQ(info.BitrateKbps, 128);
        EXPECT_EQ(info.SampleRateHz, 44100);
        EXPECT_EQ(info.LengthSeconds, 8); // 125,100 bytes at 128 kbit/s
        EXPECT_FALSE(info.IsVariableRate);
    }
    // Nothing but bad headers: no frame, and no marker value leaks out.
    std::string bad;
    for (int i = 0; i < 50; ++i)
        bad += Frame(FrameHeader(3, 1, i % 2 ? 0 : 15, 0), 417);
    const auto none = Measure(bad);
    EXPECT_EQ(none.FirstFrameOffset, -1);
    EXPECT_EQ(none.BitrateKbps, 0);
    EXPECT_EQ(none.SampleRateHz, 0);
    EXPECT_EQ(none.LengthSeconds, 0);
}

// A VBR header was believed whatever it said: a huge frame count gave hundreds of
// thousands of minutes, a count of 1 some 2,800 kbit/s, and a cut file its full length.
TEST(BvID3FileInfo, VbrHeaderThatDisagreesWithTheFileIsIgnored) {
    const std::string header = FrameHeader(3, 1, 9, 0); // 128 kbit/s, 417-byte frames
    const struct {
        const char* name;
        int32_t frames, bytes;
        bool withFrames, withBytes;
        bool used;
    } cases[] = {
        {"counts that fit", 300, 125100, true, true, true},
        {"frame count of 0x7FFFFFFF", 0x7FFFFFFF, 125100, true, true, false},
        {"frame count of 1", 1, 125100, true, true, false},
        {"negative frame count", -300, 125100, true, true, false},
        {"frame count of 0x7FFFFFFF alone", 0x7FFFFFFF, 0, true, false, false},
        // A cut file: its average frame is kept and applied to what the file holds.
        {"more bytes than the file holds", 10000, 4170000, true, true, true},
        {"more bytes alone", 0, 4170000, false, true, false},
        {"fewer bytes than its own frame", 300, 100, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            VbrFrame(header, 417, "Xing", c.frames, c.bytes, c.withFrames, c.withBytes) +
            CbrAudio(299);
        const auto info = Measure(file);
        EXPECT_EQ(info.IsVariableRate, c.used);
        EXPECT_EQ(info.AudioByteCount, 125100);
        EXPECT_EQ(info.BitrateKbps, 128);
        EXPECT_EQ(info.LengthSeconds, 8);
    }
    // A real file cut at 1,000 bytes after its first frame.
    const std::string cut =
        (VbrFrame(header, 417, "Xing", 10000, 4170000) + CbrAudio(9999)).substr(0, 1000);
    const auto info = Measure(cut);
    EXPECT_EQ(info.AudioByteCount, 1000);
    EXPECT_EQ(info.BitrateKbps, 128);
    EXPECT_EQ(info.LengthSeconds, 0);
}

// A VBRI header was not read: the first frame's own bitrate (often 160 kbit/s in a
// 32 kbit/s file) made a 60 s file 12 s long and pushed it over the re-encode limit.
TEST(BvID3FileInfo, VbriHeaderGivesTheCountsLikeXing) {
    const struct {
        const char* name;
        std::string header;
        uint32_t frames, bytes;
        uint16_t version;
        bool used;
        int expectBitrate, expectSeconds;
    } cases[] = {
        // 209-byte frames at 44.1 kHz average 64 kbit/s, whatever the first frame says.
        {"mpeg1 stereo", FrameHeader(3, 1, 10, 0), 2000, 418000, 1, true, 64, 52},
        {"mpeg2 mono", FrameHeader(2, 1, 14, 0, false, 3), 1000, 104000, 1, true, 32, 26},
        // Another version's fields lie elsewhere: not read as counts.
        {"unknown version", FrameHeader(3, 1, 10, 0), 2000, 418000, 2, false, 160, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = VbriFrame(c.header, FrameLength(c.header), c.frames, c.bytes, c.version);
        file += Frames(c.header, c.bytes - file.size());
        const auto info = Measure(file);
        EXPECT_EQ(info.IsVariableRate, c.used);
        EXPECT_EQ(info.BitrateKbps, c.expectBitrate);
        EXPECT_EQ(info.LengthSeconds, c.expectSeconds);
        if (c.used) {
            EXPECT_EQ(info.FrameTotal, int32_t(c.frames));
        }
    }
}

// A cut (or partly downloaded) VBR file lost its header's counts and was measured at
// its Xing frame's bitrate: half of a 64 kbit/s file with a 128 kbit/s first frame was
// listed at half its length.
TEST(BvID3FileInfo, CutVbrFileKeepsTheAverageFrameOfItsHeader) {
    const struct {
        const char* name;
        std::string header;
        int32_t frames, bytes;
        size_t held;
        int expectBitrate, expectSeconds;
    } cases[] = {
        {"mpeg1, 209-byte average", FrameHeader(3, 1, 9, 0), 1000, 209000, 50000, 64, 6},
        {"mpeg2, 104-byte average", FrameHeader(2, 1, 8, 0), 1000, 104000, 30000, 32, 8},
        {"vbri", FrameHeader(3, 1, 10, 0), 2000, 418000, 100000, 64, 12}, // 12.5, to even
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file =
            std::string(c.name) == "vbri"
                ? VbriFrame(c.header, FrameLength(c.header), uint32_t(c.frames), uint32_t(c.bytes))
                : VbrFrame(c.header, FrameLength(c.header), "Xing", c.frames, c.bytes);
        file += Frames(c.header, c.held - file.size());
        const auto info = Measure(file);
        EXPECT_TRUE(info.IsVariableRate);
        EXPECT_EQ(info.AudioByteCount, int64_t(c.held));
        EXPECT_EQ(info.BitrateKbps, c.expectBitrate);
        EXPECT_EQ(info.LengthSeconds, c.expectSeconds);
        // With a trailer behind the cut audio, its 128 bytes are no audio.
        const auto trailed = Measure(file + V1Trailer("t", "a", "b"));
        EXPECT_EQ(trailed.AudioByteCount, int64_t(c.held));
        EXPECT_EQ(trailed.BitrateKbps, c.expectBitrate);
    }
}

// Cut inside the frame that carries the counts: no audio, nothing to take an average of.
TEST(BvID3FileInfo, FileCutInsideItsVbrFrameKeepsNoCounts) {
    const std::string header = FrameHeader(3, 1, 9, 0);
    const auto info = Measure(VbrFrame(header, 417, "Xing", 1000, 209000).substr(0, 200));
    EXPECT_FALSE(info.IsVariableRate);
    EXPECT_EQ(info.LengthSeconds, 0);
}

// Only Layer III of MPEG-2 halves the frame's samples; a Layer II frame of MPEG-2 is as
// long as MPEG-1's formula says, and was counted at half its length.
TEST(BvID3FileInfo, Mpeg2LayerTwoFramesAreWhole) {
    const std::string header = FrameHeader(2, 2, 8, 0); // 64 kbit/s at 22,050 Hz
    ASSERT_EQ(FrameLength(header), 417u);
    const auto info = Measure(Frames(header, 417 * 100));
    EXPECT_EQ(info.BitrateKbps, 64);
    EXPECT_EQ(info.FrameByteLength, 418); // 417.96 rounds up
    EXPECT_EQ(info.FrameTotal, 100);
    EXPECT_EQ(info.LengthSeconds, 5); // 41,700 bytes at 64 kbit/s
}

TEST(BvID3FileInfo, DamagedHeadersNeverFail) {
    // VBR header claiming negative bytes or a huge frame count.
    auto info = Measure(VbrFrame(FrameHeader(3, 1, 9, 0), 417, "Xing", 1, -5) + CbrAudio(2));
    EXPECT_EQ(info.LengthSeconds, 0);
    info = Measure(VbrFrame(FrameHeader(3, 1, 9, 0), 417, "Xing", 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_GE(info.LengthSeconds, 0);
    // A byte count with no frame count, zero or negative: the audio is measured from the
    // file instead, never a negative length.
    for (int32_t bytes : {int32_t(-5), int32_t(-2147483647 - 1), int32_t(0)}) {
        SCOPED_TRACE(bytes);
        const std::string file =
            VbrFrame(FrameHeader(3, 1, 9, 0), 417, "Xing", 0, bytes, false, true) + CbrAudio(299);
        info = Measure(file);
        EXPECT_EQ(info.AudioByteCount, int64_t(file.size()));
        EXPECT_EQ(info.BitrateKbps, 128);
        EXPECT_EQ(info.LengthSeconds, 8);
    }
}

// A first frame behind more than the first stretch of padding or junk (a large picture,
// a second tag) is searched on to the end of the file, which is read once, in pieces,
// and never held whole.
TEST(BvID3FileInfo, FrameSearchGoesOnPastTheFirstStretch) {
    struct Case {
        const char* name;
        std::string before; // what lies between the start offset and the audio
    };
    std::string junk(size_t(3 * FrameSearchLimit + 12345), '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>(i * 7 % 251); // 0xFF never comes
    const Case cases[] = {
        {"zeros, just past the stretch", std::string(size_t(FrameSearchLimit) + 100000, '\0')},
        {"junk of three stretches and more", junk},
        {"within the stretch", std::string(size_t(FrameSearchLimit) - 1000, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(100, 'x') + c.before + CbrAudio(10);
        TBvBytesStream stream(file);
        TBvID3FileInfo info;
        info.ReadFileInfo(stream, 100);
        EXPECT_EQ(info.FirstFrameOffset, int64_t(100 + c.before.size()));
        EXPECT_EQ(info.BitrateKbps, 128);
        EXPECT_EQ(info.FileByteSize, int64_t(file.size()));
        EXPECT_LT(stream.BytesRead(), int64_t(file.size()) + 8192);
    }
    // No audio at all: the whole file is read, once, and nothing is found.
    const std::string silent(size_t(2 * FrameSearchLimit) + 777, '\0');
    TBvBytesStream stream(silent);
    TBvID3FileInfo info;
    info.ReadFileInfo(stream, 0);
    EXPECT_EQ(info.FirstFrameOffset, -1);
    EXPECT_EQ(info.LengthSeconds, 0);
    EXPECT_EQ(info.BitrateKbps, 0);
    EXPECT_LT(stream.BytesRead(), int64_t(silent.size()) + 8192);
}

namespace {

// Bytes in memory with stretches declared holes, as a sparse file's: the search may skip
// them, and every byte it reads is counted.
class THoledStream : public TBvBytesStream {
public:
    THoledStream(std::string_view bytes, std::vector<std::pair<int64_t, int64_t>> holes)
        : TBvBytesStream(bytes), holes_(std::move(holes)) {}
    int64_t NextData(int64_t position) override {
        for (const auto& [from, to] : holes_)
            if (position >= from && position < to)
                return to;
        return position;
    }

private:
    std::vector<std::pair<int64_t, int64_t>> holes_;
};

} // namespace

// The holes of a sparse file hold only zeros, where no frame starts: the search reads
// around them, and what lies between and after them is still searched byte for byte.
TEST(BvID3FileInfo, FrameSearchSkipsTheHolesOfASparseFile) {
    constexpr int64_t Hole = 64 * 1024 * 1024;
    struct Case {
        const char* name;
        std::string head;      // the data before the hole
        int64_t holeEnd;       // where the data after the hole starts
        std::string tail;      // the data after the hole
        int64_t expectedFrame; // -1 for none
    };
    std::string syncAtEdge(5000, 'x');
    syncAtEdge.back() = char(0xFF); // a sync whose header runs into the hole is none
    const Case cases[] = {
        {"frames behind a hole", std::string(4096, 'x'), 4096 + Hole, CbrAudio(10), 4096 + Hole},
        {"frames mid-block behind a hole", std::string(100, 'x'), 100 + Hole,
         std::string(333, 'y') + CbrAudio(10), 100 + Hole + 333},
        {"a sync at the hole's edge", syncAtEdge, 5000 + Hole, CbrAudio(10), 5000 + Hole},
        {"a hole to the end", std::string(4096, 'x'), 4096 + Hole, "", -1},
        {"frames before the hole", CbrAudio(10), 417 * 10 + Hole, std::string(10, 'z'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto headEnd = int64_t(c.head.size());
        std::string file = c.head;
        file.resize(size_t(c.holeEnd));
        file += c.tail;
        THoledStream stream(file, {{headEnd, c.holeEnd}});
        TBvID3FileInfo info;
        info.ReadFileInfo(stream, 0);
        EXPECT_EQ(info.FirstFrameOffset, c.expectedFrame);
        EXPECT_EQ(info.FileByteSize, int64_t(file.size()));
        EXPECT_EQ(info.BitrateKbps, c.expectedFrame >= 0 ? 128 : 0);
        // The hole itself is never read, but for the read that reaches into it.
        EXPECT_LT(stream.BytesRead(), headEnd + int64_t(c.tail.size()) + FrameSearchLimit + 8192);
    }
}

// A file on the disk with a large hole: the file stream says where its data lies.
TEST(BvID3FileInfo, SparseFileOnTheDiskIsSearchedPastItsHole) {
    char dir[] = "/tmp/bv_sparse_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/Artist - Title.mp3";
    constexpr int64_t Hole = 512LL * 1024 * 1024;
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not audio", f);
        ASSERT_EQ(std::fseek(f, long(Hole), SEEK_SET), 0);
        const std::string audio = CbrAudio(10);
        std::fwrite(audio.data(), 1, audio.size(), f);
        std::fclose(f);
    }
    std::string windows = "C:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    {
        const auto stream = OpenTagFile(windows);
        TBvID3FileInfo info;
        info.ReadFileInfo(*stream, 0);
        EXPECT_EQ(info.FirstFrameOffset, Hole);
        EXPECT_EQ(info.BitrateKbps, 128);
    }
    // Only a hole: no frame, the true size.
    ASSERT_EQ(::truncate(path.c_str(), Hole), 0);
    {
        const auto stream = OpenTagFile(windows);
        TBvID3FileInfo info;
        info.ReadFileInfo(*stream, 0);
        EXPECT_EQ(info.FirstFrameOffset, -1);
        EXPECT_EQ(info.FileByteSize, Hole);
    }
    std::remove(path.c_str());
    ::rmdir(dir);
}

TEST(BvID3FileInfo, HeaderFieldsAndPadding) {
    std::string h = FrameHeader(3, 3, 4, 1, true, 1, true); // Layer I, 128, 48000, padded
    h[2] = char(uint8_t(h[2]) | 1);
    h[3] = char(uint8_t(h[3]) | 0x0C | 0x20 | 2);
    const auto info = Measure(Frames(h, 900));
    EXPECT_EQ(info.LayerCode, 3);
    EXPECT_EQ(info.MpegVersionCode, 3);
    EXPECT_EQ(info.BitrateKbps, 128);
    EXPECT_EQ(info.SampleRateHz, 48000);
    EXPECT_EQ(info.PaddingByteCount, 4);
    EXPECT_EQ(info.ChannelModeCode, 1);
    EXPECT_EQ(info.ModeExtensionCode, 2);
    EXPECT_EQ(info.EmphasisCode, 2);
    EXPECT_EQ(info.HeaderBits, hbProtected | hbPrivate | hbRestricted | hbMaster);
}

TEST(BvID3FileInfo, ShortFileIsNotTestedForATrailer) {
    std::string file = "TAG" + FrameHeader(3, 1, 9, 0) + std::string(60, '\0');
    const auto info = Measure(file);
    EXPECT_FALSE(info.HasV1Trailer);
    EXPECT_EQ(info.AudioByteCount, int64_t(file.size()) - 3);
}

TEST(BvID3FileInfo, LengthRoundsHalvesToEven) {
    // 128 kbit/s: 16,000 bytes a second, so these sizes sit exactly on a half second.
    const struct {
        int64_t bytes;
        int seconds;
    } cases[] = {{40000, 2}, {56000, 4}, {24000, 2}, {39999, 2}, {40001, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string file = Frames(FrameHeader(3, 1, 9, 0), size_t(c.bytes));
        const auto info = Measure(file);
        EXPECT_EQ(info.BitrateKbps, 128);
        EXPECT_EQ(info.LengthSeconds, c.seconds);
    }
}
