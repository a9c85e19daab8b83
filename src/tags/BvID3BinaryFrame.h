// Frames kept as bytes: the CD identifier, and every frame without a class of
// its own ("PRIV", unknown identifiers), written back unchanged.
#pragma once

#include "BvID3Frame.h"

#include <memory>
#include <string_view>

class TBvID3BinaryFrame : public TBvID3Frame {
public:
    using TBvID3Frame::TBvID3Frame;
    TBvID3FrameClass FrameClass() const override { return TBvID3FrameClass::Binary; }
    void ReadFrame(TBvID3Stream& s) override { ReadData(s, s.BytesLeft()); }
    void WriteFrame(TBvID3Stream& s) override { WriteData(s); }
    int64_t GetFrameSize(TBvID3Encoding) const override { return int64_t(DataView().size()); }
    bool GetIsEmpty() const override { return DataView().empty(); }
    bool CheckFrame(int) override { return true; }
    bool SameUniqueIDAs(const TBvID3Frame& f) const override {
        return FrameID() == fiCDID && f.FrameID() == fiCDID;
    }
    void Clear() override;
    void Assign(const TBvID3Frame* source) override;

    // Reads the given number of bytes (no more than the frame holds).
    virtual void ReadData(TBvID3Stream& s, int64_t size);
    virtual void WriteData(TBvID3Stream& s) { s.Write(DataView()); }
    const std::string& Data() const;
    // The bytes without making them a string of their own.
    std::string_view DataView() const { return owner_ ? lent_ : std::string_view(data_); }
    bool SetData(const void* data, int64_t size);
    void LoadFromBytes(std::string_view bytes);

private:
    // A large value read from a tag in the file's head stays there (owner_ keeps the head
    // alive) until someone asks for it as a string: most reads never look at a picture.
    mutable std::string data_;
    mutable std::string_view lent_;
    mutable std::shared_ptr<const void> owner_;
};

class TBvID3SkipFrame : public TBvID3BinaryFrame {
public:
    using TBvID3BinaryFrame::TBvID3BinaryFrame;
    TBvID3FrameClass FrameClass() const override { return TBvID3FrameClass::Skip; }
};
