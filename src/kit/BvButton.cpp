/*
 * Implements two buttons: a base button with a drop-down menu, a hot-track font swapped in while
 * the mouse is over it, and a shared size that resizes the other buttons on its form; and an
 * owner-drawn image button built on it. The image button paints itself in DrawItem on CN_DRAWITEM:
 * DrawFace paints the frame, then LayoutParts places the picture and caption, then both are drawn.
 * LayoutParts and DrawItem both ask CurrentImageIndex for the picture, so animation frames,
 * advanced by the WM_TIMER handler, choose what both of them see. A stock kind supplies its
 * caption, modal result and a cell of the picture strip through ImgBtnKindInfo, and that strip is
 * drawn once by ImgBtnDefaultImages. Animation starts only after loading or once a window exists,
 * and it stops before the window is destroyed.
 */
#include "BvButton.h"

#include "BvThemes.h"
#include "Forms.h"
#include "WinApi.h"

#include <algorithm>
#include <array>
#include <cmath>

// ---------------------------------------------------------------- TBvCustomButton

const TClassInfo& TBvCustomButton::StaticClassInfo() {
    // Built on the first call and kept; it names the class and chains it to TBvExButton's class
    // info as its parent.
    static const TClassInfo info("TBvCustomButton", &TBvExButton::StaticClassInfo(), {},
                                 "BvButton");
    return info;
}

TBvCustomButton::TBvCustomButton(TComponent* owner)
    : TBvExButton(owner), hotTrackFont_(std::make_unique<TFont>()),
      plainFont_(std::make_unique<TFont>()) {
    // Until SetHotTrackFont is called, the hot-track font is derived from the control's own font
    // under the current options.
    UpdateTrackFont(hotTrackFont_.get(), Font(), hotTrackFontOptions_);
}

TBvCustomButton::~TBvCustomButton() {
    Destroying();
}

void TBvCustomButton::SetDropDownMenu(TPopupMenu* menu) {
    if (menu == dropDownMenu_)
        return;
    // The old menu is told to stop notifying this button, so freeing it later cannot clear a
    // pointer that now names another menu.
    if (dropDownMenu_)
        dropDownMenu_->RemoveFreeNotification(this);
    dropDownMenu_ = menu;
    if (menu)
        menu->FreeNotification(this);
    Invalidate();
}

void TBvCustomButton::Notification(TComponent* component, TOperation operation) {
    TBvExButton::Notification(component, operation);
    // Without this, DoDropDownMenu and DrawItem would use a freed menu after the menu is
    // destroyed.
    if (operation == TOperation::opRemove && component == dropDownMenu_)
        dropDownMenu_ = nullptr;
}

void TBvCustomButton::SetHotTrackFont(const TFont& font) {
    hotTrackFont_->Assign(font);
    // A font given outright no longer follows the control's font: hoFollowFont is dropped from the
    // options passed to later UpdateTrackFont calls.
    hotTrackFontOptions_ &= static_cast<TBvTrackFontOptions>(~hoFollowFont);
}

void TBvCustomButton::SetHotTrackFontOptions(TBvTrackFontOptions options) {
    if (options == hotTrackFontOptions_)
        return;
    hotTrackFontOptions_ = options;
    // While the hot font is shown, Font() holds the hot-track copy, so the saved plain font is the
    // base to derive from.
    UpdateTrackFont(hotTrackFont_.get(), hotFontShown_ ? plainFont_.get() : Font(), options);
}

void TBvCustomButton::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    Invalidate();
}

void TBvCustomButton::SetDropArrow(bool value) {
    if (value == dropArrow_)
        return;
    dropArrow_ = value;
    Invalidate();
}

void TBvCustomButton::SetForceSameSize(bool value) {
    if (value == forceSameSize_)
        return;
    forceSameSize_ = value;
    // Re-applying the present bounds makes SetBounds broadcast this size at once.
    if (value)
        SetBounds(Left(), Top(), Width(), Height());
}

std::string TBvCustomButton::GetRealCaption() const {
    std::string caption = Caption();
    // With word wrap, each '|' becomes a line break; for example, "Save|All" becomes two lines,
    // which DrawItem then draws without the single-line flag.
    if (wordWrap_)
        std::replace(caption.begin(), caption.end(), '|', '\n');
    return caption;
}

