// The track run box ("trun") of a movie fragment: a run of samples laid end to end, each
// with its own duration and size or the fragment's defaults, and where the run's data
// begins relative to the fragment's base.
#pragma once

#include "Mp4Box.h"

#include <cstdint>
#include <string>
#include <vector>

class TMp4TrackRun {
public:
    // Flags telling which fields are present.
    static constexpr uint32_t DataOffsetPresent = 0x000001;
    static constexpr uint32_t FirstSampleFlagsPresent = 0x000004;
    static constexpr uint32_t SampleDurationPresent = 0x000100;
    static constexpr uint32_t SampleSizePresent = 0x000200;
    static constexpr uint32_t SampleFlagsPresent = 0x000400;
    static constexpr uint32_t SampleCompositionOffsetPresent = 0x000800;

    struct TEntry {
        uint32_t Duration = 0;
        uint32_t Size = 0;
        uint32_t Flags = 0;
        uint32_t CompositionOffset = 0;
    };

    // Payload: the bytes after the box header, which must outlive the reads of the
    // samples. False (with Error()) when the entries the count promises do not fit.
    bool Parse(const uint8_t* payload, size_t length);
    // The whole box, header included, with one entry per sample given; the per-sample
    // fields written are those Flags names.
    std::string Render(const std::vector<TEntry>& samples) const;

    bool Has(uint32_t flag) const { return (Flags & flag) != 0; }
    // Sample i (below SampleCount) with the given defaults for the fields the run lacks.
    TEntry Sample(uint32_t i, uint32_t defaultDuration, uint32_t defaultSize) const;

    uint32_t Flags = 0;
    uint32_t SampleCount = 0;
    int32_t DataOffset = 0;
    uint32_t FirstSampleFlags = 0;
    const std::string& Error() const { return error_; }

private:
    size_t EntryLength() const;

    const uint8_t* entries_ = nullptr;
    std::string error_;
};
