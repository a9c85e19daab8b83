/*
 * Draws a bevelled frame with a caption bar that holds a glyph and the caption text, and collapses
 * the box to that bar or expands it back to a remembered full height on a caption click, Space or
 * Return, or the caption's mnemonic. CalcCaptionRect measures the bar from the font, glyphs,
 * caption border, shift, alignment and text style into captionRect_, which Paint, DoCollapse,
 * Loaded and MouseDown all read. Boxes of one owner that share a nonzero group index act together:
 * expanding one can collapse the rest, and fgoOneAlwaysExpanded stops the last open one from
 * closing. The owned option objects report changes to OptionChanged, and dragging outside the
 * caption scrolls a parent scroll box.
 */
#include "BvgGroupBox.h"

#include "BvgUtils.h"
#include "Dispatcher.h"
#include "ExtCtrls.h"
#include "Forms.h"

#include <algorithm>
#include <vector>

namespace {

// The caption as shown: "&" marks the mnemonic and is not drawn ("&&" is one "&"). The byte
// offset of the mnemonic's character in the shown text, npos when there is none.
std::string WithoutMnemonic(const std::string& caption, size_t& mnemonic, size_t& mnemonicBytes) {
    // Walks the caption byte by byte: an "&" with a byte after it is dropped and that next byte is
    // copied as it is, and only the first such byte that is not "&" becomes the mnemonic. A lone
    // "&" at the end stays. Example: "A&&B&Cd" gives "A&BCd" with the mnemonic at offset 3, one
    // byte long.
    std::string shown;
    mnemonic = std::string::npos;
    mnemonicBytes = 0;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && mnemonic == std::string::npos) {
                const auto lead = static_cast<unsigned char>(caption[i]);
                mnemonic = shown.size();
                // The mnemonic's length comes from its UTF-8 lead byte: 0xF0 and up is four bytes,
                // 0xE0 and up three, 0xC0 and up two, anything lower one.
                mnemonicBytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            }
        }
        shown += caption[i];
    }
    return shown;
}

// The text cut at a character's start and ended with "…" so that it is at most width wide.
std::string CutToWidth(TCanvas* c, const std::string& text, int width) {
    // Text that already fits comes back unchanged, with no ellipsis.
    if (c->TextWidth(text) <= width)
        return text;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // Collects the offset of every byte that is not a continuation byte (10xxxxxx), so a cut never
    // splits a multibyte character.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // The most characters kept that still fit with the "…" after them.
    size_t lo = 0, hi = starts.empty() ? 0 : starts.size() - 1;
    // Binary search over character starts: lo always indexes a cut taken as fitting (index 0 is
    // the bare ellipsis), and mid rounds up so the loop ends. Example: "abcdef" where "abc…" fits
    // but "abcd…" does not goes lo=0,hi=5 → mid 3 fits (lo=3) → mid 4 fails (hi=3), giving "abc…".
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (c->TextWidth(text.substr(0, starts[mid]) + kEllipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // When even the bare ellipsis is too wide, it is still returned as it is.
    return text.substr(0, starts.empty() ? 0 : starts[lo]) + kEllipsis;
}

} // namespace

const TClassInfo& TBvgGroupBox::StaticClassInfo() {
    // The function-local static is built on the first call, so every call returns the same object.
    static const TClassInfo info("TBvgGroupBox", &TCustomGroupBox::StaticClassInfo(), {},
                                 "BvgGroupBox");
    return info;
}

TBvgGroupBox::TBvgGroupBox(TComponent* owner)
    : TCustomGroupBox(owner), border_(std::make_unique<TBvgBevelOptions>()),
      captionBorder_(std::make_unique<TBvgBevelOptions>()),
      gradient_(std::make_unique<TBvgGradient>()),
      captionGradient_(std::make_unique<TBvgGradient>()),
      captionShift_(std::make_unique<TBvgPointClass>()),
      colors_(std::make_unique<TBvgGroupBoxColors>()),
      illumination_(std::make_unique<TBvgIllumination>()) {
    border_->SetInner(TBevelCut::bvSpace);
    captionBorder_->SetInner(TBevelCut::bvSpace);
    gradient_->SetFromColor(clBlack);
    gradient_->SetToColor(clGray);
    captionShift_->SetX(8);
    colors_->SetCaption(clBtnShadow);
    colors_->SetCaptionActive(clBtnShadow);
    colors_->SetText(clHighlightText);
    colors_->SetTextActive(clHighlightText);
    // One handler is shared by all seven option objects; the sender tells OptionChanged which one
    // changed.
    auto changed = [this](TObject* sender) { OptionChanged(sender); };
    border_->OnChanged = changed;
    captionBorder_->OnChanged = changed;
    gradient_->OnChanged = changed;
    captionGradient_->OnChanged = changed;
    captionShift_->OnChanged = changed;
    colors_->OnChanged = changed;
    illumination_->OnChanged = changed;
    // A box built expanded expands back to the height it was built with.
    fullHeight_ = Height();
    // The caption is a Tab stop: the keyboard opens and closes the box as a click does.
    TabStop = true;
}

TBvgGroupBox::~TBvgGroupBox() {
    // Runs before the owned option objects and glyphs are destroyed, since the unique_ptr members
    // are freed only after this body ends.
    Destroying();
}

void TBvgGroupBox::OptionChanged(TObject* sender) {
    // Only the caption shift, caption border and illumination change the bar's size; every other
    // option needs just a repaint, which is skipped while loading.
    if (sender == captionShift_.get() || sender == captionBorder_.get() ||
        sender == illumination_.get())
        CalcCaptionRect();
    if (!IsLoading())
        Invalidate();
}

void TBvgGroupBox::Notification(TComponent* component, TOperation operation) {
    TCustomGroupBox::Notification(component, operation);
    // focusedChild_ was registered with FreeNotification in DoCollapse; clearing it here keeps a
    // later expand from focusing a freed control.
    if (operation == TOperation::opRemove && component == focusedChild_)
        focusedChild_ = nullptr;
}

void TBvgGroupBox::SetCaptionTextStyle(TglTextStyle value) {
    // Each setter below runs on the GUI thread only, does nothing for an unchanged value, and
    // otherwise remeasures the bar where its size can change and repaints.
    BV_ASSERT_GUI_THREAD();
    if (value == captionTextStyle_)
        return;
    captionTextStyle_ = value;
    CalcCaptionRect();
    Invalidate();
}

void TBvgGroupBox::SetCaptionAlignment(TCaptionAlignment value) {
    BV_ASSERT_GUI_THREAD();
    if (value == captionAlignment_)
        return;
    captionAlignment_ = value;
    CalcCaptionRect();
    Invalidate();
}

void TBvgGroupBox::SetTransparent(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == transparent_)
        return;
    transparent_ = value;
    Invalidate();
}

