/*
 * Measures and paints owner-drawn menu items for the Bv main and popup menus. The base painter
 * takes its menu through SetMenu and reads the canvas, image lists, margins and events from it.
 * Measure and Paint each start with PreparePaint, which fills item_, state_, glyph_, numGlyphs_
 * and imageIndex_, and every drawing helper after it reads those fields. Paint splits a drop-down
 * item into a check-mark column, an image column with margins, and a text-and-short-cut column,
 * then calls virtual hooks for each part. The standard, owner-draw, button, office and XP painters
 * override those hooks or the margins to give each look.
 */
#include "BvMenuItemPainters.h"

#include "BvDrawUtils.h"
#include "WinApi.h"

#include <algorithm>
#include <iostream>

namespace {

// DT_CALCRECT makes DrawText only widen the rectangle to fit the text, without drawing it.
constexpr uint32_t kCalcTextFlags = DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS;
constexpr uint32_t kItemTextFlags = DT_SINGLELINE | DT_EXPANDTABS;
constexpr uint32_t kRopDisabledMono = 0x00E20746;
// The room left between the widest caption and the short-cut column. It is measured with the
// canvas font, so its width in pixels follows the font.
const std::string kShortCutGap(8, ' ');
const std::string kSubmenuGap(2, ' ');

// Measures through DrawText rather than TextWidth, so the "&" accelerator prefix is not counted
// and tabs are expanded. A single-line calc rect starting at zero ends at the text width.
int CaptionWidth(TCanvas* canvas, const std::string& caption) {
    TRect r{0, 0, 0, 0};
    canvas->DrawTextW(caption, r, kCalcTextFlags);
    return r.Right - r.Left;
}

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
}

} // namespace

// ---------------------------------------------------------------- the base painter

const TClassInfo& TBvCustomMenuItemPainter::StaticClassInfo() {
    // Registers the painter under TComponent in the "BvMenus" group; the static local is built
    // once, on first call.
    static const TClassInfo info("TBvCustomMenuItemPainter", &TComponent::StaticClassInfo(), {},
                                 "BvMenus");
    return info;
}

// The painter owns its image margin and image size objects. UpdateFieldsFromMenu later overwrites
// them from the menu.
TBvCustomMenuItemPainter::TBvCustomMenuItemPainter(TComponent* owner)
    : TComponent(owner), imageMargin_(std::make_unique<TBvImageMargin>()),
      imageSize_(std::make_unique<TBvMenuImageSize>()) {}

TBvCustomMenuItemPainter::~TBvCustomMenuItemPainter() {
    Destroying();
}

// Only a TBvMainMenu or a TBvPopupMenu is kept. Any other component, null included, clears menu_,
// and then Canvas returns null and the drawing methods return early.
void TBvCustomMenuItemPainter::SetMenu(TComponent* menu) {
    if (auto* m = dynamic_cast<TBvMainMenu*>(menu))
        menu_ = m;
    else if (auto* p = dynamic_cast<TBvPopupMenu*>(menu))
        menu_ = p;
    else
        menu_ = nullptr;
}

TCanvas* TBvCustomMenuItemPainter::Canvas() const {
    return menu_ ? menu_->Canvas() : nullptr;
}

// True only when the list exists and imageIndex_ is inside it: with three images, index 3 or -1
// gives false. The hot and disabled variants below apply the same test to their own lists.
bool TBvCustomMenuItemPainter::HasImage() const {
    TCustomImageList* list = menu_ ? menu_->Images() : nullptr;
    return list && imageIndex_ >= 0 && imageIndex_ < list->Count();
}
bool TBvCustomMenuItemPainter::HasHotImage() const {
    TCustomImageList* list = menu_ ? menu_->HotImages() : nullptr;
    return list && imageIndex_ >= 0 && imageIndex_ < list->Count();
}
bool TBvCustomMenuItemPainter::HasDisabledImage() const {
    TCustomImageList* list = menu_ ? menu_->DisabledImages() : nullptr;
    return list && imageIndex_ >= 0 && imageIndex_ < list->Count();
}

// When check marks are hidden the column has zero size, so Measure, LayOut and the XP separator
// drop it from their sums.
int TBvCustomMenuItemPainter::GetCheckMarkHeight() {
    return ShowCheckMarks() ? GetSystemMetrics(SM_CYMENUCHECK) : 0;
}
int TBvCustomMenuItemPainter::GetCheckMarkWidth() {
    return ShowCheckMarks() ? GetSystemMetrics(SM_CXMENUCHECK) : 0;
}

bool TBvCustomMenuItemPainter::UseDisabledShadow() {
    // A selected item gets the raised look only where grey text would vanish into the highlight.
    return !Selected() || ColorToRGB(clGrayText) == ColorToRGB(clHighlight);
}

// Selected items use clGrayText and other items clBtnShadow; DrawDisabledImage and
// DrawPatternFrame use this too.
TColor TBvCustomMenuItemPainter::GetGrayedTextColor() {
    return Selected() ? clGrayText : clBtnShadow;
}

// The menu's image list wins even for items with no image, so every item of the menu keeps the
// same image column. Only without a list does the item's glyph, then the configured ImageSize,
// decide.
int TBvCustomMenuItemPainter::GetImageHeight() {
    if (menu_ && menu_->Images())
        return menu_->Images()->Height();
    if (glyph_)
        return glyph_->Height();
    return ImageSize()->Height;
}
int TBvCustomMenuItemPainter::GetImageWidth() {
    if (menu_ && menu_->Images())
        return menu_->Images()->Width();
    if (glyph_)
        return glyph_->Width();
    return ImageSize()->Width;
}

int TBvCustomMenuItemPainter::GetTextMargin() {
    return menu_ ? menu_->TextMargin : 0;
}

// Assign copies the menu's margins afresh on each call. The += adjustments in the derived
// overrides are therefore applied once per paint and never pile up.
void TBvCustomMenuItemPainter::UpdateFieldsFromMenu() {
    if (!menu_)
        return;
    onDrawItem_ = menu_->OnDrawItem;
    ImageMargin()->Assign(*menu_->ImageMargin());
    ImageSize()->Assign(*menu_->ImageSize());
}

