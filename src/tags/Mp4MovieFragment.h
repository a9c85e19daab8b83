// A movie fragment box ("moof") of a fragmented file: one track fragment ("traf") per
// track, each a header (tfhd) and runs of samples (trun) whose data lies in the file after
// the fragment. Measures what one track's samples in it play and how many of their bytes
// the file holds, as the sample table does for the samples of the movie box.
#pragma once

#include "Mp4SampleTable.h"
#include "Mp4TrackExtends.h"

#include <cstdint>
#include <map>
#include <string>

class TMp4MovieFragment {
public:
    // The track measured and the movie's defaults for every track.
    struct TTrackChoice {
        // The measured track's id; any track's fragments count when AnyTrack is set (a
        // movie of one track whose header did not say its id).
        uint32_t TrackId = 0;
        bool AnyTrack = false;
        const std::map<uint32_t, TMp4TrackExtends>* Defaults = nullptr;
    };

    // Payload: the bytes after the box header; moofOffset: where the box starts in a file
    // of fileSize bytes. Adds the measured track's samples to inside, spending at most
    // walkBudget sample steps (shared over the fragments). False, with error set, for a
    // fragment that is damaged or describes more samples than can be walked. A box inside
    // that claims more than the fragment holds is read to its end and noted in overran.
    bool Measure(const uint8_t* payload, size_t length, uint64_t moofOffset, uint64_t fileSize,
                 const TTrackChoice& choice, uint64_t& walkBudget, TMp4SampleTable::TInside& inside,
                 bool& overran, std::string& error);
    // Whether the last Measure met a fragment of the measured track.
    bool MetTrack() const { return metTrack_; }

private:
    bool metTrack_ = false;
};
