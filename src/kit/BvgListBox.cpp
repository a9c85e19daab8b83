/*
 * Draws and measures every item itself, with two looks (normal and selected) that each carry a
 * font, colour, bevel, gradient and text style, plus optional pictures from an image list and a
 * wallpaper. The owner-draw style makes the box ask for each row's height through CN_MEASUREITEM,
 * answered by MeasureItemText. That function reuses bevel and text rectangles cached in measure_
 * by UpdateMeasureRects until the width, the picture width or the looks change. Painting arrives
 * one item at a time through CN_DRAWITEM in DrawOneItem. There, raising OnChange and remeasuring
 * after a width change are both put off by posting a private message, and a flag keeps at most one
 * of each pending. MouseMove and MouseLeft keep the hot row; DoStartDrag builds the drag picture
 * that GetDragImages hands out.
 */
#include "BvgListBox.h"

#include "BvgUtils.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ScopeExit.h"

#include <algorithm>

namespace {

// What a bevel adds to an item's height: one pixel per cut, two when bold.
int BevelExtra(const TBvgListBoxItemStyle& a, const TBvgListBoxItemStyle& b) {
    // Both looks are combined so a row is as high whether or not it is selected. Example: normal
    // look with a lowered inner and raised outer cut, selected look bold with no cuts and a text
    // style: bold counts for both cuts, 2 + 2, plus 2 for the style, so 6.
    int extra = 0;
    const bool bold = a.Bevel()->Bold() || b.Bevel()->Bold();
    if (a.Bevel()->Inner() != TBevelCut::bvNone || b.Bevel()->Inner() != TBevelCut::bvNone)
        extra += bold ? 2 : 1;
    if (a.Bevel()->Outer() != TBevelCut::bvNone || b.Bevel()->Outer() != TBevelCut::bvNone)
        extra += bold ? 2 : 1;
    if (a.TextStyle() != TglTextStyle::fstNone || b.TextStyle() != TglTextStyle::fstNone)
        extra += 2;
    return extra;
}

} // namespace

// Built once on first call; it names the class, links it to the base class's info and gives its
// unit name.
const TClassInfo& TBvgListBox::StaticClassInfo() {
    static const TClassInfo info("TBvgListBox", &TCustomListBox::StaticClassInfo(), {},
                                 "BvgListBox");
    return info;
}

TBvgListBox::TBvgListBox(TComponent* owner)
    : TCustomListBox(owner), itemStyle_(std::make_unique<TBvgListBoxItemStyle>()),
      itemSelStyle_(std::make_unique<TBvgListBoxItemStyle>()),
      glyphsAlign_(std::make_unique<TBvg2DAlign>()), textAlign_(std::make_unique<TBvg2DAlign>()),
      changeGlyphColor_(std::make_unique<TBvgTwainColors>()),
      wallpaper_(std::make_unique<TBitmap>()), glyphBitmap_(std::make_unique<TBitmap>()),
      dragImages_(std::make_unique<TDragImageList>(nullptr, 32, 32)) {
    // Lets drag images stay visible while a drag passes over the box.
    ControlStyle |= csDisplayDragImage;
    localColors_ = new TBvg3DLocalColors(this);
    // Normal and selected items start alike: black text, no relief, no bevel.
    for (TBvgListBoxItemStyle* s : {itemStyle_.get(), itemSelStyle_.get()}) {
        s->Font()->Assign(*Font());
        s->Font()->SetColor(clBlack);
    }
    changeGlyphColor_->SetFromColor(clBlack);
    changeGlyphColor_->SetToColor(clWhite);
    // The five style objects share one handler, so any change to them recomputes the text format,
    // drops the cached heights and repaints.
    auto changed = [this](TObject*) { StyleChanged(); };
    itemStyle_->SetOnChanged(changed);
    itemSelStyle_->SetOnChanged(changed);
    glyphsAlign_->OnChanged = changed;
    textAlign_->OnChanged = changed;
    changeGlyphColor_->OnChanged = changed;
    // The format is ready before the owner-draw style is set, since that style is what starts the
    // measure and draw requests.
    CalcTextFormat();
    SetStyle(TListBoxStyle::lbOwnerDrawVariable);
}