// Must run before any drawing helper, because they read the fields set here. glyph_ and numGlyphs_
// are reset so a glyph from the previous item cannot leak into this one.
void TBvCustomMenuItemPainter::PreparePaint(TMenuItem* item, const TRect& rect, bool measuring,
                                            TMenuOwnerDrawState state) {
    UpdateFieldsFromMenu();
    item_ = item;
    state_ = state;
    glyph_ = nullptr;
    numGlyphs_ = 1;
    TCanvas* c = Canvas();
    // The fill colour starts as the canvas brush colour, so unless GetItemParams changes it the
    // item is filled with whatever brush is current. clNone means no fill.
    TColor color = c ? c->Brush()->Color() : clNone;
    if (menu_ && c)
        menu_->GetItemParams(item, state, c->Font(), color, glyph_, numGlyphs_);
    // When measuring, the rectangle is empty and nothing is filled, but the font is still set so
    // the text sizes match the paint.
    if (!measuring && color != clNone && c) {
        c->Brush()->SetColor(color);
        c->FillRect(rect);
    }
    // Null items get -1, which HasImage rejects. The menu may replace the item's index through
    // GetImageIndex.
    imageIndex_ = item ? item->ImageIndex : -1;
    if (menu_ && item)
        menu_->GetImageIndex(item, state, imageIndex_);
}

// Top-level items measure only their own caption. A drop-down item gets the width of the widest
// caption among its siblings, so the whole drop-down shares one text column.
int TBvCustomMenuItemPainter::GetTextWidth(TMenuItem* item) {
    TCanvas* c = Canvas();
    if (!c || !item)
        return 0;
    if (!IsItemPopup(item))
        return c->TextWidth(StripAccelerators(item->Caption()));
    TMenuItem* parent = item->Parent();
    // Counting the item itself as well keeps a width when it has no parent.
    int widest = CaptionWidth(c, item->Caption());
    int shortCuts = 0;
    bool submenus = false;
    if (parent)
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* sibling = parent->Items(i);
            widest = std::max(widest, CaptionWidth(c, sibling->Caption()));
            if (sibling->ShortCut != 0)
                shortCuts = std::max(shortCuts, c->TextWidth(ShortCutToText(sibling->ShortCut)));
            submenus = submenus || sibling->Count() > 0;
        }
    // Example: widest caption 80, widest short cut 40, gap 24 gives 144. With no short cuts but a
    // submenu anywhere, only the two-space gap is added, for the arrow.
    if (shortCuts != 0)
        return widest + shortCuts + c->TextWidth(kShortCutGap);
    if (submenus)
        return widest + c->TextWidth(kSubmenuGap);
    return widest;
}

void TBvCustomMenuItemPainter::Measure(TMenuItem* item, int& width, int& height) {
    // The measuring flag keeps PreparePaint from filling, and the zero state means the item is
    // treated as neither selected nor checked.
    PreparePaint(item, TRect{0, 0, 0, 0}, true, 0);
    TCanvas* c = Canvas();
    // With no canvas or item, width and height are left as the caller passed them.
    if (!c || !item)
        return;
    if (IsItemPopup(item)) {
        // Sums the columns LayOut will use. Example: check 15, margins 2+2, image 16, text margin
        // 2, text 144 and LeftMargin 0 give 181.
        width = GetCheckMarkWidth() + ImageMargin()->Left + GetImageWidth() + ImageMargin()->Right +
                GetTextMargin() + GetTextWidth(item) + static_cast<int>(LeftMargin);
        if (IsSeparatorItem(item)) {
            // Separators take half a text line but never less than 9 pixels.
            height = std::max(c->TextHeight("-") / 2, 9);
        } else {
            height = std::max(c->TextHeight(item->Caption()), GetSystemMetrics(SM_CYMENU));
            height = std::max(height, GetCheckMarkHeight());
            // The tallest of text, system menu height, check mark and image with its margins sets
            // the row height.
            height =
                std::max(height, GetImageHeight() + ImageMargin()->Top + ImageMargin()->Bottom);
        }
    } else {
        width = GetTextMargin() + GetTextWidth(item);
        height = std::max(c->TextHeight(item->Caption()), GetSystemMetrics(SM_CYMENU));
    }
}

// Splits an item rectangle into columns whose right edges are inclusive. With left-to-right text,
// r.Left 0, cw 15 and iw 20, the check mark spans 0–14, the image 15–34 and the text 35 to
// r.Right. With cw 0 the check rectangle ends at Left-1 and the image starts at Left.
TBvCustomMenuItemPainter::TLayout TBvCustomMenuItemPainter::LayOut(const TRect& r,
                                                                   int windowHeight) {
    TLayout l;
    const int cw = GetCheckMarkWidth();
    const int iw = ImageMargin()->Left + GetImageWidth() + ImageMargin()->Right;
    const int lm = static_cast<int>(LeftMargin);
    if (!IsRightToLeft()) {
        l.CheckMark = TRect{r.Left, r.Top, r.Left + cw - 1, r.Bottom};
        l.ImageAndMargin = TRect{l.CheckMark.Right + 1, r.Top, l.CheckMark.Right + iw, r.Bottom};
        l.TextAndShortCut = TRect{l.ImageAndMargin.Right + 1, r.Top, r.Right, r.Bottom};
        // All three columns move right by LeftMargin, leaving the strip at the left edge free.
        for (TRect* x : {&l.CheckMark, &l.ImageAndMargin, &l.TextAndShortCut}) {
            x->Left += lm;
            x->Right += lm;
        }
        l.Body = TRect{r.Left + lm, r.Top, r.Right, r.Bottom};
        // The strip runs from y 0 to the window height whatever the item's row, so each item
        // repaints the whole strip.
        l.LeftStrip = TRect{r.Left, 0, r.Left + lm, windowHeight};
    } else {
        // Right-to-left mirrors the columns: check mark at the right edge, image to its left, text
        // taking what remains, all moved left by LeftMargin.
        l.CheckMark = TRect{r.Right - cw + 1, r.Top, r.Right, r.Bottom};
        l.ImageAndMargin = TRect{l.CheckMark.Left - 1 - iw, r.Top, l.CheckMark.Left - 1, r.Bottom};
        l.TextAndShortCut = TRect{r.Left, r.Top, l.ImageAndMargin.Left - 1, r.Bottom};
        for (TRect* x : {&l.CheckMark, &l.ImageAndMargin, &l.TextAndShortCut}) {
            x->Left -= lm;
            x->Right -= lm;
        }
        l.Body = TRect{r.Left, r.Top, r.Right - lm, r.Bottom};
        // Kept in order (left below right) so that the strip can be filled.
        l.LeftStrip = TRect{r.Right - lm, 0, r.Right, windowHeight};
    }
    const TBvImageMargin& m = *ImageMargin();
    // The image sits inside its column, inset by each margin.
    l.Image = TRect{l.ImageAndMargin.Left + m.Left, l.ImageAndMargin.Top + m.Top,
                    l.ImageAndMargin.Right - m.Right, l.ImageAndMargin.Bottom - m.Bottom};
    l.Text = l.TextAndShortCut;
    // Text starts after the text margin; the short cut shares the same column.
    l.Text.Left += GetTextMargin();
    return l;
}

