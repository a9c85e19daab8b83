// The canvas's pixel work: raster operations, pens with their line ends and dashes,
// brushes and patterns, shapes, blits and the drawing routines of a device context.
#include "CanvasPixels.h"
#include "Graphics.h"
#include "qt/QtBridge.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <functional>

namespace {

// The truth-table index of a raster operation: pattern weighs 4, source 2, destination 1.
uint32_t Minterms(uint32_t table, int inputs, uint32_t p, uint32_t s, uint32_t d) {
    // Builds the result as a sum of products. Each set bit of table is one row of the truth table,
    // and idx picks, for each input, the input itself or its complement. For example, a table of
    // 0xCC sets bits 2, 3, 6 and 7, which all have the source bit, so the terms join to exactly
    // the source.
    uint32_t result = 0;
    // Only 1 << inputs rows are read: 4 for two inputs, 8 for three. Higher bits of table are
    // ignored.
    for (int idx = 0; idx < (1 << inputs); ++idx) {
        if (!((table >> idx) & 1))
            continue;
        // The term starts as all colour bits, so ANDing in a complement keeps it inside kRgbMask.
        uint32_t term = kRgbMask;
        // With two inputs the pattern argument is never read, and bit 2 of idx stays zero.
        if (inputs == 3)
            term &= (idx & 4) ? p : ~p;
        term &= (idx & 2) ? s : ~s;
        term &= (idx & 1) ? d : ~d;
        result |= term;
    }
    return result & kRgbMask;
}

// On and off lengths in logical pixels, alternating and starting with on.
const int kDash[] = {18, 6};
const int kDot[] = {3, 3};
const int kDashDot[] = {9, 6, 3, 6};
const int kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// Tells whether position pos along a line falls in an on part of the style's pattern. Solid and
// every style not listed are always on.
bool DashOn(TPenStyle style, int pos) {
    const int* pattern = nullptr;
    int n = 0;
    switch (style) {
    case TPenStyle::psDash:
        pattern = kDash;
        n = 2;
        break;
    case TPenStyle::psDot:
        pattern = kDot;
        n = 2;
        break;
    case TPenStyle::psDashDot:
        pattern = kDashDot;
        n = 4;
        break;
    case TPenStyle::psDashDotDot:
        pattern = kDashDotDot;
        n = 6;
        break;
    default:
        return true;
    }
    int total = 0;
    for (int i = 0; i < n; ++i)
        total += pattern[i];
    // Wraps pos into one cycle. For psDashDot the cycle totals 24, so pos 40 becomes 16. That
    // skips the 9 on and the 6 off and lands at 1 inside the 3-long dot, which is on.
    pos %= total;
    for (int i = 0; i < n; ++i) {
        if (pos < pattern[i])
            return i % 2 == 0;
        pos -= pattern[i];
    }
    return true;
}

} // namespace

// The truth table is bits 16 to 23 of rop, with pattern weighing 4, source 2 and destination 1.
uint32_t ApplyRop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t dest) {
    return Minterms((rop >> 16) & 0xFF, 3, pattern, source, dest);
}

uint32_t ApplyRop2(TPenMode mode, uint32_t pen, uint32_t dest) {
    // Indexed by the pen mode's numeric value, so that value must be 0 to 15. Each entry minus one
    // is a 4-bit table over pen (weight 2) and destination (weight 1).
    static const int kR2[] = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};
    // For example, entry 13 gives table 12, which has bits 2 and 3. Both have the pen bit, so the
    // result is the pen colour whatever the destination.
    uint32_t table = static_cast<uint32_t>(kR2[static_cast<int>(mode)] - 1);
    return Minterms(table, 2, 0, pen, dest);
}

// On a monochrome canvas every colour collapses to all-white or black, as judged by
// IsWhiteForMono.
uint32_t TCanvas::ToDeviceColor(TColor c) const {
    uint32_t px = RgbToPixel(ColorToRGB(c));
    if (monochrome_)
        px = IsWhiteForMono(px) ? kRgbMask : 0;
    return px;
}

uint32_t TCanvas::DevicePixel(int x, int y) const {
    // Reads the 32-bit pixel and drops its alpha byte. There is no bounds check, so callers keep x
    // and y inside the image.
    return reinterpret_cast<const uint32_t*>(target_->constScanLine(y))[x] & kRgbMask;
}

