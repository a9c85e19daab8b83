// The Qt side of the graphics objects: a font as Qt draws it, a bitmap's pixels held in a
// QImage, the image a canvas draws into, and the desktop canvas's picture of the screen.
#include "BvDrawUtils.h"
#include "CanvasPixels.h"
#include "Forms.h"
#include "Graphics.h"
#include "QtBridge.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>

// Three substitutions are registered in QFont's process-wide table, once, on the first call only.
// The height is then turned into a pixel size, which is always at least 1: a positive height of 15
// becomes 15 * 4 / 5 = 12, a negative height of -12 becomes 12, and a height of 0 or 1 ends up as
// 1.
QFont TFont::ToQFont() const {
    static bool substituted = false;
    if (!substituted) {
        // The framework's default faces are not on this system; one fixed face keeps metrics fixed.
        QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
        QFont::insertSubstitution("Tahoma", "DejaVu Sans");
        QFont::insertSubstitution("System", "DejaVu Sans");
        substituted = true;
    }
    QFont f(ToQ(name_));
    int h = height_;
    if (h > 0) // a positive height includes the internal leading
        h = std::max(1, h * 4 / 5);
    else
        h = -h;
    f.setPixelSize(std::max(1, h));
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    if (pitch_ == TFontPitch::fpFixed)
        f.setFixedPitch(true);
    // Glyphs are drawn without antialiasing and with full hinting.
    f.setStyleStrategy(QFont::NoAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

const TClassInfo& TBitmap::StaticClassInfo() {
    static const TClassInfo info("TBitmap", &TGraphic::StaticClassInfo(), {}, "Graphics");
    return info;
}

// The image starts null, so Width and Height read 0 until a size is set.
TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
TBitmap::TBitmap(int width, int height) : TBitmap() {
    SetSize(width, height);
}
TBitmap::TBitmap(int width, int height, int deviceScale) : TBitmap() {
    SetDeviceScale(deviceScale);
    SetSize(width, height);
}
TBitmap::~TBitmap() = default;

// Sizes are logical pixels: the device size divided by the scale, so an image 200 device pixels
// wide at scale 2 reports 100.
int TBitmap::Width() const {
    return image_->width() / DeviceScale();
}
int TBitmap::Height() const {
    return image_->height() / DeviceScale();
}

// Negative sizes clamp to 0. An unchanged size returns before Changed fires. The new image is
// opaque black, and the old pixels are kept at the top left, cropped or padded with black.
void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height())
        return;
    const int scale = DeviceScale();
    QImage next(width * scale, height * scale, QImage::Format_RGB32);
    next.fill(0xFF000000u);
    next.setDevicePixelRatio(scale);
    if (!image_->isNull()) {
        // Both at the same ratio: device pixels are copied one to one.
        QPainter p(&next);
        p.drawImage(0, 0, *image_);
    }
    *image_ = std::move(next);
    // The image object stays the same, but the canvas re-reads its ratio through SetTarget.
    if (canvas_)
        canvas_->SetTarget(image_.get());
    Changed();
}

// Width and Height are read at the old scale, before scale_ changes. On a null image, the new
// image is empty and the loop does nothing.
void TBitmap::SetDeviceScale(int scale) {
    scale = std::max(1, scale);
    const int old = DeviceScale();
    if (scale == old)
        return;
    const int w = Width(), h = Height();
    QImage next(w * scale, h * scale, QImage::Format_RGB32);
    // Each new device pixel takes the old one under its centre: whole-pixel enlargement, and
    // a reduction that keeps one pixel of each block.
    for (int y = 0; y < next.height(); ++y) {
        // From scale 2 to 1, new row 1 reads old row (1 * 2 + 1) / 1 = 3, the lower row of its 2x2
        // block. From scale 1 to 2, new row 3 reads old row (3 + 0) / 2 = 1.
        const auto* src =
            reinterpret_cast<const uint32_t*>(image_->constScanLine((y * old + old / 2) / scale));
        auto* dst = reinterpret_cast<uint32_t*>(next.scanLine(y));
        for (int x = 0; x < next.width(); ++x)
            dst[x] = src[(x * old + old / 2) / scale];
    }
    next.setDevicePixelRatio(scale);
    *image_ = std::move(next);
    scale_ = scale;
    if (canvas_)
        canvas_->SetTarget(image_.get());
    Changed();
}