void TBvCustomButton::SetBounds(int left, int top, int width, int height) {
    TBvExButton::SetBounds(left, top, width, height);
    // A button taking the size it was sent passes nothing on: every button of the form hears
    // the first broadcast, and answering it would start the round again.
    if (!forceSameSize_ || applyingSameSize_)
        return;
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return;
    // Height goes in the low 16 bits and width in the next 16; for example, width 75 and height 25
    // pack to 0x004B0019.
    intptr_t size = (Height() & 0xFFFF) | ((Width() & 0xFFFF) << 16);
    // The sender is passed in LParam, so a receiver can tell its own broadcast from another
    // button's.
    for (int i = 0; i < form->ControlCount(); ++i) {
        TControl* c = form->Controls(i);
        if (c != this)
            c->Perform(CM_BVBUTTONSAMESIZE, size, reinterpret_cast<intptr_t>(this));
    }
}

bool TBvCustomButton::HandleMessage(TMessage& m) {
    // A receiver takes the size whether or not its own ForceSameSize is set. applyingSameSize_
    // keeps its SetBounds from broadcasting again. The message is consumed even when the receiver
    // is the sender.
    if (m.Msg == CM_BVBUTTONSAMESIZE) {
        if (reinterpret_cast<TControl*>(m.LParam) != this) {
            int height = static_cast<int>(m.WParam & 0xFFFF);
            int width = static_cast<int>((m.WParam >> 16) & 0xFFFF);
            applyingSameSize_ = true;
            SetBounds(Left(), Top(), width, height);
            applyingSameSize_ = false;
        }
        return true;
    }
    return TBvExButton::HandleMessage(m);
}

void TBvCustomButton::Click() {
    TBvExButton::Click();
    // The click handler may have freed the button.
    if (!IsControlAlive(this))
        return;
    // This is the client point at the button's bottom-left corner, turned to screen coordinates,
    // so the menu opens just below the button.
    TPoint p = ClientToScreen({0, Height()});
    DoDropDownMenu(p.X, p.Y);
}

// Returns false only when there is no menu. paRight adds the full width and paCenter adds half;
// for example, a button 80 wide at x 100 opens the menu at 180 or 140. A handler that sets handled
// replaces the standard popup.
bool TBvCustomButton::DoDropDownMenu(int x, int y) {
    if (!dropDownMenu_)
        return false;
    dropDownMenu_->PopupComponent = this;
    if (dropDownMenu_->Alignment == TPopupAlignment::paRight)
        x += Width();
    else if (dropDownMenu_->Alignment == TPopupAlignment::paCenter)
        x += Width() / 2;
    bool handled = false;
    if (OnDropDownMenu)
        OnDropDownMenu(this, {x, y}, handled);
    if (!handled)
        dropDownMenu_->Popup(x, y);
    return true;
}

// The downward arrow is drawn as horizontal lines that shrink by one pixel at each end per row.
// With the 7-wide rect from DrawItem, the spans run from 0..7 to 3..4 over four rows; drawing also
// stops at r.Bottom.
void TBvCustomButton::DrawDropArrow(TCanvas* canvas, const TRect& r) {
    if (!canvas)
        return;
    canvas->Pen()->SetColor(Enabled() ? clWindowText : clInactiveCaption);
    for (int i = 0; r.Left + i <= r.Right - i && r.Top + i < r.Bottom; ++i) {
        canvas->MoveTo(r.Left + i, r.Top + i);
        canvas->LineTo(r.Right - i, r.Top + i);
    }
}

// The early return keeps a second "enter" from saving the hot font as the plain one. swappingFont_
// tells FontChanged that the Assign calls below are swaps, not user changes.
void TBvCustomButton::ApplyHotTrackFont(bool entering) {
    if (entering == hotFontShown_)
        return;
    swappingFont_ = true;
    if (entering) {
        plainFont_->Assign(*Font());
        Font()->Assign(*hotTrackFont_);
    } else {
        Font()->Assign(*plainFont_);
    }
    hotFontShown_ = entering;
    swappingFont_ = false;
}

void TBvCustomButton::MouseEnter(TControl* control) {
    // Read before the base call updates the state, so only a move from outside turns the hot font
    // on.
    bool wasOver = MouseOver();
    TBvExButton::MouseEnter(control);
    if (!wasOver && HotTrack)
        ApplyHotTrackFont(true);
}

void TBvCustomButton::MouseLeave(TControl* control) {
    TBvExButton::MouseLeave(control);
    // Restores whether or not HotTrack is still set, so turning HotTrack off while the mouse is
    // over still brings the plain font back.
    if (hotFontShown_)
        ApplyHotTrackFont(false);
}

void TBvCustomButton::FontChanged() {
    TBvExButton::FontChanged();
    // The hot font is re-derived only when Font() holds the plain font the user set. During a
    // swap, or while the hot font is shown, it holds the hot-track copy.
    if (!swappingFont_ && !hotFontShown_)
        UpdateTrackFont(hotTrackFont_.get(), Font(), hotTrackFontOptions_);
}

// ---------------------------------------------------------------- stock kinds and pictures

