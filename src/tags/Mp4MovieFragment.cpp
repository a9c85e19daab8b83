/*
 * Walks the track fragments of one movie fragment and adds the chosen track's samples that the
 * file still holds to a running total. Each traf is split into its child boxes. The first tfhd
 * decides whether the fragment counts, resolves the default duration and size against the movie's
 * trex defaults, and fixes the base position. Each trun then moves a position through the file.
 * Runs of default samples move it in one step, and other runs move it sample by sample through
 * TMeasure, which also decides whether each sample lies inside the file. The walk budget is shared
 * with the caller across fragments, and only runs walked one sample at a time spend it.
 */
#include "Mp4MovieFragment.h"

#include "Mp4Box.h"
#include "Mp4TrackFragmentHeader.h"
#include "Mp4TrackRun.h"

#include <limits>

namespace {

// A data position no byte of the file has: before its start or past its end.
constexpr uint64_t Outside = std::numeric_limits<uint64_t>::max();

// Sums clamp at Outside instead of wrapping: Outside - 1 plus 5 gives Outside.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return a > Outside - b ? Outside : a + b;
}

// A position plus a signed offset; Outside when it leaves the file.
uint64_t Offset(uint64_t base, int64_t offset, uint64_t fileSize) {
    // A base already Outside stays Outside, which also keeps fileSize - base below from wrapping.
    if (base > fileSize)
        return Outside;
    // An offset that would reach before byte 0 is outside: base 100 with offset -150 gives
    // Outside, and with -40 gives 60.
    if (offset < 0)
        return uint64_t(-offset) > base ? Outside : base - uint64_t(-offset);
    // The offset is compared with the room left instead of being added first, so the sum cannot
    // wrap: base 100 plus 30 in a 120-byte file gives Outside.
    return uint64_t(offset) > fileSize - base ? Outside : base + uint64_t(offset);
}

// Counts samples into inside only when Counted is set; otherwise it just advances the position, so
// a fragment of another track still yields the end position that the next traf may take as its
// base.
struct TMeasure {
    uint64_t FileSize;
    uint64_t& Budget;
    TMp4SampleTable::TInside& Inside;
    bool Counted; // the samples are the measured track's

    // One sample at pos of the given size and duration; returns the position after it.
    uint64_t Sample(uint64_t pos, uint64_t size, uint64_t duration) {
        // Held means the sample starts no later than the end and its size fits the bytes left,
        // tested by subtraction so pos + size cannot wrap: pos 90 and size 20 in a 100-byte file
        // is not held.
        const bool held = pos <= FileSize && size <= FileSize - pos;
        if (Counted) {
            if (held) {
                Inside.Duration = SaturatingAdd(Inside.Duration, duration);
                Inside.Bytes = SaturatingAdd(Inside.Bytes, size);
                ++Inside.Samples;
            } else {
                Inside.All = false;
            }
        }
        // Once a sample leaves the file, every later one starts at Outside and is not held either,
        // until a run gives its own data offset.
        return held ? pos + size : Outside;
    }

    // A run whose samples all take the defaults: counted without walking them one by one.
    uint64_t Uniform(uint64_t pos, uint64_t count, uint64_t size, uint64_t duration) {
        // Counts how many of count samples fit from pos: with 1000 bytes left, size 300 and count
        // 5, three are held. A size of 0 holds them all.
        uint64_t held = 0;
        if (pos <= FileSize)
            held = size == 0 ? count : std::min<uint64_t>(count, (FileSize - pos) / size);
        if (Counted) {
            Inside.Duration = SaturatingAdd(Inside.Duration, held * duration);
            Inside.Bytes = SaturatingAdd(Inside.Bytes, held * size);
            Inside.Samples = SaturatingAdd(Inside.Samples, held);
            if (held < count)
                Inside.All = false;
        }
        // A leftover sample means the run reaches past the end, so what follows starts Outside.
        return held < count ? Outside : pos + held * size;
    }
};

} // namespace

