// The track fragment header box ("tfhd") of one track's part of a movie fragment: which
// track, where the fragment's sample data is counted from, and the sample duration, size
// and flags that override the movie's defaults for this fragment.
#pragma once

#include "Mp4Box.h"

#include <cstdint>
#include <string>

class TMp4TrackFragmentHeader {
public:
    // Flags telling which of the optional fields follow the track id.
    static constexpr uint32_t BaseDataOffsetPresent = 0x000001;
    static constexpr uint32_t SampleDescriptionIndexPresent = 0x000002;
    static constexpr uint32_t DefaultSampleDurationPresent = 0x000008;
    static constexpr uint32_t DefaultSampleSizePresent = 0x000010;
    static constexpr uint32_t DefaultSampleFlagsPresent = 0x000020;
    static constexpr uint32_t DurationIsEmpty = 0x010000;
    // Without a base offset the data is counted from the start of the fragment's "moof".
    static constexpr uint32_t DefaultBaseIsMoof = 0x020000;

    // Payload: the bytes after the box header. False (with Error()) when damaged.
    bool Parse(const uint8_t* payload, size_t length);
    // The whole box, header included; the optional fields that Flags names are written.
    std::string Render() const;

    bool Has(uint32_t flag) const { return (Flags & flag) != 0; }

    uint32_t Flags = 0;
    uint32_t TrackId = 0;
    uint64_t BaseDataOffset = 0;
    uint32_t SampleDescriptionIndex = 0;
    uint32_t DefaultSampleDuration = 0;
    uint32_t DefaultSampleSize = 0;
    uint32_t DefaultSampleFlags = 0;
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
