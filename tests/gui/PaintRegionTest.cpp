// A self-drawn control repaints only what was invalidated: the paint sees that part as its
// clip box, and the rest of what is on screen stays as the last paint left it.
#include "ExtCtrls.h"
#include "GuiTestEnvironment.h"
#include "StdCtrls.h"
#include "WinApi.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Runs the message loop five times, so that messages posted while earlier ones are handled (such
// as a paint that follows an invalidation) are handled too before a check reads the screen.
void Pump() {
    for (int i = 0; i < 5; ++i)
        Application->ProcessMessages();
}

// Each paint records its clip box when the clip is one rectangle, then fills the whole client with
// Fill. ClipBoxes tells what a paint was asked to redraw; the screen tells what really changed.
class TPaintPad : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Red at first, so after SetUp's paint the whole pad is red and a later colour marks only the
    // part that was repainted.
    TColor Fill = clRed;
    std::vector<TRect> ClipBoxes;

protected:
    void Paint() override {
        TRect box;
        // A paint whose clip is empty or not one rectangle adds nothing, so the tests count only
        // rectangular paints.
        if (GetClipBox(Canvas(), &box) == SIMPLEREGION)
            ClipBoxes.push_back(box);
        Canvas()->Brush()->SetColor(Fill);
        // Fills the whole client rather than the clip box, so any pixel that changed outside the
        // invalidated part would show that the clip was not kept.
        Canvas()->FillRect(ClientRect());
    }
};

// What the window system shows of a control now, read back without painting anything.
QImage OnScreen(TWinControl* control) {
    QWidget* w = control->Widget();
    QWidget* top = w->window();
    // The control's top left corner within its top-level window, since the grab is taken from that
    // window's contents.
    QPoint at = w->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Packs the pixel's channels with RGB so the result compares directly with TColor constants such
// as clRed.
TColor At(const QImage& image, int x, int y) {
    QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Each test starts with a 400 by 300 form that holds the pad at 20,20, sized 300 by 200 and
// already painted red once.
class PaintRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = MakeTestForm(400, 300);
        pad = new TPaintPad(form);
        pad->SetParent(form);
        pad->SetBounds(20, 20, 300, 200);
        form->Show();
        Pump();
        // Forgets the paints made while the form opened, so each test counts only the paints that
        // its own calls cause.
        pad->ClipBoxes.clear();
    }
    void TearDown() override {
        delete form;
        Pump();
    }
    TForm* form = nullptr;
    TPaintPad* pad = nullptr;
};

} // namespace

TEST_F(PaintRegionTest, InvalidateRectRepaintsOnlyItsRectangle) {
    ASSERT_EQ(At(OnScreen(pad), 150, 100), clRed);
    pad->Fill = clBlue;
    // Right and bottom edges are exclusive, so the rectangle covers x 30 to 39 and y 40 to 49.
    // That puts 30,40 and 39,49 inside, and 29,45, 40,45 and 35,50 just outside.
    TRect small = Rect(30, 40, 40, 50);
    ASSERT_TRUE(InvalidateRect(pad, &small, true));
    Pump();
    ASSERT_EQ(pad->ClipBoxes.size(), 1u);
    EXPECT_EQ(pad->ClipBoxes[0], small);
    QImage shot = OnScreen(pad);
    std::string path = std::string(BV_BINARY_DIR) + "/gui_paint_region_small_invalidation.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));
    EXPECT_EQ(At(shot, 35, 45), clBlue);
    EXPECT_EQ(At(shot, 30, 40), clBlue);
    EXPECT_EQ(At(shot, 39, 49), clBlue);
    // Just outside the rectangle, the earlier paint stays.
    EXPECT_EQ(At(shot, 29, 45), clRed);
    EXPECT_EQ(At(shot, 40, 45), clRed);
    EXPECT_EQ(At(shot, 35, 50), clRed);
    EXPECT_EQ(At(shot, 150, 100), clRed);

    // No rectangle: the whole client.
    pad->ClipBoxes.clear();
    // A null rectangle invalidates the whole client, so the clip box of the single paint is the
    // client rect, 0,0,300,200.
    ASSERT_TRUE(InvalidateRect(pad, nullptr, true));
    Pump();
    ASSERT_EQ(pad->ClipBoxes.size(), 1u);
    EXPECT_EQ(pad->ClipBoxes[0], pad->ClientRect());
    EXPECT_EQ(At(OnScreen(pad), 150, 100), clBlue);
}