void TBvgGroupBox::SetTransparentCaption(bool value) {
    BV_ASSERT_GUI_THREAD();
    if (value == transparentCaption_)
        return;
    transparentCaption_ = value;
    Invalidate();
}

void TBvgGroupBox::SetOptions(TglGroupBoxOptions value) {
    BV_ASSERT_GUI_THREAD();
    if (value == options_)
        return;
    options_ = value;
    // The relief colours in colors_ are derived again from the parent's brush colour, and only
    // while the box has a parent.
    if (Parent())
        DeriveReliefColors(Parent()->Brush()->Color(), colors_.get());
    CalcCaptionRect();
    Invalidate();
}

TBitmap* TBvgGroupBox::GlyphCollapsed() {
    // Glyphs are made on first access and repaint the box when changed; GlyphWidth tests for null,
    // so measuring never makes them.
    if (!glyphCollapsed_) {
        glyphCollapsed_ = std::make_unique<TBitmap>();
        glyphCollapsed_->OnChange = [this](TGraphic&) { Invalidate(); };
    }
    return glyphCollapsed_.get();
}

TBitmap* TBvgGroupBox::GlyphExpanded() {
    if (!glyphExpanded_) {
        glyphExpanded_ = std::make_unique<TBitmap>();
        glyphExpanded_->OnChange = [this](TGraphic&) { Invalidate(); };
    }
    return glyphExpanded_.get();
}

void TBvgGroupBox::SetGlyphCollapsed(TBitmap* value) {
    // A null value empties the glyph to 0×0 rather than freeing it; the bar is remeasured because
    // the glyph width is part of its width.
    if (value)
        GlyphCollapsed()->Assign(*value);
    else
        GlyphCollapsed()->SetSize(0, 0);
    CalcCaptionRect();
    Invalidate();
}

void TBvgGroupBox::SetGlyphExpanded(TBitmap* value) {
    if (value)
        GlyphExpanded()->Assign(*value);
    else
        GlyphExpanded()->SetSize(0, 0);
    CalcCaptionRect();
    Invalidate();
}