// Gives the brush colour at a view pixel. paint comes back false where the destination must be
// left as it is. A non-empty bitmap pattern takes precedence over the brush style.
uint32_t TCanvas::BrushPixel(int vx, int vy, bool& paint) const {
    paint = true;
    if (TBitmap* pattern = brush_->Bitmap(); pattern && !pattern->Empty()) {
        // The modulo is made non-negative so patterns tile across negative coordinates. With width
        // 8, vx = -1 gives (-1 % 8 + 8) % 8 = 7.
        int px = ((vx % pattern->Width()) + pattern->Width()) % pattern->Width();
        int py = ((vy % pattern->Height()) + pattern->Height()) % pattern->Height();
        uint32_t v = RgbToPixel(pattern->Pixel(px, py));
        // A monochrome pattern's set pixels take the background colour and its clear pixels take
        // the text colour.
        if (pattern->Monochrome())
            v = v ? ToDeviceColor(bkColor_) : ToDeviceColor(textColor_);
        return v;
    }
    bool on = true;
    // Hatches repeat in an 8 by 8 cell. The & 7 keeps negative coordinates in 0 to 7 as well.
    int x = vx & 7, y = vy & 7;
    switch (brush_->Style()) {
    case TBrushStyle::bsClear:
        paint = false;
        return 0;
    case TBrushStyle::bsSolid:
        break;
    case TBrushStyle::bsHorizontal:
        on = y == 0;
        break;
    case TBrushStyle::bsVertical:
        on = x == 0;
        break;
    case TBrushStyle::bsFDiagonal:
        // The forward diagonal is x equal to y within the cell, such as (3, 3). The backward
        // diagonal below is x + y equal to 7, such as (2, 5).
        on = ((x - y) & 7) == 0;
        break;
    case TBrushStyle::bsBDiagonal:
        on = ((x + y) & 7) == 7;
        break;
    case TBrushStyle::bsCross:
        on = x == 0 || y == 0;
        break;
    case TBrushStyle::bsDiagCross:
        on = ((x - y) & 7) == 0 || ((x + y) & 7) == 7;
        break;
    }
    // Hatch lines use the brush colour. Gaps take the background colour only in OPAQUE mode;
    // otherwise they are not painted.
    if (on)
        return ToDeviceColor(brush_->Color());
    if (bkMode_ == OPAQUE)
        return ToDeviceColor(bkColor_);
    paint = false;
    return 0;
}

void TCanvas::PutPen(const TRect& clip, int dx, int dy, uint32_t color) {
    // Writes one device pixel inside clip, combining the pen colour with what is there through the
    // pen mode. Alpha is forced opaque.
    if (!PtInRect(clip, {dx, dy}))
        return;
    auto* px = reinterpret_cast<uint32_t*>(target_->scanLine(dy)) + dx;
    *px = 0xFF000000u | ApplyRop2(pen_->Mode(), color, *px & kRgbMask);
}

void TCanvas::PenPixel(const TRect& clip, int dx, int dy, bool xMajor, TPoint o, int& dashPos) {
    // Draws the pen at one device step of a line. dashPos counts device steps and grows by one per
    // call.
    TPenStyle style = pen_->Style();
    if (style == TPenStyle::psClear)
        return;
    // Dashes keep their logical length: a device step is 1/scale of a logical one.
    bool on = pen_->Width() > 1 || DashOn(style, dashPos / scale_);
    ++dashPos;
    uint32_t color;
    if (on)
        color = ToDeviceColor(pen_->Color());
    else if (bkMode_ == OPAQUE)
        color = ToDeviceColor(bkColor_);
    else
        return;
    int w = pen_->Width();
    if (w <= 1) {
        // One logical pixel thick: a run of scale_ device pixels across the main direction.
        for (int i = 0; i < scale_; ++i) {
            // o undoes the corner offset, so the run spans the whole block row or column the step
            // lies in.
            if (xMajor)
                PutPen(clip, dx, dy - o.Y + i, color);
            else
                PutPen(clip, dx - o.X + i, dy, color);
        }
        return;
    }
    // A wide pen paints a square of w logical pixels around the step. For w = 3 and scale 2, side
    // is 6 and off is 2, so the square runs from 2 device pixels before the step to 3 after.
    int side = w * scale_, off = (w / 2) * scale_;
    int left = dx - o.X - off, top = dy - o.Y - off;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            PutPen(clip, left + x, top + y, color);
}