TBvgListBox::~TBvgListBox() {
    Destroying();
    // The style objects outlive this body (members are freed after it) and their handlers capture
    // this; detaching them stops a late change from calling StyleChanged on a half-destroyed box.
    itemStyle_->SetOnChanged(nullptr);
    itemSelStyle_->SetOnChanged(nullptr);
    glyphsAlign_->OnChanged = nullptr;
    textAlign_->OnChanged = nullptr;
    changeGlyphColor_->OnChanged = nullptr;
    DestroyWnd();
}

// ---------------------------------------------------------------- properties

void TBvgListBox::StyleChanged() {
    // While loading, many properties arrive one by one; Loaded does the format and remeasure once
    // at the end.
    if (IsLoading())
        return;
    CalcTextFormat();
    RemeasureItems();
    Invalidate();
}

void TBvgListBox::CalcTextFormat() {
    // DT_NOPREFIX keeps an '&' in item text as a plain character. Example: word wrap on, text
    // centred both ways gives DT_NOPREFIX | DT_WORDBREAK | DT_CENTER | DT_VCENTER; left and top
    // add no flag.
    textFormat_ = DT_NOPREFIX | ((options_ & fboWordWrap) ? DT_WORDBREAK : DT_SINGLELINE);
    switch (textAlign_->Horizontal()) {
    case TglHorAlign::fhaCenter:
        textFormat_ |= DT_CENTER;
        break;
    case TglHorAlign::fhaRight:
        textFormat_ |= DT_RIGHT;
        break;
    default:
        break;
    }
    switch (textAlign_->Vertical()) {
    case TglVertAlign::fvaCenter:
        textFormat_ |= DT_VCENTER;
        break;
    case TglVertAlign::fvaBottom:
        textFormat_ |= DT_BOTTOM;
        break;
    default:
        break;
    }
}

void TBvgListBox::SetGlyphs(TCustomImageList* value) {
    if (value == glyphs_)
        return;
    glyphs_ = value;
    RemeasureItems();
    Invalidate();
}

void TBvgListBox::SetNumGlyphs(int value) {
    // Zero or negative counts are ignored. No remeasure is needed: the count only decides which
    // items show a picture, not how high rows are.
    if (value <= 0 || value == numGlyphs_)
        return;
    numGlyphs_ = value;
    Invalidate();
}

void TBvgListBox::SetItemHeight(int value) {
    // Negative values become 0, and 0 means heights come from the text (MeasureItemText uses the
    // fixed height only when above 0).
    value = std::max(0, value);
    if (value == fixedItemHeight_)
        return;
    fixedItemHeight_ = value;
    RemeasureItems();
}

void TBvgListBox::SetAutoTransparentColor(TglAutoTransparentColor value) {
    if (value == autoTransparentColor_)
        return;
    autoTransparentColor_ = value;
    Invalidate();
}

void TBvgListBox::SetTransparentColor(TColor value) {
    if (value == transparentColor_)
        return;
    transparentColor_ = value;
    // The stored colour is only drawn with under ftcUser, so other modes need no repaint.
    if (autoTransparentColor_ == TglAutoTransparentColor::ftcUser)
        Invalidate();
}

void TBvgListBox::SetHotTrackColor(TColor value) {
    if (value == hotTrackColor_)
        return;
    hotTrackColor_ = value;
    // Only the hot row shows this colour, so only it is repainted.
    InvalidateItem(hotIndex_);
}

void TBvgListBox::SetWallpaper(const TBitmap& value) {
    wallpaper_->Assign(value);
    Invalidate();
}

