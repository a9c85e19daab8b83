/*
 * Reads and writes general encapsulated objects: an encoding byte, a zero-terminated Latin-1 MIME
 * type, a file name and a description in the frame's encoding, then the object's bytes to the end
 * of the frame. GetFrameSize counts the same pieces in the order WriteFrame writes them, since the
 * stream's frame bracket throws on any difference.
 */
#include "BvID3GeneralObjFrame.h"

#include "TextCodec.h"

void TBvID3GeneralObjFrame::ReadFrame(TBvID3Stream& s) {
    SetEncodingQuiet(s.ReadEncoding());
    MIMEType = s.ReadIsoString();
    s.ReadStringEnc(FileName);
    s.ReadStringEnc(ContentDescription);
    // The object takes every byte left in the frame bracket.
    ReadData(s, s.BytesLeft());
}

void TBvID3GeneralObjFrame::WriteFrame(TBvID3Stream& s) {
    s.WriteEncoding();
    s.WriteIsoString(MIMEType, true);
    s.WriteStringEnc(FileName);
    s.WriteTerminator();
    s.WriteStringEnc(ContentDescription);
    s.WriteTerminator();
    s.Write(DataView());
}

int64_t TBvID3GeneralObjFrame::GetFrameSize(TBvID3Encoding e) const {
    // Copies are converted so the frame's own strings stay in its encoding while the size is
    // counted in e.
    TBvID3StringPair f = FileName, d = ContentDescription;
    ConvertPair(f, Encoding(), e);
    ConvertPair(d, Encoding(), e);
    return 1 + int64_t(Utf8ToSingleByte(MIMEType, TCodePage::Latin1).size()) + 1 +
           EncodedLength(f, e) + TerminatorLength(e) + EncodedLength(d, e) + TerminatorLength(e) +
           int64_t(DataView().size());
}

bool TBvID3GeneralObjFrame::GetIsEmpty() const {
    return DataView().empty() && MIMEType.empty() && FileName.Ansi.empty() && FileName.Wide.empty() &&
           ContentDescription.Ansi.empty() && ContentDescription.Wide.empty();
}
