/*
 * Reads and writes the tfhd box, whose optional fields follow the track id in a fixed order, each
 * present only when its flag bit is set. Parse checks the length the flags demand before reading
 * any of the fields. Render writes the fields whose bits Flags holds, in the same order.
 */
#include "Mp4TrackFragmentHeader.h"

bool TMp4TrackFragmentHeader::Parse(const uint8_t* payload, size_t length) {
    error_.clear();
    if (length < 8) {
        error_ = "track fragment header cut short";
        return false;
    }
    // The top byte is the version; it is masked off and only the 24 flag bits are kept.
    Flags = Mp4Bytes::Get32(payload) & 0x00FFFFFF;
    TrackId = Mp4Bytes::Get32(payload + 4);
    size_t need = 8;
    // With the base offset and the default size present, the payload needs 8 + 8 + 4 = 20 bytes.
    need += Has(BaseDataOffsetPresent) ? 8 : 0;
    need += Has(SampleDescriptionIndexPresent) ? 4 : 0;
    need += Has(DefaultSampleDurationPresent) ? 4 : 0;
    need += Has(DefaultSampleSizePresent) ? 4 : 0;
    need += Has(DefaultSampleFlagsPresent) ? 4 : 0;
    if (length < need) {
        error_ = "track fragment header cut short";
        return false;
    }
    const uint8_t* p = payload + 8;
    auto take32 = [&p] {
        const uint32_t v = Mp4Bytes::Get32(p);
        p += 4;
        return v;
    };
    // Fields whose flag is clear keep their previous values and are not reset to zero.
    if (Has(BaseDataOffsetPresent)) {
        BaseDataOffset = Mp4Bytes::Get64(p);
        p += 8;
    }
    if (Has(SampleDescriptionIndexPresent))
        SampleDescriptionIndex = take32();
    if (Has(DefaultSampleDurationPresent))
        DefaultSampleDuration = take32();
    if (Has(DefaultSampleSizePresent))
        DefaultSampleSize = take32();
    if (Has(DefaultSampleFlagsPresent))
        DefaultSampleFlags = take32();
    return true;
}

std::string TMp4TrackFragmentHeader::Render() const {
    std::string body;
    // The version byte is always written as zero.
    Mp4Bytes::Put32(body, Flags & 0x00FFFFFF);
    Mp4Bytes::Put32(body, TrackId);
    if (Has(BaseDataOffsetPresent))
        Mp4Bytes::Put64(body, BaseDataOffset);
    if (Has(SampleDescriptionIndexPresent))
        Mp4Bytes::Put32(body, SampleDescriptionIndex);
    if (Has(DefaultSampleDurationPresent))
        Mp4Bytes::Put32(body, DefaultSampleDuration);
    if (Has(DefaultSampleSizePresent))
        Mp4Bytes::Put32(body, DefaultSampleSize);
    if (Has(DefaultSampleFlagsPresent))
        Mp4Bytes::Put32(body, DefaultSampleFlags);
    return TMp4BoxHeader::Render("tfhd", body.size()) + body;
}