// Draws backgrounds first and content last, so later calls cover earlier ones: item background,
// left strip, check and image backgrounds, text background, selected frame, then check mark, image
// or glyph, and text or separator.
void TBvCustomMenuItemPainter::Paint(TMenuItem* item, const TRect& itemRect,
                                     TMenuOwnerDrawState state) {
    if (!item) {
        // A painter asked for no item has nothing to draw; a message box from inside a paint
        // would only stack more paints behind it.
        std::cerr << "error in menu painter: asked to draw no item\n";
        return;
    }
    TCanvas* c = Canvas();
    if (!c)
        return;
    // The framework's own drawing of the item then does nothing: the painter alone draws it.
    if (!item->OnAdvancedDrawItem)
        item->OnDrawItem = [](TObject*, TCanvas*, TRect, bool) {};
    PreparePaint(item, itemRect, false, state);

    const bool popup = IsItemPopup(item);
    // A non-null canvas comes only from a set menu_, so menu_ is not null here.
    const TRect window = menu_->WindowRect();
    // An empty window rectangle falls back to the item's bottom, so the strip still covers this
    // item.
    const int windowHeight = window.Bottom > window.Top ? window.Bottom : itemRect.Bottom;
    TLayout l = LayOut(itemRect, windowHeight);
    // Top-level items ignore the columns and use the whole item rectangle for body and text.
    if (!popup) {
        l.Body = itemRect;
        l.TextAndShortCut = itemRect;
        l.Text = itemRect;
    }
    DrawItemBackground(itemRect);
    if (LeftMargin != 0)
        DrawLeftMargin(l.LeftStrip);
    if (popup) {
        if (ShowCheckMarks())
            DrawCheckMarkBackground(l.CheckMark);
        DrawImageBackground(l.ImageAndMargin);
    }
    DrawTextBackground(l.TextAndShortCut);
    if (state & mdSelected)
        DrawSelectedFrame(l.Body);

    // Kept for the short-cut alignment below and for the OnDrawLeftMargin event.
    parentMenuItem_ = item->Parent();
    const bool checked = (state & mdChecked) != 0;
    const bool disabled = (state & mdDisabled) != 0;
    if (popup && checked && ShowCheckMarks())
        DrawCheckMark(l.CheckMark);
    if (popup) {
        // Without a check-mark column, a checked item shows its checked state through the image
        // background instead.
        auto imageBack = [&] {
            if (checked && !ShowCheckMarks())
                DrawCheckedImageBack(l.ImageAndMargin);
            else
                DrawNotCheckedImageBack(l.ImageAndMargin);
        };
        // Three cases in order: an image from the list, else a non-empty glyph on a non-separator,
        // else a checked item without a check column, whose mark is drawn inside the image
        // rectangle.
        if (HasImage()) {
            imageBack();
            if (disabled)
                DrawDisabledImage(l.Image.Left, l.Image.Top);
            else
                DrawEnabledImage(l.Image.Left, l.Image.Top);
        } else if (glyph_ && glyph_->Width() > 0 && glyph_->Height() > 0 &&
                   !IsSeparatorItem(item)) {
            imageBack();
            auto* bitmap = dynamic_cast<TBitmap*>(glyph_);
            if (bitmap && numGlyphs_ >= 2 && numGlyphs_ <= 5) {
                // Picks a cell of a glyph strip: 1 when disabled, else 3 when checked, else 2 when
                // selected, else 0. A cell past the strip falls back to 0: with two glyphs a
                // checked item uses cell 0.
                int index = disabled ? 1 : checked ? 3 : (state & mdSelected) ? 2 : 0;
                if (index > numGlyphs_ - 1)
                    index = 0;
                TBitmap cell;
                // Copies the chosen cell out of a strip of numGlyphs_ columns and one row.
                AssignBitmapCell(bitmap, &cell, numGlyphs_, 1, index);
                DrawGlyph(l.Image.Left, l.Image.Top, &cell);
            } else if (bitmap) {
                DrawGlyph(l.Image.Left, l.Image.Top, bitmap);
            } else {
                c->Draw(l.Image.Left, l.Image.Top, glyph_);
            }
        } else if (checked && !ShowCheckMarks()) {
            DrawCheckedImageBack(l.ImageAndMargin);
            DrawCheckMark(l.Image);
        }
    }
    if (!IsSeparatorItem(item)) {
        // The short cut's offset is the widest of this caption and every sibling caption with the
        // eight-space gap, so all short cuts of a drop-down start in one column. Without a parent
        // or short cut the caption width alone is used.
        int w = CaptionWidth(c, item->Caption());
        if (parentMenuItem_ && item->ShortCut != 0)
            for (int i = 0; i < parentMenuItem_->Count(); ++i)
                w = std::max(w,
                             CaptionWidth(c, parentMenuItem_->Items(i)->Caption() + kShortCutGap));
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        // A menu no wider than the screen allows cuts a longer caption with "…" before its
        // short cut or its submenu's room.
        TRect caption = l.Text;
        uint32_t captionFlags = kItemTextFlags;
        if (popup) {
            // Room kept for the short cut or the submenu arrow. Example: a short cut 40 wide plus
            // a 24-pixel gap pulls the caption's end in by 64. The min or max keeps the caption at
            // least one pixel wide.
            int reserve = 0;
            if (item->ShortCut != 0 && item->Count() == 0)
                reserve = c->TextWidth(ShortCutToText(item->ShortCut)) + c->TextWidth(kShortCutGap);
            else if (item->Count() > 0)
                reserve = c->TextWidth(kSubmenuGap);
            if (IsRightToLeft())
                caption.Left = std::min(caption.Right - 1, caption.Left + reserve);
            else
                caption.Right = std::max(caption.Left + 1, caption.Right - reserve);
            captionFlags |= DT_END_ELLIPSIS;
        }
        DrawItemText(caption, item->Caption(), captionFlags);
        // Items with a submenu show no short cut even when they have one.
        if (popup && item->ShortCut != 0 && item->Count() == 0) {
            TRect r = l.Text;
            if (IsRightToLeft())
                r.Right -= w;
            else
                r.Left += w;
            DrawItemText(r, ShortCutToText(item->ShortCut), kItemTextFlags);
        }
    } else {
        DrawSeparator(l.Body);
    }
}

