/*
 * A panel control that adds a hover colour, an optional see-through background, a flat or bevelled
 * frame, its own caption drawing, dragging and corner sizing, and automatic placement of its
 * children. TBvArrangeSettings holds the layout values. Each setter that really changes one calls
 * Rearrange, which reaches ArrangeControls only while auto-arrange is on and the panel is not
 * loading. ArrangeControls places the children in rows by tab order and may then resize the panel.
 * That resize goes through SetWidth/SetHeight, which tell OnResizeParent or a parent TBvPanel, so
 * nested panels lay out in turn. sizing_ and moving_ carry a drag from MouseDown through MouseMove
 * to MouseUp under mouse capture.
 */
#include "BvPanel.h"

#include "BvDrawUtils.h"
#include "BvMouseTimer.h"
#include "BvThemes.h"
#include "Dispatcher.h"
#include "ScopeExit.h"

#include <algorithm>
#include <vector>

namespace {
// The corner where the sizing grip reacts.
constexpr int kGripArea = 12;
} // namespace

// ---------------------------------------------------------------- arrangement

const TClassInfo& TBvArrangeSettings::StaticClassInfo() {
    static const TClassInfo info("TBvArrangeSettings", &TPersistent::StaticClassInfo(), {},
                                 "BvPanel");
    return info;
}

// Shared by the integer setters. An equal value returns early, so writing back the same number
// never causes a layout pass.
void TBvArrangeSettings::Set(int& field, int value) {
    if (field == value)
        return;
    field = value;
    Rearrange();
}
void TBvArrangeSettings::SetWrapControls(bool value) {
    if (value == wrapControls_)
        return;
    wrapControls_ = value;
    Rearrange();
}
void TBvArrangeSettings::SetBorderLeft(int value) {
    Set(borderLeft_, value);
}
void TBvArrangeSettings::SetBorderTop(int value) {
    Set(borderTop_, value);
}
void TBvArrangeSettings::SetDistanceVertical(int value) {
    Set(distanceVertical_, value);
}
void TBvArrangeSettings::SetDistanceHorizontal(int value) {
    Set(distanceHorizontal_, value);
}
void TBvArrangeSettings::SetMaxWidth(int value) {
    Set(maxWidth_, value);
}
void TBvArrangeSettings::SetAutoArrange(bool value) {
    if (value == autoArrange_)
        return;
    autoArrange_ = value;
    // Turning auto-arrange off keeps the children where they are. Turning it on lays them out at
    // once.
    if (value)
        Rearrange();
}
void TBvArrangeSettings::SetAutoSize(TBvAutoSizePanel value) {
    if (value == autoSize_)
        return;
    autoSize_ = value;
    // Switching to asNone keeps the panel's present size rather than restoring one.
    if (value != TBvAutoSizePanel::asNone)
        Rearrange();
}
void TBvArrangeSettings::Assign(const TPersistent& source) {
    auto* s = dynamic_cast<const TBvArrangeSettings*>(&source);
    // A source of any other type goes to the base Assign.
    if (!s)
        return TPersistent::Assign(source);
    autoArrange_ = s->autoArrange_;
    autoSize_ = s->autoSize_;
    wrapControls_ = s->wrapControls_;
    borderLeft_ = s->borderLeft_;
    borderTop_ = s->borderTop_;
    distanceVertical_ = s->distanceVertical_;
    distanceHorizontal_ = s->distanceHorizontal_;
    showNotVisibleAtDesignTime_ = s->showNotVisibleAtDesignTime_;
    maxWidth_ = s->maxWidth_;
    // The fields are copied directly rather than through the setters, so the copy costs one layout
    // pass instead of one per changed field.
    Rearrange();
}
void TBvArrangeSettings::Rearrange() {
    // panel_ may be null. While the panel loads, Loaded arranges once at the end instead.
    if (panel_ && autoArrange_ && !panel_->IsLoading())
        panel_->ArrangeControls();
}

// ---------------------------------------------------------------- panel

const TClassInfo& TBvPanel::StaticClassInfo() {
    static const TClassInfo info("TBvPanel", &TBvCustomPanel::StaticClassInfo(), {}, "BvPanel");
    return info;
}

