// The speed bar: its sections and items, the grid and orientation, dragging the bar to another
// side with the real mouse, and its layout in a memory store; a screenshot of the main
// window's seven buttons.
#include "BvSpeedbar.h"
#include "GuiTestEnvironment.h"
#include "MemoryStorage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Makes an item with the given owner (none by default), names it and puts it on the bar at the
// given section index. On a bar with no sections, index 0 still works, because the first item
// creates a section. The item is returned so a test can change it after it is placed.
TBvSpeedItem* AddItem(TBvSpeedBar* bar, int section, const std::string& name,
                      TComponent* owner = nullptr) {
    auto* item = new TBvSpeedItem(owner);
    item->SetName(name);
    bar->AddItem(section, item);
    return item;
}

// Fixture with a 400 by 300 form and a speed bar made with the form as owner and parent. The
// destructor deletes only the form, so any test that builds on this fixture must not delete the
// form itself.
struct BarForm {
    TForm* form = MakeTestForm(400, 300);
    TBvSpeedBar* bar = new TBvSpeedBar(form);
    BarForm() {
        bar->SetParent(form);
        UseTestFont(bar->Font());
    }
    ~BarForm() { delete form; }
};

TEST(SpeedbarSections, CaptionsAreMadeUnique) {
    BarForm f;
    // Each pair is a caption to add and the caption expected back, in order. The second "X"
    // becomes "X (1)" and the third becomes "X (2)". A lowercase "x" counts as new. An added "X
    // (1)" collides with the generated one and gets its own suffix. Two empty captions give "" and
    // then " (1)". The resulting indexes are 0 to 6.
    const std::pair<const char*, const char*> cases[] = {
        {"X", "X"}, {"X", "X (1)"}, {"X", "X (2)"}, {"x", "x"}, {"X (1)", "X (1) (1)"},
        {"", ""},   {"", " (1)"},
    };
    for (auto [given, expected] : cases) {
        int index = f.bar->AddSectionByCaption(given);
        EXPECT_EQ(f.bar->Sections(index)->Caption(), expected);
    }
    // "x" is found at index 3, not at index 0 where "X" is, so the search tells letter case apart.
    EXPECT_EQ(f.bar->SearchSection("x"), 3);
    EXPECT_EQ(f.bar->SearchSection("X (2)"), 2);
    EXPECT_EQ(f.bar->SearchSection("nothing"), -1);
    // Renaming to another section's caption is refused; the same comparison as adding.
    TBvSpeedBarSection* x = f.bar->Sections(0);
    // Unlike adding, renaming does not invent a suffix: the clash throws, and the caption stays
    // "X", as the next check shows.
    try {
        x->SetCaption("X (1)");
        FAIL() << "duplicate accepted";
    } catch (const EBvSpeedbarError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(x->Caption(), "X");
    x->SetCaption("Y");
    EXPECT_EQ(x->Caption(), "Y");
}

TEST(SpeedbarSections, IndexesOutsideTheListTakeTheNearestSection) {
    struct Case {
        const char* name;
        bool already; // the item is on the bar before
        int index;
        int expected;
    };
    // The bar has three sections (0 to 2). Indexes past the end go to section 2, indexes below
    // zero go to section 0, and index 1 is kept. Cases with "already" first put the item in
    // section 1, so the second AddItem is a move.
    const Case cases[] = {
        {"new, past the end", false, 7, 2}, {"new, below zero", false, -3, 0},
        {"new, inside", false, 1, 1},       {"moved past the end", true, 9, 2},
        {"moved below zero", true, -1, 0},  {"moved inside", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarForm f;
        for (const char* s : {"files", "playlist", "other"})
            f.bar->AddSectionByCaption(s);
        // A single item with no owner is reused by both AddItem calls in the move cases.
        auto* item = new TBvSpeedItem(nullptr);
        if (c.already)
            f.bar->AddItem(1, item);
        f.bar->AddItem(c.index, item);
        EXPECT_EQ(item->SectionIndex(), c.expected);
        EXPECT_EQ(item->Section(), f.bar->Sections(c.expected));
        // Adding up every section's count shows that a move leaves no copy behind in the old
        // section.
        int total = 0;
        for (int i = 0; i < f.bar->SectionCount(); ++i)
            total += f.bar->Sections(i)->Count();
        EXPECT_EQ(total, 1) << "in exactly one section";
    }
}

TEST(SpeedbarItems, FirstItemMakesASection) {
    BarForm f;
    // The bar starts with no sections, so adding at index 0 creates one with an empty caption.
    TBvSpeedItem* item = AddItem(f.bar, 0, "Add");
    ASSERT_EQ(f.bar->SectionCount(), 1);
    EXPECT_EQ(f.bar->Sections(0)->Caption(), "");
    // The button is parented to the bar at once but stays hidden until the item is made visible.
    EXPECT_EQ(item->Button()->Parent(), f.bar);
    EXPECT_FALSE(item->Button()->Visible());
}

TEST(SpeedbarItems, CaptionFeedsTheHint) {
    struct Case {
        const char* oldHint;
        const char* caption;
        const char* hint;
    };
    // Each case gives the hint before, the caption set, and the hint after. The caption's text
    // before '|' replaces the short part of the hint. Text after '|' replaces the long part only
    // when it is not empty. Otherwise the old long part is kept, and an old hint without '|' has
    // an empty one. For example, "Old|long help" with "Add|" gives "Add|long help".
    const Case cases[] = {
        {"", "Add", "Add|"},
        {"Old|long help", "Add", "Add|long help"},
        {"Old", "Add", "Add|"},
        {"Old|long help", "Add|Adds files", "Add|Adds files"},
        {"Old|long help", "Add|", "Add|long help"},
        {"Old", "Add|", "Add|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TBvSpeedItem item(nullptr);
        item.SetHint(c.oldHint);
        item.SetCaption(c.caption);
        EXPECT_EQ(item.Hint(), c.hint);
        // The caption keeps the '|' and whatever follows it; only the hint is split.
        EXPECT_EQ(item.Caption(), c.caption);
    }
}

TEST(SpeedbarItems, RenamingCarriesACaptionThatWasTheName) {
    TBvSpeedItem item(nullptr);
    // While the caption equals the name it follows renames: "btnAdd" becomes "btnAddFile". Once
    // the caption is set to other text, a later rename leaves it alone.
    item.SetName("btnAdd");
    EXPECT_EQ(item.Caption(), "btnAdd");
    item.SetName("btnAddFile");
    EXPECT_EQ(item.Caption(), "btnAddFile");
    item.SetCaption("Add file(s)...");
    item.SetName("btnAdd2");
    EXPECT_EQ(item.Caption(), "Add file(s)...");
}

TEST(SpeedbarItems, ButtonClickRunsTheCommandOfADisabledItem) {
    BarForm f;
    TBvSpeedItem* item = AddItem(f.bar, 0, "Scan");
    int runs = 0;
    // The handler counts its runs. The item is then disabled, which also disables its button.
    item->SetOnClick([&](TObject*) { ++runs; });
    item->SetEnabled(false);
    EXPECT_FALSE(item->Button()->Enabled());
    // ButtonClick runs the handler even though the item and its button are disabled. It does not
    // go through the mouse, so the button's enabled state does not block it.
    item->ButtonClick();
    EXPECT_EQ(runs, 1);
}

// An item's tag is its button's too: a click with the mouse hands the handler the button,
// and the tag is found on it.
TEST(SpeedbarItems, AnItemsTagReachesItsButtonAndTheClickHandler) {
    BarForm f;
    TBvSpeedItem* item = AddItem(f.bar, 0, "Scan");
    TBvSpeedItem* other = AddItem(f.bar, 0, "Update");
    // Each tag is set on the item, and the checks show it is copied to the item's own button, not
    // to the other item's button.
    item->SetTag(7);
    other->SetTag(-3);
    EXPECT_EQ(item->Tag(), 7);
    EXPECT_EQ(item->Button()->Tag, 7);
    EXPECT_EQ(other->Button()->Tag, -3);
    item->SetTag(0);
    EXPECT_EQ(item->Button()->Tag, 0) << "a later change follows";
    item->SetTag(12);
    std::vector<int> seen;
    // The handler reads the tag from the sender. The value -1000 marks a sender that is not a
    // TComponent, and none of the tags used here take that value.
    auto record = [&](TObject* sender) {
        auto* component = dynamic_cast<TComponent*>(sender);
        seen.push_back(component ? component->Tag : -1000);
    };
    item->SetOnClick(record);
    other->SetOnClick(record);
    item->SetVisible(true);
    other->SetVisible(true);
    // The second button is placed 20 pixels to the right of the first, so the two click points
    // cannot fall on the same button.
    other->SetLeft(item->Button()->Left() + item->Button()->Width() + 20);
    f.form->Show();
    PumpEvents();
    for (TBvSpeedItem* clicked : {item, other}) {
        TControl* b = clicked->Button();
        // The centre of the button in the bar's coordinates, since the click is sent to the bar's
        // widget.
        const QPoint at(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
        QTest::mouseClick(f.bar->Widget(), Qt::LeftButton, {}, at);
        PumpEvents();
    }
    // 12 is the last tag given to the first item, so the handler sees the tag as it is at click
    // time.
    EXPECT_EQ(seen, (std::vector<int>{12, -3}));
}

TEST(SpeedbarItems, VisibleItemOnAHiddenBarWaitsForTheBar) {
    BarForm f;
    f.form->Show();
    // The bar is hidden before the item is added, so making the item visible only sets its flag.
    // The button appears when the bar is shown.
    f.bar->Hide();
    TBvSpeedItem* item = AddItem(f.bar, 0, "Add");
    item->SetVisible(true);
    EXPECT_TRUE(item->Visible());
    EXPECT_FALSE(item->Button()->Visible());
    f.bar->Show();
    EXPECT_TRUE(item->Button()->Visible());
    // The bar's enabled state is passed on to the item's button in both directions.
    f.bar->SetEnabled(false);
    EXPECT_FALSE(item->Button()->Enabled());
    f.bar->SetEnabled(true);
    EXPECT_TRUE(item->Button()->Enabled());
}

// Every order in which a form, its bar, a section and an item can go; the address
// sanitizer sees any use after free or double free.
TEST(SpeedbarItems, EveryDestructionOrderIsClean) {
    // The six orders are: delete an item, delete a section object, delete the bar, delete only the
    // form, drop a section through the bar, or detach a section from the bar and then delete it
    // separately.
    enum class First { Item, Section, Bar, Form, DeleteSection, RemoveSection };
    for (First first : {First::Item, First::Section, First::Bar, First::Form, First::DeleteSection,
                        First::RemoveSection}) {
        SCOPED_TRACE(static_cast<int>(first));
        TForm* form = MakeTestForm();
        auto* bar = new TBvSpeedBar(form);
        bar->SetParent(form);
        bar->AddSectionByCaption("files");
        bar->AddSectionByCaption("playlist");
        // Items owned by the form, as a stored form owns them.
        TBvSpeedItem* a = AddItem(bar, 0, "a", form);
        TBvSpeedItem* b = AddItem(bar, 1, "b", form);
        a->SetVisible(true);
        b->SetVisible(true);
        switch (first) {
        case First::Item:
            delete a;
            // Deleting the item takes it out of its section.
            EXPECT_EQ(bar->Sections(0)->Count(), 0);
            break;
        case First::Section:
            delete bar->Sections(1);
            EXPECT_EQ(bar->SectionCount(), 1);
            break;
        case First::Bar:
            delete bar;
            // Deleting the bar removes it from the form's controls, so the form no longer refers
            // to it when the form is deleted.
            EXPECT_EQ(form->ControlCount(), 0);
            break;
        case First::Form:
            break;
        case First::DeleteSection:
            bar->DeleteSection(0);
            EXPECT_EQ(bar->SectionCount(), 1);
            // Item b was in section 1. After section 0 is dropped, b reports index 0.
            EXPECT_EQ(b->SectionIndex(), 0) << "indexes follow the removal";
            break;
        case First::RemoveSection: {
            TBvSpeedBarSection* s = bar->Sections(0);
            // RemoveSection detaches the section without destroying it. Its items lose the bar and
            // their buttons lose their parent, and the test then owns s and deletes it.
            bar->RemoveSection(0);
            EXPECT_EQ(a->SpeedBar(), nullptr);
            EXPECT_EQ(a->Button()->Parent(), nullptr);
            delete s;
            break;
        }
        }
        // In every case the form is deleted last, so whatever the first step left behind is torn
        // down through the form.
        delete form;
    }
}

TEST(SpeedbarGrid, StepDividesTheButtonSize) {
    // Each pair is a button size and the step expected for it. The cases fix only these results
    // and the fact that the step divides the size. A prime size such as 23 gets a step of 1.
    const std::pair<int, int> cases[] = {{72, 8}, {24, 8}, {85, 17}, {23, 1}, {1, 1},
                                         {2, 1},  {6, 2},  {9, 3},   {10, 5}, {25, 5}};
    for (auto [size, step] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(TBvSpeedBar::GridStep(size), step);
        EXPECT_EQ(size % TBvSpeedBar::GridStep(size), 0);
    }
}

TEST(SpeedbarGrid, SizesAndOffsets) {
    BarForm f;
    // With no outer bevel, the minimum offset checked next comes from the button style alone.
    f.bar->BevelOuter = TPanelBevel::bvNone;
    f.bar->SetBtnOffsetHorz(0);
    // Buttons that are not flat are given at least two pixels of horizontal offset: 0 becomes 2.
    // After sbFlatBtns is set, 0 is kept.
    EXPECT_EQ(f.bar->BtnOffsetHorz(), 2) << "not flat: two pixels at least";
    f.bar->SetOptions(f.bar->Options() | sbFlatBtns);
    f.bar->SetBtnOffsetHorz(0);
    EXPECT_EQ(f.bar->BtnOffsetHorz(), 0);
    // Zero and negative button sizes throw, and the defaults of 24 by 23 checked after the loop
    // are left unchanged.
    for (int bad : {0, -5}) {
        EXPECT_THROW(f.bar->SetBtnWidth(bad), EBvSpeedbarError);
        EXPECT_THROW(f.bar->SetBtnHeight(bad), EBvSpeedbarError);
    }
    EXPECT_EQ(f.bar->BtnWidth(), 24);
    EXPECT_EQ(f.bar->BtnHeight(), 23);
    f.bar->SetBtnHeight(40);
    // Making the buttons taller grows the bar, so it holds a button plus the vertical offset above
    // and below it.
    EXPECT_GE(f.bar->Height(), 40 + 2 * f.bar->BtnOffsetVert());
}

TEST(SpeedbarGrid, DockingAtASideSwapsTheOrientation) {
    BarForm f;
    f.bar->SetBtnWidth(72);
    f.bar->SetBtnHeight(85);
    f.bar->SetBtnOffsetHorz(4);
    f.bar->SetBtnOffsetVert(6);
    TBvSpeedItem* item = AddItem(f.bar, 0, "Add");
    item->SetVisible(true);
    // While the bar is horizontal, the grid is the step for the 72-pixel width (8) across and the
    // full button height (85) down.
    EXPECT_EQ(f.bar->Grid(), (TPoint{8, 85}));
    // Docking at the left makes the bar vertical and swaps the button width with its height, and
    // the horizontal offset with the vertical one. The grid turns too, to {85, 8}, and existing
    // buttons take the new size.
    f.bar->SetAlign(TAlign::alLeft);
    EXPECT_EQ(f.bar->Orientation(), TBarOrientation::boVertical);
    EXPECT_EQ(f.bar->BtnWidth(), 85);
    EXPECT_EQ(f.bar->BtnHeight(), 72);
    EXPECT_EQ(f.bar->BtnOffsetHorz(), 6);
    EXPECT_EQ(f.bar->BtnOffsetVert(), 4);
    EXPECT_EQ(f.bar->Grid(), (TPoint{85, 8}));
    EXPECT_EQ(item->Button()->Width(), 85);
    EXPECT_EQ(item->Button()->Height(), 72);
    // Docking at the bottom makes the bar horizontal again and swaps the sizes back.
    f.bar->SetAlign(TAlign::alBottom);
    EXPECT_EQ(f.bar->BtnWidth(), 72);
}

TEST(SpeedbarGrid, AlignRules) {
    struct Case {
        TBarPosition position;
        TAlign align;
        bool raises;
        TBarOrientation orientation;
    };
    using P = TBarPosition;
    using O = TBarOrientation;
    // With bpAuto, client, none and custom alignment throw, and the bar stays at alTop. Sides are
    // accepted, and alRight makes the bar vertical. With bpCustom any alignment is taken, but the
    // orientation is not changed, so even alLeft stays horizontal.
    const Case cases[] = {
        {P::bpAuto, TAlign::alClient, true, O::boHorizontal},
        {P::bpAuto, TAlign::alNone, true, O::boHorizontal},
        {P::bpAuto, TAlign::alCustom, true, O::boHorizontal},
        {P::bpAuto, TAlign::alRight, false, O::boVertical},
        {P::bpAuto, TAlign::alBottom, false, O::boHorizontal},
        {P::bpCustom, TAlign::alClient, false, O::boHorizontal},
        {P::bpCustom, TAlign::alLeft, false, O::boHorizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        BarForm f;
        f.bar->SetPosition(c.position);
        if (c.raises) {
            try {
                f.bar->SetAlign(c.align);
                FAIL() << "accepted";
            } catch (const EBvSpeedbarError& e) {
                EXPECT_EQ(e.Message(), "Cannot set this property value while Position is bpAuto");
            }
            EXPECT_EQ(f.bar->Align(), TAlign::alTop);
        } else {
            f.bar->SetAlign(c.align);
            EXPECT_EQ(f.bar->Align(), c.align);
        }
        EXPECT_EQ(f.bar->Orientation(), c.orientation);
    }
}

TEST(SpeedbarDrag, SideUnderAPoint) {
    struct Case {
        TPoint p;
        int w, h;
        TAlign side;
    };
    // Each case is a point, a form size and the side expected. (100,40) is 40 from the top and 100
    // from the left, and goes to the top. (360,260) is 40 from both the right and the bottom, and
    // goes to the right. A zero width or height gives alNone.
    const Case cases[] = {
        {{200, 10}, 400, 300, TAlign::alTop},     {{200, 290}, 400, 300, TAlign::alBottom},
        {{10, 150}, 400, 300, TAlign::alLeft},    {{390, 150}, 400, 300, TAlign::alRight},
        {{100, 40}, 400, 300, TAlign::alTop},     {{40, 100}, 400, 300, TAlign::alLeft},
        {{300, 290}, 400, 300, TAlign::alBottom}, {{360, 260}, 400, 300, TAlign::alRight},
        {{0, 0}, 0, 300, TAlign::alNone},         {{5, 5}, 400, 0, TAlign::alNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.X) + "," + std::to_string(c.p.Y));
        EXPECT_EQ(TBvSpeedBar::SideFromPoint(c.p, c.w, c.h), c.side);
    }
}

// The slot holds the kit's own drawn cursor, and it is the one on screen.
void ExpectDrawnDragCursorShown() {
    // The ASSERTs in this helper return only from the helper; the calling test goes on and reports
    // its own checks.
    const TDrawnCursor* drawn = FindDrawnCursor(Screen->Cursors(crBvDragCursor));
    ASSERT_NE(drawn, nullptr) << "the slot holds a drawn cursor, not a stock one";
    TBitmap expected;
    DrawSpeedbarDragCursor(expected);
    ASSERT_EQ(drawn->Width, expected.Width());
    ASSERT_EQ(drawn->Height, expected.Height());
    // The drag cursor is expected as the application's override cursor, made from a bitmap.
    QCursor* shown = QGuiApplication::overrideCursor();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->shape(), Qt::BitmapCursor);
    EXPECT_EQ(shown->hotSpot(), QPoint(drawn->HotSpot.X, drawn->HotSpot.Y));
    // The pixmap is converted to ARGB32 so that each pixel's alpha can be read for the comparison
    // below.
    QImage image = shown->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(expected.Width(), expected.Height()));
    // Enlarged on a light ground, to be looked at.
    QImage look(image.size() * 6, QImage::Format_RGB32);
    look.fill(QColor(230, 230, 230));
    QPainter(&look).drawImage(look.rect(), image);
    look.save(QString::fromStdString(std::string(BV_BINARY_DIR) + "/kit_speedbar_drag_cursor.png"));
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            TColor c = expected.Pixel(x, y);
            // Pixels drawn in the transparent key colour are expected to be fully transparent. For
            // those pixels only the alpha is compared, and every other pixel must match its colour
            // with full opacity.
            QRgb want = c == kDragCursorTransparent
                            ? 0u
                            : qRgba(GetRValue(c), GetGValue(c), GetBValue(c), 255);
            QRgb got = image.pixel(x, y);
            if (qAlpha(want) == 0 ? qAlpha(got) != 0 : got != want)
                ++differing;
        }
    EXPECT_EQ(differing, 0) << "the cursor on screen is the drawn picture";
}

// Fixture with the form shown and the bar made 30 pixels thick, so a drag frame's thickness can be
// checked against 30.
struct DragForm : BarForm {
    QWidget* Surface() { return bar->Widget(); }
    DragForm() {
        form->Show();
        bar->SetHeight(30);
    }
    // A point of the form's client area, in the bar's widget.
    QPoint FormPoint(int x, int y) {
        // Form coordinates are mapped through the screen into the bar's widget, so the resulting
        // point may lie well outside the bar.
        TPoint p = bar->ScreenToClient(form->ClientToScreen({x, y}));
        return QPoint(p.X, p.Y);
    }
};

TEST(SpeedbarDrag, ThresholdThenDockWhereReleased) {
    struct Case {
        const char* name;
        bool refuse;
        TAlign expected;
    };
    for (const Case& c : {Case{"docked at the bottom", false, TAlign::alBottom},
                          Case{"refused", true, TAlign::alTop}}) {
        SCOPED_TRACE(c.name);
        DragForm f;
        int asked = 0, moved = 0;
        if (c.refuse)
            f.bar->OnApplyAlign = [&](TObject*, TAlign, bool& apply) {
                ++asked;
                apply = false;
            };
        f.bar->OnPosChanged = [&](TObject*) { ++moved; };
        // The press is at (100,10). The move to (104,13) shifts it 4 across and 3 down, which is
        // not yet a drag. The move to (105,10) is 5 across, and the drag begins.
        QTest::mousePress(f.Surface(), Qt::LeftButton, {}, QPoint(100, 10));
        QTest::mouseMove(f.Surface(), QPoint(104, 13));
        EXPECT_FALSE(f.bar->IsDragging()) << "4 pixels are not yet a drag";
        QTest::mouseMove(f.Surface(), QPoint(105, 10));
        EXPECT_TRUE(f.bar->IsDragging());
        EXPECT_EQ(Screen->Cursor(), crBvDragCursor);
        ExpectDrawnDragCursorShown();
        // (200,280) lies near the bottom edge of the 300-high form, so the bottom side is
        // expected.
        QTest::mouseMove(f.Surface(), f.FormPoint(200, 280));
        if (!c.refuse) {
            EXPECT_EQ(f.bar->DragFrame().Height(), 30) << "the frame keeps the bar's thickness";
        }
        QTest::mouseRelease(f.Surface(), Qt::LeftButton, {}, f.FormPoint(200, 280));
        EXPECT_FALSE(f.bar->IsDragging());
        EXPECT_EQ(f.bar->Align(), c.expected);
        // OnPosChanged fires once on a real dock and never when the dock is vetoed.
        EXPECT_EQ(moved, c.refuse ? 0 : 1);
        if (c.refuse) {
            EXPECT_GT(asked, 0);
        }
        // In both cases the release restores the cursor and gives up the mouse capture.
        EXPECT_NE(Screen->Cursor(), crBvDragCursor);
        EXPECT_EQ(GetCaptureControl(), nullptr);
    }
}

TEST(SpeedbarDrag, SmallPressDoesNotDrag) {
    DragForm f;
    QTest::mousePress(f.Surface(), Qt::LeftButton, {}, QPoint(100, 10));
    // The move is 4 pixels left and 4 down, below the drag threshold, so releasing leaves the bar
    // at the top with no capture held.
    QTest::mouseMove(f.Surface(), QPoint(96, 14));
    QTest::mouseRelease(f.Surface(), Qt::LeftButton, {}, QPoint(96, 14));
    EXPECT_FALSE(f.bar->IsDragging());
    EXPECT_EQ(f.bar->Align(), TAlign::alTop);
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST(SpeedbarDrag, LostCaptureEndsTheDragWithoutDocking) {
    DragForm f;
    // A second control, placed away from the bar, that takes the mouse capture mid-drag.
    auto* other = new TBvSpeedButton(f.form);
    other->SetParent(f.form);
    other->SetBounds(10, 200, 30, 30);
    QTest::mousePress(f.Surface(), Qt::LeftButton, {}, QPoint(100, 10));
    // A 20-pixel move starts the drag before the pointer goes to the bottom of the form.
    QTest::mouseMove(f.Surface(), QPoint(100, 30));
    QTest::mouseMove(f.Surface(), f.FormPoint(200, 280));
    ASSERT_TRUE(f.bar->IsDragging());
    // Another window takes the mouse (a modal box would do the same).
    other->SetMouseCapture(true);
    EXPECT_FALSE(f.bar->IsDragging());
    EXPECT_NE(Screen->Cursor(), crBvDragCursor);
    QTest::mouseRelease(f.Surface(), Qt::LeftButton, {}, f.FormPoint(200, 280));
    EXPECT_EQ(f.bar->Align(), TAlign::alTop);
    // The capture is given back so no control holds the mouse when the form is torn down.
    other->SetMouseCapture(false);
}

// A toolbar as the main window has it, three buttons with pictures and captions.
struct PictureBar : BarForm {
    TImageList* images = new TImageList(form);
    std::vector<TBvSpeedItem*> items;
    // The form size can be chosen; the bar has three 60 by 70 buttons with 4-pixel offsets and
    // dragging allowed.
    explicit PictureBar(int width = 400, int height = 300) {
        form->SetBounds(form->Left(), form->Top(), width, height);
        bar->SetOptions(sbAllowDrag | sbFlatBtns | sbTransparentBtns | sbGrayedBtns);
        bar->SetBtnWidth(60);
        bar->SetBtnHeight(70);
        bar->SetBtnOffsetHorz(4);
        bar->SetBtnOffsetVert(4);
        images->SetSize(22, 22);
        const char* const pictures[] = {"document-open", "list-remove", "system-search"};
        const char* const captions[] = {"Add file(s)", "Remove", "Scan"};
        for (const char* name : pictures) {
            // Each picture is drawn on a face filled with clBtnFace. AddMasked then treats that
            // colour as transparent. When the icon theme is missing, a navy square is drawn
            // instead, so the test runs without the theme.
            TBitmap face(22, 22);
            face.Canvas()->Brush()->SetColor(clBtnFace);
            face.Canvas()->FillRect(Rect(0, 0, 22, 22));
            QImage icon(QString::fromStdString(
                std::string("/usr/share/icons/Tango/22x22/actions/") + name + ".png"));
            if (!icon.isNull()) {
                QPainter painter(&face.Image());
                painter.drawImage(0, 0, icon);
            } else {
                face.Canvas()->Brush()->SetColor(clNavy);
                face.Canvas()->FillRect(Rect(3, 3, 19, 19));
            }
            images->AddMasked(&face, clBtnFace);
        }
        bar->SetImages(images);
        for (int i = 0; i < 3; ++i) {
            // The names come from the first letter of each caption: btnA, btnR and btnS.
            TBvSpeedItem* item = AddItem(bar, 0, std::string("btn") + captions[i][0], form);
            item->SetBtnCaption(captions[i]);
            item->SetImageIndex(i);
            // The buttons sit side by side at 4, 64 and 124.
            item->SetLeft(4 + 60 * i);
            item->SetTop(4);
            item->SetVisible(true);
            items.push_back(item);
        }
        // 78 is the 70-pixel button height plus 4 pixels above and below it.
        bar->SetHeight(78);
        form->Show();
        PumpEvents();
    }
    QPoint FormPoint(int x, int y) {
        TPoint p = bar->ScreenToClient(form->ClientToScreen({x, y}));
        return QPoint(p.X, p.Y);
    }
    // The bar taken at an empty place and let go at a point of the form, with the mouse.
    void DragTo(int x, int y) {
        // The buttons lie from the top left corner on; the far corner is bare bar.
        const QPoint empty(bar->Width() - 6, bar->Height() - 6);
        QTest::mousePress(bar->Widget(), Qt::LeftButton, {}, empty);
        // The first 10-pixel move crosses the drag threshold. The second carries the drag to the
        // target.
        QTest::mouseMove(bar->Widget(), empty + QPoint(0, 10));
        QTest::mouseMove(bar->Widget(), FormPoint(x, y));
        // The drag frame as it stood just before the drop, or an empty rectangle if no drag had
        // begun.
        thicknessWhileDragged = bar->IsDragging() ? bar->DragFrame() : TRect{};
        QTest::mouseRelease(bar->Widget(), Qt::LeftButton, {}, FormPoint(x, y));
        PumpEvents();
    }
    TRect thicknessWhileDragged;
};

// A top bar dragged to the form's left side takes the thickness the drag frame showed,
// its buttons turn into a column on it, and the saved layout holds the new width.
TEST(SpeedbarDrag, ABarDockedAtTheLeftTakesItsThickness) {
    PictureBar f;
    ASSERT_EQ(f.bar->Align(), TAlign::alTop);
    // The thickness is 78, the bar's height as set by the fixture.
    const int thickness = f.bar->Height();
    const int formHeight = f.form->ClientHeight();
    ASSERT_GT(f.bar->Width(), 300);

    // A point 10 pixels from the left edge, halfway down, docks the bar at the left.
    f.DragTo(10, formHeight / 2);
    EXPECT_EQ(f.thicknessWhileDragged.Width(), thickness) << "the frame shows the thickness";
    EXPECT_EQ(f.thicknessWhileDragged.Height(), formHeight);
    EXPECT_EQ(f.bar->Align(), TAlign::alLeft);
    EXPECT_EQ(f.bar->Width(), thickness) << "the bar covers the form";
    EXPECT_EQ(f.bar->Height(), formHeight);
    // The row becomes a column. Each button keeps the 4-pixel offset on the left and moves down by
    // 60 per place, and its size becomes 70 by 60, the two dimensions swapped.
    for (size_t i = 0; i < f.items.size(); ++i) {
        SCOPED_TRACE(f.items[i]->Name());
        TBvSpeedBarButton* b = f.items[i]->Button();
        EXPECT_EQ(b->Left(), 4);
        EXPECT_EQ(b->Top(), 4 + 60 * static_cast<int>(i));
        EXPECT_EQ(b->Width(), 70);
        EXPECT_EQ(b->Height(), 60);
        EXPECT_LE(b->Left() + b->Width(), f.bar->Width()) << "the button lies on the bar";
    }
    const QImage shot = f.form->Widget()->grab().toImage();
    EXPECT_TRUE(
        shot.save(QString::fromStdString(std::string(BV_BINARY_DIR) + "/kit_speedbar_left.png")));

    TMemoryStorage storage;
    f.bar->SaveLayout(&storage, "Bar");
    // The saved position is the alignment's number, and Width holds the thickness even though the
    // bar is now measured across.
    EXPECT_EQ(storage.Text("Bar\\Position"), "int " + std::to_string(int(TAlign::alLeft)));
    EXPECT_EQ(storage.Text("Bar\\Width"), "int " + std::to_string(thickness));

    // And back to the top: the row again, as high as before.
    f.DragTo(f.form->ClientWidth() / 2, 5);
    EXPECT_EQ(f.bar->Align(), TAlign::alTop);
    EXPECT_EQ(f.bar->Height(), thickness);
    EXPECT_EQ(f.bar->Width(), f.form->ClientWidth());
    EXPECT_EQ(f.items[2]->Left(), 4 + 120);
    EXPECT_EQ(f.items[2]->Top(), 4);
}

TEST(SpeedbarLayout, SnapsDropsToTheGrid) {
    BarForm f;
    f.bar->SetBtnWidth(72);
    f.bar->SetBtnHeight(85);
    f.bar->SetBtnOffsetHorz(4);
    f.bar->SetBtnOffsetVert(4);
    f.bar->SetHeight(93);
    TBvSpeedItem* item = AddItem(f.bar, 0, "Add");
    const std::pair<TPoint, TPoint> cases[] = {
        {{100, 30}, {100, 4}}, {{101, 30}, {100, 4}}, {{97, 80}, {100, 4}}, {{5, 5}, {4, 4}}};
    for (auto [drop, at] : cases) {
        EXPECT_TRUE(f.bar->MoveItemTo(item, drop));
        EXPECT_EQ(item->Left(), at.X);
        EXPECT_EQ(item->Top(), at.Y);
        EXPECT_TRUE(item->Visible());
    }
    // A drop far outside the bar is refused and hides the item.
    EXPECT_FALSE(f.bar->MoveItemTo(item, {1000, 30}));
    EXPECT_FALSE(item->Visible());
}

// Fixture with four items. The first three are visible at 4, 34 and 64; btnHidden is never shown.
// Resizing is allowed.
struct LayoutBar : BarForm {
    TMemoryStorage storage;
    const std::string path = "Bar";
    std::vector<TBvSpeedItem*> items;
    LayoutBar() {
        bar->SetOptions(bar->Options() | sbAllowResize);
        for (const char* name : {"btnAdd", "btnRemove", "btnScan", "btnHidden"}) {
            items.push_back(AddItem(bar, 0, name));
        }
        for (int i = 0; i < 3; ++i) {
            items[static_cast<size_t>(i)]->SetLeft(4 + 30 * i);
            items[static_cast<size_t>(i)]->SetVisible(true);
        }
    }
    // Writes a value under the bar's path, the form the layout is stored in.
    void Put(const std::string& key, TMemoryStorage::Value v) { storage.Put("Bar\\" + key, v); }
    // Each visible item as "name@left", in the order the items were made, so hidden items drop out
    // of the list.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (TBvSpeedItem* i : items)
            if (i->Visible())
                out.push_back(i->Name() + "@" + std::to_string(i->Left()));
        return out;
    }
};

TEST(SpeedbarLayout, SavedAsKeys) {
    LayoutBar f;
    f.items[1]->Stored = false;
    f.bar->Version = 3;
    f.bar->SaveLayout(&f.storage, f.path);
    const std::pair<const char*, std::string> keys[] = {
        {"Position", "int 1"},
        {"Width", "int " + std::to_string(f.bar->Height())},
        {"Version", "int 3"},
        {"PixelsPerInch", "int " + std::to_string(Screen->PixelsPerInch())},
        {"BtnWidth", "int 24"},
        {"BtnHeight", "int 23"},
        {"Button1", "btnAdd,4," + std::to_string(f.items[0]->Top())},
        {"Button2", "btnScan,64," + std::to_string(f.items[2]->Top())},
        {"Button3", "<none>"},
        {"Count", "int 2"},
    };
    for (auto& [key, value] : keys)
        EXPECT_EQ(f.storage.Text("Bar\\" + std::string(key)), value) << key;
}

TEST(SpeedbarLayout, RestoreRoundTrip) {
    LayoutBar saved;
    // btnAdd is moved to 100, btnScan is hidden, btnHidden is shown (it is still at left 0), and
    // the bar is docked at the bottom before saving.
    saved.items[0]->SetLeft(100);
    saved.items[2]->SetVisible(false);
    saved.items[3]->SetVisible(true);
    saved.bar->SetAlign(TAlign::alBottom);
    saved.bar->SaveLayout(&saved.storage, saved.path);

    LayoutBar f;
    int moved = 0;
    f.bar->OnPosChanged = [&](TObject*) { ++moved; };
    f.bar->RestoreLayout(&saved.storage, saved.path);
    EXPECT_EQ(f.bar->Align(), TAlign::alBottom);
    // One position change is reported for the restored alignment.
    EXPECT_EQ(moved, 1);
    // btnScan is now hidden and btnHidden is shown, both following the saved set, while btnRemove
    // keeps its place at 34.
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"btnAdd@100", "btnRemove@34", "btnHidden@0"}));
}