// Vertical placement: with vaMiddle, a rectangle from 0 to 20 and text 14 high, Top moves by
// (20+1-14)/2 = 3. vaBottom puts the text on the bottom edge, and any other value keeps the top.
// The font colour set here stays on the canvas.
void TBvCustomMenuItemPainter::DrawItemText(TRect rect, const std::string& text, uint32_t flags) {
    TCanvas* c = Canvas();
    if (text.empty() || !c)
        return;
    if (IsRightToLeft())
        flags |= DT_RIGHT | DT_RTLREADING;
    // Accelerators are stripped only for measuring; the drawn text keeps them so DrawText can
    // underline.
    const std::string plain = StripAccelerators(text);
    const int h = c->TextHeight(plain);
    const TBvVerticalAlignment va = menu_ ? menu_->TextVAlignment : TBvVerticalAlignment::vaMiddle;
    if (va == TBvVerticalAlignment::vaMiddle)
        rect.Top += (rect.Bottom - rect.Top + 1 - h) / 2;
    else if (va == TBvVerticalAlignment::vaBottom)
        rect.Top = rect.Bottom - h;
    // item_ comes from PreparePaint. Top-level captions are centred by half the spare width.
    if (!IsItemPopup(item_))
        rect.Left += (rect.Right - rect.Left - c->TextWidth(plain)) / 2;
    // Disabled text first gets a highlight copy one pixel down and right, then the grey text over
    // it.
    if (state_ & mdDisabled) {
        if (UseDisabledShadow()) {
            TRect shadow = rect;
            OffsetRect(shadow, 1, 1);
            c->Font()->SetColor(clBtnHighlight);
            c->DrawTextW(text, shadow, flags);
        }
        c->Font()->SetColor(GetGrayedTextColor());
    }
    c->DrawTextW(text, rect, flags);
}