// pf1bit only switches to monochrome and leaves format_ as it was. Any other format is stored and
// turns monochrome off.
void TBitmap::SetPixelFormat(TPixelFormat format) {
    if (format == TPixelFormat::pf1bit) {
        SetMonochrome(true);
        return;
    }
    format_ = format;
    SetMonochrome(false);
}

// Turning monochrome off leaves the pixels as they are. Black and white pixels stay black and
// white.
void TBitmap::SetMonochrome(bool value) {
    if (value == monochrome_)
        return;
    monochrome_ = value;
    if (value) {
        // White stays white, every other colour becomes black.
        for (int y = 0; y < image_->height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
            for (int x = 0; x < image_->width(); ++x)
                line[x] = ((line[x] & kRgbMask) == kRgbMask) ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    if (canvas_)
        canvas_->SetMonochrome(value);
    Changed();
}

// The canvas is made on first use and bound to image_. Every change it reports marks the bitmap
// changed.
TCanvas* TBitmap::Canvas() {
    if (!canvas_) {
        canvas_ = std::make_unique<TCanvas>(image_.get());
        canvas_->SetMonochrome(monochrome_);
        canvas_->OnChange = [this](TCanvas&) { Changed(); };
    }
    return canvas_.get();
}

// A fixed colour wins when one is set. Otherwise the bottom-left pixel is used, and an empty
// bitmap gives clDefault.
TColor TBitmap::TransparentColor() const {
    if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clDefault)
        return transparentColor_;
    if (Width() == 0 || Height() == 0)
        return clDefault;
    return Pixel(0, Height() - 1);
}
void TBitmap::SetTransparentColor(TColor color) {
    transparentColor_ = color;
    transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
}

// Out of range reads -1. At scale 2, logical pixel (3,5) reads device pixel (6,10).
TColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return -1;
    // A logical pixel reads as the top-left device pixel of its block.
    const int scale = DeviceScale();
    return PixelToRgb(
        reinterpret_cast<const uint32_t*>(image_->constScanLine(y * scale))[x * scale]);
}
// Out-of-range writes are dropped. The whole scale-by-scale block is written, always opaque. In
// monochrome, a colour becomes white or black as IsWhiteForMono decides.
void TBitmap::SetPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    uint32_t px = RgbToPixel(ColorToRGB(color));
    if (monochrome_)
        px = IsWhiteForMono(px) ? kRgbMask : 0;
    const int scale = DeviceScale();
    for (int j = 0; j < scale; ++j) {
        auto* line = reinterpret_cast<uint32_t*>(image_->scanLine(y * scale + j));
        for (int i = 0; i < scale; ++i)
            line[x * scale + i] = 0xFF000000u | px;
    }
}

QImage& TBitmap::Image() {
    return *image_;
}
const QImage& TBitmap::Image() const {
    return *image_;
}