const TBvImgBtnKindInfo& ImgBtnKindInfo(TBvImgBtnKind kind) {
    // The table is indexed by the kind's underlying value, so its rows must follow TBvImgBtnKind's
    // order. Each row holds the caption, the picture cell in the strip (-1 for none) and the modal
    // result; for example, "OK" uses cell 2, the green tick.
    static const std::array<TBvImgBtnKindInfo, 11> table{{
        {"", -1, mrNone},
        {"OK", 2, mrOk},
        {"Cancel", 4, mrCancel},
        {"&Help", 0, mrNone},
        {"&Yes", 3, mrYes},
        {"&No", 1, mrNo},
        {"&Close", 5, mrNone},
        {"Abort", 8, mrAbort},
        {"&Retry", 6, mrRetry},
        {"&Ignore", 9, mrIgnore},
        {"&All", 7, mrAll},
    }};
    return table[static_cast<size_t>(kind)];
}

namespace {

// Pictures are 18 pixels square. Every pixel left in kPictureMask becomes transparent when the
// strip is added with AddMasked.
constexpr int kPicture = 18;
constexpr TColor kPictureMask = 0x008080;

const TColor kGreen = RGB(0x2E, 0x9A, 0x2E);
const TColor kDarkGreen = RGB(0x1C, 0x64, 0x1C);
const TColor kRed = RGB(0xD0, 0x24, 0x24);
const TColor kDarkRed = RGB(0x80, 0x10, 0x10);
const TColor kBlue = RGB(0x2C, 0x5C, 0xB8);
const TColor kDarkBlue = RGB(0x18, 0x34, 0x70);

// A stroke of the given width along the points, made of one-pixel lines side by side.
void Stroke(TCanvas* c, int ox, const std::vector<TPoint>& points, int width, TColor color) {
    c->Pen()->SetColor(color);
    c->Pen()->SetWidth(1);
    for (int dx = 0; dx < width; ++dx)
        for (int dy = 0; dy < width; ++dy) {
            c->MoveTo(ox + points[0].X + dx, points[0].Y + dy);
            for (size_t i = 1; i < points.size(); ++i)
                c->LineTo(ox + points[i].X + dx, points[i].Y + dy);
        }
}

// The ellipse's box runs from 1 to 17 inside the 18-pixel cell. It is filled with the brush and
// edged with the pen.
void Disc(TCanvas* c, int ox, TColor fill, TColor edge) {
    c->Brush()->SetColor(fill);
    c->Pen()->SetColor(edge);
    c->Ellipse(ox + 1, 1, ox + 17, 17);
}

// A three-point tick; dx and dy shift it inside the cell, which lets the "all" picture overlap two
// ticks.
void Check(TCanvas* c, int ox, int dx, int dy, TColor color) {
    Stroke(c, ox, {{2 + dx, 8 + dy}, {6 + dx, 12 + dy}, {13 + dx, 3 + dy}}, 3, color);
}

// Each picture is drawn anew; cell i of the strip is picture i of the table of kinds.
void DrawPictures(TCanvas* c) {
    // 0: help, a blue disc with a question mark.
    Disc(c, 0, kBlue, kDarkBlue);
    Stroke(c, 0, {{6, 6}, {7, 4}, {10, 4}, {11, 6}, {11, 7}, {8, 9}, {8, 10}}, 2, clWhite);
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(8, 12, 10, 14));
    // 1: no, a red disc with a white bar.
    Disc(c, 18, kRed, kDarkRed);
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(18 + 4, 8, 18 + 14, 11));
    // 2: OK, a green tick.
    Check(c, 36, 0, 1, kGreen);
    // 3: yes, a white tick on a green disc.
    Disc(c, 54, kGreen, kDarkGreen);
    Stroke(c, 54, {{4, 9}, {7, 12}, {12, 5}}, 2, clWhite);
    // 4: cancel, a red cross.
    Stroke(c, 72, {{3, 3}, {13, 13}}, 3, kRed);
    Stroke(c, 72, {{13, 3}, {3, 13}}, 3, kRed);
    // 5: close, an open door in its frame.
    c->Brush()->SetColor(RGB(0xEE, 0xEE, 0xEC));
    c->Pen()->SetColor(RGB(0x55, 0x57, 0x53));
    c->Rectangle(90 + 3, 1, 90 + 15, 17);
    c->Brush()->SetColor(RGB(0x8F, 0x59, 0x02));
    c->Pen()->SetColor(RGB(0x5C, 0x35, 0x00));
    c->Polygon({{90 + 3, 1}, {90 + 11, 3}, {90 + 11, 17}, {90 + 3, 16}});
    c->Brush()->SetColor(RGB(0xED, 0xD4, 0x00));
    c->FillRect(Rect(90 + 8, 9, 90 + 10, 11));
    // 6: retry, a blue arrow going round.
    {
        std::vector<TPoint> arc;
        // Points every 15 degrees from 40 to 325, twenty in all, on a radius of 6 around (8, 8).
        // The sine is subtracted because screen y grows downward; for example, 40 degrees gives
        // (13, 4).
        for (int a = 40; a <= 330; a += 15) {
            double r = a * 3.14159265358979 / 180.0;
            arc.push_back({static_cast<int>(std::lround(8 + 6 * std::cos(r))),
                           static_cast<int>(std::lround(8 - 6 * std::sin(r)))});
        }
        Stroke(c, 108, arc, 2, kBlue);
        c->Brush()->SetColor(kBlue);
        c->Pen()->SetColor(kBlue);
        // The arrowhead sits at the upper right, where the arc starts.
        c->Polygon({{108 + 10, 1}, {108 + 16, 3}, {108 + 12, 8}});
    }
    // 7: all, two ticks.
    Check(c, 126, -1, -2, kDarkGreen);
    Check(c, 126, 2, 3, kGreen);
    // 8: abort, a red octagon with a white bar.
    c->Brush()->SetColor(kRed);
    c->Pen()->SetColor(kDarkRed);
    // Eight corners around the 1..17 box, with 45-degree cuts at each corner.
    c->Polygon({{144 + 6, 1},
                {144 + 12, 1},
                {144 + 17, 6},
                {144 + 17, 12},
                {144 + 12, 17},
                {144 + 6, 17},
                {144 + 1, 12},
                {144 + 1, 6}});
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(144 + 5, 8, 144 + 14, 11));
    // 9: ignore, a blue arrow jumping forward.
    c->Brush()->SetColor(kBlue);
    c->Pen()->SetColor(kDarkBlue);
    // Two adjacent triangles pointing right, like a skip-forward sign.
    c->Polygon({{162 + 2, 4}, {162 + 9, 9}, {162 + 2, 14}});
    c->Polygon({{162 + 9, 4}, {162 + 16, 9}, {162 + 9, 14}});
}

} // namespace

