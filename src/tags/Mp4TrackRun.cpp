/*
 * Reads and writes a track run box. Parse checks the flags word, the sample count and the optional
 * fields, then keeps a pointer into the caller's payload where the per-sample entries begin.
 * Sample decodes entry i from that pointer when asked, taking the caller's defaults for any field
 * the run leaves out. Render writes the box again from Flags and a list of entries it is given.
 * EntryLength links the three, since an entry's width depends only on which per-sample flags are
 * set. Parse has to succeed before Sample is called, and the payload must outlive those calls.
 */
#include "Mp4TrackRun.h"

// Each per-sample field whose flag is set adds four bytes: duration and size alone give 8, and no
// such flags give 0.
size_t TMp4TrackRun::EntryLength() const {
    size_t length = 0;
    for (uint32_t flag : {SampleDurationPresent, SampleSizePresent, SampleFlagsPresent,
                          SampleCompositionOffsetPresent})
        length += Has(flag) ? 4 : 0;
    return length;
}

bool TMp4TrackRun::Parse(const uint8_t* payload, size_t length) {
    error_.clear();
    // These are cleared first, so a run that fails to parse leaves no offset or pointer from an
    // earlier one.
    entries_ = nullptr;
    DataOffset = 0;
    FirstSampleFlags = 0;
    if (length < 8) {
        error_ = "track run cut short";
        return false;
    }
    // The top byte of the first word is the version, and it is dropped here; only its low 24 bits
    // count as flags.
    Flags = Mp4Bytes::Get32(payload) & 0x00FFFFFF;
    SampleCount = Mp4Bytes::Get32(payload + 4);
    size_t at = 8;
    if (Has(DataOffsetPresent)) {
        if (length < at + 4) {
            error_ = "track run cut short";
            return false;
        }
        DataOffset = static_cast<int32_t>(Mp4Bytes::Get32(payload + at));
        at += 4;
    }
    if (Has(FirstSampleFlagsPresent)) {
        if (length < at + 4) {
            error_ = "track run cut short";
            return false;
        }
        FirstSampleFlags = Mp4Bytes::Get32(payload + at);
        at += 4;
    }
    const size_t entry = EntryLength();
    // Dividing what is left by the entry width cannot overflow, where multiplying the count by it
    // could: 40 bytes left with 8-byte entries hold 5, so a count of 6 fails. A width of 0 passes
    // any count, because Sample then reads nothing.
    if (entry > 0 && (length - at) / entry < SampleCount) {
        error_ = "track run cut short";
        return false;
    }
    entries_ = payload + at;
    return true;
}

TMp4TrackRun::TEntry TMp4TrackRun::Sample(uint32_t i, uint32_t defaultDuration,
                                          uint32_t defaultSize) const {
    // Flags and CompositionOffset stay 0 when the run does not carry them.
    TEntry e;
    e.Duration = defaultDuration;
    e.Size = defaultSize;
    // The multiplication is done in size_t, so the offset does not wrap at 32 bits; i is not
    // checked against SampleCount here.
    const uint8_t* p = entries_ + EntryLength() * size_t(i);
    if (Has(SampleDurationPresent)) {
        e.Duration = Mp4Bytes::Get32(p);
        p += 4;
    }
    if (Has(SampleSizePresent)) {
        e.Size = Mp4Bytes::Get32(p);
        p += 4;
    }
    if (Has(SampleFlagsPresent)) {
        e.Flags = Mp4Bytes::Get32(p);
        p += 4;
    }
    if (Has(SampleCompositionOffsetPresent))
        e.CompositionOffset = Mp4Bytes::Get32(p);
    return e;
}

std::string TMp4TrackRun::Render(const std::vector<TEntry>& samples) const {
    std::string body;
    Mp4Bytes::Put32(body, Flags & 0x00FFFFFF);
    // The count written is the number of entries given, not SampleCount.
    Mp4Bytes::Put32(body, static_cast<uint32_t>(samples.size()));
    if (Has(DataOffsetPresent))
        Mp4Bytes::Put32(body, static_cast<uint32_t>(DataOffset));
    if (Has(FirstSampleFlagsPresent))
        Mp4Bytes::Put32(body, FirstSampleFlags);
    for (const TEntry& e : samples) {
        if (Has(SampleDurationPresent))
            Mp4Bytes::Put32(body, e.Duration);
        if (Has(SampleSizePresent))
            Mp4Bytes::Put32(body, e.Size);
        if (Has(SampleFlagsPresent))
            Mp4Bytes::Put32(body, e.Flags);
        if (Has(SampleCompositionOffsetPresent))
            Mp4Bytes::Put32(body, e.CompositionOffset);
    }
    return TMp4BoxHeader::Render("trun", body.size()) + body;
}