TBvPanel::TBvPanel(TComponent* owner)
    : TBvCustomPanel(owner), arrangeSettings_(std::make_unique<TBvArrangeSettings>(this)) {
    // Seeded so that a leave arriving before any enter restores the panel's own colour.
    oldColor_ = Color();
}

TBvPanel::~TBvPanel() {
    // Removes this panel from the shared mouse timer, if one exists, as the panel goes away.
    Destroying();
    if (TBvMouseTimer* timer = SharedMouseTimer())
        timer->Detach(this);
}

bool TBvPanel::SeeThrough() const {
    // With themes enabled, a transparent panel still paints as an opaque one.
    return transparent_ && !ThemeServices()->ThemesEnabled();
}

void TBvPanel::SetSizeable(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == sizeable_)
        return;
    sizeable_ = value;
    Invalidate();
}
void TBvPanel::SetHotColor(TColor value) {
    BV_ASSERT_GUI_THREAD();
    if (value == hotColor_)
        return;
    hotColor_ = value;
    // A see-through panel never shows its hot colour, so there is nothing to repaint.
    if (!SeeThrough())
        Invalidate();
}
void TBvPanel::SetTransparent(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == transparent_)
        return;
    transparent_ = value;
    // The opaque style flag always follows SeeThrough, matching what Paint and EraseBackground do.
    if (SeeThrough())
        ControlStyle &= ~csOpaque;
    else
        ControlStyle |= csOpaque;
    Invalidate();
}
void TBvPanel::SetMultiLine(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == multiLine_)
        return;
    multiLine_ = value;
    Invalidate();
}
void TBvPanel::SetFlatBorder(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == flatBorder_)
        return;
    flatBorder_ = value;
    Invalidate();
}
void TBvPanel::SetFlatBorderColor(TColor value) {
    BV_ASSERT_GUI_THREAD();
    if (value == flatBorderColor_)
        return;
    flatBorderColor_ = value;
    Invalidate();
}

void TBvPanel::SetWidth(int value) {
    BV_ASSERT_GUI_THREAD();
    int old = Width();
    TBvCustomPanel::SetWidth(value);
    // Compared after the base setter, so the notifications below fire only when the width really
    // changed.
    if (Width() == old)
        return;
    if (OnChangedWidth)
        OnChangedWidth(this, Width());
    // A set OnResizeParent takes over from the parent panel's own rearrange; only one of the two
    // runs.
    if (OnResizeParent)
        OnResizeParent(this, Left(), Top(), Width(), Height());
    else if (auto* parent = dynamic_cast<TBvPanel*>(Parent()))
        parent->ArrangeSettings()->Rearrange();
}

void TBvPanel::SetHeight(int value) {
    BV_ASSERT_GUI_THREAD();
    int old = Height();
    TBvCustomPanel::SetHeight(value);
    if (Height() == old)
        return;
    if (OnChangedHeight)
        OnChangedHeight(this, Height());
    if (OnResizeParent)
        OnResizeParent(this, Left(), Top(), Width(), Height());
    else if (auto* parent = dynamic_cast<TBvPanel*>(Parent()))
        parent->ArrangeSettings()->Rearrange();
}

void TBvPanel::MouseEnter(TControl* control) {
    // Only the panel's own enter counts (control is null), and only once per stay, so oldColor_ is
    // not overwritten with the hot colour.
    if (!IsDesigning() && !control && !MouseOver()) {
        oldColor_ = Color();
        if (!SeeThrough()) {
            SetColor(hotColor_);
            MouseTimer().Attach(this);
        }
    }
    TBvCustomPanel::MouseEnter(control);
}

void TBvPanel::MouseLeave(TControl* control) {
    if (!IsDesigning() && !control) {
        // Restores the colour saved on enter, and only if the hot colour was applied.
        if (MouseOver() && !SeeThrough())
            SetColor(oldColor_);
        // The panel's own leave ends the watch even when a child's leave came first and
        // already counted the pointer out; a watch left running would leave again on every
        // tick.
        if (TBvMouseTimer* timer = SharedMouseTimer())
            timer->Detach(this);
        // A leave the timer noticed has no window leave behind it: the next enter must count.
        // A leave for a move onto the panel's own label comes while the panel already tracks
        // the label; forgetting that would lose the label's entry and the panel's next leave.
        if (TWinControl::mouseOver_ == this)
            TWinControl::mouseOver_ = nullptr;
    }
    TBvCustomPanel::MouseLeave(control);
}

