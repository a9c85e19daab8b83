#include "BvID3BinaryFrame.h"

#include <algorithm>

void TBvID3BinaryFrame::ReadData(TBvID3Stream& s, int64_t size) {
    size = std::clamp<int64_t>(size, 0, std::max<int64_t>(0, s.BytesLeft()));
    const std::string_view bytes = s.ReadView(size);
    // Small values are copied: a view would keep the whole head alive for a few bytes.
    constexpr size_t LendFrom = 1024;
    if (s.Owner() && bytes.size() >= LendFrom) {
        data_.clear();
        lent_ = bytes;
        owner_ = s.Owner();
    } else {
        owner_.reset();
        lent_ = {};
        data_.assign(bytes);
    }
}

const std::string& TBvID3BinaryFrame::Data() const {
    if (owner_) {
        data_.assign(lent_);
        lent_ = {};
        owner_.reset();
    }
    return data_;
}

void TBvID3BinaryFrame::Clear() {
    data_.clear();
    lent_ = {};
    owner_.reset();
    TBvID3Frame::Clear();
}

void TBvID3BinaryFrame::Assign(const TBvID3Frame* source) {
    if (auto* b = dynamic_cast<const TBvID3BinaryFrame*>(source); b && b != this) {
        data_ = b->data_;
        lent_ = b->lent_;
        owner_ = b->owner_;
    }
    TBvID3Frame::Assign(source);
}

bool TBvID3BinaryFrame::SetData(const void* data, int64_t size) {
    if (size < 0 || (!data && size > 0))
        return false;
    // The bytes may be this frame's own: they are copied before the view is let go.
    std::string bytes(data ? static_cast<const char*>(data) : "", data ? size_t(size) : 0);
    data_ = std::move(bytes);
    lent_ = {};
    owner_.reset();
    UpdateFrameSize();
    return true;
}

void TBvID3BinaryFrame::LoadFromBytes(std::string_view bytes) {
    SetData(bytes.data(), int64_t(bytes.size()));
}
