/*
 * Holds the drawing attributes (font, pen, brush), whose setters call Changed only when a value
 * really changes. It also holds an image list that stores equally sized cells, each with a
 * monochrome mask, and a drag-image list that shows one cell through the Qt binding while
 * dragging. The canvas owns its pen, brush and font and listens to the font and brush, so its text
 * colour, background colour and background mode follow them. SaveDC and RestoreDC keep a stack of
 * those states, and ColorToRGB resolves system colours through a fixed table before they are used.
 */
#include "Graphics.h"
#include "Controls.h"
#include "PublishedTypes.h"

#include "CanvasPixels.h"
#include "qt/WidgetBinding.h"

#include <set>

namespace {

// Indexed by a system colour number from 0 to COLOR_ENDCOLORS; GetSysColor is its only reader,
// since the table is private to this file.
TColor kSysColors[COLOR_ENDCOLORS + 1] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(212, 208, 200)};

} // namespace

TColor GetSysColor(int index) {
    // Indexes out of range, negatives included, give 0 rather than reading past the table.
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    return kSysColors[index];
}

// Turns a colour into a plain 24-bit RGB value. The two special values pass through untouched, a
// value with every clSystemColor bit set is looked up by its low byte, and anything else keeps
// only its low three bytes.
TColor ColorToRGB(TColor color) {
    if (color == clNone || color == clDefault)
        return color;
    // The low byte of a system colour is its table index, so a low byte above COLOR_ENDCOLORS
    // resolves to 0 through GetSysColor.
    if ((color & clSystemColor) == clSystemColor)
        return GetSysColor(color & 0xFF);
    return color & 0xFFFFFF;
}

// ---------------------------------------------------------------- graphics objects

const TClassInfo& TGraphicsObject::StaticClassInfo() {
    static const TClassInfo info("TGraphicsObject", &TPersistent::StaticClassInfo(), {},
                                 "Graphics");
    return info;
}

const TClassInfo& TFont::StaticClassInfo() {
    // Published properties for streaming. Size and Height both map onto the one stored height, so
    // either can be read back after the other is written.
    static const TClassInfo info("TFont", &TGraphicsObject::StaticClassInfo(),
                                 {StrProp<TFont>("Name", &TFont::Name, &TFont::SetName),
                                  IntProp<TFont, int>("Size", &TFont::Size, &TFont::SetSize),
                                  IntProp<TFont, int>("Height", &TFont::Height, &TFont::SetHeight),
                                  IntProp<TFont, TColor>("Color", &TFont::Color, &TFont::SetColor),
                                  SetProp<TFont, TFontStyles>("Style", FontStylesTypeInfo(),
                                                              &TFont::Style, &TFont::SetStyle)},
                                 "Graphics");
    return info;
}

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
    if (name != name_) {
        name_ = name;
        Changed();
    }
}
// The height is kept in pixels, negative for a character height; Size converts it to points at 96
// pixels per inch. A height of -12 gives Round(-9) = -9, which is negated to 9.
int TFont::Size() const {
    return -static_cast<int>(Round(height_ * 72.0 / 96.0));
}
void TFont::SetSize(int size) {
    // This is the inverse conversion: size 10 gives Round(13.33) = 13, stored as height -13, and
    // Size then reads Round(-9.75) back as 10. It goes through SetHeight, so Changed fires only on
    // a real change.
    SetHeight(-static_cast<int>(Round(size * 96.0 / 72.0)));
}
void TFont::SetHeight(int height) {
    if (height != height_) {
        height_ = height;
        Changed();
    }
}
void TFont::SetColor(TColor color) {
    if (color != color_) {
        color_ = color;
        Changed();
    }
}
void TFont::SetStyle(TFontStyles style) {
    if (style != style_) {
        style_ = style;
        Changed();
    }
}
void TFont::SetCharset(int charset) {
    if (charset != charset_) {
        charset_ = charset;
        Changed();
    }
}
void TFont::SetPitch(TFontPitch pitch) {
    if (pitch != pitch_) {
        pitch_ = pitch;
        Changed();
    }
}
// Copies every stored field from another font; a source of any other class goes to the base
// Assign.
void TFont::Assign(const TPersistent& source) {
    auto* f = dynamic_cast<const TFont*>(&source);
    if (!f)
        return TGraphicsObject::Assign(source);
    // Equal fonts return before Changed, so listeners such as a canvas are not notified for a copy
    // that changes nothing.
    if (*f == *this)
        return;
    name_ = f->name_;
    height_ = f->height_;
    color_ = f->color_;
    style_ = f->style_;
    charset_ = f->charset_;
    pitch_ = f->pitch_;
    Changed();
}
bool TFont::operator==(const TFont& o) const {
    return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
           charset_ == o.charset_ && pitch_ == o.pitch_;
}

