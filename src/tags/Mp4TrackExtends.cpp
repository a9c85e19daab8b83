/*
 * Reads and writes the trex box: five 32-bit fields, each at a fixed offset after the 4 bytes of
 * version and flags.
 */
#include "Mp4TrackExtends.h"

namespace {
constexpr size_t PayloadLength = 24; // version and flags, then five 32-bit fields
}

bool TMp4TrackExtends::Parse(const uint8_t* payload, size_t length) {
    error_.clear();
    // A payload longer than 24 bytes is accepted, and its extra bytes are ignored.
    if (length < PayloadLength) {
        error_ = "track extends box cut short";
        return false;
    }
    TrackId = Mp4Bytes::Get32(payload + 4);
    DefaultSampleDescriptionIndex = Mp4Bytes::Get32(payload + 8);
    DefaultSampleDuration = Mp4Bytes::Get32(payload + 12);
    DefaultSampleSize = Mp4Bytes::Get32(payload + 16);
    DefaultSampleFlags = Mp4Bytes::Get32(payload + 20);
    return true;
}

std::string TMp4TrackExtends::Render() const {
    std::string body;
    // Version and flags are written as zero whatever was read, since Parse keeps neither.
    Mp4Bytes::Put32(body, 0);
    Mp4Bytes::Put32(body, TrackId);
    Mp4Bytes::Put32(body, DefaultSampleDescriptionIndex);
    Mp4Bytes::Put32(body, DefaultSampleDuration);
    Mp4Bytes::Put32(body, DefaultSampleSize);
    Mp4Bytes::Put32(body, DefaultSampleFlags);
    return TMp4BoxHeader::Render("trex", body.size()) + body;
}
