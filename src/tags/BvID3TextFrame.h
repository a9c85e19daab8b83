// Text information frames ("TIT2", "TALB", ...): one encoding byte, then text.
#pragma once

#include "BvID3Frame.h"

// Base for frames whose whole body is an encoding byte and one string; subclasses decide how the
// string is stored.
class TBvID3CustomTextFrame : public TBvID3Frame {
public:
    using TBvID3Frame::TBvID3Frame;
    virtual void GetText(TBvID3StringPair& pair) const = 0;
    virtual void SetText(const TBvID3StringPair& pair) = 0;
    // The same for a text just read, which a frame that keeps it as it is may take over.
    virtual void TakeText(TBvID3StringPair&& pair) { SetText(pair); }

    void ReadFrame(TBvID3Stream& s) override;
    void WriteFrame(TBvID3Stream& s) override;
    int64_t GetFrameSize(TBvID3Encoding e) const override;
    // A size below 2 means only the encoding byte is left, that is, the text is empty.
    bool GetIsEmpty() const override { return GetFrameSize(Encoding()) < 2; }
    // Any two frames with the same identifier count as the same, so a tag holds one of each.
    bool SameUniqueIDAs(const TBvID3Frame& f) const override { return f.FrameID() == FrameID(); }
    bool SupportsVersion(TBvID3Version v) const override;
    void Clear() override;
    void Assign(const TBvID3Frame* source) override;
};

class TBvID3TextFrame : public TBvID3CustomTextFrame {
public:
    void ChangeToVersion(TBvID3Version v) override;
    using TBvID3CustomTextFrame::TBvID3CustomTextFrame;
    TBvID3FrameClass FrameClass() const override { return TBvID3FrameClass::Text; }
    void GetText(TBvID3StringPair& pair) const override { pair = text_; }
    void SetText(const TBvID3StringPair& pair) override;
    // Moves the string just read straight into storage instead of copying it as the default
    // TakeText does.
    void TakeText(TBvID3StringPair&& pair) override { text_ = std::move(pair); }
    bool CheckFrame(int errorAction) override;

    const std::string& Text() const { return text_.Ansi; }
    void SetText(const std::string& text);
    const std::u16string& TextW() const { return text_.Wide; }
    void SetTextW(const std::u16string& text);

private:
    // Holds the text in both forms, Ansi and Wide; the string setters refresh both at once.
    TBvID3StringPair text_;
};