const TClassInfo& TPen::StaticClassInfo() {
    static const TClassInfo info("TPen", &TGraphicsObject::StaticClassInfo(), {}, "Graphics");
    return info;
}
void TPen::SetColor(TColor c) {
    if (c != color_) {
        color_ = c;
        Changed();
    }
}
void TPen::SetWidth(int w) {
    // Widths below 1, zero and negatives included, are stored as 1, so SetWidth(0) on a pen of
    // width 1 does nothing.
    w = std::max(1, w);
    if (w != width_) {
        width_ = w;
        Changed();
    }
}
void TPen::SetStyle(TPenStyle s) {
    if (s != style_) {
        style_ = s;
        Changed();
    }
}
void TPen::SetMode(TPenMode m) {
    if (m != mode_) {
        mode_ = m;
        Changed();
    }
}
void TPen::Assign(const TPersistent& source) {
    auto* p = dynamic_cast<const TPen*>(&source);
    if (!p)
        return TGraphicsObject::Assign(source);
    // Unlike TFont::Assign, this always calls Changed, even when the source holds the same values.
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    mode_ = p->mode_;
    Changed();
}

const TClassInfo& TBrush::StaticClassInfo() {
    static const TClassInfo info("TBrush", &TGraphicsObject::StaticClassInfo(), {}, "Graphics");
    return info;
}
void TBrush::SetColor(TColor c) {
    // Choosing a colour makes a clear brush solid again, as the framework does.
    if (c != color_ || (style_ == TBrushStyle::bsClear)) {
        color_ = c;
        if (style_ == TBrushStyle::bsClear)
            style_ = TBrushStyle::bsSolid;
        Changed();
    }
}
void TBrush::SetStyle(TBrushStyle s) {
    if (s != style_) {
        style_ = s;
        Changed();
    }
}
void TBrush::SetBitmap(TBitmap* bitmap) {
    if (bitmap != bitmap_) {
        bitmap_ = bitmap;
        Changed();
    }
}
void TBrush::Assign(const TPersistent& source) {
    auto* b = dynamic_cast<const TBrush*>(&source);
    if (!b)
        return TGraphicsObject::Assign(source);
    color_ = b->color_;
    style_ = b->style_;
    // Only the bitmap pointer is copied, so both brushes refer to the same bitmap afterwards.
    bitmap_ = b->bitmap_;
    Changed();
}

// ---------------------------------------------------------------- graphics

const TClassInfo& TGraphic::StaticClassInfo() {
    static const TClassInfo info("TGraphic", &TPersistent::StaticClassInfo(), {}, "Graphics");
    return info;
}
void TGraphic::SetTransparent(bool value) {
    if (value != transparent_) {
        transparent_ = value;
        Changed();
    }
}

// ---------------------------------------------------------------- image lists

const TClassInfo& TCustomImageList::StaticClassInfo() {
    static const TClassInfo info("TCustomImageList", &TComponent::StaticClassInfo(), {}, "ImgList");
    return info;
}
const TClassInfo& TImageList::StaticClassInfo() {
    static const TClassInfo info("TImageList", &TCustomImageList::StaticClassInfo(), {},
                                 "Controls");
    return info;
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}
TCustomImageList::TCustomImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(std::max(1, width)), height_(std::max(1, height)) {}

// Both sizes are clamped to at least 1. A real size change drops every stored cell, and Clear
// reports that change.
void TCustomImageList::SetSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    Clear();
}

void TCustomImageList::Changed() {
    if (OnChange)
        OnChange(*this);
}

// Throws EInvalidOperation for an index outside 0..Count()-1. Delete relies on it, while the
// drawing and copying methods silently ignore bad indexes instead.
void TCustomImageList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EInvalidOperation(Format("Invalid ImageList Index", {}));
}