void TBvgListBox::SetWallpaperImage(TImage* value) {
    if (value == wallpaperImage_)
        return;
    // Free notification makes Notification clear the pointer when the image is destroyed before
    // the box.
    if (wallpaperImage_)
        wallpaperImage_->RemoveFreeNotification(this);
    wallpaperImage_ = value;
    if (value)
        value->FreeNotification(this);
    Invalidate();
}

void TBvgListBox::SetWallpaperOption(TglLBWallpaperOption value) {
    if (value == wallpaperOption_)
        return;
    wallpaperOption_ = value;
    Invalidate();
}

void TBvgListBox::SetOptions(TglListBoxOptions value) {
    if (value == options_)
        return;
    options_ = value;
    CalcTextFormat();
    RemeasureItems();
    Invalidate();
}

void TBvgListBox::Notification(TComponent* component, TOperation operation) {
    TCustomListBox::Notification(component, operation);
    if (operation == TOperation::opRemove && component == wallpaperImage_)
        wallpaperImage_ = nullptr;
}

void TBvgListBox::Loaded() {
    TCustomListBox::Loaded();
    // The item style's font, as loaded, replaces the box's own font.
    Font()->Assign(*itemStyle_->Font());
    CalcTextFormat();
    // The copy is taken once at load time; since wallpaper_ then holds a picture, WallpaperInUse
    // prefers it over any linked image.
    if (options_ & fboTransparent) {
        // What lies under the box becomes its wallpaper.
        wallpaper_->SetSize(Width(), Height());
        PaintParentBackground(this, BoundsRect(), wallpaper_->Canvas());
    }
    RemeasureItems();
}