TCustomImageList* ImgBtnDefaultImages() {
    // Lives for the whole run, as every image button may draw from it until the end.
    static TCustomImageList* list = [] {
        auto* images = new TCustomImageList(nullptr, kPicture, kPicture);
        // Ten 18-pixel cells side by side. AddMasked adds them as ten images of the list's width,
        // in the order DrawPictures draws them.
        TBitmap strip(kPicture * 10, kPicture);
        TCanvas* c = strip.Canvas();
        c->Brush()->SetColor(kPictureMask);
        // Filled with the mask colour first, so every pixel the pictures leave untouched comes out
        // transparent.
        c->FillRect(Rect(0, 0, strip.Width(), strip.Height()));
        DrawPictures(c);
        images->AddMasked(&strip, kPictureMask);
        return images;
    }();
    return list;
}

// ---------------------------------------------------------------- TBvCustomImageButton

const TClassInfo& TBvCustomImageButton::StaticClassInfo() {
    static const TClassInfo info("TBvCustomImageButton", &TBvCustomButton::StaticClassInfo(), {},
                                 "BvButton");
    return info;
}
const TClassInfo& TBvImgBtn::StaticClassInfo() {
    static const TClassInfo info("TBvImgBtn", &TBvCustomImageButton::StaticClassInfo(), {},
                                 "BvButton");
    return info;
}

TBvCustomImageButton::TBvCustomImageButton(TComponent* owner)
    : TBvCustomButton(owner), canvas_(std::make_unique<TCanvas>()) {
    SetColor(clBtnFace);
    // Called here only to build the shared strip before the first paint needs it.
    ImgBtnDefaultImages();
}

TBvCustomImageButton::~TBvCustomImageButton() {
    Destroying();
    // This runs after Destroying(), so StopAnimate kills the timer without invalidating a control
    // that is going away.
    StopAnimate();
}