// Cuts the image into cells of width_ by height_ from left to right, one per whole cell width, and
// returns the index of the first cell added, or -1 for a null or empty image. A strip 48 pixels
// wide with width_ 16 gives three cells copied from x = 0, 16 and 32; an image narrower than one
// cell still gives one cell.
int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || image->Empty())
        return -1;
    int first = Count();
    int cells = std::max(1, image->Width() / width_);
    for (int i = 0; i < cells; ++i) {
        auto cell = std::make_unique<TBitmap>(width_, height_);
        cell->Canvas()->BitBltFrom(0, 0, width_, height_, image->Canvas(), i * width_, 0, SRCCOPY);
        auto cellMask = std::make_unique<TBitmap>(width_, height_);
        // Every cell gets a monochrome mask, copied from the same place in the mask strip when one
        // is given, so images_ and masks_ stay the same length.
        cellMask->SetMonochrome(true);
        if (mask && !mask->Empty())
            cellMask->Canvas()->BitBltFrom(0, 0, width_, height_, mask->Canvas(), i * width_, 0,
                                           SRCCOPY);
        images_.push_back(std::move(cell));
        masks_.push_back(std::move(cellMask));
    }
    // One OnChange is sent for the whole strip, not one per cell.
    Changed();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->Empty())
        return -1;
    // The mask starts as a copy of the image and is turned into a mask by colour; clDefault picks
    // the image's own transparent colour.
    TBitmap mask;
    mask.Assign(*image);
    mask.Mask(maskColor == clDefault ? image->TransparentColor() : maskColor);
    int first = Add(image, &mask);
    // The masked pixels of the image become black, so drawing with SRCPAINT over a cut-out works.
    for (int i = first; i < Count(); ++i)
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (masks_[i]->Pixel(x, y) == clWhite)
                    images_[i]->SetPixel(x, y, clBlack);
    return first;
}

// Removes the cell and its mask together so the two vectors stay aligned; later cells move down by
// one index.
void TCustomImageList::Delete(int index) {
    CheckIndex(index);
    images_.erase(images_.begin() + index);
    masks_.erase(masks_.begin() + index);
    Changed();
}

void TCustomImageList::Clear() {
    images_.clear();
    masks_.clear();
    Changed();
}

namespace {
// The one drag image list currently dragging, or null; BeginDrag and EndDrag keep at most one drag
// showing at a time.
TDragImageList* gDragImages = nullptr;
}

// Ends any drag in progress, so gDragImages never keeps pointing at a destroyed list.
TDragImageList::~TDragImageList() {
    EndDrag();
}

TDragImageList* TDragImageList::Current() {
    return gDragImages;
}

// Only picks the cell and the hot spot, which is the point of the cell that stays under the
// pointer; nothing is shown until BeginDrag. An invalid index leaves the previous choice in place.
bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    if (index < 0 || index >= Count())
        return false;
    dragIndex_ = index;
    hotSpot_ = {hotSpotX, hotSpotY};
    return true;
}

// Fails when no cell has been chosen or no Qt application is running.
bool TDragImageList::BeginDrag(HWND window, int x, int y) {
    if (dragIndex_ < 0 || dragIndex_ >= Count() || !BvQt::HasApplication())
        return false;
    // Another list's drag is ended first, so at most one drag image is on screen.
    if (gDragImages && gDragImages != this)
        gDragImages->EndDrag();
    // origin_ is added to x and y here and in every later DragMove; with a null window it is (0,
    // 0), so x and y are used as given.
    origin_ = window ? window->ClientOrigin() : TPoint{};
    TBitmap image, mask;
    GetBitmap(dragIndex_, &image);
    GetMask(dragIndex_, &mask);
    // The image's top-left is placed so the hot spot lands on the point. Origin (100, 50), point
    // (10, 20) and hot spot (8, 8) put it at (102, 62). The mask is passed only when the list is
    // Masked.
    BvQt::ShowDragImage(image, Masked ? &mask : nullptr,
                        {origin_.X + x - hotSpot_.X, origin_.Y + y - hotSpot_.Y});
    dragging_ = true;
    gDragImages = this;
    return true;
}

// Moves the shown image by the same placement rule; returns false when no drag is running.
bool TDragImageList::DragMove(int x, int y) {
    if (!dragging_)
        return false;
    BvQt::MoveDragImage({origin_.X + x - hotSpot_.X, origin_.Y + y - hotSpot_.Y});
    return true;
}

// A second call, or a call with no drag running, does nothing.
void TDragImageList::EndDrag() {
    if (!dragging_)
        return;
    dragging_ = false;
    if (gDragImages == this)
        gDragImages = nullptr;
    BvQt::HideDragImage();
}

// Showing and hiding change visibility only during a drag; neither starts nor ends one.
void TDragImageList::ShowDragImage() {
    if (dragging_)
        BvQt::SetDragImageVisible(true);
}

void TDragImageList::HideDragImage() {
    if (dragging_)
        BvQt::SetDragImageVisible(false);
}