// Draws the system check or bullet into a white bitmap of the system check size. Making it
// monochrome lets DrawGlyph's copy map it to the canvas text and background colours.
void TBvCustomMenuItemPainter::DrawCheckMark(TRect rect) {
    TCanvas* c = Canvas();
    if (!c || !item_)
        return;
    TBitmap mark(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
    TRect whole{0, 0, mark.Width(), mark.Height()};
    // The mark is drawn in black on white, which the monochrome copy maps to the text and
    // background colours.
    mark.Canvas()->Brush()->SetColor(clWhite);
    mark.Canvas()->FillRect(whole);
    DrawFrameControl(mark.Canvas()->Handle(), &whole, DFC_MENU,
                     item_->RadioItem ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    mark.SetMonochrome(true);
    // Radio bullets move down one pixel.
    if (item_->RadioItem)
        rect.Top += 1;
    const TBvVerticalAlignment va = menu_ ? menu_->TextVAlignment : TBvVerticalAlignment::vaMiddle;
    if (va == TBvVerticalAlignment::vaMiddle)
        rect.Top += (rect.Bottom - rect.Top + 1 - mark.Height()) / 2;
    else if (va == TBvVerticalAlignment::vaBottom)
        rect.Top = rect.Bottom - mark.Height();
    // Centres horizontally: a column from 0 to 19 with a mark 15 wide puts x at (19+1-15)/2 = 2.
    const int x = rect.Left + (rect.Right - rect.Left + 1 - mark.Width()) / 2;
    DrawGlyph(x, rect.Top, &mark);
}

// Disabled bitmaps go to the greyed drawing. Monochrome ones are copied as they are, so their two
// colours follow the canvas text and background colours, except for a checked item with no check
// column. Other bitmaps are drawn transparent in their transparent colour with bit 0x02000000
// cleared.
void TBvCustomMenuItemPainter::DrawGlyph(int x, int y, TBitmap* bitmap) {
    TCanvas* c = Canvas();
    if (!c || !bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return;
    if (state_ & mdDisabled) {
        DrawDisabledBitmap(x, y, bitmap);
        return;
    }
    if (bitmap->Monochrome() && !((state_ & mdChecked) && !ShowCheckMarks())) {
        c->BitBltFrom(x, y, bitmap->Width(), bitmap->Height(), bitmap->Canvas(), 0, 0, SRCCOPY);
        return;
    }
    DrawTransparentBitmap(c, x, y, bitmap, bitmap->TransparentColor() & ~0x02000000);
}

// For a monochrome bitmap, the brush colour is put through kRopDisabledMono, with text white and
// background black. It draws an optional highlight copy at +1,+1, then the grey copy, and restores
// the brush, text and background colours afterwards.
void TBvCustomMenuItemPainter::DrawDisabledBitmap(int x, int y, TBitmap* bitmap) {
    TCanvas* c = Canvas();
    if (!c || !bitmap)
        return;
    const TColor color = Selected() ? clGrayText : clBtnShadow;
    // The qualified call uses the base rule even in painters that override UseDisabledShadow.
    const bool highlight = TBvCustomMenuItemPainter::UseDisabledShadow();
    if (bitmap->Monochrome()) {
        const TColor oldBrush = c->Brush()->Color();
        const TColor oldText = c->SetTextColorDC(clWhite);
        const TColor oldBk = c->SetBkColorDC(clBlack);
        if (highlight) {
            c->Brush()->SetColor(clBtnHighlight);
            c->BitBltFrom(x + 1, y + 1, bitmap->Width(), bitmap->Height(), bitmap->Canvas(), 0, 0,
                          kRopDisabledMono);
        }
        c->Brush()->SetColor(color);
        c->BitBltFrom(x, y, bitmap->Width(), bitmap->Height(), bitmap->Canvas(), 0, 0,
                      kRopDisabledMono);
        c->Brush()->SetColor(oldBrush);
        c->SetTextColorDC(oldText);
        c->SetBkColorDC(oldBk);
        return;
    }
    // The greyed copy is owned here and freed on return. clBtnFace is its background and is drawn
    // transparent.
    std::unique_ptr<TBitmap> gray(
        CreateDisabledBitmapEx(bitmap, clBlack, clBtnFace, highlight, color, clBtnHighlight));
    if (gray)
        DrawTransparentBitmap(c, x, y, gray.get(), clBtnFace);
}

// A matching image in the disabled list is drawn as it is; otherwise the normal image is greyed
// with the same colours and shadow rule as disabled text.
void TBvCustomMenuItemPainter::DrawDisabledImage(int x, int y) {
    TCanvas* c = Canvas();
    if (!c)
        return;
    if (HasDisabledImage())
        ImageList_Draw(menu_->DisabledImages(), imageIndex_, c, x, y, ILD_NORMAL);
    else if (HasImage())
        ImageListDrawDisabled(menu_->Images(), c, x, y, imageIndex_, clBtnHighlight,
                              GetGrayedTextColor(), UseDisabledShadow());
}

// The hot image is used only for a selected item whose index also exists in the hot list;
// otherwise the normal list is used.
void TBvCustomMenuItemPainter::DrawEnabledImage(int x, int y) {
    TCanvas* c = Canvas();
    if (!c)
        return;
    if (Selected() && HasHotImage())
        ImageList_Draw(menu_->HotImages(), imageIndex_, c, x, y, ILD_NORMAL);
    else if (HasImage())
        ImageList_Draw(menu_->Images(), imageIndex_, c, x, y, ILD_NORMAL);
}

// An etched line: shadow one row above the middle, highlight on the middle. With Top 0 and Bottom
// 9, y is 4, so the rows are 3 and 4.
void TBvCustomMenuItemPainter::DrawSeparator(const TRect& rect) {
    TCanvas* c = Canvas();
    if (!c)
        return;
    const int y = (rect.Top + rect.Bottom) / 2;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clBtnShadow);
    Line(c, rect.Left - 1, y - 1, rect.Right, y - 1);
    c->Pen()->SetColor(clBtnHighlight);
    Line(c, rect.Left, y, rect.Right, y);
}

void TBvCustomMenuItemPainter::DrawPatternFrame(TRect rect) {
    TCanvas* c = Canvas();
    if (!c)
        return;
    // Frame3D takes the rectangle by reference and shrinks it, and the fill is inset one pixel
    // first.
    InflateRect(rect, -1, -1);
    const TColor oldColor = c->Brush()->Color();
    std::unique_ptr<TBitmap> pattern;
    if (Selected()) {
        c->Brush()->SetColor(clBtnFace);
    } else {
        // Unselected items get a two-colour dither. The brush drops the pattern bitmap before the
        // unique_ptr frees it at the end of the method.
        pattern.reset(CreateTwoColorsBrushPattern(clBtnFace, clBtnHighlight));
        c->Brush()->SetBitmap(pattern.get());
    }
    c->FillRect(rect);
    c->Brush()->SetBitmap(nullptr);
    c->Brush()->SetColor(oldColor);
    Frame3D(c, rect, GetGrayedTextColor(), clBtnHighlight, 1);
}

void TBvCustomMenuItemPainter::DrawLeftMargin(const TRect& rect) {
    TCanvas* c = Canvas();
    if (!c)
        return;
    // A handler replaces the default drawing completely and gets the item's menu, or null when
    // there is no parent item.
    if (OnDrawLeftMargin) {
        OnDrawLeftMargin(parentMenuItem_ ? parentMenuItem_->GetParentMenu() : nullptr, rect);
        return;
    }
    // A gradient from clBlue to a darker blue fills all but the last three columns. Those three
    // columns then get vertical lines in face, shadow and highlight colour, one each.
    GradientFillRect(c, TRect{rect.Left, rect.Top, rect.Right - 3, rect.Bottom}, clBlue,
                     RGB(0, 0, 63), 0, 32);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    const TColor colors[3] = {clBtnFace, clBtnShadow, clBtnHighlight};
    for (int i = 0; i < 3; ++i) {
        c->Pen()->SetColor(colors[i]);
        Line(c, rect.Right - 3 + i, rect.Top, rect.Right - 3 + i, rect.Bottom);
    }
}

// ---------------------------------------------------------------- the standard look

const TClassInfo& TBvStandardMenuItemPainter::StaticClassInfo() {
    static const TClassInfo info("TBvStandardMenuItemPainter",
                                 &TBvCustomMenuItemPainter::StaticClassInfo(), {}, "BvMenus");
    return info;
}

// When any sibling is checked, the image column widens to at least the system check width, so
// every item in the drop-down keeps the same column.
int TBvStandardMenuItemPainter::GetImageWidth() {
    int w = TBvCustomMenuItemPainter::GetImageWidth();
    if (TMenuItem* parent = item_ ? item_->Parent() : nullptr)
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Items(i)->Checked())
                return std::max(w, GetSystemMetrics(SM_CXMENUCHECK));
    return w;
}

int TBvStandardMenuItemPainter::GetTextMargin() {
    return TBvCustomMenuItemPainter::GetTextMargin() + 2;
}

// ---------------------------------------------------------------- drawn by the menu's events

const TClassInfo& TBvOwnerDrawMenuItemPainter::StaticClassInfo() {
    static const TClassInfo info("TBvOwnerDrawMenuItemPainter",
                                 &TBvCustomMenuItemPainter::StaticClassInfo(), {}, "BvMenus");
    return info;
}

// Leaves measuring entirely to the menu's event; without a handler width and height are left as
// passed in.
void TBvOwnerDrawMenuItemPainter::Measure(TMenuItem* item, int& width, int& height) {
    if (menu_ && menu_->OnMeasureItem)
        menu_->OnMeasureItem(menu_->AsMenu(), item, width, height);
}

void TBvOwnerDrawMenuItemPainter::Paint(TMenuItem* item, const TRect& itemRect,
                                        TMenuOwnerDrawState state) {
    // PreparePaint is not called, so none of the base painter's per-item fields are updated for
    // this item.
    if (menu_ && menu_->OnDrawItem)
        menu_->OnDrawItem(menu_->AsMenu(), item, itemRect, state);
}

// ---------------------------------------------------------------- button look

const TClassInfo& TBvBtnMenuItemPainter::StaticClassInfo() {
    static const TClassInfo info("TBvBtnMenuItemPainter",
                                 &TBvCustomMenuItemPainter::StaticClassInfo(), {}, "BvMenus");
    return info;
}

// Lowered picks a sunken frame for the selected item, otherwise a raised one.
TBvBtnMenuItemPainter::TBvBtnMenuItemPainter(TComponent* owner, bool lowered)
    : TBvCustomMenuItemPainter(owner), Lowered(lowered) {}

// Disabled text always gets the highlight shadow here, even on a selection.
bool TBvBtnMenuItemPainter::UseDisabledShadow() {
    return true;
}
TColor TBvBtnMenuItemPainter::GetGrayedTextColor() {
    return clBtnShadow;
}
// Adds a pixel above and below the image on top of the menu's fresh margins.
void TBvBtnMenuItemPainter::UpdateFieldsFromMenu() {
    TBvCustomMenuItemPainter::UpdateFieldsFromMenu();
    ImageMargin()->Top += 1;
    ImageMargin()->Bottom += 1;
}
void TBvBtnMenuItemPainter::DrawSelectedFrame(const TRect& rect) {
    TRect r = rect;
    // Frame3D shrinks the rectangle passed to it, so a copy is used. Shadow first gives the sunken
    // look, highlight first the raised one.
    if (Lowered)
        Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
    else
        Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
}

// ---------------------------------------------------------------- office look

const TClassInfo& TBvOfficeMenuItemPainter::StaticClassInfo() {
    static const TClassInfo info("TBvOfficeMenuItemPainter",
                                 &TBvCustomMenuItemPainter::StaticClassInfo(), {}, "BvMenus");
    return info;
}

// The office look widens every image margin; Assign in the base call keeps these from adding up
// across paints.
void TBvOfficeMenuItemPainter::UpdateFieldsFromMenu() {
    TBvCustomMenuItemPainter::UpdateFieldsFromMenu();
    ImageMargin()->Left += 2;
    ImageMargin()->Top += 2;
    ImageMargin()->Right += 3;
    ImageMargin()->Bottom += 2;
}
int TBvOfficeMenuItemPainter::GetTextMargin() {
    return TBvCustomMenuItemPainter::GetTextMargin() + 3;
}
// Also shadows disabled text when the item is selected and IsPopup is false.
bool TBvOfficeMenuItemPainter::UseDisabledShadow() {
    return TBvCustomMenuItemPainter::UseDisabledShadow() || (Selected() && !IsPopup());
}
// Fills one pixel wider on each side in ImageBackgroundColor, with a solid brush.
void TBvOfficeMenuItemPainter::DrawImageBox(TRect rect) {
    TCanvas* c = Canvas();
    rect.Left -= 1;
    rect.Right += 1;
    c->Brush()->SetColor(ImageBackgroundColor);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->FillRect(rect);
}
// Checked images sit on a filled box with the dithered pattern frame.
void TBvOfficeMenuItemPainter::DrawCheckedImageBack(const TRect& rect) {
    DrawImageBox(rect);
    DrawPatternFrame(rect);
}
void TBvOfficeMenuItemPainter::DrawNotCheckedImageBack(const TRect& rect) {
    // Only a selected item for which IsPopup is true gets a raised box behind an unchecked image;
    // other items keep the background already drawn.
    if (!(Selected() && IsPopup()))
        return;
    DrawImageBox(rect);
    TRect r = rect;
    Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
}
void TBvOfficeMenuItemPainter::DrawItemBackground(const TRect& rect) {
    // Only a hot-lit item for which IsPopup is false gets a box and raised frame; all other items
    // keep the background already on the canvas.
    if (IsPopup() || !(state_ & mdHotlight))
        return;
    DrawImageBox(rect);
    TRect r = rect;
    Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
}
void TBvOfficeMenuItemPainter::DrawSelectedFrame(const TRect& rect) {
    // Items for which IsPopup is true get no selection frame; the others get a filled sunken box.
    if (IsPopup())
        return;
    DrawImageBox(rect);
    TRect r = rect;
    Frame3D(Canvas(), r, clBtnShadow, clBtnHighlight, 1);
}
void TBvOfficeMenuItemPainter::DrawCheckMark(TRect rect) {
    // Nudges the mark two pixels right and trims a row from the bottom before centring.
    rect.Left += 2;
    rect.Bottom -= 1;
    TBvCustomMenuItemPainter::DrawCheckMark(rect);
}
void TBvOfficeMenuItemPainter::DrawItemText(TRect rect, const std::string& text, uint32_t flags) {
    // Text of items for which IsPopup is false is reset to the menu text colour, replacing any
    // colour left on the font.
    if (!IsPopup())
        Canvas()->Font()->SetColor(clMenuText);
    rect.Bottom -= 1;
    TBvCustomMenuItemPainter::DrawItemText(rect, text, flags);
}

// ---------------------------------------------------------------- XP look

const TClassInfo& TBvXPMenuItemPainter::StaticClassInfo() {
    static const TClassInfo info("TBvXPMenuItemPainter",
                                 &TBvCustomMenuItemPainter::StaticClassInfo(), {}, "BvMenus");
    return info;
}

// Owns the brush and pen used for the selection band, the hot-lit item and the selected frame
// lines, and sets their starting colours along with the image background colour.
TBvXPMenuItemPainter::TBvXPMenuItemPainter(TComponent* owner)
    : TBvCustomMenuItemPainter(owner), selectionFrameBrush_(std::make_unique<TBrush>()),
      selectionFramePen_(std::make_unique<TPen>()) {
    ImageBackgroundColor = 0xD1D8D8;
    selectionFrameBrush_->SetColor(0xD2BDB6);
    selectionFrameBrush_->SetStyle(TBrushStyle::bsSolid);
    selectionFramePen_->SetColor(0x6A240A);
    selectionFramePen_->SetStyle(TPenStyle::psSolid);
}

TBvXPMenuItemPainter::~TBvXPMenuItemPainter() = default;

// The XP look adds wide image margins on top of the menu's, reset on each call by the base Assign.
void TBvXPMenuItemPainter::UpdateFieldsFromMenu() {
    TBvCustomMenuItemPainter::UpdateFieldsFromMenu();
    ImageMargin()->Left += 6;
    ImageMargin()->Top += 4;
    ImageMargin()->Right += 4;
    ImageMargin()->Bottom += 4;
}
int TBvXPMenuItemPainter::GetTextMargin() {
    return TBvCustomMenuItemPainter::GetTextMargin() + 2;
}
bool TBvXPMenuItemPainter::UseDisabledShadow() {
    return TBvCustomMenuItemPainter::UseDisabledShadow() || (Selected() && !IsPopup());
}

void TBvXPMenuItemPainter::PreparePaint(TMenuItem* item, const TRect& rect, bool measuring,
                                        TMenuOwnerDrawState state) {
    // Only a colour given by the menu's item parameters fills the item here.
    if (TCanvas* c = Canvas())
        c->Brush()->SetColor(clNone);
    // The brush stays at clNone after this unless a colour was given, which is why
    // DrawEnabledImage treats clNone as white.
    TBvCustomMenuItemPainter::PreparePaint(item, rect, measuring, state);
}

void TBvXPMenuItemPainter::Measure(TMenuItem* item, int& width, int& height) {
    TBvCustomMenuItemPainter::Measure(item, width, height);
    if (!item)
        return;
    // Separators become 3 pixels high; other rows gain two pixels. Null items keep the base
    // result.
    if (IsSeparatorItem(item))
        height = 3;
    else
        height += 2;
}

// Four cases in order: IsPopup true gives white; hot-lit gives the selection brush and pen; flat
// menus give the menu bar colour; otherwise button face with a matching pen.
void TBvXPMenuItemPainter::DrawItemBackground(const TRect& rect) {
    TCanvas* c = Canvas();
    if (IsPopup()) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clWhite);
        c->FillRect(rect);
    } else if (state_ & mdHotlight) {
        c->Brush()->Assign(*SelectionFrameBrush());
        c->Pen()->Assign(*SelectionFramePen());
        c->Rectangle(rect);
    } else if (IsFlatMenus()) {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(GetSysColor(COLOR_MENUBAR));
        c->FillRect(rect);
    } else {
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetColor(clBtnFace);
        c->Rectangle(rect);
    }
}

