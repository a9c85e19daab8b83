// The track extends box ("trex") of a fragmented movie's "mvex" box: the sample duration,
// size and flags that a track's fragments use where they give none of their own.
#pragma once

#include "Mp4Box.h"

#include <cstdint>
#include <string>

class TMp4TrackExtends {
public:
    // Payload: the bytes after the box header. False (with Error()) when damaged.
    bool Parse(const uint8_t* payload, size_t length);
    // The whole box, header included.
    std::string Render() const;

    uint32_t TrackId = 0;
    uint32_t DefaultSampleDescriptionIndex = 1;
    uint32_t DefaultSampleDuration = 0;
    uint32_t DefaultSampleSize = 0;
    uint32_t DefaultSampleFlags = 0;
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