// Draws a cell at (x, y). Enabled cells go through DrawEx; disabled ones get an embossed look
// drawn pixel by pixel. A null canvas or a bad index draws nothing.
void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    if (!canvas || index < 0 || index >= Count())
        return;
    if (enabled) {
        DrawEx(canvas, x, y, index, ILD_NORMAL);
        return;
    }
    // Disabled look: the opaque dark pixels embossed in highlight and shadow.
    TBitmap& img = *images_[index];
    TBitmap& msk = *masks_[index];
    TColor hi = ColorToRGB(clBtnHighlight), sh = ColorToRGB(clBtnShadow);
    // Two passes are used so the shadow pass, drawn at the cell's own place, lies over the
    // highlight pass drawn one pixel down and right. Only the lower-right edge of the highlight
    // stays visible.
    for (int pass = 0; pass < 2; ++pass)
        for (int py = 0; py < height_; ++py)
            for (int px = 0; px < width_; ++px) {
                // Masked-out pixels, which are white in the mask, are left alone.
                if (msk.Pixel(px, py) == clWhite)
                    continue;
                TColor c = img.Pixel(px, py);
                // Light pixels, whose channel sum is 600 or more out of 765, are skipped, so only
                // the darker parts are embossed. White at 765 is skipped; grey (128,128,128) at
                // 384 is drawn.
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 600)
                    continue;
                if (pass == 0)
                    canvas->SetPixel(x + px + 1, y + py + 1, hi);
                else
                    canvas->SetPixel(x + px, y + py, sh);
            }
}

// Draws a cell according to the ILD_ style bits. ILD_MASK copies the mask itself; otherwise the
// cell is copied whole or only through its mask.
void TCustomImageList::DrawEx(TCanvas* canvas, int x, int y, int index, uint32_t style) {
    if (!canvas || index < 0 || index >= Count())
        return;
    TBitmap& img = *images_[index];
    TBitmap& msk = *masks_[index];
    if (style & ILD_MASK) {
        canvas->BitBltFrom(x, y, width_, height_, msk.Canvas(), 0, 0, SRCCOPY);
        return;
    }
    // A masked list draws transparently when it has no background colour or when ILD_TRANSPARENT
    // is asked for.
    bool transparent = Masked && (BkColor == clNone || (style & ILD_TRANSPARENT));
    // With a background colour and no ILD_TRANSPARENT, the cell's rectangle is first filled with
    // BkColor and the cell is then drawn through its mask over that fill. The brush colour is put
    // back afterwards.
    if (!transparent && BkColor != clNone && Masked) {
        TColor old = canvas->Brush()->Color();
        canvas->Brush()->SetColor(BkColor);
        canvas->FillRect(Bounds(x, y, width_, height_));
        canvas->Brush()->SetColor(old);
        transparent = true;
    }
    // An unmasked list copies the whole cell, background and all.
    if (!transparent) {
        canvas->BitBltFrom(x, y, width_, height_, img.Canvas(), 0, 0, SRCCOPY);
        return;
    }
    // Copies, pixel by pixel, every pixel whose mask is not white.
    for (int py = 0; py < height_; ++py)
        for (int px = 0; px < width_; ++px)
            if (msk.Pixel(px, py) != clWhite)
                canvas->SetPixel(x + px, y + py, img.Pixel(px, py));
}

// Both copy methods leave the target untouched for a null target or a bad index.
void TCustomImageList::GetBitmap(int index, TBitmap* image) const {
    if (!image || index < 0 || index >= Count())
        return;
    image->Assign(*images_[index]);
}

void TCustomImageList::GetMask(int index, TBitmap* mask) const {
    if (!mask || index < 0 || index >= Count())
        return;
    mask->Assign(*masks_[index]);
}

// ---------------------------------------------------------------- canvas

const TClassInfo& TCanvas::StaticClassInfo() {
    static const TClassInfo info("TCanvas", &TPersistent::StaticClassInfo(), {}, "Graphics");
    return info;
}

// The canvas owns its pen, brush and font. Font changes refresh the text colour, and brush changes
// refresh the background colour and mode; the two initial calls set these values before any change
// arrives.
TCanvas::TCanvas()
    : pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()),
      font_(std::make_unique<TFont>()) {
    font_->OnChange = [this](TGraphicsObject&) { textColor_ = ColorToRGB(font_->Color()); };
    brush_->OnChange = [this](TGraphicsObject&) { SyncFromObjects(); };
    textColor_ = ColorToRGB(font_->Color());
    SyncFromObjects();
}

TCanvas::TCanvas(QImage* target) : TCanvas() {
    SetTarget(target);
}
TCanvas::~TCanvas() = default;