void TBvXPMenuItemPainter::DrawImageBackground(const TRect& rect) {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(ImageBackgroundColor);
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Pen()->SetStyle(TPenStyle::psClear);
    // The pen is clear, and the bottom is extended by one so the fill also covers the row at
    // rect.Bottom.
    c->Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom + 1);
}

void TBvXPMenuItemPainter::DrawCheckMarkBackground(const TRect& rect) {
    // The check column shares the image colour, so the two form one band.
    DrawImageBackground(rect);
}

void TBvXPMenuItemPainter::DrawSelectedFrame(const TRect& rect) {
    TCanvas* c = Canvas();
    // Paint calls this before the text, so the menu text colour set here is the one the caption
    // uses.
    c->Font()->SetColor(clMenuText);
    if (IsPopup()) {
        // The band runs from the window's edge past the item's right into the border.
        c->Brush()->Assign(*SelectionFrameBrush());
        c->Pen()->SetStyle(TPenStyle::psClear);
        // The band starts at x 0 and stops one row short of the item's bottom; the lines are drawn
        // on its top row and on rect.Bottom-2.
        c->Rectangle(0, rect.Top, rect.Right + 4, rect.Bottom - 1);
        c->Pen()->Assign(*SelectionFramePen());
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        Line(c, 0, rect.Top, rect.Right + 4, rect.Top);
        Line(c, 0, rect.Bottom - 2, rect.Right + 4, rect.Bottom - 2);
    } else {
        c->Brush()->SetColor(clSilver);
        c->Brush()->SetStyle(TBrushStyle::bsSolid);
        c->Pen()->SetColor(clGray);
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Rectangle(rect);
    }
}