TEST(SpeedbarLayout, RestoreKeepsTheLayoutWhenTheStoreIsNoUse) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TMemoryStorage::Value>> stored;
        TAlign align;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> current{"btnAdd@4", "btnRemove@34", "btnScan@64"};
    const int ppi = Screen->PixelsPerInch();
    // Each case gives keys written on top of Version 1, the alignment expected and the items
    // expected to be shown. A stored Version of 0 against the bar's 1 applies nothing. A stored
    // Position of 3 comes back as alLeft. Entries that name no button, or only malformed ones,
    // leave the row as it was. The good btnScan entry both applies and hides the items not listed.
    // Names are matched without regard to case.
    const Case cases[] = {
        {"older version",
         {{"Version", 0}, {"Position", 3}, {"Count", 1}, {"Button1", std::string("btnAdd,9,4")}},
         TAlign::alTop,
         current},
        {"other resolution: only the alignment",
         {{"Position", 3},
          {"PixelsPerInch", ppi + 48},
          {"Count", 1},
          {"Button1", std::string("btnAdd,9,4")}},
         TAlign::alLeft,
         // The stored button is not applied; the row turned into a column at the left,
         // every button at the left offset.
         {"btnAdd@3", "btnRemove@3", "btnScan@3"}},
        {"names no button",
         {{"PixelsPerInch", ppi},
          {"Count", 2},
          {"Button1", std::string("btnGone,9,4")},
          {"Button2", std::string("nothing")}},
         TAlign::alTop,
         current},
        {"malformed entries skipped",
         {{"PixelsPerInch", ppi},
          {"Count", 5},
          {"Button1", std::string("btnAdd")},
          {"Button2", std::string("btnAdd,x,4")},
          {"Button3", std::string("btnScan,40,4")},
          {"Button4", std::string("btnRemove,1,2,3")},
          {"Button5", std::string("")}},
         TAlign::alTop,
         {"btnScan@40"}},
        {"alignment the bar cannot take",
         {{"Position", 5}, {"PixelsPerInch", ppi}},
         TAlign::alTop,
         current},
        {"names in any case",
         {{"PixelsPerInch", ppi}, {"Count", 1}, {"Button1", std::string("BTNREMOVE,70,4")}},
         TAlign::alTop,
         {"btnRemove@70"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutBar f;
        // The bar's version and the stored version are both set to 1, so only cases that overwrite
        // Version differ.
        f.bar->Version = 1;
        f.Put("Version", 1);
        for (auto& [key, value] : c.stored)
            f.Put(key, value);
        f.bar->RestoreLayout(&f.storage, f.path);
        EXPECT_EQ(f.bar->Align(), c.align);
        EXPECT_EQ(f.Shown(), c.shown);
    }
}

// A damaged layout is read in a few steps and applies nothing out of range: a count far
// beyond the entries (up to the largest number), a thickness or a place no screen has.
TEST(SpeedbarLayout, ADamagedLayoutCannotHangOrStretchTheBar) {
    const int ppi = Screen->PixelsPerInch();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, TMemoryStorage::Value>> stored;
        int height;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> current{"btnAdd@4", "btnRemove@34", "btnScan@64"};
    // The default thickness of a fresh fixture, used as the expected height when no Width is
    // applied.
    const int height = [] {
        LayoutBar f;
        return f.bar->Height();
    }();
    // INT32_MAX with Button1 present still applies btnScan. With Button1 missing, the Button2
    // entry is not applied. Negative counts, widths past the screen or below zero, and button
    // places of 99999 or -2000000000 change nothing. A Width of 60 is applied as the height of
    // this horizontal bar.
    const Case cases[] = {
        {"the largest count",
         {{"Count", INT32_MAX}, {"Button1", std::string("btnScan,40,4")}},
         height,
         {"btnScan@40"}},
        {"a huge count with entries missing",
         {{"Count", 2000000000}, {"Button2", std::string("btnScan,40,4")}},
         height,
         current},
        {"a negative count", {{"Count", -5}}, height, current},
        {"a width beyond the screen", {{"Width", 99999}}, height, current},
        {"a negative width", {{"Width", -40}}, height, current},
        {"a width that fits", {{"Width", 60}}, 60, current},
        {"a place beyond the screen",
         {{"Count", 2},
          {"Button1", std::string("btnAdd,99999,4")},
          {"Button2", std::string("btnScan,-2000000000,4")}},
         height,
         current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutBar f;
        f.Put("PixelsPerInch", ppi);
        for (auto& [key, value] : c.stored)
            f.Put(key, value);
        // The log is cleared so that only the reads made by RestoreLayout are counted.
        f.storage.Log.clear();
        f.bar->RestoreLayout(&f.storage, f.path);
        // Each of the bar's four items is looked for at most once; a loop that followed the
        // count would ask millions of times.
        EXPECT_LE(f.storage.Log.size(), 40u);
        EXPECT_EQ(f.bar->Height(), c.height);
        EXPECT_EQ(f.Shown(), c.shown);
    }
}

// The main window's bar: seven flat transparent buttons with pictures, one hot, one pressed
// and one disabled.
TEST(SpeedbarScreenshot, SevenButtons) {
    // 620 pixels across holds seven 72-pixel buttons from the 4-pixel offset, up to 508.
    TForm* form = MakeTestForm(620, 140);
    auto* bar = new TBvSpeedBar(form);
    bar->SetParent(form);
    bar->Font()->SetName("DejaVu Sans");
    // A fixed font face and size make the captions come out the same from run to run.
    bar->Font()->SetHeight(-9);
    bar->SetOptions(sbAllowDrag | sbFlatBtns | sbTransparentBtns | sbGrayedBtns);
    bar->SetBtnWidth(72);
    bar->SetBtnHeight(85);
    bar->SetBtnOffsetHorz(4);
    bar->SetBtnOffsetVert(4);
    auto* images = new TImageList(form);
    images->SetSize(32, 32);
    const char* const pictures[] = {"document-open", "folder-new",    "list-remove", "go-up",
                                    "go-down",       "system-search", "view-refresh"};
    const char* const captions[] = {
        "Add file(s)...", "Add Directory...", "Remove", "Move Up", "Move Down", "Scan", "Update"};
    for (const char* name : pictures) {
        // The picture laid on the button face, which the list then masks out again.
        TBitmap face(32, 32);
        face.Canvas()->Brush()->SetColor(clBtnFace);
        face.Canvas()->FillRect(Rect(0, 0, 32, 32));
        QImage icon(QString::fromStdString(std::string("/usr/share/icons/Tango/32x32/actions/") +
                                           name + ".png"));
        if (!icon.isNull()) {
            QPainter painter(&face.Image());
            painter.drawImage(0, 0, icon);
        } else {
            // Without the icon theme, a plain drawn square stands in.
            face.Canvas()->Brush()->SetColor(clNavy);
            face.Canvas()->FillRect(Rect(4, 4, 28, 28));
        }
        images->AddMasked(&face, clBtnFace);
    }
    bar->SetImages(images);
    bar->AddSectionByCaption("files");
    std::vector<TBvSpeedItem*> items;
    // Each item is owned by the form and placed 72 pixels apart in the single section.
    for (int i = 0; i < 7; ++i) {
        auto* item = new TBvSpeedItem(form);
        item->SetName("item" + std::to_string(i));
        bar->AddItem(0, item);
        item->SetBtnCaption(captions[i]);
        item->SetImageIndex(i);
        item->SetLeft(4 + 72 * i);
        item->SetTop(4);
        item->SetVisible(true);
        items.push_back(item);
    }
    // 93 is the 85-pixel button height plus 4 pixels above and below.
    bar->SetHeight(93);
    form->Show();
    // "Move Down" is shown disabled.
    items[4]->SetEnabled(false);
    QWidget* surface = bar->Widget();
    // Hot: the pointer rests on "Remove"; pressed: the left button held on "Scan".
    QTest::mouseMove(surface, QPoint(items[2]->Left() + 30, 40));
    // Pressing on "Scan" leaves its button in the down state while the screenshot is taken.
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(items[5]->Left() + 30, 40));
    EXPECT_EQ(items[5]->Button()->State(), TBvButtonState::rbsDown);
    // The pointer left "Remove" for the press; the hot look is given back by its notice.
    items[2]->Button()->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_TRUE(items[2]->Button()->MouseInControl());
    // Pending paints are processed so the grab shows the hot, pressed and disabled looks.
    Application->ProcessMessages();
    QImage shot = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::string path = std::string(BV_BINARY_DIR) + "/kit_speedbar.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));
    // Every third pixel in each direction is sampled; more than 20 distinct colours means pictures
    // and captions were drawn.
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the screenshot looks blank";
    // The button is released before the form is deleted, so nothing still holds the press.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(items[5]->Left() + 30, 40));
    delete form;
}

} // namespace