void TBvPanel::TextChanged() {
    TBvCustomPanel::TextChanged();
    Invalidate();
}

void TBvPanel::ParentColorChanged() {
    Invalidate();
    TBvCustomPanel::ParentColorChanged();
}

bool TBvPanel::EraseBackground(TCanvas* canvas, intptr_t param) {
    // Returning true without filling keeps the parent image that Paint copies from being painted
    // over.
    if (SeeThrough())
        return true;
    return TBvCustomPanel::EraseBackground(canvas, param);
}

// One BevelWidth for each bevel that is not bvNone. For example, both bevels at width 2 give 4.
int TBvPanel::BevelsWidth() const {
    int w = 0;
    if (BevelOuter != TPanelBevel::bvNone)
        w += BevelWidth;
    if (BevelInner != TPanelBevel::bvNone)
        w += BevelWidth;
    return w;
}

void TBvPanel::Paint() {
    // A set OnPaint replaces all drawing here, including the sizing grip.
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    TCanvas* c = Canvas();
    TRect r = Rect(0, 0, Width(), Height());
    c->Brush()->SetColor(Color());
    if (SeeThrough()) {
        // Nothing of its own behind the caption: what lies under the panel shows through.
        CopyParentImage(this, c);
        c->Brush()->SetStyle(TBrushStyle::bsClear);
    } else {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->FillRect(r);
    }
    // The flat frame is drawn with the brush in flatBorderColor_ and replaces the bevels and the
    // border band.
    if (flatBorder_) {
        c->Brush()->SetColor(flatBorderColor_);
        c->FrameRect(r);
        InflateRect(r, -1, -1);
    } else {
        auto bevel = [&](TPanelBevel b) {
            if (b == TPanelBevel::bvNone)
                return;
            bool lowered = b == TPanelBevel::bvLowered;
            Frame3D(c, r, lowered ? clBtnShadow : clBtnHighlight,
                    lowered ? clBtnHighlight : clBtnShadow, BevelWidth);
        };
        // Drawn from the outside in: the outer bevel, then the border band in the panel colour,
        // then the inner bevel.
        bevel(BevelOuter);
        Frame3D(c, r, Color(), Color(), BorderWidth);
        bevel(BevelInner);
    }
    std::string text = GetText();
    if (!text.empty()) {
        // The text area is inset by the border and both bevels. For example, BorderWidth 1 and two
        // bevels of 2 give 5 on each side.
        int inset = BorderWidth + BevelsWidth();
        TRect tr = Rect(inset, inset, Width() - inset, Height() - inset);
        uint32_t flags = DT_EXPANDTABS | (multiLine_ ? DT_WORDBREAK : DT_SINGLELINE);
        if (Alignment == TAlignment::taRightJustify)
            flags |= DT_RIGHT;
        else if (Alignment == TAlignment::taCenter)
            flags |= DT_CENTER;
        c->Font()->Assign(*Font());
        int oldMode = c->SetBkModeDC(TRANSPARENT);
        // A disabled panel draws its caption in the system grey text colour.
        c->SetTextColorDC(ColorToRGB(Enabled() ? Font()->Color() : clGrayText));
        TRect calc = tr;
        // With DT_CALCRECT, calc only receives the text's measured size; nothing is drawn.
        c->DrawTextW(text, calc, flags | DT_CALCRECT);
        int h = calc.Height(), w = calc.Width();
        TRect place = tr;
        // Centred over the full height, not over tr. For example, Height 40 and h 16 give Top 12
        // and Bottom 28.
        place.Top = (Height() - h) / 2;
        place.Bottom = place.Top + h;
        if (Alignment == TAlignment::taRightJustify) {
            place.Right = Width() - inset;
            place.Left = place.Right - w;
        } else if (Alignment == TAlignment::taCenter) {
            // For example, Width 100 and w 30 give Left 35 and Right 65.
            place.Left = (Width() - w) / 2;
            place.Right = place.Left + w;
        } else {
            // Left alignment keeps tr.Left, which is the inset.
            place.Right = place.Left + w;
        }
        c->DrawTextW(text, place, flags);
        c->SetBkModeDC(oldMode);
    }
    if (sizeable_)
        DrawSizeGrip(c);
}

