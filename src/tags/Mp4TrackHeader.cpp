#include "Mp4TrackHeader.h"

bool TMp4TrackHeader::Parse(const uint8_t* payload, size_t length) {
    error_.clear();
    TrackId = 0;
    if (length < 4) {
        error_ = "track header cut short";
        return false;
    }
    const uint8_t version = payload[0];
    if (version > 1) {
        error_ = "unknown track header version " + std::to_string(version);
        return false;
    }
    // Version, flags and the two times (32-bit in version 0, 64-bit in 1) come first.
    const size_t at = version == 0 ? 12 : 20;
    if (length < at + 4) {
        error_ = "track header cut short";
        return false;
    }
    TrackId = Mp4Bytes::Get32(payload + at);
    return true;
}

std::string TMp4TrackHeader::Render() const {
    std::string body;
    Mp4Bytes::Put32(body, 0x00000007); // version 0; enabled, in the movie and its preview
    Mp4Bytes::Put32(body, 0);          // creation time
    Mp4Bytes::Put32(body, 0);          // modification time
    Mp4Bytes::Put32(body, TrackId);
    Mp4Bytes::Put32(body, 0); // reserved
    Mp4Bytes::Put32(body, 0); // duration
    body += std::string(8, '\0');
    body += std::string("\0\0\0\0\x01\x00\0\0", 8); // layer, group, volume 1.0, reserved
    const uint32_t matrix[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t m : matrix)
        Mp4Bytes::Put32(body, m);
    body += std::string(8, '\0'); // width and height
    return TMp4BoxHeader::Render("tkhd", body.size()) + body;
}