// With redraw off, the invalidation is kept but no paint runs and the screen stays red. Switching
// redraw back on lets the pending invalidation paint green.
TEST_F(PaintRegionTest, NothingIsDrawnWhileRedrawIsOff) {
    pad->Perform(WM_SETREDRAW, 0, 0);
    pad->Fill = clGreen;
    pad->Invalidate();
    Pump();
    EXPECT_TRUE(pad->ClipBoxes.empty());
    EXPECT_EQ(At(OnScreen(pad), 150, 100), clRed);
    pad->Perform(WM_SETREDRAW, 1, 0);
    Pump();
    ASSERT_FALSE(pad->ClipBoxes.empty());
    EXPECT_EQ(At(OnScreen(pad), 150, 100), clGreen);
}

// The clip box is answered in logical coordinates: after the viewport origin moves to 10,5, the
// box still equals the clip rect as given. A clip outside the 50 by 40 image gives NULLREGION, and
// a null canvas gives 0.
TEST(GetClipBox, AnswersTheClipInLogicalCoordinates) {
    QImage image(50, 40, QImage::Format_RGB32);
    TCanvas canvas(&image);
    TRect box;
    EXPECT_EQ(GetClipBox(&canvas, &box), SIMPLEREGION);
    EXPECT_EQ(box, Rect(0, 0, 50, 40));
    canvas.SetViewportOrg({10, 5});
    TRect clip = Rect(0, 0, 20, 10);
    canvas.SetClipRect(&clip);
    EXPECT_EQ(GetClipBox(&canvas, &box), SIMPLEREGION);
    EXPECT_EQ(box, clip);
    TRect outside = Rect(100, 100, 120, 120);
    canvas.SetClipRect(&outside);
    EXPECT_EQ(GetClipBox(&canvas, &box), NULLREGION);
    EXPECT_EQ(GetClipBox(nullptr, &box), 0);
}

// A control that is hidden leaves nothing on the screen where it was, whether it paints on
// its parent (a label on a form or inside a panel) or has a window of its own; a control shown
// again is painted again.
TEST(HiddenControl, ThePlaceItCoveredIsPaintedAgain) {
    TForm* form = MakeTestForm(400, 300);
    form->SetColor(clWhite);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(200, 20, 180, 100);
    panel->SetColor(clWhite);
    panel->BevelOuter = TPanelBevel::bvNone;
    auto* onForm = new TLabel(form);
    onForm->SetParent(form);
    onForm->SetCaption("Showing: 98 %");
    onForm->SetBounds(20, 20, 150, 30);
    onForm->SetAutoSize(false);
    onForm->SetColor(clBlack);
    onForm->SetTransparent(false);
    auto* inPanel = new TLabel(form);
    inPanel->SetParent(panel);
    inPanel->SetCaption("Showing: 100 %");
    inPanel->SetBounds(10, 10, 150, 30);
    inPanel->SetAutoSize(false);
    inPanel->SetColor(clBlack);
    inPanel->SetTransparent(false);
    auto* windowed = new TPaintPad(form);
    windowed->SetParent(form);
    windowed->SetBounds(20, 150, 150, 100);
    windowed->Fill = clBlack;
    form->Show();
    Pump();
    // Pairs each control with the control it appears in. Left and Top are relative to that parent,
    // so the centre is read from the parent's picture.
    struct TPlace {
        TControl* Control;
        TWinControl* Parent;
    };
    const TPlace places[] = {{onForm, form}, {inPanel, panel}, {windowed, form}};
    // The control's centre within its parent. For the label on the form this is 20 + 150/2 and 20
    // + 30/2, that is 95,35.
    auto middle = [](TControl* c, TWinControl* parent) {
        return At(OnScreen(parent), c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
    };
    // Each place must show black first, so that white after hiding proves the area was painted
    // again rather than never covered.
    for (const TPlace& p : places)
        ASSERT_EQ(middle(p.Control, p.Parent), clBlack) << p.Control->ClassName();
    for (const TPlace& p : places)
        p.Control->SetVisible(false);
    Pump();
    OnScreen(form).save(
        QString::fromStdString(std::string(BV_BINARY_DIR) + "/gui_hidden_controls_gone.png"));
    for (const TPlace& p : places)
        EXPECT_EQ(middle(p.Control, p.Parent), clWhite) << p.Control->ClassName();
    for (const TPlace& p : places)
        p.Control->SetVisible(true);
    Pump();
    for (const TPlace& p : places)
        EXPECT_EQ(middle(p.Control, p.Parent), clBlack) << p.Control->ClassName();
    delete form;
    Pump();
}