void TBvgGroupBox::SetText(const std::string& text) {
    TCustomGroupBox::SetText(text);
    // The bar's width follows the caption text, so a new text remeasures it.
    CalcCaptionRect();
}

void TBvgGroupBox::SetBounds(int left, int top, int width, int height) {
    TCustomGroupBox::SetBounds(left, top, width, height);
    // Only an expanded box records its height, so resizing a collapsed box does not change the
    // height it expands back to.
    if (!collapsed_)
        fullHeight_ = Height();
}

TRect TBvgGroupBox::ClientRect() const {
    TRect r = TCustomGroupBox::ClientRect();
    // The client area starts one pixel lower; Bottom is clamped so a box too small for that never
    // gets an inverted rectangle.
    ++r.Top;
    r.Bottom = std::max(r.Top, r.Bottom);
    return r;
}

template <class F> void TBvgGroupBox::ForEachInGroup(F f) {
    TComponent* owner = Owner();
    // With no owner or group 0 the box belongs to no group. Members are found among the owner's
    // components, not the parent's children.
    if (!owner || groupIndex_ == 0)
        return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* box = dynamic_cast<TBvgGroupBox*>(owner->Components(i));
        if (box && box != this && box->groupIndex_ == groupIndex_)
            f(box);
    }
}

void TBvgGroupBox::SetGroupIndex(int value) {
    BV_ASSERT_GUI_THREAD();
    if (value == groupIndex_)
        return;
    groupIndex_ = value;
    // Joining a group while expanded collapses the group's other boxes through SetCollapsed, so
    // they fire no events and group options are not checked for them.
    if (!IsLoading() && !collapsed_ && groupIndex_ != 0)
        ForEachInGroup([](TBvgGroupBox* other) { other->SetCollapsed(true); });
}

void TBvgGroupBox::SetCollapsed(bool value) {
    BV_ASSERT_GUI_THREAD();
    // No change when the state is already the one asked for, or when collapsing is asked without
    // fgoCanCollapse. While loading only the flag is stored, and Loaded applies it.
    if (value == collapsed_ || (value && !(options_ & fgoCanCollapse)))
        return;
    if (IsLoading()) {
        collapsed_ = value;
        return;
    }
    DoCollapse(value);
}

void TBvgGroupBox::Collapse(bool value) {
    BV_ASSERT_GUI_THREAD();
    // Collapse is the path taken by clicks, keys and mnemonics; it does nothing while loading and,
    // unlike SetCollapsed, keeps the group rules and fires OnCollapsed or OnExpanded.
    if (IsLoading())
        return;
    if (value) {
        // A client-aligned box is never collapsed.
        if (Align() == TAlign::alClient)
            return;
        if (groupIndex_ != 0 && (options_ & fgoOneAlwaysExpanded)) {
            // Under fgoOneAlwaysExpanded the collapse is refused unless some other box of the
            // group is still expanded.
            bool otherOpen = false;
            ForEachInGroup(
                [&](TBvgGroupBox* other) { otherOpen = otherOpen || !other->collapsed_; });
            if (!otherOpen)
                return;
        }
    } else if (groupIndex_ != 0 && (options_ & fgoCollapseOther)) {
        // Expanding under fgoCollapseOther first closes the other boxes of the group without
        // events for them.
        ForEachInGroup([](TBvgGroupBox* other) { other->SetCollapsed(true); });
    }
    // Asking for the state the box already has changes nothing on it and reports nothing.
    if (value == collapsed_ || (value && !(options_ & fgoCanCollapse)))
        return;
    DoCollapse(value);
    if (value && OnCollapsed)
        OnCollapsed(this);
    else if (!value && OnExpanded)
        OnExpanded(this);
}

