// Audio encryption ("AENC"): owner, preview range and the encryption information.
#pragma once

#include "BvID3BinaryFrame.h"

// An AENC frame on top of the binary frame, whose bytes hold the encryption information.
class TBvID3AudioEncryptionFrame : public TBvID3BinaryFrame {
public:
    using TBvID3BinaryFrame::TBvID3BinaryFrame;
    TBvID3FrameClass FrameClass() const override { return TBvID3FrameClass::AudioEncryption; }
    void ReadFrame(TBvID3Stream& s) override;
    void WriteFrame(TBvID3Stream& s) override;
    int64_t GetFrameSize(TBvID3Encoding) const override;
    // Empty only with no owner and no bytes; the preview fields alone do not count.
    bool GetIsEmpty() const override { return OwnerID.empty() && DataView().empty(); }
    // Frames with the same owner, compared without regard to case, count as duplicates.
    bool SameUniqueIDAs(const TBvID3Frame& f) const override;

    std::string OwnerID;
    uint16_t PreviewStart = 0, PreviewLength = 0;
};