// Paints one logical pixel p. Every column starts from the same dash position, so the whole block
// shares one dash state, and dashPos ends one step further on.
void TCanvas::PenDot(TPoint p, int& dashPos) {
    // A thin pen's runs side by side fill the block; a wide pen's square covers it at once.
    int columns = pen_->Width() > 1 ? 1 : scale_;
    const TRect clip = DeviceClip();
    int dash = dashPos;
    for (int i = 0; i < columns; ++i) {
        dash = dashPos;
        PenPixel(clip, p.X * scale_ + i, p.Y * scale_, true, {0, 0}, dash);
    }
    dashPos = dash;
}

// Bresenham from a up to but not including b (view coordinates), as the system draws lines,
// stepped at device resolution: the line covers the logical pixels it covers at scale 1 and
// a slanted line is no staircase of blocks. Each end sits in the corner of its pixel's block
// that the line leaves from, so lines drawn either way cover the same device pixels.
void TCanvas::DrawViewLine(TPoint a, TPoint b, int& dashPos) {
    // When a line runs left or up, its ends move to the right or bottom pixel of their blocks. At
    // scale 3, from (5,0) to (2,0): o.X = 2, from.X = 17, to.X = 8. The loop then covers device
    // columns 17 down to 9, which are blocks 5, 4 and 3.
    TPoint o{b.X < a.X ? scale_ - 1 : 0, b.Y < a.Y ? scale_ - 1 : 0};
    TPoint from{a.X * scale_ + o.X, a.Y * scale_ + o.Y}, to{b.X * scale_ + o.X, b.Y * scale_ + o.Y};
    int dx = std::abs(to.X - from.X), dy = std::abs(to.Y - from.Y);
    int sx = from.X < to.X ? 1 : -1, sy = from.Y < to.Y ? 1 : -1;
    bool xMajor = dx >= dy;
    // A line wholly outside the clip draws nothing, but its dashes still run on.
    const TRect clip = DeviceClip();
    // The pen's reach in device pixels widens the rejection test, so a thick pen just outside the
    // clip still gets drawn.
    const int reach = std::max(pen_->Width(), 1) * scale_;
    if (std::max(from.X, to.X) + reach <= clip.Left ||
        std::min(from.X, to.X) - reach >= clip.Right ||
        std::max(from.Y, to.Y) + reach <= clip.Top ||
        std::min(from.Y, to.Y) - reach >= clip.Bottom) {
        // The loop below takes exactly max(dx, dy) steps, so skipping a line keeps the next
        // segment's dashes aligned.
        dashPos += std::max(dx, dy);
        return;
    }
    // All-octant Bresenham. err tracks the signed distance from the ideal line, and e2 decides
    // whether to step x, y or both.
    int err = dx - dy;
    int x = from.X, y = from.Y;
    // Stops on reaching to without drawing it, so a zero-length line draws nothing.
    while (x != to.X || y != to.Y) {
        PenPixel(clip, x, y, xMajor, o, dashPos);
        int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::MoveTo(int x, int y) {
    // Only moves the current position; nothing is drawn.
    penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    if (target_) {
        // Each LineTo starts its dashes afresh. The position still moves and Changed is still
        // called when there is no target.
        int dash = 0;
        DrawViewLine(ToView(penPos_.X, penPos_.Y), ToView(x, y), dash);
    }
    penPos_ = {x, y};
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    // One dash counter runs through all segments, so the pattern carries on around corners. A
    // single point draws nothing, and the current position is not moved.
    if (points.empty() || !target_)
        return;
    int dash = 0;
    for (size_t i = 1; i < points.size(); ++i)
        DrawViewLine(ToView(points[i - 1].X, points[i - 1].Y), ToView(points[i].X, points[i].Y),
                     dash);
    Changed();
}

// dr is in device pixels and is clipped first. withRop2 combines the brush colour with the
// destination through the pen mode; otherwise the colour is written as is.
void TCanvas::FillDeviceRect(const TRect& dr, bool withRop2) {
    TRect r;
    if (!IntersectRect(r, dr, DeviceClip()))
        return;
    // A solid brush is one colour everywhere: whole rows at once, as backgrounds are filled.
    if (!brush_->Bitmap() && brush_->Style() == TBrushStyle::bsSolid) {
        const uint32_t c = ToDeviceColor(brush_->Color());
        // Without a raster operation, or with pmCopy, the pen mode cannot change the colour, so
        // std::fill is enough.
        const bool copy = !withRop2 || pen_->Mode() == TPenMode::pmCopy;
        for (int y = r.Top; y < r.Bottom; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(target_->scanLine(y));
            if (copy) {
                std::fill(line + r.Left, line + r.Right, 0xFF000000u | c);
                continue;
            }
            for (int x = r.Left; x < r.Right; ++x)
                line[x] = 0xFF000000u | ApplyRop2(pen_->Mode(), c, line[x] & kRgbMask);
        }
        return;
    }
    for (int y = r.Top; y < r.Bottom; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(target_->scanLine(y));
        for (int x = r.Left; x < r.Right; ++x) {
            bool paint;
            // Patterns are looked up per view pixel, so one pattern pixel covers a block of scale_
            // by scale_ device pixels.
            uint32_t c = BrushPixel(x / scale_, y / scale_, paint);
            if (!paint)
                continue;
            line[x] = 0xFF000000u | (withRop2 ? ApplyRop2(pen_->Mode(), c, line[x] & kRgbMask) : c);
        }
    }
}

// The mask is read at device coordinates across the whole clip, so it must be at least as large as
// the clip. Any nonzero byte marks a pixel to fill.
void TCanvas::FillMask(const QImage& mask, bool withRop2) {
    TRect clip = DeviceClip();
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const uchar* m = mask.constScanLine(y);
        auto* line = reinterpret_cast<uint32_t*>(target_->scanLine(y));
        for (int x = clip.Left; x < clip.Right; ++x) {
            if (!m[x])
                continue;
            bool paint;
            uint32_t c = BrushPixel(x / scale_, y / scale_, paint);
            if (!paint)
                continue;
            line[x] = 0xFF000000u | (withRop2 ? ApplyRop2(pen_->Mode(), c, line[x] & kRgbMask) : c);
        }
    }
}

// Fills with the brush alone; the pen mode is not applied.
void TCanvas::FillRect(const TRect& r) {
    if (!target_)
        return;
    FillDeviceRect(ToDeviceRect(ToViewRect(r)), false);
    Changed();
}

void TCanvas::FrameRect(const TRect& r) {
    if (!target_ || IsRectEmpty(r))
        return;
    TRect d = ToViewRect(r);
    // Top and bottom strips span the full width, and the sides run only between them, so no corner
    // is filled twice. A rectangle one pixel tall gets two overlapping strips and no sides.
    FillDeviceRect(ToDeviceRect(Rect(d.Left, d.Top, d.Right, d.Top + 1)), false);
    FillDeviceRect(ToDeviceRect(Rect(d.Left, d.Bottom - 1, d.Right, d.Bottom)), false);
    FillDeviceRect(ToDeviceRect(Rect(d.Left, d.Top + 1, d.Left + 1, d.Bottom - 1)), false);
    FillDeviceRect(ToDeviceRect(Rect(d.Right - 1, d.Top + 1, d.Right, d.Bottom - 1)), false);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (!target_)
        return;
    // Corners are sorted, so the rectangle may be given in either order. The right and bottom
    // edges are exclusive.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    TPoint a = ToView(x1, y1), b = ToView(x2, y2);
    if (pen_->Style() == TPenStyle::psClear) {
        // With no outline the fill stops one logical pixel short on the right and bottom.
        FillDeviceRect(ToDeviceRect(Rect(a.X, a.Y, b.X - 1, b.Y - 1)), true);
    } else {
        int w = pen_->Width();
        // The fill is inset by the pen width on all sides. For w = 1 from (0,0) to (10,10), it
        // covers 1 to 8, which leaves rows and columns 0 and 9 to the outline.
        FillDeviceRect(ToDeviceRect(Rect(a.X + w, a.Y + w, b.X - w, b.Y - w)), true);
        if (b.X - a.X >= 1 && b.Y - a.Y >= 1) {
            int dash = 0;
            // The corners are the last pixels inside. Each side leaves out its end, so every
            // border pixel is drawn exactly once, which keeps XOR-like pen modes consistent.
            TPoint tl = a, tr{b.X - 1, a.Y}, br{b.X - 1, b.Y - 1}, bl{a.X, b.Y - 1};
            DrawViewLine(tl, tr, dash);
            DrawViewLine(tr, br, dash);
            DrawViewLine(br, bl, dash);
            DrawViewLine(bl, tl, dash);
            // A box of one logical pixel makes all four sides zero-length, so the single pixel is
            // drawn as a dot.
            if (tl == br)
                PenDot(tl, dash);
        }
    }
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    // Fewer than two points draw nothing. The fill is rasterised by QPainter into a mask, and the
    // edges are drawn with DrawViewLine after it.
    if (!target_ || points.size() < 2)
        return;
    QPolygon poly;
    for (const auto& p : points) {
        TPoint d = ToView(p.X, p.Y);
        poly << QPoint(d.X, d.Y);
    }
    // The mask matches the target's size so FillMask can index it by device coordinates. Scaling
    // the painter by scale_ lets the polygon stay in view coordinates.
    QImage mask(target_->size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // The painter lives only inside this block, so painting is finished before FillMask reads
        // the mask.
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing, false);
        mp.scale(scale_, scale_);
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::white);
        mp.drawPolygon(poly, Qt::OddEvenFill);
    }
    FillMask(mask, true);
    int dash = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& p = points[i];
        // The modulo pairs the last point with the first, which closes the outline.
        const TPoint& q = points[(i + 1) % points.size()];
        DrawViewLine(ToView(p.X, p.Y), ToView(q.X, q.Y), dash);
    }
    Changed();
}