void TBvgGroupBox::DoCollapse(bool value) {
    // A client-aligned box keeps its state and size.
    if (Align() == TAlign::alClient)
        return;
    // collapsed_ is set before any height changes, so SetBounds does not record the caption-bar
    // height as the full height.
    collapsed_ = value;
    // The caption bar is measured now, not taken from the last paint, which may not have come.
    CalcCaptionRect();
    int captionBottom = captionRect_.Bottom;
    TWinControl* parent = Parent();
    // Visits the owner's controls whose parent is this box; a child owned by another component is
    // not visited.
    auto children = [&](auto f) {
        TComponent* owner = Owner();
        if (!owner)
            return;
        for (int i = 0; i < owner->ComponentCount(); ++i) {
            auto* c = dynamic_cast<TControl*>(owner->Components(i));
            if (c && c->Parent() == this)
                f(c);
        }
    };
    if (value) {
        fullHeight_ = Height();
        if ((options_ & fgoResizeParent) && parent)
            parent->SetHeight(parent->Height() - (fullHeight_ - captionBottom));
        SetHeight(captionBottom + 1);
        if (options_ & (fgoHideChildrenWhenCollapsed | fgoSaveChildFocus))
            children([&](TControl* c) {
                auto* w = dynamic_cast<TWinControl*>(c);
                // The focused child is kept, and its removal clears the pointer through
                // Notification, so expanding can give the focus back.
                if ((options_ & fgoSaveChildFocus) && w && w->Focused()) {
                    focusedChild_ = w;
                    w->FreeNotification(this);
                }
                if (options_ & fgoHideChildrenWhenCollapsed)
                    c->Hide();
            });
    } else {
        if ((options_ & fgoResizeParent) && parent)
            parent->SetHeight(parent->Height() + (fullHeight_ - captionBottom));
        SetHeight(fullHeight_);
        if (options_ & fgoHideChildrenWhenCollapsed)
            children([](TControl* c) { c->Show(); });
        // focusedChild_ is not cleared after use, so a later expand tries that child again.
        if (auto* w = dynamic_cast<TWinControl*>(focusedChild_)) {
            try {
                if (w->CanFocus())
                    w->SetFocus();
            } catch (...) {
                // A child that cannot take the focus now simply does not get it.
            }
        }
    }
    Invalidate();
}

int TBvgGroupBox::GlyphWidth() const {
    // Room is made for the wider glyph in both states, so the caption text stays in place when the
    // glyph changes; a missing glyph counts as 0.
    int a = glyphCollapsed_ ? glyphCollapsed_->Width() : 0;
    int b = glyphExpanded_ ? glyphExpanded_->Width() : 0;
    return std::max(a, b);
}

void TBvgGroupBox::CalcCaptionRect() {
    // Measures on a canvas of its own with the box's font, so it works before any paint has come;
    // an empty caption is measured as "0" so the bar keeps a text height.
    TCanvas c;
    c.SetFont(*Font());
    size_t mnemonic = 0, mnemonicBytes = 0;
    std::string text = WithoutMnemonic(GetText(), mnemonic, mnemonicBytes);
    int h = c.TextHeight(text.empty() ? std::string("0") : text);
    TRect r = Rect(captionShift_->X(), 0, 0, h - captionShift_->Y());
    int gw = GlyphWidth();
    TRect m = Rect(r.Left, r.Top, r.Left, r.Bottom);
    // DT_CALCRECT grows m to the text's extent without drawing it.
    c.DrawTextW(text, m, DT_CALCRECT | DT_SINGLELINE);
    r.Right = r.Left + m.Width() + gw + 2;
    // Each caption bevel that is not bvNone widens and heightens the bar by 2, or 3 when bold.
    // Example: text 50 wide, glyph 16, two plain bevels: 50 + 16 + 2 + 4 = 72.
    int grow = captionBorder_->Bold() ? 3 : 2;
    for (TBevelCut cut : {captionBorder_->Inner(), captionBorder_->Outer()})
        if (cut != TBevelCut::bvNone) {
            r.Right += grow;
            r.Bottom += grow;
        }
    int w = r.Width();
    switch (captionAlignment_) {
    case TCaptionAlignment::fcaLeft:
        r.Left = 0;
        r.Right = w;
        break;
    case TCaptionAlignment::fcaRight:
        r.Left = Width() - w - 1;
        r.Right = r.Left + w;
        break;
    case TCaptionAlignment::fcaCenter:
        r.Left = (Width() - w) / 2;
        r.Right = r.Left + w;
        break;
    case TCaptionAlignment::fcaWidth:
        r.Left = 0;
        r.Right = Width() - 1;
        break;
    // Any other alignment leaves the bar at the caption shift's X.
    default:
        break;
    }
    bool delineated = options_ & fgoDelineatedText;
    if (delineated)
        r.Bottom += 2;
    // A shadow adds the illumination's shadow depth, 2 less when delineated since that already
    // added 2; every other style except none adds 2.
    if (captionTextStyle_ == TglTextStyle::fstShadow)
        r.Bottom += delineated ? illumination_->ShadowDepth() - 2 : illumination_->ShadowDepth();
    else if (captionTextStyle_ != TglTextStyle::fstNone)
        r.Bottom += 2;
    captionRect_ = r;
}

