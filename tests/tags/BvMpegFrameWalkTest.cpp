#include "BvMpegFrameWalk.h"
#include "TagBuilders.h"

#include <gtest/gtest.h>

#include <random>

using namespace tagtest;

namespace {

TBvMpegFrameWalk Walk(const std::string& bytes, size_t block) {
    TBvMpegFrameWalk walk;
    for (size_t at = 0; at < bytes.size(); at += block) {
        const size_t n = std::min(block, bytes.size() - at);
        walk.Feed(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
    }
    return walk;
}

std::string Noise(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = char(random() & 0xFF);
    return s;
}

// Frames whose bitrate is free: no header tells their length.
std::string FreeFormat(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Frame(FrameHeader(3, 1, 0, 0), 400);
    return s;
}

} // namespace

// The frames a stream holds, however the copy's blocks cut it: a header, a candidate
// frame or a tag may straddle any boundary.
TEST(BvMpegFrameWalk, CountsTheFramesThatHoldAudio) {
    const std::string mpeg2 = FrameHeader(2, 1, 8, 0); // 576 samples at 22,050 Hz
    // A tag whose picture is full of syncs, as a JPEG is.
    std::string picture;
    for (int i = 0; i < 40; ++i)
        picture += CbrAudio(1).substr(0, 40) + "\xFF\xFB";
    const std::string tag = "ID3\x03" + std::string(1, '\0') + std::string(1, '\0') +
                            SyncSafe(uint32_t(picture.size())) + picture;
    const struct {
        const char* name;
        std::string bytes;
        int64_t frames, samples;
        bool freeFormat;
    } cases[] = {
        {"cbr", CbrAudio(300), 300, 300 * 1152, false},
        {"tag ahead", tag + CbrAudio(50), 50, 50 * 1152, false},
        {"junk ahead and a trailer behind",
         std::string(777, '\x11') + CbrAudio(40) + V1Trailer("t", "a", "b"), 40, 40 * 1152, false},
        {"xing frame plays nothing",
         VbrFrame(FrameHeader(3, 1, 9, 0), 417, "Xing", 20, 417 * 21) + CbrAudio(20), 20, 20 * 1152,
         false},
        {"vbri frame plays nothing",
         VbriFrame(FrameHeader(3, 1, 9, 0), 417, 20, 417 * 21) + CbrAudio(20), 20, 20 * 1152,
         false},
        {"mpeg2 frames", Frames(mpeg2, FrameLength(mpeg2) * 30), 30, 30 * 576, false},
        // Real audio, then noise of the length the rest had: only the audio is counted.
        {"noise behind", CbrAudio(10) + Noise(300000, 1), 10, 10 * 1152, false},
        {"noise between", CbrAudio(10) + Noise(5000, 2) + CbrAudio(10), 20, 20 * 1152, false},
        {"noise alone", Noise(300000, 3), 0, 0, false},
        {"nothing", "", 0, 0, false},
        {"free format", FreeFormat(10), 0, 0, true},
    };
    for (const auto& c : cases) {
        for (size_t block : {size_t(1), size_t(3), size_t(416), size_t(4096), size_t(0x20000)}) {
            // Byte-sized blocks are for the boundaries, not for long stretches of noise.
            if (block < 16 && c.bytes.size() > 50000)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            const TBvMpegFrameWalk walk = Walk(c.bytes, block);
            EXPECT_EQ(walk.Frames(), c.frames);
            EXPECT_EQ(walk.Samples(), c.samples);
            EXPECT_EQ(walk.SawFreeFormat(), c.freeFormat);
        }
    }
    EXPECT_EQ(Walk(CbrAudio(1000), 4096).Milliseconds(), 1000 * 1152 * 1000 / 44100);
}