namespace {
// A shape drawn in view coordinates into a mask of the target's device pixels.
QImage ShapeMask(const QImage& target, int scale, bool outline,
                 const std::function<void(QPainter&)>& draw) {
    // Antialiasing is off, so each mask byte is either 0 or covered.
    QImage mask(target.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing, false);
    mp.scale(scale, scale);
    if (outline) {
        // A 1-wide pen under the scale gives an outline one logical pixel thick, which is scale_
        // device pixels.
        mp.setPen(QPen(Qt::white, 1));
        mp.setBrush(Qt::NoBrush);
    } else {
        mp.setPen(Qt::NoPen);
        mp.setBrush(Qt::white);
    }
    draw(mp);
    return mask;
}
} // namespace

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (!target_)
        return;
    TPoint a = ToView(x1, y1), b = ToView(x2, y2);
    // The QRect width and height are one less than the span between the two corners.
    QRect r(a.X, a.Y, b.X - a.X - 1, b.Y - a.Y - 1);
    // The interior goes through the brush with the pen mode. The outline, from a second mask, is
    // written pixel by pixel with PutPen, so it uses the pen colour and mode but not its width or
    // dash style.
    FillMask(ShapeMask(*target_, scale_, false, [&](QPainter& p) { p.drawEllipse(r); }), true);
    if (pen_->Style() != TPenStyle::psClear) {
        QImage outline = ShapeMask(*target_, scale_, true, [&](QPainter& p) { p.drawEllipse(r); });
        uint32_t c = ToDeviceColor(pen_->Color());
        TRect clip = DeviceClip();
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x)
                if (outline.constScanLine(y)[x])
                    PutPen(clip, x, y, c);
    }
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    if (!target_)
        return;
    TPoint a = ToView(x1, y1), b = ToView(x2, y2);
    QRect r(a.X, a.Y, b.X - a.X - 1, b.Y - a.Y - 1);
    // x3 and y3 are the corner ellipse's full width and height and are halved to radii; x3 = 8
    // gives a radius of 4. Fill and outline work as in Ellipse.
    auto draw = [&](QPainter& p) { p.drawRoundedRect(r, x3 / 2.0, y3 / 2.0); };
    FillMask(ShapeMask(*target_, scale_, false, draw), true);
    if (pen_->Style() != TPenStyle::psClear) {
        QImage outline = ShapeMask(*target_, scale_, true, draw);
        uint32_t c = ToDeviceColor(pen_->Color());
        TRect clip = DeviceClip();
        for (int y = clip.Top; y < clip.Bottom; ++y)
            for (int x = clip.Left; x < clip.Right; ++x)
                if (outline.constScanLine(y)[x])
                    PutPen(clip, x, y, c);
    }
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
    if (!target_ || IsRectEmpty(r))
        return;
    TRect d = ToViewRect(r);
    // Each border pixel once, every other one inverted, so drawing twice removes it; a
    // logical pixel is its whole block of device pixels.
    std::set<std::pair<int, int>> pixels;
    // The set stores each corner once, even though both loops add it, so no pixel is inverted
    // twice in one call.
    for (int x = d.Left; x < d.Right; ++x) {
        pixels.insert({x, d.Top});
        pixels.insert({x, d.Bottom - 1});
    }
    for (int y = d.Top; y < d.Bottom; ++y) {
        pixels.insert({d.Left, y});
        pixels.insert({d.Right - 1, y});
    }
    TRect clip = DeviceClip();
    for (auto [x, y] : pixels) {
        // A checkerboard of the border pixels: (0,0) is inverted and (1,0) is skipped.
        if (((x + y) & 1) != 0)
            continue;
        for (int j = 0; j < scale_; ++j)
            for (int i = 0; i < scale_; ++i) {
                TPoint p{x * scale_ + i, y * scale_ + j};
                if (!PtInRect(clip, p))
                    continue;
                auto* px = reinterpret_cast<uint32_t*>(target_->scanLine(p.Y)) + p.X;
                *px = 0xFF000000u | (~*px & kRgbMask);
            }
    }
    Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    // Returns -1 with no target or outside the image. The image bounds are checked, not the clip.
    if (!target_)
        return -1;
    // A logical pixel reads as the top-left device pixel of its block.
    TPoint d = ToView(x, y);
    d = {d.X * scale_, d.Y * scale_};
    if (d.X < 0 || d.Y < 0 || d.X >= target_->width() || d.Y >= target_->height())
        return -1;
    return PixelToRgb(DevicePixel(d.X, d.Y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    if (!target_)
        return;
    TPoint v = ToView(x, y);
    // Clipped in view coordinates. The whole block is written directly, without the pen mode.
    if (!PtInRect(ViewClip(), v))
        return;
    uint32_t px = 0xFF000000u | ToDeviceColor(color);
    for (int j = 0; j < scale_; ++j) {
        auto* line = reinterpret_cast<uint32_t*>(target_->scanLine(v.Y * scale_ + j));
        for (int i = 0; i < scale_; ++i)
            line[v.X * scale_ + i] = px;
    }
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // A null or empty graphic draws nothing. Draw uses the graphic's own size, while StretchDraw
    // fits it to r.
    if (graphic && !graphic->Empty())
        graphic->Draw(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (graphic && !graphic->Empty())
        graphic->Draw(*this, r);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    // Different sizes of the two rectangles make the copy stretch or shrink.
    StretchBltFrom(dest.Left, dest.Top, dest.Width(), dest.Height(), source, sourceRect.Left,
                   sourceRect.Top, sourceRect.Width(), sourceRect.Height(), CopyMode);
}

void TCanvas::BitBltFrom(int x, int y, int w, int h, TCanvas* source, int sx, int sy,
                         uint32_t rop) {
    StretchBltFrom(x, y, w, h, source, sx, sy, w, h, rop);
}

void TCanvas::PatBlt(int x, int y, int w, int h, uint32_t rop) {
    // With no source, the source input of the raster operation is 0 everywhere.
    StretchBltFrom(x, y, w, h, nullptr, 0, 0, w, h, rop);
}

void TCanvas::StretchBltFrom(int x, int y, int w, int h, TCanvas* source, int sx, int sy, int sw,
                             int sh, uint32_t rop) {
    // Nothing is drawn for a zero or negative size.
    if (!target_ || w <= 0 || h <= 0)
        return;
    // Without a source canvas or its image, every source pixel reads as 0.
    bool useSource = source && source->target_;
    bool usePattern = false;
    {
        uint32_t t = (rop >> 16) & 0xFF;
        // The operation uses the pattern only if the rows with the pattern bit set (upper nibble)
        // differ from those without it. With 0xCC both nibbles are C, so no pattern; with 0xF0
        // they differ.
        usePattern = ((t >> 4) & 0x0F) != (t & 0x0F);
    }
    // Both sides in device pixels: a source at the destination's scale is copied pixel for
    // pixel, a source of fewer device pixels is enlarged by repeating its pixels.
    const int ss = useSource ? source->scale_ : 1;
    TPoint v0 = ToView(x, y);
    TPoint d0{v0.X * scale_, v0.Y * scale_};
    int dw = w * scale_, dh = h * scale_;
    TPoint s0{};
    int64_t srcW = 0, srcH = 0;
    if (useSource) {
        TPoint sv = source->ToView(sx, sy);
        s0 = {sv.X * ss, sv.Y * ss};
        // The sizes are widened to 64 bits so that j * srcH and i * srcW cannot overflow.
        srcW = static_cast<int64_t>(sw) * ss;
        srcH = static_cast<int64_t>(sh) * ss;
    }
    TRect clip = DeviceClip();
    // Used when a colour source meets a monochrome destination: pixels equal to the source's
    // background colour become white and all others black.
    uint32_t srcBk = useSource ? RgbToPixel(source->bkColor_ & 0xFFFFFF) : 0;
    for (int j = 0; j < dh; ++j) {
        int dy = d0.Y + j;
        if (dy < clip.Top || dy >= clip.Bottom)
            continue;
        auto* line = reinterpret_cast<uint32_t*>(target_->scanLine(dy));
        // Nearest-neighbour mapping. With srcH 10 and dh 20, each source row is used twice.
        int py = useSource ? s0.Y + static_cast<int>(j * srcH / dh) : 0;
        for (int i = 0; i < dw; ++i) {
            int dx = d0.X + i;
            if (dx < clip.Left || dx >= clip.Right)
                continue;
            uint32_t s = 0;
            if (useSource) {
                int px = s0.X + static_cast<int>(i * srcW / dw);
                // Outside the source there is nothing to copy; the destination stays.
                if (px < 0 || py < 0 || px >= source->target_->width() ||
                    py >= source->target_->height())
                    continue;
                s = source->DevicePixel(px, py);
                // A monochrome source's white pixels take this canvas's background colour and its
                // black pixels take its text colour.
                if (source->monochrome_ && !monochrome_)
                    s = s ? RgbToPixel(bkColor_) : RgbToPixel(textColor_);
                else if (!source->monochrome_ && monochrome_)
                    s = (s == srcBk) ? kRgbMask : 0;
            }
            uint32_t p = 0;
            if (usePattern) {
                bool paint;
                p = BrushPixel(dx / scale_, dy / scale_, paint);
                // Where the brush paints nothing, the destination pixel stands in for the pattern.
                if (!paint)
                    p = line[dx] & kRgbMask;
            }
            line[dx] = 0xFF000000u | ApplyRop3(rop, p, s, line[dx] & kRgbMask);
        }
    }
    Changed();
}

// ---------------------------------------------------------------- device-context routines

TColor SetTextColor(HDC dc, TColor color) {
    // Each of these calls does nothing and returns a neutral value when dc is null; otherwise it
    // returns what the canvas call returns.
    return dc ? dc->SetTextColorDC(color) : clNone;
}
TColor SetBkColor(HDC dc, TColor color) {
    return dc ? dc->SetBkColorDC(color) : clNone;
}
int SetBkMode(HDC dc, int mode) {
    return dc ? dc->SetBkModeDC(mode) : 0;
}
int SaveDC(HDC dc) {
    return dc ? dc->SaveDC() : 0;
}
bool RestoreDC(HDC dc, int saved) {
    return dc && dc->RestoreDC(saved);
}
bool GetWindowOrgEx(HDC dc, TPoint* p) {
    if (!dc)
        return false;
    if (p)
        *p = dc->WindowOrg();
    return true;
}
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* old) {
    if (!dc)
        return false;
    // The old origin is read before the new one is set.
    if (old)
        *old = dc->WindowOrg();
    dc->SetWindowOrg({x, y});
    return true;
}
bool SetViewportOrgEx(HDC dc, int x, int y, TPoint* old) {
    if (!dc)
        return false;
    if (old)
        *old = dc->ViewportOrg();
    dc->SetViewportOrg({x, y});
    return true;
}
bool BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
    if (!dest)
        return false;
    dest->BitBltFrom(x, y, w, h, src, sx, sy, rop);
    return true;
}
bool StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                uint32_t rop) {
    if (!dest)
        return false;
    dest->StretchBltFrom(x, y, w, h, src, sx, sy, sw, sh, rop);
    return true;
}
bool PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop) {
    if (!dc)
        return false;
    dc->PatBlt(x, y, w, h, rop);
    return true;
}
bool DrawFocusRect(HDC dc, const TRect& r) {
    if (!dc)
        return false;
    dc->DrawFocusRect(r);
    return true;
}
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!dc)
        return 0;
    // Any non-null dc returns 2.
    dc->IntersectClip(Rect(left, top, right, bottom));
    return 2;
}