void TBvgGroupBox::Paint() {
    TCanvas* c = Canvas();
    // A collapsed box uses the plain colours, an expanded one the Active ones.
    TColor text = collapsed_ ? colors_->Text() : colors_->TextActive();
    TColor caption = collapsed_ ? colors_->Caption() : colors_->CaptionActive();
    TColor client = collapsed_ ? colors_->Client() : colors_->ClientActive();
    TColor delineate = collapsed_ ? colors_->Delineate() : colors_->DelineateActive();
    c->Font()->Assign(*Font());
    int th = c->TextHeight("0");
    // The frame starts halfway down the caption text, so the top border line runs through the
    // caption.
    TRect frame = Rect(0, (th - captionShift_->Y()) / 2, Width(), Height());
    if (gradient_->Active())
        gradient_->DrawInRect(c, frame);
    --frame.Right;
    --frame.Bottom;
    DrawBevelBox(c, frame, border_->Sides(), border_->Inner(), border_->Outer(), border_->Bold(),
                 client, gradient_->Active() || transparent_);
    std::string title = GetText();
    // Glyph and text are drawn only for a non-empty caption, so a box with no caption shows no
    // glyph.
    if (!title.empty()) {
        TBitmap* glyph = collapsed_ ? glyphCollapsed_.get() : glyphExpanded_.get();
        int gw = GlyphWidth();
        // Remeasured on every paint so the rectangle MouseDown tests matches what is drawn.
        CalcCaptionRect();
        TRect cr = captionRect_;
        if (!transparentCaption_) {
            c->Brush()->SetStyle(TBrushStyle::bsSolid);
            c->Brush()->SetColor(colors_->Caption());
            c->FillRect(cr);
        }
        if (captionGradient_->Active())
            captionGradient_->DrawInRect(c, cr);
        bool filled = (options_ & fgoFilledCaption) && !transparentCaption_;
        TRect inner =
            DrawBevelBox(c, cr, captionBorder_->Sides(), captionBorder_->Inner(),
                         captionBorder_->Outer(), captionBorder_->Bold(), caption, !filled);
        if (BitmapHasImage(glyph)) {
            // The glyph is centred vertically in the bar, with the offset never negative.
            int dy = std::max(0, (inner.Height() - glyph->Height()) / 2);
            PaintBitmap(c, glyph, inner, 0, dy, fopNone, Enabled() ? fdsNormal : fdsDisabled, true,
                        glyph->Pixel(0, glyph->Height() - 1));
        }
        // The caption without its mnemonic mark, cut with "…" where the bar ends, the
        // mnemonic's character underlined.
        size_t mnemonic = 0, mnemonicBytes = 0;
        const std::string plain = WithoutMnemonic(title, mnemonic, mnemonicBytes);
        const int textLeft = inner.Left + gw + 2;
        // The width left for the text is at least 1.
        const std::string shown = CutToWidth(c, plain, std::max(1, inner.Right - 2 - textLeft));
        DrawStyledText(c, textLeft, inner.Top, c->Font(), nullptr, illumination_.get(),
                       colors_->Highlight(), colors_->Shadow(), delineate, text, false,
                       (options_ & fgoDelineatedText) != 0,
                       Enabled() ? captionTextStyle_ : TglTextStyle::fstPushed, shown, inner);
        const int delineated = (options_ & fgoDelineatedText) ? 1 : 0;
        // The underline is drawn only if the mnemonic's bytes survived the cut unchanged; if the
        // cut falls before or inside it, the bytes there belong to "…" and no line is drawn.
        if (mnemonic != std::string::npos && mnemonic + mnemonicBytes <= shown.size() &&
            shown.compare(mnemonic, mnemonicBytes, plain, mnemonic, mnemonicBytes) == 0) {
            // The underline shifts one pixel right when the text is delineated, as does the start
            // of its span.
            const int x0 = textLeft + delineated + c->TextWidth(shown.substr(0, mnemonic));
            const int x1 = x0 + c->TextWidth(shown.substr(mnemonic, mnemonicBytes));
            // The underline lies on the last row of one text line, kept inside the bar.
            const int y = std::min(inner.Bottom - 1, inner.Top + delineated + c->TextHeight("0") - 1);
            c->Pen()->SetColor(text);
            c->Pen()->SetWidth(1);
            c->MoveTo(x0, y);
            c->LineTo(x1, y);
        }
        // The keyboard's place: a focus frame around the caption's text.
        if (Focused()) {
            // The focus frame ends a little past the text but never past the bar.
            const int right = std::min(inner.Right - 1, textLeft + c->TextWidth(shown) + 3);
            c->DrawFocusRect(Rect(textLeft - 2, inner.Top, right, inner.Bottom));
        }
    }
    if (AfterPaint)
        AfterPaint(this);
}

