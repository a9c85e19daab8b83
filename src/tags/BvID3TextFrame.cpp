/*
 * Reads, writes, sizes and checks text information frames, whose body is one encoding byte
 * followed by a single string. TBvID3CustomTextFrame does the stream work through
 * GetText/SetText/TakeText, which subclasses implement. TBvID3TextFrame stores the text both as
 * UTF-8 (Ansi) and UTF-16 (Wide) and keeps the two in step. It also checks date, time and
 * part-in-set values, and on a change to version 2.4 it hands date and time frames to
 * MakeRecordingTime.
 */
#include "BvID3TextFrame.h"
#include "BvID3DateConversion.h"

#include "BvID3Controller.h"
#include "TextCodec.h"

#include <cctype>

void TBvID3CustomTextFrame::ReadFrame(TBvID3Stream& s) {
    // The encoding byte comes first, so the encoding is taken before the string that follows it is
    // read.
    SetEncodingQuiet(s.ReadEncoding());
    TBvID3StringPair pair;
    s.ReadStringEnc(pair);
    // The string just read is moved in, so a subclass that overrides TakeText avoids a copy.
    TakeText(std::move(pair));
}

void TBvID3CustomTextFrame::WriteFrame(TBvID3Stream& s) {
    TBvID3StringPair pair;
    GetText(pair);
    s.WriteEncoding();
    s.WriteStringEnc(pair);
}

int64_t TBvID3CustomTextFrame::GetFrameSize(TBvID3Encoding e) const {
    TBvID3StringPair pair;
    GetText(pair);
    ConvertPair(pair, Encoding(), e);
    // 1 for the encoding byte plus the text in encoding e, with no terminator; "abc" in ISO-8859-1
    // gives 4.
    return 1 + EncodedLength(pair, e);
}

bool TBvID3CustomTextFrame::SupportsVersion(TBvID3Version v) const {
    switch (FrameID()) {
    case fiDate:
    case fiTime:
    case fiOrigYear:
    case fiRecordingDates:
    case fiSize:
    case fiYear:
        // Date, time, year and size frames exist only up to 2.3; the timestamp, mood and
        // sort-order frames in the next group exist only in 2.4.
        return v == ive2_2 || v == ive2_3;
    case fiEncodingTime:
    case fiOrigReleaseTime:
    case fiRecordingTime:
    case fiReleaseTime:
    case fiTaggingTime:
    case fiMood:
    case fiProducedNotice:
    case fiAlbumSortOrder:
    case fiPerformerSortOrder:
    case fiTitleSortOrder:
    case fiSetSubTitle:
        return v == ive2_4;
    case fiFileOwner:
    case fiEncoderSettings:
        return v == ive2_3 || v == ive2_4;
    default:
        return TBvID3Frame::SupportsVersion(v);
    }
}

void TBvID3CustomTextFrame::Clear() {
    // SetText(pair) does not update the frame size itself, hence the explicit call after it.
    SetText(TBvID3StringPair{});
    UpdateFrameSize();
}

void TBvID3CustomTextFrame::Assign(const TBvID3Frame* source) {
    if (auto* t = dynamic_cast<const TBvID3CustomTextFrame*>(source)) {
        TBvID3StringPair pair;
        t->GetText(pair);
        // Text is converted from the source frame's encoding into this frame's encoding before it
        // is stored; a source that is not a text frame passes only through the base Assign.
        ConvertPair(pair, t->Encoding(), Encoding());
        SetText(pair);
    }
    TBvID3Frame::Assign(source);
}

void TBvID3TextFrame::SetText(const TBvID3StringPair& pair) {
    text_ = pair;
}

void TBvID3TextFrame::SetText(const std::string& text) {
    // Setting the same text again changes nothing and skips the size update.
    if (text == text_.Ansi)
        return;
    text_.Ansi = text;
    // Ansi holds the UTF-8 form here; Wide is derived from it so both forms match.
    text_.Wide = Utf8ToUtf16(text);
    UpdateFrameSize();
}

void TBvID3TextFrame::SetTextW(const std::u16string& text) {
    if (text == text_.Wide)
        return;
    text_.Wide = text;
    text_.Ansi = Utf16ToUtf8(text);
    UpdateFrameSize();
}

namespace {

// An empty string is not a number, so "3/" and "/12" fail below.
bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

// Accepts "N" or "N/M" with digits only: "3" and "3/12" pass; "3/", "/12" and "3/1/2" fail because
// every part must be non-empty digits.
bool ValidPartInSet(const std::string& s) {
    const size_t slash = s.find('/');
    if (slash == std::string::npos)
        return AllDigits(s);
    return slash > 0 && AllDigits(s.substr(0, slash)) && AllDigits(s.substr(slash + 1));
}

} // namespace

bool TBvID3TextFrame::CheckFrame(int errorAction) {
    const std::string& t = text_.Ansi;
    std::string repair, message;
    bool valid = true;
    switch (FrameID()) {
    case fiDate: {
        valid = t.size() == 4 && AllDigits(t);
        if (valid) {
            // stoi cannot throw here, because the four characters were just checked to be digits.
            // "3112" is day 31, month 12 and passes; "3212" fails.
            const int day = std::stoi(t.substr(0, 2)), month = std::stoi(t.substr(2, 2));
            valid = day >= 1 && day <= 31 && month >= 1 && month <= 12;
        }
        repair = "0101";
        message =
            Format("'%s' is an invalid date value.", {t}) + "\rValue must be of format 'DDMM'";
        break;
    }
    case fiTime: {
        valid = t.size() == 4 && AllDigits(t);
        if (valid) {
            const int hour = std::stoi(t.substr(0, 2)), minute = std::stoi(t.substr(2, 2));
            // Values are non-negative digits, so only the upper bounds are checked: "2359" passes
            // and "2460" fails.
            valid = hour <= 23 && minute <= 59;
        }
        repair = "0000";
        message =
            Format("'%s' is an invalid time value.", {t}) + "\rValue must be of format 'HHMM'";
        break;
    }
    case fiPartInSet:
    case fiTrackNum:
        // No repair value is set for these frames, so repairing leaves the text empty.
        valid = ValidPartInSet(t);
        message = Format("'%s' is an invalid 'part in set' value", {t});
        break;
    default:
        return true;
    }
    if (valid)
        return true;
    // caRepair replaces the value and reports success, caRaise throws, and any other action just
    // returns false.
    if (errorAction == caRepair) {
        SetText(repair);
        return true;
    }
    if (errorAction == caRaise)
        throw EBvID3Error(ErrorText(message));
    return false;
}

void TBvID3TextFrame::ChangeToVersion(TBvID3Version v) {
    // Both conditions are needed: version 2.4 has no date or time frames, and the merge into a
    // recording time needs the controller that owns the frames.
    if (v == ive2_4 && (FrameID() == fiDate || FrameID() == fiTime) && Controller())
        MakeRecordingTime(*Controller());
}