int GetClipBox(HDC dc, TRect* rect) {
    // An empty clip comes back as an all-zero rectangle with NULLREGION.
    if (!dc || !rect || !dc->HandleAllocated())
        return 0;
    *rect = dc->ClipRect();
    if (IsRectEmpty(*rect)) {
        *rect = TRect{};
        return NULLREGION;
    }
    return SIMPLEREGION;
}

void Frame3D(TCanvas* canvas, TRect& r, TColor topColor, TColor bottomColor, int width) {
    if (!canvas)
        return;
    TColor oldPen = canvas->Pen()->Color();
    canvas->Pen()->SetWidth(1);
    // Right and bottom are taken in by one so the polyline points are the last pixels inside.
    --r.Bottom;
    --r.Right;
    // Each pass draws one ring: top and left in topColor, right and bottom in bottomColor. The
    // ring then moves inward by one, so r ends inset by width.
    for (int i = 0; i < width; ++i) {
        canvas->Pen()->SetColor(topColor);
        canvas->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
        canvas->Pen()->SetColor(bottomColor);
        // The bottom line ends at r.Left - 1 because Polyline leaves out its last point, so the
        // row still reaches r.Left.
        canvas->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left - 1, r.Bottom}});
        InflateRect(r, -1, -1);
    }
    ++r.Bottom;
    ++r.Right;
    // Only the pen colour is restored; its width stays 1.
    canvas->Pen()->SetColor(oldPen);
}