void TBvXPMenuItemPainter::DrawCheckedImageBack(const TRect& rect) {
    TCanvas* c = Canvas();
    c->Pen()->Assign(*SelectionFramePen());
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(Selected() ? CheckedImageBackColorSelected : CheckedImageBackColor);
    // Inset on every side but the left so the checked box sits inside the image column.
    c->Rectangle(rect.Left, rect.Top + 1, rect.Right - 3, rect.Bottom - 2);
}

void TBvXPMenuItemPainter::DrawCheckMark(TRect rect) {
    // Moves the mark two pixels left and trims one row from the bottom before the base centring.
    TBvCustomMenuItemPainter::DrawCheckMark(
        TRect{rect.Left - 2, rect.Top, rect.Right - 2, rect.Bottom - 1});
}

void TBvXPMenuItemPainter::DrawItemText(TRect rect, const std::string& text, uint32_t flags) {
    // One row less so the text centres above the band's last row.
    rect.Bottom -= 1;
    TBvCustomMenuItemPainter::DrawItemText(rect, text, flags);
}

void TBvXPMenuItemPainter::DrawSeparator(const TRect& rect) {
    TCanvas* c = Canvas();
    // The line starts after the check, image and text-margin columns, so it lies beside the text
    // only.
    const int columns = GetCheckMarkWidth() + ImageMargin()->Left + GetImageWidth() +
                        ImageMargin()->Right + GetTextMargin();
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(SeparatorColor);
    // With the 3-pixel XP separator height this is the middle row.
    const int y = rect.Top + 1;
    if (IsRightToLeft())
        Line(c, rect.Left, y, rect.Right - columns, y);
    else
        Line(c, rect.Left + columns, y, rect.Right, y);
}

void TBvXPMenuItemPainter::DrawDisabledImage(int x, int y) {
    // Images move three pixels toward the check side: x 20 becomes 17 left-to-right, 23
    // right-to-left.
    TBvCustomMenuItemPainter::DrawDisabledImage(IsRightToLeft() ? x + 3 : x - 3, y);
}