int TBvgListBox::GetSelCount() const {
    // Scans every item, so the cost grows with the item count.
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += Selected(i) ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- measuring

void TBvgListBox::RemeasureItems() {
    // Marking the cache stale makes the next measure redraw the bevels on the scratch picture.
    measure_.Valid = false;
    // The box forgets the heights it knows and asks for each again when it lays the rows out;
    // items, selection and the current item stay where they are.
    RemeasureAll();
}

int TBvgListBox::PictureWidth() const {
    return glyphs_ && glyphs_->Count() > 0 ? glyphs_->Width() : 0;
}

TRect TBvgListBox::TextRectOf(TRect r, TBvgListBoxItemStyle* style, HDC dc, TColor itemColor,
                              bool transparent) const {
    // The bevel is drawn one pixel in from the left, right and bottom edges, so those edge columns
    // and row stay unpainted; the inset is undone on the returned inner rectangle.
    r.Left += 1;
    r.Right -= 1;
    r.Bottom -= 1;
    TBvgBevelOptions* bevel = style->Bevel();
    const bool local = (options_ & fboAutoCtl3DColors) != 0;
    // With automatic 3D colours the bevel's shades come from the item colour; the scope guard
    // restores the previous colours when the function returns, including on an exception, and
    // holds null (doing nothing) otherwise.
    if (local) {
        localColors_->DeriveFromBase(itemColor);
        localColors_->MakeCurrent();
    }
    TScopeExit restore([colors = local ? localColors_ : nullptr] {
        if (colors)
            colors->RestorePrevious();
    });
    r = DrawBevelBox(dc, r, bevel->Sides(), bevel->Inner(), bevel->Outer(), bevel->Bold(),
                     itemColor, transparent);
    r.Left -= 1;
    r.Right += 1;
    r.Bottom += 1;
    return r;
}

void TBvgListBox::UpdateMeasureRects(int width, int pictureWidth) {
    if (measure_.Valid && measure_.Width == width && measure_.PictureWidth == pictureWidth)
        return;
    // The bevels take the same room whatever the text: found once by drawing them on a
    // scratch picture, then used for every item until the looks or the width change.
    constexpr int kScratch = 40;
    // Frame becomes the vertical room the bevel takes: a bevel leaving an inner rectangle 36 high
    // out of 40 gives 4. The larger of the two looks is kept.
    TBitmap scratch(width, kScratch);
    measure_.Frame = 0;
    TBvgListBoxItemStyle* styles[] = {itemStyle_.get(), itemSelStyle_.get()};
    for (int k = 0; k < 2; ++k) {
        TRect r = TextRectOf(Rect(0, 0, width, kScratch), styles[k], scratch.Canvas(),
                             styles[k]->Color(), true);
        measure_.Frame = std::max(measure_.Frame, kScratch - r.Height());
        if ((options_ & fboExcludeGlyphs) && pictureWidth > 0) {
            if (glyphsAlign_->Horizontal() == TglHorAlign::fhaLeft)
                r.Left += pictureWidth;
            else if (glyphsAlign_->Horizontal() == TglHorAlign::fhaRight)
                r.Right -= pictureWidth;
        }
        // Only the horizontal span is kept; the offsets +1 and -2 match the text rectangle in
        // DrawOneItem, and the max keeps it at least one pixel wide. Example: inner 3..197 with a
        // 16-wide left picture excluded gives 20..195.
        measure_.Text[k] = Rect(r.Left + 1, 0, std::max(r.Left + 2, r.Right - 2), 0);
    }
    measure_.Width = width;
    measure_.PictureWidth = pictureWidth;
    measure_.Valid = true;
}

bool TBvgListBox::WidthChangedSinceMeasure() const {
    // Only wrapped text grows or shrinks with the width.
    return (options_ & fboWordWrap) && fixedItemHeight_ <= 0 && measure_.Valid &&
           measure_.Width != std::max(1, ItemWidth());
}

int TBvgListBox::MeasureItemText(int index) {
    if (fixedItemHeight_ > 0)
        return fixedItemHeight_;
    // An index outside the list is measured as empty text.
    const std::string& text = index >= 0 && index < Count() ? Items()->Get(index) : std::string();
    UpdateMeasureRects(std::max(1, ItemWidth()), PictureWidth());
    if (!measureBitmap_)
        measureBitmap_ = std::make_unique<TBitmap>(1, 1);
    TCanvas* c = measureBitmap_->Canvas();
    // DT_CALCRECT with a zero-height rectangle makes DrawTextW only compute the height the text
    // needs, writing it into t's bottom.
    const uint32_t format =
        DT_CALCRECT | DT_NOPREFIX | ((options_ & fboWordWrap) ? DT_WORDBREAK : DT_SINGLELINE);
    int textHeight = 0;
    // Each look is measured in the rectangle and font it is drawn in; the item is as high as
    // the higher of the two, so a selected item's bolder font never runs out of its row.
    TBvgListBoxItemStyle* styles[] = {itemStyle_.get(), itemSelStyle_.get()};
    for (int k = 0; k < 2; ++k) {
        TRect t = measure_.Text[k];
        c->Font()->Assign(*styles[k]->Font());
        c->DrawTextW(text, t, format);
        // If nothing was measured (bottom left at 0), a 14-pixel line is assumed.
        textHeight = std::max(textHeight, t.Bottom > 0 ? t.Height() : 14);
    }
    // Example: texts measure 16 and 18, so 18, plus a bevel extra of 4 gives 22; a 24-high picture
    // with Frame 4 raises it to max(22, 29) = 29.
    int height = textHeight + BevelExtra(*itemStyle_, *itemSelStyle_);
    // A picture is drawn one pixel in from the bevel; it never covers the item's frame.
    if (glyphs_ && glyphs_->Count() > 0)
        height = std::max(height, glyphs_->Height() + measure_.Frame + 1);
    return height;
}

// ---------------------------------------------------------------- drawing

TBitmap* TBvgListBox::WallpaperInUse() const {
    // The box's own wallpaper wins over the linked image.
    if (BitmapHasImage(wallpaper_.get()))
        return wallpaper_.get();
    if (wallpaperImage_ && BitmapHasImage(wallpaperImage_->Picture()))
        return wallpaperImage_->Picture();
    return nullptr;
}

int TBvgListBox::PictureIndex(int item) const {
    if (!glyphs_)
        return -1;
    // With fboSingleGlyph every item shows picture 0; otherwise item i shows picture i only while
    // i is below numGlyphs_. Example: NumGlyphs 3 and a list of 2 pictures: item 2 asks for
    // picture 2, which is out of range, so -1.
    const int index = (options_ & fboSingleGlyph) ? 0 : (item < numGlyphs_ ? item : -1);
    // A picture the list does not hold draws nothing.
    return index >= 0 && index < glyphs_->Count() ? index : -1;
}

void TBvgListBox::DrawWallpaper(HDC dc, const TRect& r, int index) {
    TBitmap* wp = WallpaperInUse();
    // Empty rectangles are skipped; they would also make tiling below pointless.
    if (!wp || r.Width() <= 0 || r.Height() <= 0)
        return;
    switch (wallpaperOption_) {
    case TglLBWallpaperOption::fwlStretch:
        dc->StretchDraw(r, wp);
        break;
    case TglLBWallpaperOption::fwlTile:
        // Tiles start at the item's corner and the last ones are clipped: a 100-wide item with a
        // 40-wide picture copies widths 40, 40 and 20.
        for (int y = r.Top; y < r.Bottom; y += wp->Height())
            for (int x = r.Left; x < r.Right; x += wp->Width()) {
                const int w = std::min(wp->Width(), r.Right - x);
                const int h = std::min(wp->Height(), r.Bottom - y);
                dc->CopyRect(Rect(x, y, x + w, y + h), wp->Canvas(), Rect(0, 0, w, h));
            }
        break;
    case TglLBWallpaperOption::fwlGlobal: {
        // The part of one picture behind the whole box that lies at this item.
        TRect src = Rect(r.Left + 1, r.Top, r.Right, r.Bottom);
        // Source and destination share coordinates, so the picture stays fixed to the box and each
        // row shows its own slice.
        dc->CopyRect(src, wp->Canvas(), src);
        // After the last row, the empty area down to the box's bottom gets its slice too.
        if (index == Count() - 1 && r.Bottom < Height()) {
            TRect rest = Rect(r.Left, r.Bottom, r.Right, Height());
            dc->CopyRect(rest, wp->Canvas(), rest);
        }
        break;
    }
    case TglLBWallpaperOption::fwlNone: {
        // The picture is copied once from its top-left corner, cut to the item's size.
        const int w = std::min(wp->Width(), r.Width());
        const int h = std::min(wp->Height(), r.Height());
        dc->CopyRect(Rect(r.Left, r.Top, r.Left + w, r.Top + h), wp->Canvas(), Rect(0, 0, w, h));
        break;
    }
    }
}

void TBvgListBox::DrawOneItem(TDrawItemStruct& dis) {
    if (Count() == 0 || !dis.hDC)
        return;
    TBitmap* wallpaper = WallpaperInUse();
    const int index = static_cast<int>(dis.itemID);
    // A negative item id means there is no item to draw; the whole box gets the wallpaper
    // stretched over it.
    if (index < 0) {
        if (wallpaper)
            dis.hDC->StretchDraw(Rect(0, 0, Width(), Height()), wallpaper);
        return;
    }
    // Wrapped rows measured for another width (a scroll bar came or went, the box was
    // resized) would cut their text: measure them again once this paint is over.
    if (!remeasurePosted_ && WidthChangedSinceMeasure()) {
        remeasurePosted_ = true;
        PostMessage(this, CM_BVGLISTREMEASURE, 0, 0);
    }
    // The selected bit alone decides; focus, hot-light or any other bit changes nothing.
    const bool selected = (dis.itemState & ODS_SELECTED) != 0;
    TBvgListBoxItemStyle* style = selected ? itemSelStyle_.get() : itemStyle_.get();
    // A selected item hides the wallpaper when its colour differs, so the selection colour stays
    // visible.
    const bool showWallpaper =
        wallpaper && (!selected || itemStyle_->Color() == itemSelStyle_->Color());

    HDC dc = dis.hDC;
    TRect itemRect = dis.rcItem;
    std::unique_ptr<TBitmap> buffer;
    if (options_ & fboBufferedDraw) {
        // At the screen's device pixels, so the item's text stays as sharp as unbuffered; it
        // starts as what lies there, since the item leaves its edge columns unpainted and a
        // fresh picture would show them black.
        buffer =
            std::make_unique<TBitmap>(itemRect.Width(), itemRect.Height(), dis.hDC->DeviceScale());
        buffer->Canvas()->BitBltFrom(0, 0, itemRect.Width(), itemRect.Height(), dis.hDC,
                                     itemRect.Left, itemRect.Top, SRCCOPY);
        dc = buffer->Canvas();
        itemRect = Rect(0, 0, itemRect.Width(), itemRect.Height());
    }

    TColor itemColor = style->Color();
    if (OnGetItemColor)
        OnGetItemColor(this, index, itemColor);
    // showWallpaper is passed as transparent so the bevel leaves the background for the wallpaper
    // to fill.
    TRect r = TextRectOf(itemRect, style, dc, itemColor, showWallpaper);

    TBvgGradient* gradient = style->Gradient();
    if (gradient->Active()) {
        const TColor from = gradient->FromColor(), to = gradient->ToColor();
        // Negative colour values are never used as gradient ends.
        if ((options_ & fboItemColorAsGradientFrom) && itemColor >= 0)
            gradient->SetFromColor(itemColor);
        if ((options_ & fboItemColorAsGradientTo) && itemColor >= 0)
            gradient->SetToColor(itemColor);
        FillGradientRect(dc, r, gradient);
        // The item colour stands in for this fill only; the style keeps its own colours.
        const TNotifyEvent quiet = gradient->OnChanged;
        gradient->OnChanged = nullptr;
        gradient->SetFromColor(from);
        gradient->SetToColor(to);
        gradient->OnChanged = quiet;
    }
    if (showWallpaper)
        DrawWallpaper(dc, r, index);

    const int pw = PictureWidth();
    if (pw > 0) {
        const int ph = glyphs_->Height();
        // The picture sits one pixel in from the inner rectangle. Example: inner width 100,
        // picture 16, centred: gx = r.Left + 1 + 42.
        int gx = r.Left + 1, gy = r.Top + 1;
        const int w = r.Width(), h = r.Height();
        if (glyphsAlign_->Horizontal() == TglHorAlign::fhaCenter)
            gx += (w - pw) / 2;
        else if (glyphsAlign_->Horizontal() == TglHorAlign::fhaRight)
            gx += w - pw - 1;
        if (glyphsAlign_->Vertical() == TglVertAlign::fvaCenter)
            gy += (h - ph) / 2;
        else if (glyphsAlign_->Vertical() == TglVertAlign::fvaBottom)
            gy += h - ph - 1;
        if (const int picture = PictureIndex(index); picture >= 0) {
            // One scratch bitmap is reused for every item's picture.
            glyphs_->GetBitmap(picture, glyphBitmap_.get());
            // On selected items one colour of the picture is swapped for another; the constructor
            // sets black to white.
            if (selected && (options_ & fboChangeGlyphColor))
                ReplaceBitmapColor(glyphBitmap_.get(), changeGlyphColor_->FromColor(),
                                   changeGlyphColor_->ToColor());
            const TColor transparent =
                autoTransparentColor_ == TglAutoTransparentColor::ftcUser
                    ? transparentColor_
                    : GetAutoTransparentColor(glyphBitmap_.get(), autoTransparentColor_);
            PaintBitmap(dc, glyphBitmap_.get(), Rect(gx, gy, gx + pw, gy + ph), 0, 0, fopNone,
                        fdsNormal, true, transparent);
        }
        // Mirrors UpdateMeasureRects so text is drawn in the span it was measured in; the room is
        // taken even when this item shows no picture.
        if (options_ & fboExcludeGlyphs) {
            if (glyphsAlign_->Horizontal() == TglHorAlign::fhaLeft)
                r.Left += pw;
            else if (glyphsAlign_->Horizontal() == TglHorAlign::fhaRight)
                r.Right -= pw;
        }
    }

    if (!(options_ & fboHideText)) {
        TRect t = Rect(r.Left + 1, r.Top, r.Right - 2, r.Bottom);
        // The handler's colour is written into the style's font itself, so it stays for later
        // items until the handler sets another.
        if (OnGetItemFontColor) {
            TColor color = style->Font()->Color();
            OnGetItemFontColor(this, index, color);
            style->Font()->SetColor(color);
        }
        TFont font;
        font.Assign(*style->Font());
        // The chosen line keeps its own colours under the pointer: the hot colour on the
        // selection's background would make it unreadable.
        if (index == hotIndex_ && !selected)
            font.SetColor(hotTrackColor_);
        // A line never shows part of a line of text: one line is cut with "…" at its end;
        // wrapped text that the item cannot hold shows the whole lines that fit, and one
        // line cut with "…" when only one fits.
        const std::string& text = Items()->Get(index);
        uint32_t format = textFormat_;
        if (format & DT_WORDBREAK) {
            dc->Font()->Assign(font);
            TRect calc = Rect(t.Left, t.Top, t.Right, t.Top);
            dc->DrawTextW(text, calc, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
            const int lineHeight = std::max(1, dc->TextHeight("Ag"));
            if (calc.Height() > t.Height()) {
                const int lines = t.Height() / lineHeight;
                if (lines <= 1) {
                    format = (format & ~static_cast<uint32_t>(DT_WORDBREAK | DT_BOTTOM)) |
                             DT_SINGLELINE | DT_VCENTER;
                } else {
                    t.Top += (t.Height() - lines * lineHeight) / 2;
                    t.Bottom = t.Top + lines * lineHeight;
                    format &= ~static_cast<uint32_t>(DT_VCENTER | DT_BOTTOM);
                }
            }
        }
        if (format & DT_SINGLELINE)
            format |= DT_END_ELLIPSIS;
        DrawStyledTextInRect(dc, t, text, style->TextStyle(), &font, format);
    }

    // The buffer is copied back before the focus frame, which would otherwise be painted over.
    if (buffer)
        dis.hDC->Draw(dis.rcItem.Left, dis.rcItem.Top, buffer.get());
    if ((options_ & fboShowFocus) && (dis.itemState & ODS_FOCUS))
        dis.hDC->DrawFocusRect(dis.rcItem);
    if (OnDrawItemDone)
        OnDrawItemDone(this, dis);
    // Not raised here: Qt is still painting the box, and a handler that frees it would
    // leave the paint working on freed memory.
    if (OnChange && ItemIndex() != lastSelIndex_ && !changePosted_) {
        changePosted_ = true;
        PostMessage(this, CM_BVGLISTCHANGE, 0, 0);
    }
}

void TBvgListBox::RaiseChange() {
    // Cleared first so a change made inside the handler can post again.
    changePosted_ = false;
    if (!OnChange || ItemIndex() == lastSelIndex_)
        return;
    oldSelIndex_ = lastSelIndex_;
    lastSelIndex_ = ItemIndex();
    // The last thing done: the handler may free the box, and with it OnChange itself.
    const TglLBChangeEvent handler = OnChange;
    handler(this, oldSelIndex_, lastSelIndex_);
}

bool TBvgListBox::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case CN_DRAWITEM:
        // The item is drawn here in full; returning true keeps the base class from drawing it too.
        if (auto* dis = reinterpret_cast<TDrawItemStruct*>(m.LParam))
            DrawOneItem(*dis);
        m.Result = 1;
        return true;
    case CN_MEASUREITEM:
        // While loading, the height is left as the request gave it; Loaded remeasures every row.
        if (auto* mis = reinterpret_cast<TMeasureItemStruct*>(m.LParam); mis && !IsLoading())
            mis->itemHeight = static_cast<uint32_t>(MeasureItemText(static_cast<int>(mis->itemID)));
        m.Result = 1;
        return true;
    case CM_MOUSELEAVE:
        // The base class handles the leave first; then the hot row is cleared and repainted.
        TCustomListBox::HandleMessage(m);
        MouseLeft();
        return true;
    case CM_BVGLISTCHANGE:
        RaiseChange();
        return true;
    case CM_BVGLISTREMEASURE:
        // The width may have returned to the measured one while the message waited, so it is
        // checked again.
        remeasurePosted_ = false;
        if (WidthChangedSinceMeasure())
            RemeasureItems();
        return true;
    default:
        return TCustomListBox::HandleMessage(m);
    }
}