// Three pairs of diagonal strokes, light above dark, as a sizing grip is drawn.
void TBvPanel::DrawSizeGrip(TCanvas* c) {
    // The grip is sized like the scroll bar metrics and sits BevelWidth+2 pixels in from the
    // bottom-right corner.
    int gw = GetSystemMetrics(SM_CXVSCROLL), gh = GetSystemMetrics(SM_CYHSCROLL);
    int right = Width() - BevelWidth - 2, bottom = Height() - BevelWidth - 2;
    TRect g = Rect(right - gw, bottom - gh, right, bottom);
    TPen saved;
    // The pen is saved so the caller's pen comes back unchanged after the grip strokes.
    saved.Assign(*c->Pen());
    int size = std::min(g.Width(), g.Height());
    for (int i = 0; i < 3; ++i) {
        // Each group of strokes is 4 pixels shorter than the last. For example, a size of 17 gives
        // 16, 12 and 8; a group shorter than 2 stops the drawing.
        int d = size - 4 * i - 1;
        if (d < 2)
            break;
        c->Pen()->SetColor(clBtnHighlight);
        c->MoveTo(g.Right - d, g.Bottom);
        c->LineTo(g.Right, g.Bottom - d);
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(g.Right - d + 1, g.Bottom);
        c->LineTo(g.Right, g.Bottom - d + 1);
        c->MoveTo(g.Right - d + 2, g.Bottom);
        c->LineTo(g.Right, g.Bottom - d + 2);
    }
    c->Pen()->Assign(saved);
}

bool TBvPanel::InSizingCorner(int x, int y) const {
    // The hot corner is a fixed 12-pixel square, whatever the grip's drawn size. For example, with
    // Width 100, x must be 88 to 99.
    return sizeable_ && x >= Width() - kGripArea && y >= Height() - kGripArea && x < Width() &&
           y < Height();
}

bool TBvPanel::InMoveArea(int x, int y) const {
    // Keeps a 6-pixel margin at the left and top and a 5-pixel margin at the right and bottom. For
    // example, with Width 100, x must be 6 to 94.
    return movable_ && x >= 6 && y >= 6 && x < Width() - 5 && y < Height() - 5;
}

void TBvPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Sizing is tested first, so a point in both areas starts sizing.
    if (button == TMouseButton::mbLeft && InSizingCorner(x, y)) {
        sizing_ = true;
        sizeStart_ = {x, y};
        SetMouseCapture(true);
        if (Screen)
            Screen->SetCursor(crSizeNWSE);
    } else if (button == TMouseButton::mbLeft && InMoveArea(x, y)) {
        bool allow = true;
        if (OnBeforeMove)
            OnBeforeMove(this, x, y, allow);
        if (allow) {
            moving_ = true;
            moveStart_ = {x, y};
            SetMouseCapture(true);
        }
    }
    TBvCustomPanel::MouseDown(button, shift, x, y);
}

void TBvPanel::MouseMove(TShiftState shift, int x, int y) {
    if (sizing_) {
        // Sizing adds the pointer's movement since the last applied step. For example, Width 100,
        // start x 95 and pointer x 105 give w 110, and the start becomes 105. A result under 2
        // pixels is ignored and the start stays.
        int w = Width() + x - sizeStart_.X;
        int h = Height() + y - sizeStart_.Y;
        if (w >= 2 && h >= 2) {
            SetBounds(Left(), Top(), w, h);
            sizeStart_ = {x, y};
        }
    } else if (moving_) {
        // The grabbed point stays under the pointer.
        SetBounds(Left() + x - moveStart_.X, Top() + y - moveStart_.Y, Width(), Height());
    } else if (sizeable_) {
        // With no drag in progress, only the cursor shows whether the corner is under the pointer.
        SetCursor(InSizingCorner(x, y) ? crSizeNWSE : crDefault);
    }
    TBvCustomPanel::MouseMove(shift, x, y);
}

