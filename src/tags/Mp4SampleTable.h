// The sample table of a track: how long each sample plays (stts), how large it is
// (stsz), how samples are grouped into chunks (stsc) and where each chunk lies in the
// file (stco or co64). From these follows what a file that was cut short still holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TMp4SampleTable {
public:
    // Takes one child box of the track's "stbl" box; other types are ignored. Returns
    // false (with error set) for a table whose counts do not fit its box.
    bool TakeBox(const std::string& type, const uint8_t* payload, size_t length,
                 std::string& error);

    // All four tables were given.
    bool Complete() const;

    struct TInside {
        // Sum of the durations, in the track's time scale, and of the sizes of the
        // samples whose bytes lie wholly before fileSize.
        uint64_t Duration = 0;
        uint64_t Bytes = 0;
        uint64_t Samples = 0;
        bool All = true;
    };
    // False when the tables describe more samples than can be walked (damage).
    bool Measure(uint64_t fileSize, TInside& inside) const;

private:
    // Pointers into the movie box, which outlives the table's use.
    const uint8_t* stts_ = nullptr;
    uint32_t sttsCount_ = 0;
    const uint8_t* sizes_ = nullptr;
    uint32_t fixedSize_ = 0;
    uint32_t sampleCount_ = 0;
    bool hasSizes_ = false;
    const uint8_t* stsc_ = nullptr;
    uint32_t stscCount_ = 0;
    bool hasStsc_ = false;
    const uint8_t* chunks_ = nullptr;
    uint32_t chunkCount_ = 0;
    bool wideChunks_ = false;
    bool hasChunks_ = false;
};