// metTrack_ is reset on each call, so MetTrack reflects only this fragment.
bool TMp4MovieFragment::Measure(const uint8_t* payload, size_t length, uint64_t moofOffset,
                                uint64_t fileSize, const TTrackChoice& choice, uint64_t& walkBudget,
                                TMp4SampleTable::TInside& inside, bool& overran,
                                std::string& error) {
    metTrack_ = false;
    error.clear();
    // Where the previous track fragment's data ended: the next one's base when it names
    // none. The first is counted from the fragment box itself.
    uint64_t previousEnd = moofOffset;
    bool damaged = false;
    // Only the first reason is kept; the loops test damaged so they stop at once.
    auto fail = [&](const std::string& why) {
        if (!damaged)
            error = why;
        damaged = true;
    };
    size_t offset = 0;
    while (offset < length && !damaged) {
        TMp4BoxHeader traf;
        // Room left is the rest of the moof payload, so a traf that claims more is cut to that end
        // and offset cannot pass length.
        if (!traf.Parse(payload + offset, length - offset, length - offset)) {
            fail(traf.Error());
            break;
        }
        overran = overran || traf.Overruns();
        const uint8_t* body = payload + offset + traf.HeaderLength();
        const size_t bodyLength = static_cast<size_t>(traf.PayloadLength());
        // The offset moves before the type check, so boxes other than traf are skipped whole.
        offset += static_cast<size_t>(traf.BoxSize());
        if (traf.Type() != "traf")
            continue;
        TMp4TrackFragmentHeader header;
        bool hasHeader = false;
        // These stay Outside until the header sets them.
        uint64_t trafBase = Outside;
        uint64_t pos = Outside;
        bool firstRun = true;
        // Counted stays false until the fragment's header names the chosen track.
        TMeasure measure{fileSize, walkBudget, inside, false};
        uint32_t defaultDuration = 0, defaultSize = 0;
        size_t at = 0;
        while (at < bodyLength && !damaged) {
            TMp4BoxHeader box;
            if (!box.Parse(body + at, bodyLength - at, bodyLength - at)) {
                fail(box.Error());
                break;
            }
            overran = overran || box.Overruns();
            const uint8_t* inner = body + at + box.HeaderLength();
            const size_t innerLength = static_cast<size_t>(box.PayloadLength());
            at += static_cast<size_t>(box.BoxSize());
            // Only the first tfhd of a traf is used; a later one is skipped.
            if (box.Type() == "tfhd" && !hasHeader) {
                if (!header.Parse(inner, innerLength)) {
                    fail(header.Error());
                    break;
                }
                hasHeader = true;
                // With AnyTrack set, every fragment counts whatever its track id.
                measure.Counted = choice.AnyTrack || header.TrackId == choice.TrackId;
                metTrack_ = metTrack_ || measure.Counted;
                TMp4TrackExtends defaults;
                // With no trex entry for this track, the defaults keep their initial zero duration
                // and size.
                if (choice.Defaults) {
                    const auto found = choice.Defaults->find(header.TrackId);
                    if (found != choice.Defaults->end())
                        defaults = found->second;
                }
                // Values in the tfhd override the trex ones, for this fragment only.
                defaultDuration = header.Has(TMp4TrackFragmentHeader::DefaultSampleDurationPresent)
                                      ? header.DefaultSampleDuration
                                      : defaults.DefaultSampleDuration;
                defaultSize = header.Has(TMp4TrackFragmentHeader::DefaultSampleSizePresent)
                                  ? header.DefaultSampleSize
                                  : defaults.DefaultSampleSize;
                // An explicit base past the file's end becomes Outside. DefaultBaseIsMoof counts
                // from the moof. Otherwise the data follows the previous traf's data, and the
                // first traf counts from the moof itself.
                if (header.Has(TMp4TrackFragmentHeader::BaseDataOffsetPresent))
                    trafBase = header.BaseDataOffset <= fileSize ? header.BaseDataOffset : Outside;
                else if (header.Has(TMp4TrackFragmentHeader::DefaultBaseIsMoof))
                    trafBase = moofOffset;
                else
                    trafBase = previousEnd;
                pos = trafBase;
            } else if (box.Type() == "trun") {
                if (!hasHeader) {
                    fail("a track run comes before its fragment header");
                    break;
                }
                TMp4TrackRun run;
                if (!run.Parse(inner, innerLength)) {
                    fail(run.Error());
                    break;
                }
                // A run without an offset follows the previous run's data; the first one
                // starts at the base.
                if (run.Has(TMp4TrackRun::DataOffsetPresent))
                    pos = Offset(trafBase, run.DataOffset, fileSize);
                else if (firstRun)
                    pos = trafBase;
                firstRun = false;
                // Runs where no sample gives its own duration or size are counted in one step and
                // spend none of the walk budget.
                if (!run.Has(TMp4TrackRun::SampleDurationPresent) &&
                    !run.Has(TMp4TrackRun::SampleSizePresent)) {
                    pos = measure.Uniform(pos, run.SampleCount, defaultSize, defaultDuration);
                    continue;
                }
                // The whole run is charged before any sample is walked: 100 steps left against a
                // run of 150 samples fails the fragment.
                if (run.SampleCount > walkBudget) {
                    fail("its movie fragments are implausibly large");
                    break;
                }
                walkBudget -= run.SampleCount;
                for (uint32_t i = 0; i < run.SampleCount; ++i) {
                    const TMp4TrackRun::TEntry e = run.Sample(i, defaultDuration, defaultSize);
                    pos = measure.Sample(pos, e.Size, e.Duration);
                }
            }
        }
        // A traf without a tfhd fails the fragment, even when it has no runs.
        if (!hasHeader && !damaged)
            fail("a track fragment has no header");
        // The next traf's implicit base is where this one's data ended: trafBase when it had no
        // run, and Outside when its data ran past the file.
        previousEnd = pos;
    }
    // inside may already hold samples added before the damage was found.
    return !damaged;
}