void TBvPanel::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // Any button's release ends whichever drag is running.
    if (sizing_) {
        sizing_ = false;
        SetMouseCapture(false);
        if (Screen)
            Screen->SetCursor(crDefault);
    } else if (moving_) {
        moving_ = false;
        SetMouseCapture(false);
        if (OnAfterMove)
            OnAfterMove(this);
    }
    TBvCustomPanel::MouseUp(button, shift, x, y);
}

void TBvPanel::Loaded() {
    TBvCustomPanel::Loaded();
    // Rearrange and ArrangeControls both do nothing during loading, so this is the one arrangement
    // the loaded children get.
    if (arrangeSettings_->AutoArrange())
        ArrangeControls();
}

void TBvPanel::AlignControls(TControl* control) {
    TBvCustomPanel::AlignControls(control);
    if (arrangeSettings_->AutoArrange())
        ArrangeControls();
}

void TBvPanel::Resize() {
    if (arrangeSettings_->AutoArrange())
        ArrangeControls();
    TBvCustomPanel::Resize();
}

void TBvPanel::ArrangeControls() {
    // The arranging_ guard stops re-entry, since the child SetBounds calls and the
    // SetWidth/SetHeight calls below lead back here through AlignControls and Resize.
    if (arranging_ || ArrangeLockCount > 0 || IsLoading())
        return;
    arranging_ = true;
    // Clears the guard on every exit, including the early return for no children.
    TScopeExit done([this] { arranging_ = false; });
    const TBvArrangeSettings& s = *arrangeSettings_;
    std::vector<TControl*> children;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Hidden children are placed only at design time, and only when ShowNotVisibleAtDesignTime
        // is set.
        if (c->Visible() || (IsDesigning() && s.ShowNotVisibleAtDesignTime()))
            children.push_back(c);
    }
    auto tabOrder = [](TControl* c) {
        auto* w = dynamic_cast<TWinControl*>(c);
        // Controls without a tab order sort as 0. The stable sort keeps their list order among
        // equal keys.
        return w ? w->TabOrder : 0;
    };
    std::stable_sort(children.begin(), children.end(),
                     [&](TControl* a, TControl* b) { return tabOrder(a) < tabOrder(b); });
    int inset = BorderWidth + BevelsWidth();
    int limit = s.MaxWidth() > 0 ? s.MaxWidth() : Width() - inset;
    bool sizesWidth =
        s.AutoSize() == TBvAutoSizePanel::asWidth || s.AutoSize() == TBvAutoSizePanel::asBoth;
    int x = inset + s.BorderLeft(), y = inset + s.BorderTop();
    int rowHeight = 0, extentW = 0, extentH = 0;
    // Alignment is held off while the children are moved one by one.
    DisableAlign();
    for (TControl* c : children) {
        // Wrapping is skipped when the width auto-sizes without a MaxWidth, so the panel grows to
        // fit a single row instead.
        bool wrap = s.WrapControls() && (!sizesWidth || s.MaxWidth() > 0);
        // The first control in a row never wraps. For example, with a start of 6, limit 98, x 60
        // and a child 40 wide, 100 > 98, so the child starts a new row at x 6.
        if (wrap && x > inset + s.BorderLeft() && x + c->Width() > limit) {
            x = inset + s.BorderLeft();
            y += rowHeight + s.DistanceVertical();
            rowHeight = 0;
        }
        c->SetBounds(x, y, c->Width(), c->Height());
        extentW = std::max(extentW, x + c->Width());
        extentH = std::max(extentH, y + c->Height());
        rowHeight = std::max(rowHeight, c->Height());
        x += c->Width() + s.DistanceHorizontal();
    }
    EnableAlign();
    // The extents already include the leading inset, so adding it once more covers the far side
    // too.
    arrangeWidth_ = extentW + inset;
    arrangeHeight_ = extentH + inset;
    // With no children to place, the panel keeps its size, although the arrange extents are still
    // recorded.
    if (children.empty())
        return;
    if (sizesWidth && arrangeWidth_ != Width())
        SetWidth(arrangeWidth_);
    if ((s.AutoSize() == TBvAutoSizePanel::asHeight || s.AutoSize() == TBvAutoSizePanel::asBoth) &&
        arrangeHeight_ != Height())
        SetHeight(arrangeHeight_);
}
