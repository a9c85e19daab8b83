/*
 * Keeps pointers to a track's stts, stsz, stsc and stco or co64 payloads once their counts fit,
 * then walks chunk by chunk to total the samples whose bytes lie before a given file size. TakeBox
 * must receive the tables before Measure is called, and Complete tells whether all four came. The
 * pointers borrow the caller's buffer. Measure pairs each sample with its size from stsz and a
 * duration pulled in order from stts, and places it at a position counting up from its chunk's
 * offset.
 */
#include "Mp4SampleTable.h"

#include "Mp4Box.h"

#include <algorithm>

namespace {

// Version and flags, then a 32-bit entry count: the entries must fit what is left.
bool Entries(const uint8_t* payload, size_t length, size_t headerLength, size_t entrySize,
             uint32_t count, const std::string& type, std::string& error) {
    // Dividing avoids overflow in count times entrySize: 20 bytes left with 8-byte entries holds
    // 2, so a count of 3 fails.
    if (length < headerLength || (length - headerLength) / entrySize < count) {
        error = "its '" + type + "' table is cut short";
        return false;
    }
    (void)payload;
    return true;
}

} // namespace

bool TMp4SampleTable::TakeBox(const std::string& type, const uint8_t* p, size_t length,
                              std::string& error) {
    using Mp4Bytes::Get32;
    // Other children of stbl are accepted and ignored.
    if (type != "stts" && type != "stsz" && type != "stsc" && type != "stco" && type != "co64")
        return true;
    // stsz holds a fixed size and a count before its entries; the others hold only a count after
    // version and flags.
    const size_t minimum = type == "stsz" ? 12 : 8;
    if (length < minimum) {
        error = "its '" + type + "' table is cut short";
        return false;
    }
    if (type == "stts") {
        sttsCount_ = Get32(p + 4);
        if (!Entries(p, length, 8, 8, sttsCount_, type, error))
            return false;
        stts_ = p + 8;
    } else if (type == "stsz") {
        fixedSize_ = Get32(p + 4);
        sampleCount_ = Get32(p + 8);
        // With a fixed size no per-sample sizes follow, so their room is not checked.
        if (fixedSize_ == 0 && !Entries(p, length, 12, 4, sampleCount_, type, error))
            return false;
        sizes_ = p + 12;
        hasSizes_ = true;
    } else if (type == "stsc") {
        stscCount_ = Get32(p + 4);
        if (!Entries(p, length, 8, 12, stscCount_, type, error))
            return false;
        stsc_ = p + 8;
        hasStsc_ = true;
    } else {
        // co64 entries are 8 bytes wide, stco entries 4.
        wideChunks_ = type == "co64";
        chunkCount_ = Get32(p + 4);
        if (!Entries(p, length, 8, wideChunks_ ? 8 : 4, chunkCount_, type, error))
            return false;
        chunks_ = p + 8;
        hasChunks_ = true;
    }
    return true;
}

bool TMp4SampleTable::Complete() const {
    // stts is checked by its pointer, since it has no flag of its own; a table with a count of
    // zero still counts as given.
    return stts_ != nullptr && hasSizes_ && hasStsc_ && hasChunks_;
}

bool TMp4SampleTable::Measure(uint64_t fileSize, TInside& inside) const {
    using Mp4Bytes::Get32;
    using Mp4Bytes::Get64;
    // inside is reset, so results do not build up across calls.
    inside = {};
    // Far more samples than an audio track of days has: the counts are damage.
    constexpr uint64_t MaxWalked = uint64_t(1) << 26;
    // The durations, handed out one sample at a time or skipped in runs.
    uint32_t sttsEntry = 0;
    uint64_t sttsLeft = sttsCount_ > 0 ? Get32(stts_) : 0;
    auto nextDuration = [&]() -> uint64_t {
        // Entries with a count of 0 are skipped; once every entry is used up, the duration is 0.
        while (sttsLeft == 0 && sttsEntry + 1 < sttsCount_)
            sttsLeft = Get32(stts_ + 8 * ++sttsEntry);
        if (sttsLeft == 0)
            return 0;
        --sttsLeft;
        return Get32(stts_ + 8 * sttsEntry + 4);
    };
    // Skips a whole entry at a time where it can: skipping 10 from fresh entries of 4 and 8 leaves
    // 2 in the second.
    auto skipDurations = [&](uint64_t n) {
        while (n > 0) {
            while (sttsLeft == 0 && sttsEntry + 1 < sttsCount_)
                sttsLeft = Get32(stts_ + 8 * ++sttsEntry);
            if (sttsLeft == 0)
                return;
            const uint64_t step = n < sttsLeft ? n : sttsLeft;
            sttsLeft -= step;
            n -= step;
        }
    };
    uint64_t sample = 0;
    uint64_t walked = 0;
    uint32_t stscEntry = 0;
    for (uint32_t chunk = 0; chunk < chunkCount_ && sample < sampleCount_; ++chunk) {
        // The group whose first chunk (counted from 1) this chunk has reached.
        while (stscEntry + 1 < stscCount_ && Get32(stsc_ + 12 * (stscEntry + 1)) <= chunk + 1)
            ++stscEntry;
        // Without stsc entries, each chunk holds no samples.
        const uint64_t perChunk = stscCount_ > 0 ? Get32(stsc_ + 12 * stscEntry + 4) : 0;
        uint64_t offset =
            wideChunks_ ? Get64(chunks_ + 8 * size_t(chunk)) : Get32(chunks_ + 4 * size_t(chunk));
        for (uint64_t k = 0; k < perChunk && sample < sampleCount_; ++k, ++sample) {
            // A chunk that starts at or past the end is skipped whole and does not count toward
            // MaxWalked; its durations are still consumed, so later chunks stay in step with stts.
            if (offset >= fileSize) {
                // The rest of the chunk lies past the end.
                const uint64_t rest = std::min<uint64_t>(perChunk - k, sampleCount_ - sample);
                skipDurations(rest);
                sample += rest;
                inside.All = false;
                break;
            }
            // Only samples in chunks that start inside the file count toward the limit of 2^26.
            if (++walked > MaxWalked)
                return false;
            const uint64_t size = fixedSize_ != 0 ? fixedSize_ : Get32(sizes_ + 4 * sample);
            const uint64_t duration = nextDuration();
            // A sample that starts inside the file but runs past its end is not counted. The
            // offset still moves past it, so the chunk's later samples take the branch above.
            if (offset <= fileSize && size <= fileSize - offset) {
                inside.Duration += duration;
                inside.Bytes += size;
                ++inside.Samples;
            } else {
                inside.All = false;
            }
            offset += size;
        }
    }
    // Fewer samples placed than stsz counts, from too few chunks or samples per chunk, means the
    // file does not hold them all.
    if (sample < sampleCount_)
        inside.All = false;
    return true;
}
