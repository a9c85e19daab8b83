// How the list box draws: its background picture and the measuring and drawing
// of its items.
#include "BvListBoxParts.h"

#include "BvDataRenderers.h"

using namespace BvListBoxParts;

// ---------------------------------------------------------------- background

const TClassInfo& TBvListBoxBackground::StaticClassInfo() {
    static const TClassInfo info("TBvListBoxBackground", &TPersistent::StaticClassInfo(), {},
                                 "BvListBox");
    return info;
}

// The bitmap is created here and owned for the object's lifetime, so SetImage, DoDraw and Assign
// can dereference it without a check.
TBvListBoxBackground::TBvListBoxBackground() : image_(std::make_unique<TBitmap>()) {}
TBvListBoxBackground::~TBvListBoxBackground() = default;

// A null image empties the bitmap to 0x0, which DoDraw treats as no picture; Change fires in both
// cases.
void TBvListBoxBackground::SetImage(const TBitmap* image) {
    if (image)
        image_->Assign(*image);
    else
        image_->SetSize(0, 0);
    Change();
}

void TBvListBoxBackground::SetFillMode(TBvListboxFillMode mode) {
    // An equal value returns before Change, so OnChange fires only on a real change.
    if (fillMode_ == mode)
        return;
    fillMode_ = mode;
    Change();
}

void TBvListBoxBackground::SetVisible(bool value) {
    if (visible_ == value)
        return;
    visible_ = value;
    Change();
}

bool TBvListBoxBackground::DoDraw() const {
    // A 0x0 bitmap, as left by SetImage(nullptr), fails here even when visible_ is true.
    return visible_ && image_->Width() > 0 && image_->Height() > 0;
}

void TBvListBoxBackground::Assign(const TPersistent& source) {
    // Another background copies its bitmap, mode and visibility with a single Change; any other
    // source goes to TPersistent::Assign.
    if (auto* other = dynamic_cast<const TBvListBoxBackground*>(&source)) {
        image_->Assign(*other->image_);
        fillMode_ = other->fillMode_;
        visible_ = other->visible_;
        Change();
        return;
    }
    TPersistent::Assign(source);
}

void TBvListBoxBackground::Change() {
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------- drawing and measuring

void TBvCustomListBox::MeasureItem(int index, int& height) {
    // A set OnMeasureItem replaces all of the measuring below.
    if (OnMeasureItem) {
        TBvExCustomListBox::MeasureItem(index, height);
        return;
    }
    if (providerActive_ && index >= 0 && index < ItemsList().Count()) {
        int measured = ItemHeight();
        if (auto item = ProviderItem(index)) {
            TBvConsumerScope scope(consumer_);
            measureCanvas_->SetFont(*Font());
            if (auto renderer = FindItemsRenderer(item.Get()))
                measured = renderer->MeasureItem(measureCanvas_.get(), item.Get()).Y;
            else
                measured = measureCanvas_->TextHeight(ItemCaptionText(item.Get()));
        }
        // The result is never below ItemHeight and is capped at kMaxItemHeight unless ItemHeight
        // is larger: with ItemHeight 16, a measured 10 gives 16.
        height = std::max(std::min(measured, kMaxItemHeight), ItemHeight());
    } else if (multiLine_ && index >= 0 && index < LineCount()) {
        // Word wrap measures against the client width; a width of 0 measures unwrapped. Any other
        // case leaves height as the caller passed it.
        height = MeasureText(LineText(index), WordWrapActive() ? ClientWidth() : 0).cy;
    }
}

void TBvCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        TBvExCustomListBox::DrawItem(index, rect, state);
        return;
    }
    DefaultDrawItem(index, rect, state);
    if (showFocusRect_ && (state & ODS_FOCUS))
        canvas_->DrawFocusRect(rect);
}

void TBvCustomListBox::DefaultDrawItem(int index, TRect rect, TOwnerDrawState state) {
    if (IsDestroying() || !canvas_)
        return;
    TRect r = rect;
    // With horizontal scrolling, the item spans from 0 to the wider of the client and the longest
    // item, so text beyond the visible edge still draws.
    if (scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth) {
        r.Left = 0;
        r.Right = std::max(ClientWidth(), maxItemWidth_);
    }
    if (providerActive_) {
        DrawProviderItem(index, r, state);
        return;
    }
    const bool picture = background_->DoDraw();
    if (picture) {
        canvas_->Brush()->SetStyle(TBrushStyle::bsClear);
        canvas_->Font()->SetColor(Font()->Color());
        // The clip is saved and restored so the item's clip does not leak into later drawing on
        // the shared canvas.
        int saved = canvas_->SaveDC();
        canvas_->IntersectClip(r);
        DrawBackground(canvas_, true);
        canvas_->RestoreDC(saved);
    }
    // Indexes past the last line get only the background picture, if there is one.
    if (index >= LineCount())
        return;
    if (!picture)
        canvas_->FillRect(r);
    uint32_t flags = AlignmentFlag(alignment_) | DT_NOPREFIX;
    flags |= multiLine_ ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    // A line longer than the box, with no scroll bar to reach its end, is cut in its middle
    // with "…": its start and its end (a track's playing time) both stay readable.
    const bool scrollsSideways =
        (scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth) &&
        maxItemWidth_ > ClientWidth();
    if (!multiLine_ && !scrollsSideways)
        flags |= DT_PATH_ELLIPSIS;
    // Indents the text 2 pixels from the item's left edge.
    r.Left += 2;
    std::string text = LineText(index);
    canvas_->DrawTextW(text, r, flags);
    // On a picture there is no filled highlight, so selection is shown by inverting every pixel of
    // the item's rectangle.
    if (picture && (state & ODS_SELECTED))
        canvas_->PatBlt(rect.Left, rect.Top, rect.Width(), rect.Height(), DSTINVERT);
}