bool DrawEdge(HDC dc, TRect* r, uint32_t edge, uint32_t flags) {
    if (!dc || !r)
        return false;
    TRect rr = *r;
    auto ring = [&](TColor tl, TColor br) {
        // The brush is saved and restored around each ring, so the caller's brush colour survives.
        TBrush old;
        old.Assign(*dc->Brush());
        if (flags & BF_TOP) {
            dc->Brush()->SetColor(tl);
            dc->FillRect(Rect(rr.Left, rr.Top, rr.Right, rr.Top + 1));
        }
        if (flags & BF_LEFT) {
            dc->Brush()->SetColor(tl);
            dc->FillRect(Rect(rr.Left, rr.Top, rr.Left + 1, rr.Bottom));
        }
        if (flags & BF_BOTTOM) {
            dc->Brush()->SetColor(br);
            dc->FillRect(Rect(rr.Left, rr.Bottom - 1, rr.Right, rr.Bottom));
        }
        if (flags & BF_RIGHT) {
            dc->Brush()->SetColor(br);
            dc->FillRect(Rect(rr.Right - 1, rr.Top, rr.Right, rr.Bottom));
        }
        dc->Brush()->Assign(old);
        // Each ring is one pixel wide, and the next ring lies just inside it.
        InflateRect(rr, -1, -1);
    };
    // The outer ring is drawn before the inner one. If both raised and sunken bits are set, raised
    // wins.
    if (edge & BDR_RAISEDOUTER)
        ring(cl3DLight, cl3DDkShadow);
    else if (edge & BDR_SUNKENOUTER)
        ring(clBtnShadow, clBtnHighlight);
    if (edge & BDR_RAISEDINNER)
        ring(clBtnHighlight, clBtnShadow);
    else if (edge & BDR_SUNKENINNER)
        ring(cl3DDkShadow, cl3DLight);
    // With BF_ADJUST the caller gets the rectangle inside the drawn rings.
    if (flags & BF_ADJUST)
        *r = rr;
    return true;
}

