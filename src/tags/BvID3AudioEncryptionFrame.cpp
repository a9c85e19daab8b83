/*
 * Reads, writes and sizes the AENC frame: a Latin-1 owner string with its terminator, two
 * big-endian 16-bit preview fields, then the encryption bytes, which the binary base keeps.
 */
#include "BvID3AudioEncryptionFrame.h"

#include "TextCodec.h"

void TBvID3AudioEncryptionFrame::ReadFrame(TBvID3Stream& s) {
    OwnerID = s.ReadIsoString();
    // A body that ends after the owner leaves the preview fields and the bytes as they were.
    if (s.CanRead(4)) {
        PreviewStart = s.ReadBE16();
        PreviewLength = s.ReadBE16();
        ReadData(s, s.BytesLeft());
    }
}

void TBvID3AudioEncryptionFrame::WriteFrame(TBvID3Stream& s) {
    s.WriteIsoString(OwnerID, true);
    s.WriteBE16(PreviewStart);
    s.WriteBE16(PreviewLength);
    s.Write(DataView());
}

int64_t TBvID3AudioEncryptionFrame::GetFrameSize(TBvID3Encoding) const {
    // Example: owner "ab" with 10 data bytes gives 2 + 1 terminator + 4 + 10 = 17.
    return int64_t(Utf8ToSingleByte(OwnerID, TCodePage::Latin1).size()) + 1 + 4 +
           int64_t(DataView().size());
}

bool TBvID3AudioEncryptionFrame::SameUniqueIDAs(const TBvID3Frame& f) const {
    auto* a = dynamic_cast<const TBvID3AudioEncryptionFrame*>(&f);
    return a && AnsiSameText(a->OwnerID, OwnerID);
}
