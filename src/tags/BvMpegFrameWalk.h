// A walk over the MPEG audio frames of a stream, fed block by block as a copy reads
// it: each frame header gives the next one's place, so the walk reads four bytes per
// frame and decodes nothing. It counts the frames that carry audio and the samples
// they hold, which is what a player plays, whatever the first frame's header or a VBR
// header says: a file whose audio stops early (cut, overwritten, noise behind it) is
// measured at the length its frames hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TBvMpegFrameHeader {
    int VersionCode = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int LayerCode = 0;   // 1 Layer III, 2 Layer II, 3 Layer I
    int RateIndex = 0;
    int SampleRateHz = 0;
    int BitrateKbps = 0;
    int Length = 0;  // bytes of the whole frame, header included
    int Samples = 0; // samples per channel the frame holds

    // Reads a header whose every field names something real. FreeFormat is set for a
    // header that is real but for its free-format bitrate, whose length no header tells.
    bool Parse(const uint8_t* h, bool* freeFormat = nullptr);
    bool SameStream(const TBvMpegFrameHeader& other) const {
        return VersionCode == other.VersionCode && LayerCode == other.LayerCode &&
               RateIndex == other.RateIndex;
    }
};

class TBvMpegFrameWalk {
public:
    // The next bytes of the stream, in order; blocks may be of any size and frames may
    // straddle them.
    void Feed(const uint8_t* data, size_t size);

    // Audio frames found so far (a leading frame that carries a VBR header holds no
    // audio and is not counted), the samples they hold and their sample rate.
    int64_t Frames() const { return frames_; }
    int64_t Samples() const { return samples_; }
    int SampleRateHz() const { return stream_.SampleRateHz; }
    // What the frames play, in milliseconds (truncated); 0 without frames.
    int64_t Milliseconds() const;
    // A free-format frame was seen: its frames cannot be walked, so an empty count says
    // nothing about the audio.
    bool SawFreeFormat() const { return freeFormat_; }

private:
    enum class TState { Start, Scan, Locked };

    bool Get(uint64_t at, size_t n, uint8_t* out) const;
    uint64_t FindFF(uint64_t from) const;
    void Count(const TBvMpegFrameHeader& h, uint64_t at, bool first);

    TState state_ = TState::Start;
    // The bytes from carryStart_ to the end of the previous block that a later block may
    // still need (a header or a candidate frame that straddles the boundary).
    std::vector<uint8_t> carry_;
    std::vector<uint8_t> spare_; // the next carry_, made while carry_ is still read
    uint64_t carryStart_ = 0;
    // The current block, while Feed runs.
    const uint8_t* block_ = nullptr;
    uint64_t blockStart_ = 0;
    size_t blockSize_ = 0;

    uint64_t next_ = 0; // Locked: where the next header is due; Scan: the next candidate
    TBvMpegFrameHeader stream_;
    // The stream's second header byte without its protection bit, and the length of its
    // frames by the third byte (0 for one that is not of the stream).
    uint8_t streamByte1_ = 0;
    uint16_t lengths_[256] = {};
    bool locked_ = false; // stream_ holds the stream's kind
    int64_t frames_ = 0;
    int64_t samples_ = 0;
    bool freeFormat_ = false;
    uint32_t freeHeader_ = ~uint32_t(0); // the last free-format header seen, past its sync
};