void TBvCustomImageButton::SetAlignment(TAlignment value) {
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetAnimate(bool value) {
    if (value == animate_)
        return;
    animate_ = value;
    // StartAnimate may decline while loading or designing. animate_ then stays true with no
    // animation running, and Loaded or CreateWnd start it later.
    if (value)
        StartAnimate();
    else
        StopAnimate();
}

void TBvCustomImageButton::SetAnimateFrames(int value) {
    if (value == animateFrames_)
        return;
    animateFrames_ = value;
    // The restart applies the new frame count and begins again from frame 1.
    if (animating_) {
        StopAnimate();
        StartAnimate();
    }
}

void TBvCustomImageButton::SetAnimateInterval(unsigned value) {
    if (value == animateInterval_)
        return;
    animateInterval_ = value;
    if (animating_) {
        StopAnimate();
        StartAnimate();
    }
}

void TBvCustomImageButton::SetImageIndex(int value) {
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetImages(TCustomImageList* images) {
    if (images == images_)
        return;
    if (images_)
        images_->RemoveFreeNotification(this);
    images_ = images;
    // Clearing the list resets the index to -1, which LayoutParts and DrawItem read as "no custom
    // picture", so an old index cannot reach into a later list.
    if (images_)
        images_->FreeNotification(this);
    else
        imageIndex_ = -1;
    Invalidate();
}

void TBvCustomImageButton::Notification(TComponent* component, TOperation operation) {
    TBvCustomButton::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        imageIndex_ = -1;
        Invalidate();
    }
}

void TBvCustomImageButton::SetKind(TBvImgBtnKind value) {
    if (value == kind_)
        return;
    if (value != TBvImgBtnKind::bkCustom) {
        // Only the kind's own flag is set: a lone button may be meant for both Enter and
        // Esc, as a one-button box's OK is.
        if (value == TBvImgBtnKind::bkOK || value == TBvImgBtnKind::bkYes)
            Default = true;
        else if (value == TBvImgBtnKind::bkCancel || value == TBvImgBtnKind::bkNo)
            Cancel = true;
        // Leaving bkCustom for a stock kind clears the caption and images, so the kind's own
        // caption and picture show. While loading, the stored values are kept.
        if (kind_ == TBvImgBtnKind::bkCustom && !IsLoading()) {
            SetCaption("");
            SetImages(nullptr);
        }
    }
    kind_ = value;
    // The modal result always comes from the kind's table row, whatever kind is set.
    ModalResult = ImgBtnKindInfo(value).ModalResult;
    Invalidate();
}

void TBvCustomImageButton::SetLayout(TBvImgBtnLayout value) {
    if (value == layout_)
        return;
    layout_ = value;
    // At design time, a non-centred alignment follows the layout: picture left gives
    // left-justified text, and picture right gives right-justified text.
    if (IsDesigning() && alignment_ != TAlignment::taCenter)
        alignment_ = value == TBvImgBtnLayout::blImageLeft ? TAlignment::taLeftJustify
                                                           : TAlignment::taRightJustify;
    Invalidate();
}

void TBvCustomImageButton::SetOwnerDraw(bool value) {
    if (value == ownerDraw_)
        return;
    ownerDraw_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetSpacing(int value) {
    if (value == spacing_)
        return;
    spacing_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetMargin(int value) {
    // -1 means "centre the block" in LayoutParts. Values below -1 are ignored without a change.
    if (value == margin_ || value < -1)
        return;
    margin_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetImageVisible(bool value) {
    if (value == imageVisible_)
        return;
    imageVisible_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetFlat(bool value) {
    if (value == flat_)
        return;
    flat_ = value;
    Invalidate();
}

void TBvCustomImageButton::SetDefaultLook(bool value) {
    if (value == defaultLook_)
        return;
    defaultLook_ = value;
    Invalidate();
}

void TBvCustomImageButton::FocusChanged(TControl* control) {
    TBvCustomButton::FocusChanged(control);
    // A focused button is the one Enter runs; with focus elsewhere the default button is.
    if (dynamic_cast<TButton*>(control))
        SetDefaultLook(control == this);
    else
        SetDefaultLook(Default);
}

std::string TBvCustomImageButton::GetRealCaption() const {
    std::string caption = TBvCustomButton::GetRealCaption();
    if (caption.empty() && kind_ != TBvImgBtnKind::bkCustom)
        caption = ImgBtnKindInfo(kind_).Caption;
    return caption;
}

void TBvCustomImageButton::Click() {
    // Close and Help replace the click only when they find a form or a help context. Otherwise the
    // normal click, with its drop-down menu, runs.
    if (kind_ == TBvImgBtnKind::bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    if (kind_ == TBvImgBtnKind::bkHelp) {
        // The topic of the nearest control up the parents that names one goes to the help hook.
        for (TControl* c = this; c; c = c->Parent())
            if (c->HelpContext != 0) {
                Application->HelpContext(c->HelpContext);
                return;
            }
    }
    TBvCustomButton::Click();
}

namespace {
// The image button's picture follows the action's while it shows the action's.
class TBvImgBtnActionLink : public TControlActionLink {
public:
    explicit TBvImgBtnActionLink(TBvCustomImageButton* client)
        : TControlActionLink(client), button_(client) {}
    // The link holds only while the button's index still equals the action's. A button given its
    // own picture keeps it when the action's index changes.
    bool IsImageIndexLinked() const override {
        return TControlActionLink::IsImageIndexLinked() &&
               button_->ImageIndex() == CustomAction()->ImageIndex();
    }

protected:
    void SetImageIndex(int value) override {
        if (IsImageIndexLinked())
            button_->SetImageIndex(value);
    }

private:
    TBvCustomImageButton* button_;
};
} // namespace

std::unique_ptr<TControlActionLink> TBvCustomImageButton::CreateActionLink() {
    return std::make_unique<TBvImgBtnActionLink>(this);
}

void TBvCustomImageButton::ActionChange(TObject* sender, bool checkDefaults) {
    TBvCustomButton::ActionChange(sender, checkDefaults);
    // Senders that are not custom actions get only the base handling. An action's list images and
    // index are taken over.
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (action->ActionList())
        SetImages(action->ActionList()->Images());
    SetImageIndex(action->ImageIndex());
}

// Frames run from 1 to animateFrames_ and step the index from imageIndex_; for example, index 4 at
// frame 3 gives 6. The handler may replace the result, and const_cast is needed because it takes a
// non-const button.
int TBvCustomImageButton::CurrentImageIndex() const {
    if (!animating_)
        return imageIndex_;
    int index = imageIndex_ + currentFrame_ - 1;
    if (OnGetAnimateIndex)
        OnGetAnimateIndex(const_cast<TBvCustomImageButton*>(this),
                          static_cast<uint8_t>(currentFrame_), index);
    return index;
}

// ---------------------------------------------------------------- animation

void TBvCustomImageButton::StartFrameTimer(unsigned intervalMs) {
    SetTimer(this, kImageButtonAnimateTimer, intervalMs);
}

void TBvCustomImageButton::StopFrameTimer() {
    KillTimer(this, kImageButtonAnimateTimer);
}

void TBvCustomImageButton::StartAnimate() {
    if (animating_ || IsLoading() || IsDesigning() || IsDestroying())
        return;
    // Starting from 0 lets NextFrame show frame 1 at once, before the first timer tick.
    currentFrame_ = 0;
    NextFrame();
    StartFrameTimer(animateInterval_);
    animating_ = true;
}

void TBvCustomImageButton::StopAnimate() {
    if (!animating_)
        return;
    StopFrameTimer();
    animating_ = false;
    currentFrame_ = 0;
    if (!IsDestroying())
        Invalidate();
}

void TBvCustomImageButton::NextFrame() {
    ++currentFrame_;
    // Wraps back to 1 after the last frame, so 3 frames run 1, 2, 3, 1. With no frames set (0 or
    // fewer), it stays at 1.
    if (currentFrame_ > animateFrames_ || currentFrame_ <= 0)
        currentFrame_ = 1;
    Invalidate();
}

void TBvCustomImageButton::Loaded() {
    TBvCustomButton::Loaded();
    if (animate_)
        StartAnimate();
}

void TBvCustomImageButton::CreateParams(TCreateParams& params) {
    TBvCustomButton::CreateParams(params);
    // Owner drawing makes the button's draw requests arrive as CN_DRAWITEM, so DrawItem paints the
    // whole face.
    params.Style |= BS_OWNERDRAW;
}

void TBvCustomImageButton::CreateWnd() {
    TBvCustomButton::CreateWnd();
    // The animation timer's ticks come in as window messages, so the animation resumes when a
    // window is created and stops before it is destroyed.
    if (animate_)
        StartAnimate();
}

void TBvCustomImageButton::DestroyWnd() {
    StopAnimate();
    TBvCustomButton::DestroyWnd();
}

// ---------------------------------------------------------------- hot state

void TBvCustomImageButton::MouseEnter(TControl* control) {
    // Decided before the base call changes any state. A control holding the capture, such as
    // another button being pressed, keeps this one from turning hot.
    bool enter = !IsDesigning() && Enabled() && !hot_ && !GetCaptureControl();
    TBvCustomButton::MouseEnter(control);
    if (enter) {
        hot_ = true;
        Invalidate();
    }
}

void TBvCustomImageButton::MouseLeave(TControl* control) {
    // While dragging, the button stays hot on leaving.
    bool leave = !IsDesigning() && hot_ && Enabled() && !Dragging();
    TBvCustomButton::MouseLeave(control);
    if (leave) {
        hot_ = false;
        Invalidate();
    }
}

void TBvCustomImageButton::EnabledChanged() {
    TBvCustomButton::EnabledChanged();
    // Dropping the hot state means a re-enabled button is not drawn hot until the mouse enters
    // again.
    if (!Enabled())
        hot_ = false;
    Invalidate();
}

void TBvCustomImageButton::FontChanged() {
    TBvCustomButton::FontChanged();
    Invalidate();
}

// ---------------------------------------------------------------- drawing

bool TBvCustomImageButton::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM:
        // Result 1 reports the draw as done, even when it is skipped during destruction.
        if (!IsDestroying())
            DrawItem(*reinterpret_cast<const TDrawItemStruct*>(m.LParam));
        m.Result = 1;
        return true;
    case CN_MEASUREITEM: {
        auto* mis = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
        mis->itemWidth = static_cast<uint32_t>(Width());
        mis->itemHeight = static_cast<uint32_t>(Height());
        m.Result = 1;
        return true;
    }
    case WM_TIMER:
        // Only this button's animation timer, and only while animating, advances a frame. Any
        // other timer goes to the base class.
        if (static_cast<uintptr_t>(m.WParam) == kImageButtonAnimateTimer && animating_) {
            NextFrame();
            return true;
        }
        break;
    default:
        break;
    }
    return TBvCustomButton::HandleMessage(m);
}

TBvImgBtnParts TBvCustomImageButton::LayoutParts(TCanvas* canvas, const TRect& content) const {
    TBvImgBtnParts parts;
    int contentWidth = content.Width();
    uint32_t align = alignment_ == TAlignment::taLeftJustify    ? DT_LEFT
                     : alignment_ == TAlignment::taRightJustify ? DT_RIGHT
                                                                : DT_CENTER;
    TRect text = Rect(0, 0, contentWidth, 0);
    std::string caption = GetRealCaption();
    if (!caption.empty())
        canvas->DrawTextW(caption, text, DT_CALCRECT | align);
    else
        text = Rect(0, 0, 0, 0);

    TRect picture = Rect(0, 0, 0, 0);
    int spacing = 0;
    bool stock = kind_ != TBvImgBtnKind::bkCustom;
    int index = CurrentImageIndex();
    // A stock kind gets a picture slot even without a usable custom image; its picture then comes
    // from the default strip.
    if (imageVisible_ && ((images_ && index >= 0 && index < images_->Count()) || stock)) {
        TCustomImageList* list =
            images_ && index >= 0 && index < images_->Count() ? images_ : ImgBtnDefaultImages();
        picture = Rect(0, 0, list->Width() - 1, list->Height() - 1);
        spacing = spacing_;
    }
    int textWidth = text.Width();
    if (alignment_ != TAlignment::taCenter)
        textWidth = std::max(textWidth, Width() - picture.Width() - 18);
    // A caption wider than the button keeps the picture in sight: the caption gets the room
    // beside it and is cut with "…" there.
    textWidth = std::min(textWidth, std::max(0, contentWidth - picture.Width() - spacing));
    int total = picture.Width() + spacing + textWidth;
    int margin = margin_ == -1 ? (contentWidth - total) / 2 : margin_;
    int pictureX, textX;
    if (layout_ == TBvImgBtnLayout::blImageLeft) {
        pictureX = margin;
        textX = margin + picture.Width() + spacing;
    } else {
        pictureX = contentWidth - margin - picture.Width();
        // With the picture on the right, the text starts at the left end of the block and the
        // picture ends margin pixels from the right.
        textX = contentWidth - total - margin;
    }
    int pictureY = content.Top + (content.Height() - picture.Height()) / 2;
    int textY = content.Top + (content.Height() - text.Height()) / 2;
    // Picture stays empty when no picture is placed, which is how DrawItem knows to skip drawing
    // one.
    if (picture.Width() > 0 || picture.Height() > 0)
        parts.Picture =
            Bounds(content.Left + pictureX, pictureY, picture.Width(), picture.Height());
    parts.Caption = Bounds(content.Left + textX, textY, textWidth, text.Height());
    return parts;
}

void TBvCustomImageButton::DrawFace(TCanvas* c, TRect& r, bool pressed, bool focused) {
    bool drawnDefault = defaultLook_ || focused;
    // A flat face is filled with the control's colour and framed only when hot, default-looking or
    // being designed; the frame is sunken while pressed.
    if (flat_) {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
        if (hot_ || drawnDefault || IsDesigning()) {
            TRect frame = r;
            if (pressed)
                Frame3D(c, frame, clBtnShadow, clBtnHighlight, 1);
            else
                Frame3D(c, frame, clBtnHighlight, clBtnShadow, 1);
        }
        return;
    }
    TRect face = r;
    if (drawnDefault) {
        // FrameRect draws with the brush, so the brush colour sets the one-pixel outer frame of a
        // default button. Each frame shrinks the face by its width before the next step.
        c->Brush()->SetColor(Enabled() ? clWindowFrame : clInactiveCaption);
        c->FrameRect(face);
        face.Left += 1;
        face.Top += 1;
        face.Right -= 1;
        face.Bottom -= 1;
    }
    if (pressed) {
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(face);
        face.Left += 1;
        face.Top += 1;
        face.Right -= 1;
        face.Bottom -= 1;
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(face);
    } else {
        // An unpressed face uses the system push-button frame, which takes two pixels per side
        // before the colour fill.
        DrawFrameControl(c, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (Enabled() ? 0 : DFCS_INACTIVE));
        face.Left += 2;
        face.Top += 2;
        face.Right -= 2;
        face.Bottom -= 2;
    }
    c->Brush()->SetColor(Color());
    c->FillRect(face);
}

void TBvCustomImageButton::DrawItem(const TDrawItemStruct& item) {
    TCanvas* c = canvas_.get();
    // The canvas draws on the device context of this draw request only. Both return paths detach
    // it with SetTarget(nullptr).
    c->AttachTo(item.hDC);
    c->SetFont(*Font());
    if (ownerDraw_ && OnButtonDraw) {
        OnButtonDraw(this, item);
        c->SetTarget(nullptr);
        return;
    }
    // Treated as disabled when either Windows or the control says so. A disabled button never
    // draws as pressed.
    bool disabled = (item.itemState & ODS_DISABLED) != 0 || !Enabled();
    bool pressed = (item.itemState & ODS_SELECTED) != 0 && !disabled;
    bool focused = (item.itemState & ODS_FOCUS) != 0;
    bool drawnDefault = defaultLook_ || focused;

    TRect client = item.rcItem;
    DrawFace(c, client, pressed, focused);
    TRect content = item.rcItem;
    content.Left += 4;
    content.Top += 4;
    content.Right -= 4;
    content.Bottom -= 4;
    // The focus rectangle is taken before the press shift, so it stays still while the content
    // moves one pixel down and right.
    TRect focusRect = content;
    if (pressed) {
        content.Left += 1;
        content.Right += 1;
        content.Top += 1;
        content.Bottom += 1;
    }

    TBvImgBtnParts parts = LayoutParts(c, content);

    if (DropArrow() && DropDownMenu()) {
        int w = item.rcItem.Width(), h = item.rcItem.Height();
        // The arrow box spans from 16 to 9 pixels left of the right edge, starting at mid-height,
        // which gives DrawDropArrow's seven-pixel width.
        TRect arrow = Rect(w - 16, h / 2, w - 9, h / 2 + 7);
        if (pressed) {
            arrow.Left += 1;
            arrow.Right += 1;
            arrow.Top += 1;
            arrow.Bottom += 1;
        }
        DrawDropArrow(c, arrow);
    }

    std::string caption = GetRealCaption();
    if (!caption.empty()) {
        uint32_t flags = alignment_ == TAlignment::taLeftJustify    ? DT_LEFT
                         : alignment_ == TAlignment::taRightJustify ? DT_RIGHT
                                                                    : DT_CENTER;
        // A one-line caption longer than its room ends in "…".
        if (caption.find_first_of("\r\n") == std::string::npos)
            flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
        // A transparent background lets the face show behind the text. The old mode is restored
        // afterwards.
        int oldMode = c->SetBkModeDC(TRANSPARENT);
        TRect r = parts.Caption;
        if (disabled) {
            // Disabled text looks engraved: a highlight copy one pixel down and right, then the
            // shadow-coloured text on top.
            TRect shadow = r;
            shadow.Left += 1;
            shadow.Right += 1;
            shadow.Top += 1;
            shadow.Bottom += 1;
            c->Font()->SetColor(clBtnHighlight);
            c->DrawTextW(caption, shadow, flags);
            c->Font()->SetColor(clBtnShadow);
            c->DrawTextW(caption, r, flags);
        } else {
            c->DrawTextW(caption, r, flags);
        }
        c->SetBkModeDC(oldMode);
    }

    if (parts.Picture.Width() > 0 || parts.Picture.Height() > 0) {
        int index = CurrentImageIndex();
        // A valid custom image wins. Failing that, a stock kind draws its strip cell. The last
        // argument draws the image enabled or greyed.
        if (images_ && index >= 0 && index < images_->Count())
            images_->Draw(c, parts.Picture.Left, parts.Picture.Top, index, !disabled);
        else if (kind_ != TBvImgBtnKind::bkCustom)
            ImgBtnDefaultImages()->Draw(c, parts.Picture.Left, parts.Picture.Top,
                                        ImgBtnKindInfo(kind_).Picture, !disabled);
    }

    // Drawn when focused or showing the default look, on the rectangle taken before the press
    // shift.
    if (drawnDefault)
        c->DrawFocusRect(focusRect);
    c->SetTarget(nullptr);
}