// Shares another canvas's target, mapping and clip state; the pen, brush, font, colours and saved
// states stay this canvas's own. A null source only drops the target.
void TCanvas::AttachTo(const TCanvas* dc) {
    if (!dc) {
        target_ = nullptr;
        return;
    }
    target_ = dc->target_;
    scale_ = dc->scale_;
    monochrome_ = dc->monochrome_;
    windowOrg_ = dc->windowOrg_;
    viewportOrg_ = dc->viewportOrg_;
    hasClip_ = dc->hasClip_;
    clip_ = dc->clip_;
}

// A solid brush gives an opaque background of the brush colour. Any other style gives a
// transparent background mode, with the background colour set to the bitwise complement of the
// brush colour within 24 bits, so white gives black.
void TCanvas::SyncFromObjects() {
    if (brush_->Style() == TBrushStyle::bsSolid) {
        bkColor_ = ColorToRGB(brush_->Color());
        bkMode_ = OPAQUE;
    } else {
        bkColor_ = ~ColorToRGB(brush_->Color()) & 0xFFFFFF;
        bkMode_ = TRANSPARENT;
    }
}

void TCanvas::Changed() {
    if (OnChange)
        OnChange(*this);
}

// Each of the three DC setters returns the previous value, converting only the colours to RGB, so
// a caller can put the old value back.
TColor TCanvas::SetTextColorDC(TColor color) {
    TColor old = textColor_;
    textColor_ = ColorToRGB(color);
    return old;
}
TColor TCanvas::SetBkColorDC(TColor color) {
    TColor old = bkColor_;
    bkColor_ = ColorToRGB(color);
    return old;
}
int TCanvas::SetBkModeDC(int mode) {
    int old = bkMode_;
    bkMode_ = mode;
    return old;
}

// A null rectangle removes clipping; otherwise the rectangle is kept in view coordinates,
// converted by ToViewRect.
void TCanvas::SetClipRect(const TRect* r) {
    hasClip_ = r != nullptr;
    if (r)
        clip_ = ToViewRect(*r);
}

// Narrows an existing clip to its overlap with r, or starts clipping at r when there was no clip.
void TCanvas::IntersectClip(const TRect& r) {
    TRect dr = ToViewRect(r);
    if (hasClip_) {
        TRect out;
        IntersectRect(out, clip_, dr);
        clip_ = out;
    } else {
        clip_ = dr;
        hasClip_ = true;
    }
}

// Returns the clip in logical coordinates by shifting it back by the window origin minus the
// viewport origin.
TRect TCanvas::ClipRect() const {
    TRect d = ViewClip();
    OffsetRect(d, windowOrg_.X - viewportOrg_.X, windowOrg_.Y - viewportOrg_.Y);
    return d;
}

// Pushes a copy of the current state, pen, brush and font included, and returns the stack depth,
// which is the 1-based level RestoreDC takes.
int TCanvas::SaveDC() {
    State s{textColor_, bkColor_, bkMode_, windowOrg_, viewportOrg_, hasClip_,
            clip_,      {},       {},      {},         penPos_,      CopyMode};
    s.font.Assign(*font_);
    s.pen.Assign(*pen_);
    s.brush.Assign(*brush_);
    saved_.push_back(std::move(s));
    return static_cast<int>(saved_.size());
}

// Accepts a 1-based level, or a negative one counted from the top: with three saved states, -1
// means 3 and -3 means 1. Anything outside 1..n returns false and changes nothing.
bool TCanvas::RestoreDC(int saved) {
    int n = static_cast<int>(saved_.size());
    if (saved < 0)
        saved = n + 1 + saved;
    if (saved < 1 || saved > n)
        return false;
    State s = std::move(saved_[static_cast<size_t>(saved - 1)]);
    // The chosen state and every state saved after it are dropped.
    saved_.resize(static_cast<size_t>(saved - 1));
    // The objects are restored before the colours because their Assign calls fire the font and
    // brush handlers, which overwrite textColor_, bkColor_ and bkMode_. The saved values have to
    // be written after those handlers run.
    font_->Assign(s.font);
    pen_->Assign(s.pen);
    brush_->Assign(s.brush);
    textColor_ = s.textColor;
    bkColor_ = s.bkColor;
    bkMode_ = s.bkMode;
    windowOrg_ = s.windowOrg;
    viewportOrg_ = s.viewportOrg;
    hasClip_ = s.hasClip;
    clip_ = s.clip;
    penPos_ = s.penPos;
    CopyMode = s.copyMode;
    return true;
}
