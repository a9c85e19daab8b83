// The track header box ("tkhd"): which track this is, by the number its movie fragments
// name it by.
#pragma once

#include "Mp4Box.h"

#include <cstdint>
#include <string>

class TMp4TrackHeader {
public:
    // Payload: the bytes after the box header. False (with Error()) when damaged.
    bool Parse(const uint8_t* payload, size_t length);
    // The whole box, header included, version 0.
    std::string Render() const;

    uint32_t TrackId = 0;
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