void TBvXPMenuItemPainter::DrawEnabledImage(int x, int y) {
    x = IsRightToLeft() ? x + 3 : x - 3;
    if (!Selected()) {
        TBvCustomMenuItemPainter::DrawEnabledImage(x, y);
        return;
    }
    // A selected item's image is rendered onto a bitmap filled with the brush colour, or white
    // when that is clNone. DrawBitmapShadow can then find its shape against that one colour.
    TCustomImageList* list = HasHotImage() ? menu_->HotImages() : menu_->Images();
    if (list && imageIndex_ >= 0 && imageIndex_ < list->Count()) {
        TBitmap shape(list->Width(), list->Height());
        TColor back = Canvas()->Brush()->Color();
        if (back == clNone)
            back = clWhite;
        shape.Canvas()->Brush()->SetColor(back);
        shape.Canvas()->FillRect(TRect{0, 0, shape.Width(), shape.Height()});
        ImageList_DrawEx(list, imageIndex_, shape.Canvas(), 0, 0, 0, 0, clNone, clNone,
                         ILD_TRANSPARENT);
        DrawBitmapShadow(x + 1, y + 1, &shape);
    }
    // The image goes one pixel up and left of x, the shadow one pixel down and right, leaving it
    // two pixels above its shadow.
    TBvCustomMenuItemPainter::DrawEnabledImage(x - 1, y - 1);
}

void TBvXPMenuItemPainter::DrawGlyph(int x, int y, TBitmap* bitmap) {
    // Glyphs of enabled, selected items get the same raised look as images.
    if (!(state_ & mdDisabled) && Selected() && glyph_ && bitmap) {
        DrawBitmapShadow(x + 1, y + 1, bitmap);
        x -= 1;
        y -= 1;
    }
    TBvCustomMenuItemPainter::DrawGlyph(x, y, bitmap);
}

void TBvXPMenuItemPainter::DrawBitmapShadow(int x, int y, TBitmap* bitmap) {
    TCanvas* c = Canvas();
    if (!c || !bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return;
    // The bottom-left pixel is taken as the background; every pixel that differs from it is
    // painted in ShadowColor at the offset. A 16×16 bitmap costs up to 256 pixel reads and writes.
    const TColor back = bitmap->Pixel(0, bitmap->Height() - 1);
    for (int py = 0; py < bitmap->Height(); ++py)
        for (int px = 0; px < bitmap->Width(); ++px)
            if (bitmap->Pixel(px, py) != back)
                c->SetPixel(x + px, y + py, ShadowColor);
}

void TBvXPMenuItemPainter::Paint(TMenuItem* item, const TRect& itemRect,
                                 TMenuOwnerDrawState state) {
    // Set here because DrawWindowFrame runs before the base Paint calls PreparePaint.
    item_ = item;
    state_ = state;
    // Only drop-down items at run time draw the window frame.
    if (item && IsItemPopup(item) && menu_ && !menu_->AsMenu()->IsDesigning())
        DrawWindowFrame(itemRect);
    TBvCustomMenuItemPainter::Paint(item, itemRect, state);
}

void TBvXPMenuItemPainter::DrawWindowFrame(const TRect& itemRect) {
    TCanvas* c = Canvas();
    const TRect wr = menu_->WindowRect();
    if (!c || wr.Right <= wr.Left || wr.Bottom <= wr.Top)
        return;
    // The items of a drop-down sit in the window's own coordinates, so the frame is drawn on
    // the same picture.
    UpdateFieldsFromMenu();
    const int t = itemRect.Top;
    const int b = itemRect.Bottom;
    const bool rtl = IsRightToLeft();
    // The clip is removed so the frame can be drawn outside the item; RestoreDC puts back the
    // clip, pen and brush state.
    const int saved = c->SaveDC();
    c->SetClipRect(nullptr);
    auto pen = [c](TColor color) {
        c->Pen()->SetStyle(TPenStyle::psSolid);
        c->Pen()->SetWidth(1);
        c->Pen()->SetColor(color);
    };
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    // A dark grey outline around the window, then white rows at 1–2 pixels inside the top and
    // bottom.
    pen(RGB(102, 102, 102));
    c->Rectangle(wr);
    pen(clWhite);
    for (int y : {wr.Bottom - 2, wr.Bottom - 3, wr.Top + 1, wr.Top + 2})
        Line(c, wr.Left + 1, y, wr.Right - 1, y);
    // Each item paints only its own rows of the side borders: the image-coloured strip on the
    // image side, white on the other.
    pen(rtl ? ImageBackgroundColor : clWhite);
    Line(c, wr.Right - 2, t, wr.Right - 2, b);
    Line(c, wr.Right - 3, t, wr.Right - 3, b);
    pen(rtl ? clWhite : ImageBackgroundColor);
    Line(c, wr.Left + 1, t, wr.Left + 1, b);
    Line(c, wr.Left + 2, t, wr.Left + 2, b);
    pen(ImageBackgroundColor);
    // The image column's width, used to extend that colour across the inner top and bottom rows.
    const int columns =
        GetCheckMarkWidth() + ImageMargin()->Left + GetImageWidth() + ImageMargin()->Right;
    if (!rtl) {
        int end = wr.Left + 1 + columns;
        if (itemRect.Left >= 1 + 2) {
            // An item of a later column: the image column's edge runs beside it.
            Line(c, wr.Left + 3, t, wr.Left + 3, b);
        }
        Line(c, wr.Left + 1, wr.Top + 2, end, wr.Top + 2);
        Line(c, wr.Left + 1, wr.Bottom - 3, end, wr.Bottom - 3);
    } else {
        Line(c, wr.Right - 2, wr.Top + 2, wr.Right - 2 - columns, wr.Top + 2);
        Line(c, wr.Right - 2, wr.Bottom - 3, wr.Right - 2 - columns, wr.Bottom - 3);
    }
    // A selected item draws the selection pen on the inner left and right border columns. The band
    // colour goes on the column beside it, with pen-coloured pixels at both ends to join the
    // band's edge lines.
    if (state_ & mdSelected) {
        c->Pen()->Assign(*SelectionFramePen());
        Line(c, wr.Left + 2, t, wr.Left + 2, b - 1);
        Line(c, wr.Right - 3, t, wr.Right - 3, b - 1);
        pen(SelectionFrameBrush()->Color());
        const int x = rtl ? wr.Right - 4 : wr.Left + 3;
        Line(c, x, t, x, b - 2);
        c->SetPixel(x, t, SelectionFramePen()->Color());
        c->SetPixel(x, b - 3, SelectionFramePen()->Color());
    }
    c->RestoreDC(saved);
}
