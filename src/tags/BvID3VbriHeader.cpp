#include "BvID3VbriHeader.h"

#include "RtBits.h"

#include <cstring>

bool TBvVbriHeader::Read(const uint8_t* frame, size_t length) {
    if (length < ReadLength)
        return false;
    const uint8_t* p = frame + Offset;
    if (std::memcmp(p, "VBRI", 4) != 0)
        return false;
    // Only version 1 was ever written; another layout would be read as nonsense.
    if (((p[4] << 8) | p[5]) != 1)
        return false;
    ByteCount = ReadBE32(p + 10);
    FrameCount = ReadBE32(p + 14);
    return true;
}