bool DrawFrameControl(HDC dc, TRect* r, uint32_t type, uint32_t state) {
    if (!dc || !r)
        return false;
    TPen old;
    old.Assign(*dc->Pen());
    // Inactive controls draw in clGrayText, all others in clBlack.
    TColor ink = (state & DFCS_INACTIVE) ? clGrayText : clBlack;
    if (type == DFC_MENU) {
        dc->Pen()->SetColor(ink);
        int cx = r->Left + r->Width() / 2, cy = r->Top + r->Height() / 2;
        // A bullet is a 6 by 6 ellipse filled with the ink colour. Any other menu state gets a
        // check mark made of three stacked two-segment strokes.
        if (state & DFCS_MENUBULLET) {
            dc->Brush()->SetColor(ink);
            dc->Ellipse(cx - 3, cy - 3, cx + 3, cy + 3);
        } else {
            for (int i = 0; i < 3; ++i) {
                dc->MoveTo(cx - 3, cy - 1 + i);
                dc->LineTo(cx - 1, cy + 1 + i);
                dc->LineTo(cx + 4, cy - 4 + i);
            }
        }
    } else if (type == DFC_BUTTON) {
        TRect rr = *r;
        // The edge is drawn on a copy, so *r is not adjusted. A checked button then gets the menu
        // check mark centred on the full rectangle.
        DrawEdge(dc, &rr, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        if (state & DFCS_CHECKED) {
            TRect c = *r;
            DrawFrameControl(dc, &c, DFC_MENU, DFCS_MENUCHECK);
        }
    }
    // The pen is restored for every type; the brush colour set for a bullet is not.
    dc->Pen()->Assign(old);
    return true;
}
