// The VBR header some encoders write into the first frame instead of a "Xing" one:
// "VBRI" 32 bytes after the frame header, whatever the version and channel mode, then
// a version word, the encoder delay, a quality word, the stream's byte count and its
// frame count (big-endian), and a seek table that the length does not need.
#pragma once

#include <cstddef>
#include <cstdint>

struct TBvVbriHeader {
    // Offset of the signature from the frame's sync byte.
    static constexpr size_t Offset = 36;
    // Bytes from the sync byte to the end of the frame count.
    static constexpr size_t ReadLength = Offset + 18;

    uint32_t ByteCount = 0;
    uint32_t FrameCount = 0;

    // Reads the header from a frame's first bytes (at least ReadLength of them); false
    // when the frame carries none.
    bool Read(const uint8_t* frame, size_t length);
};