// The test runs on every device pixel. A pixel whose RGB equals the key becomes white and all
// others black, and the bitmap is then flagged monochrome.
void TBitmap::Mask(TColor color) {
    uint32_t key = RgbToPixel(ColorToRGB(color));
    for (int y = 0; y < image_->height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
        for (int x = 0; x < image_->width(); ++x)
            line[x] = ((line[x] & kRgbMask) == key) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    monochrome_ = true;
    if (canvas_)
        canvas_->SetMonochrome(true);
    Changed();
}

// Calling Canvas here creates the bitmap's canvas if it does not exist yet. The opaque path
// stretches the whole bitmap into rect using the destination's CopyMode.
void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
    if (Empty())
        return;
    TCanvas* src = Canvas();
    if (!transparent_) {
        canvas.StretchBltFrom(rect.Left, rect.Top, rect.Width(), rect.Height(), src, 0, 0, Width(),
                              Height(), canvas.CopyMode);
        return;
    }
    // Transparent: the pixels of the transparent colour keep the destination.
    uint32_t key = RgbToPixel(ColorToRGB(TransparentColor()));
    int w = rect.Width(), h = rect.Height();
    const int scale = DeviceScale();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A picture of device pixels shows its top-left pixel of each block here.
            int sx = x * Width() / std::max(1, w) * scale;
            int sy = y * Height() / std::max(1, h) * scale;
            uint32_t px =
                reinterpret_cast<const uint32_t*>(image_->constScanLine(sy))[sx] & kRgbMask;
            if (px != key)
                canvas.SetPixel(rect.Left + x, rect.Top + y, PixelToRgb(px));
        }
}

// A source that is not a bitmap goes to TGraphic. Otherwise the pixels are deep-copied, the ratio
// is set to the source's scale, and the canvas is pointed at the new image with the new monochrome
// flag.
void TBitmap::Assign(const TPersistent& source) {
    auto* b = dynamic_cast<const TBitmap*>(&source);
    if (!b)
        return TGraphic::Assign(source);
    *image_ = b->image_->copy();
    image_->setDevicePixelRatio(b->scale_);
    scale_ = b->scale_;
    monochrome_ = b->monochrome_;
    format_ = b->format_;
    transparent_ = b->transparent_;
    transparentColor_ = b->transparentColor_;
    transparentMode_ = b->transparentMode_;
    if (canvas_) {
        canvas_->SetTarget(image_.get());
        canvas_->SetMonochrome(monochrome_);
    }
    Changed();
}

// A failed load throws and leaves the bitmap untouched. A successful one resets scale and
// monochrome but keeps the format and transparency settings.
void TBitmap::LoadFromFile(const std::string& localPath) {
    QImage img;
    if (!img.load(ToQ(localPath)))
        throw EInvalidGraphic(Format("Cannot load the picture %s", {localPath}));
    *image_ = img.convertToFormat(QImage::Format_RGB32);
    // A bitmap's pixels are its logical pixels, whatever ratio a file's name ("@2x") gives.
    image_->setDevicePixelRatio(1);
    scale_ = 1;
    monochrome_ = false;
    if (canvas_)
        canvas_->SetTarget(image_.get());
    Changed();
}

// QImage picks the file format from the path's suffix. Any failure throws.
void TBitmap::SaveToFile(const std::string& localPath) const {
    if (!image_->save(ToQ(localPath)))
        throw EInvalidGraphic(Format("Cannot save the picture %s", {localPath}));
}

// For example, a ratio of 1.5 gives scale 2 and 1.25 gives scale 1. A null target gives 1.
void TCanvas::SetTarget(QImage* target) {
    target_ = target;
    // Ratios between whole numbers draw at the next one up or down; Qt scales the rest.
    scale_ = target ? std::max(1, qRound(target->devicePixelRatio())) : 1;
}

// The whole image is measured in logical pixels and cut down to the clip when one is set. Without
// a target, the result is an empty rect.
TRect TCanvas::ViewClip() const {
    TRect all =
        target_ ? Rect(0, 0, target_->width() / scale_, target_->height() / scale_) : TRect{};
    if (!hasClip_)
        return all;
    TRect out;
    IntersectRect(out, all, clip_);
    return out;
}

// The image matches the screen metrics, at least 1x1, and starts black.
TBvDesktopCanvas::TBvDesktopCanvas() {
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    image_ = std::make_unique<QImage>(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    image_->fill(Qt::black);
    SetTarget(image_.get());
}
// The target is cleared in the body, which runs before image_ is destroyed, so the canvas never
// points at a freed image.
TBvDesktopCanvas::~TBvDesktopCanvas() {
    SetTarget(nullptr);
}