bool TBvgGroupBox::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    // A focus change repaints so the caption's focus frame appears or goes.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        bool r = TCustomGroupBox::HandleMessage(m);
        Invalidate();
        return r;
    }
    case CM_WANTSPECIALKEY:
        // Return on the focused caption opens or closes the box; it is no dialog key here.
        if (m.WParam == VK_RETURN && (options_ & fgoCanCollapse)) {
            m.Result = 1;
            return true;
        }
        return TCustomGroupBox::HandleMessage(m);
    case CM_DIALOGCHAR:
        // The caption's mnemonic brings the keyboard to the box and opens it.
        if (Enabled() && Visible() && IsAccel(static_cast<uint32_t>(m.WParam), GetText()) &&
            CanFocus()) {
            // The mnemonic only opens the box, never closes it; Collapse keeps the group rules and
            // fires OnExpanded.
            if (collapsed_)
                Collapse(false);
            SetFocusFromKeyboard();
            m.Result = 1;
            return true;
        }
        return TCustomGroupBox::HandleMessage(m);
    case CM_ENABLEDCHANGED: {
        bool r = TCustomGroupBox::HandleMessage(m);
        // The enabled state is passed down to every direct child control.
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetEnabled(Enabled());
        return r;
    }
    case WM_CAPTURECHANGED:
        // Capture taken by another control ends a drag; the message is not passed to the base
        // class.
        if (reinterpret_cast<TControl*>(m.LParam) != this)
            EndDrag();
        return true;
    default:
        return TCustomGroupBox::HandleMessage(m);
    }
}

void TBvgGroupBox::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomGroupBox::KeyDown(key, shift);
    // Only unmodified Space or Return toggle the box; the key is zeroed so nothing else handles
    // it.
    if ((key == VK_SPACE || key == VK_RETURN) && (shift & (ssShift | ssCtrl | ssAlt)) == 0 &&
        (options_ & fgoCanCollapse)) {
        key = 0;
        Collapse(!collapsed_);
    }
}

void TBvgGroupBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomGroupBox::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || (options_ & fgoIgnoreMouse))
        return;
    // A click on the caption bar toggles the box; anywhere else, or on the caption of a box that
    // cannot collapse, starts a drag that scrolls the parent.
    if (PtInRect(captionRect_, {x, y}) && (options_ & fgoCanCollapse)) {
        Collapse(!collapsed_);
        return;
    }
    if (Screen)
        Screen->SetCursor(crHandPoint);
    dragStartY_ = y;
    dragging_ = true;
    SetMouseCapture(true);
}

void TBvgGroupBox::MouseMove(TShiftState shift, int x, int y) {
    TCustomGroupBox::MouseMove(shift, x, y);
    if (!dragging_ || (options_ & fgoIgnoreMouse))
        return;
    // A move without the button held means the release went elsewhere: the drag is over.
    if (!(shift & ssLeft)) {
        EndDrag();
        return;
    }
    if (auto* box = dynamic_cast<TScrollBox*>(Parent()))
        box->SetVertPosition(box->VertPosition() + dragStartY_ - y);
}

void TBvgGroupBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomGroupBox::MouseUp(button, shift, x, y);
    if (options_ & fgoIgnoreMouse)
        return;
    EndDrag();
}

void TBvgGroupBox::EndDrag() {
    // Safe to call twice: cursor and capture are restored only when a drag was running.
    bool was = dragging_;
    dragging_ = false;
    if (was) {
        if (Screen)
            Screen->SetCursor(crDefault);
        SetMouseCapture(false);
    }
}

void TBvgGroupBox::Loaded() {
    TCustomGroupBox::Loaded();
    // Remeasured first because the caption, font and options were only just loaded.
    CalcCaptionRect();
    // A box built collapsed shows as collapsed, whichever height it was given while loading.
    if (!collapsed_)
        return;
    // The loaded height is kept as the full height only when it is taller than the bar; the parent
    // is not resized and no focus is saved here.
    if (Height() > captionRect_.Bottom + 1) {
        fullHeight_ = Height();
        SetHeight(captionRect_.Bottom + 1);
    }
    if ((options_ & fgoHideChildrenWhenCollapsed) && Owner())
        for (int i = 0; i < Owner()->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TControl*>(Owner()->Components(i)); c && c->Parent() == this)
                c->Hide();
}