// ---------------------------------------------------------------- hot tracking

void TBvgListBox::MouseMove(TShiftState shift, int x, int y) {
    TCustomListBox::MouseMove(shift, x, y);
    if (!(options_ & (fboHotTrack | fboHotTrackSelect)))
        return;
    const int at = ItemAtPos({x, y}, true);
    if (at == hotIndex_)
        return;
    // In this mode the pointer moves the selection and the whole box repaints; hotIndex_ is not
    // updated.
    if (options_ & fboHotTrackSelect) {
        if (at >= 0) {
            SetItemIndex(at);
            Invalidate();
        }
        return;
    }
    const int old = hotIndex_;
    hotIndex_ = at;
    InvalidateItem(old);
    InvalidateItem(at);
}

void TBvgListBox::MouseLeft() {
    if (hotIndex_ < 0)
        return;
    const int old = hotIndex_;
    hotIndex_ = -1;
    InvalidateItem(old);
}

// ---------------------------------------------------------------- drag image

void TBvgListBox::DoStartDrag(TDragObject*& dragObject) {
    TCustomListBox::DoStartDrag(dragObject);
    // Cleared first so GetDragImages returns null when there is no current item.
    dragImages_->Clear();
    const int index = ItemIndex();
    if (index < 0 || index >= Count())
        return;
    const TRect itemRect = ItemRect(index);
    TBitmap bitmap(std::max(1, itemRect.Width()), std::max(1, itemRect.Height()));
    TColor transparent = clWhite;
    const TPoint mouse = ScreenToClient(Mouse->CursorPos());
    // The hot spot is the pointer's offset inside the item, so the picture stays where it was
    // grabbed.
    int hotX = mouse.X - itemRect.Left, hotY = mouse.Y - itemRect.Top;
    if (OnGetDragImage) {
        OnGetDragImage(this, &bitmap, transparent, hotX, hotY);
    } else {
        TCanvas* c = bitmap.Canvas();
        // The white fill equals the default transparent colour, so only the focus frame and text
        // show while dragging.
        c->Brush()->SetColor(clWhite);
        c->FillRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
        c->Font()->Assign(*itemSelStyle_->Font());
        c->DrawFocusRect(Rect(0, 0, bitmap.Width(), bitmap.Height()));
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->TextOut(1, 1, Items()->Get(index));
    }
    dragImages_->SetSize(bitmap.Width(), bitmap.Height());
    dragImages_->AddMasked(&bitmap, transparent);
    dragImages_->SetDragImage(0, hotX, hotY);
}

TDragImageList* TBvgListBox::GetDragImages() {
    return dragImages_->Count() > 0 ? dragImages_.get() : nullptr;
}
