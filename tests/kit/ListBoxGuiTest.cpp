// The kit's list box and playlist box on real widgets: the add, insert and delete events and
// the horizontal extent, multi-line heights, the selection operations, the drag reorder with
// the real mouse, the playlist box's display rule and its rebuilds.
#include "BvListBox.h"
#include "BvPlaylist.h"
#include "FakeProvider.h"
#include "GuiTestEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A scroll area takes its mouse events on its viewport, so presses go there. A control whose
// widget is no scroll area gets them on the widget itself.
QWidget* Viewport(TWinControl* control) {
    auto* area = dynamic_cast<QAbstractScrollArea*>(control->Widget());
    return area ? area->viewport() : control->Widget();
}

// Integer midpoint of a rectangle, rounded down: {0, 0, 10, 21} gives (5, 10), a point inside the
// item and not on its edge.
QPoint Center(const TRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Copies the strings out as a vector, so a whole list is compared in one EXPECT_EQ and printed in
// full on failure.
std::vector<std::string> Texts(const TStrings& list) {
    return list.Items();
}

// Each test gets a fresh 420 by 320 form. Boxes made with Make are owned by it and go when
// TearDown deletes it, so a test deletes a box itself only when it builds several in a loop.
class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override { form = MakeTestForm(420, 320); }
    // Pumping after the delete lets events queued by the destruction be handled before the next
    // test makes its form.
    void TearDown() override {
        delete form;
        PumpEvents();
    }
    // Creates a box owned and parented by the form and gives it the font set by UseTestFont before
    // sizing it. The default 180 by 140 is the width the tests mean when they call a line wider
    // than the box.
    template <class T> T* Make(int left, int top, int width = 180, int height = 140) {
        auto* box = new T(form);
        box->SetParent(form);
        UseTestFont(box->Font());
        box->SetBounds(left, top, width, height);
        return box;
    }
    // Shows the form and waits until Qt reports its window active, so key clicks and focus changes
    // reach the box. PumpEvents then lets the showing settle.
    void ShowActive() {
        form->Show();
        QWidget* window = form->Widget();
        QApplication::setActiveWindow(window);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        PumpEvents();
    }
    // Presses on one line, moves over another and lets go there, as a person drags.
    void DragLine(TBvCustomListBox* box, int from, int onto) {
        // Item rectangles are used directly as viewport positions for the press, the moves and the
        // release.
        QWidget* view = Viewport(box);
        QPoint start = Center(box->ItemRect(from));
        QPoint end = Center(box->ItemRect(onto));
        // The kit's cursor is also placed over the start line, in screen coordinates, so what the
        // box reads from Mouse agrees with where the press lands.
        Mouse->SetCursorPos(box->ClientToScreen({start.x(), start.y()}));
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        // A stop halfway gives the box movement between press and release before the pointer rests
        // on the target line.
        QTest::mouseMove(view, QPoint(start.x(), (start.y() + end.y()) / 2));
        QTest::mouseMove(view, end);
        QTest::mouseRelease(view, Qt::LeftButton, {}, end);
        // Lets the drop and anything it posts finish before the test reads the list.
        PumpEvents();
    }
    // Every box made with Make is deleted together with this form in TearDown.
    TForm* form = nullptr;
};

} // namespace

// Traced: Add gives [one] and tells "add one", then "change". Insert(0) gives [zero, one] and
// InsertObject(2) gives [zero, one, two], both silent. Delete(1) removes "one", telling its text
// before the change.
TEST_F(ListBoxTest, AddingRaisesAddThenChangeInsertingRaisesNeitherDeletingTellsTheText) {
    auto* box = Make<TBvListBox>(10, 10);
    std::vector<std::string> heard;
    box->OnAddString = [&](TObject*, const std::string& s) { heard.push_back("add " + s); };
    box->OnDeleteString = [&](TObject*, const std::string& s) { heard.push_back("delete " + s); };
    box->OnChange = [&](TObject*) { heard.push_back("change"); };
    box->Items()->Add("one");
    box->Items()->Insert(0, "zero");
    box->Items()->InsertObject(2, "two", nullptr);
    box->Items()->Delete(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"add one", "change", "delete one", "change"}));
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"zero", "two"}));
    // LB_DELETESTRING at index 7 with two items is refused with LB_ERR, and the size check after
    // it shows no event was raised.
    EXPECT_EQ(box->Perform(LB_DELETESTRING, 7, 0), LB_ERR) << "no item there, nothing told";
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(ListBoxTest, TheExtentFollowsTheWidestItemThroughEveryChange) {
    auto* box = Make<TBvListBox>(10, 10);
    // Each expected width is measured with the box's own font, so the test depends on no pixel
    // count.
    auto width = [&](const std::string& s) { return box->MeasureWidth(s); };
    auto extent = [&] { return static_cast<int>(box->Perform(LB_GETHORIZONTALEXTENT, 0, 0)); };
    const std::string shortText = "ab", middle = "a middle sized line",
                      longest = "the longest line of them all, wider than the box itself";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string widest;
    };
    // Traced: [ab], then [ab, longest], then [middle, ab, longest]. Delete(2) drops longest, so
    // middle is widest. Put(0) gives [x, ab], Put(1) gives [x, longest], and Delete(0) leaves
    // [longest]. A replace can shrink the extent as well as grow it.
    std::vector<Step> steps = {
        {"add a short one", [&] { box->Items()->Add(shortText); }, shortText},
        {"add the longest", [&] { box->Items()->Add(longest); }, longest},
        {"insert a middle one", [&] { box->Items()->Insert(0, middle); }, longest},
        {"delete the widest", [&] { box->Items()->Delete(2); }, middle},
        {"replace the widest by a short one", [&] { box->Items()->Put(0, "x"); }, shortText},
        {"replace a short one by the longest", [&] { box->Items()->Put(1, longest); }, longest},
        {"delete a narrower one", [&] { box->Items()->Delete(0); }, longest},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // MaxItemWidth and the extent the list reports by message must agree after every step, not
        // only after adds.
        EXPECT_EQ(box->MaxItemWidth(), width(step.widest));
        EXPECT_EQ(extent(), width(step.widest));
    }
    // An empty box has neither a widest item nor an extent.
    box->Items()->Clear();
    EXPECT_EQ(box->MaxItemWidth(), 0);
    EXPECT_EQ(extent(), 0);
}

// A card of ten thousand tracks filled its list line by line, each told to the view and
// measured by the text engine: the window stood still for a quarter of a second. All lines
// now go in at once; the box ends as the same lines added one by one would leave it.
TEST_F(ListBoxTest, SettingAllLinesAtOnceLeavesTheBoxAsAddingThemWould) {
    auto* box = Make<TBvListBox>(10, 10);
    // Multi-select lets an old line be marked, so the test can see the mark dropped with the old
    // lines.
    box->SetMultiSelect(true);
    for (const char* s : {"old one", "old two", "an old line wider than any new one, by far"})
        box->Items()->Add(s);
    form->Show();
    PumpEvents();
    box->SetSelected(1, true);
    int changes = 0, added = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    box->OnAddString = [&](TObject*, const std::string&) { ++added; };
    // The widest new line is narrower than the widest old one, so a stale extent would show.
    const std::vector<std::string> lines = {"zeta", "alpha, the widest of the new lines", "mu"};
    box->SetLines(lines);
    EXPECT_EQ(Texts(*box->Items()), lines);
    EXPECT_EQ(box->SelCount(), 0) << "the old selection goes with the old lines";
    // One change for the whole replacement, yet an add event per line, as separate adds would
    // raise.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(box->MaxItemWidth(), box->MeasureWidth(lines[1]));
    EXPECT_EQ(box->Perform(LB_GETHORIZONTALEXTENT, 0, 0), box->MeasureWidth(lines[1]));
    // What follows is measured line by line again: the widths stay in step with the lines.
    box->Items()->Delete(1);
    EXPECT_EQ(box->MaxItemWidth(), box->MeasureWidth("zeta"));
    // An empty vector empties the box and resets its widest width to 0.
    box->SetLines({});
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(box->MaxItemWidth(), 0);

    // A sorted box still places each line; a wrapping one keeps no extent.
    box->SetSorted(true);
    // The sorted box orders the same three lines alpha, mu, zeta.
    box->SetLines(lines);
    EXPECT_EQ(Texts(*box->Items()),
              (std::vector<std::string>{"alpha, the widest of the new lines", "mu", "zeta"}));
    box->SetSorted(false);
    box->SetMultiLine(true);
    box->SetScrollBars(TScrollStyle::ssVertical);
    box->SetLines(lines);
    EXPECT_EQ(Texts(*box->Items()), lines);
    EXPECT_EQ(box->MaxItemWidth(), 0);
}

TEST_F(ListBoxTest, TenThousandPlaylistLinesKeepTheirRows) {
    auto* box = Make<TBvPlaylist>(10, 10);
    // Numbers are on, so each line starts with its index plus one, and the last line starts with
    // "10000. ".
    box->SetShowNumbers(true);
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < 10000; ++i)
        entries.emplace_back("E:\\mobile\\audio\\Track " + std::to_string(i) + ".mp3", 50000 + i);
    box->SetEntries(entries);
    form->Show();
    PumpEvents();
    ASSERT_EQ(box->Lines()->Count(), 10000);
    EXPECT_EQ((*box->Lines())[9999], "10000. E:\\mobile\\audio\\Track 9999");
    EXPECT_EQ(box->RowOfLine(0), 50000);
    EXPECT_EQ(box->RowOfLine(9999), 59999);
    // The last line has the most digits in both its number and its name, and the box's widest
    // width must equal that line's measured width.
    EXPECT_EQ(box->MaxItemWidth(), box->MeasureWidth((*box->Lines())[9999]));
    // The list shows its first lines and scrolls to its last with the keyboard.
    box->SetFocus();
    box->SetItemIndex(0);
    // The key goes to whatever widget Qt reports as focused, which is where a user's key would
    // land.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    PumpEvents();
    EXPECT_EQ(box->ItemIndex(), 9999);
}

// A wrapping list measures every line's height. A line that plainly fits is known to be one
// line high without the text engine laying it out; every size comes out as the engine's, for
// lines that fit, that only just fit, that wrap and that the quick measure leaves alone.
TEST_F(ListBoxTest, AWrappedLineIsMeasuredAsTheTextEngineMeasuresIt) {
    auto* box = Make<TBvListBox>(10, 10, 200, 140);
    box->SetMultiLine(true);
    // A small bitmap's canvas is the text engine with the box's font, apart from the box's own
    // drawing.
    TBitmap bitmap(10, 10);
    TCanvas* engine = bitmap.Canvas();
    engine->Font()->Assign(*box->Font());
    // Expected size as the engine gives it. The rectangle is maxWidth - 2 wide and the calculated
    // width gets 4 added. The height is capped at 255 and never falls below the box's item height.
    // A line the engine sizes 150 by 36 in a 200 box, with an item height under 36, gives (154,
    // 36).
    auto engineSize = [&](const std::string& text, int maxWidth) {
        TRect r{0, 0, maxWidth - 2, 1};
        engine->DrawTextW(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return std::make_pair(r.Right + 4, std::max(std::min(r.Bottom, 255), box->ItemHeight()));
    };
    // The texts mix ASCII, accented and CJK letters, a dash, a soft hyphen and an embedded
    // newline, so both measures meet more than plain Latin text.
    std::vector<std::string> texts = {
        "1. Artist 7 - Song 12",
        "12. Björk - Jóga (Ünïcödé Łódź)",
        "A long line that a box two hundred pixels wide can only show "
        "whole when its words wrap onto further lines",
        "Motörhead – Ace of Spades",
        "音楽 の 曲",
        "co\u00ADop",
        "two\nlines"};
    // Lines that end a pixel or two either side of the edge.
    std::string edge = "W";
    // 196 is the 200-pixel box less the 4 the expected width adds. Edge ends as the longest "W"
    // plus i's under 196, and one more i reaches it, so the four texts end on both sides of the
    // edge.
    while (box->MeasureWidth(edge + "i") < 196)
        edge += "i";
    for (const char* more : {"", "i", "ii", "iii"})
        texts.push_back(edge + more);
    // The same texts again in a 120-pixel box, where more of them wrap.
    for (int maxWidth : {200, 120}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text + " in " + std::to_string(maxWidth));
            const TBvTextSize size = box->MeasureText(text, maxWidth);
            const auto [cx, cy] = engineSize(text, maxWidth);
            EXPECT_EQ(cy, size.cy);
            EXPECT_EQ(cx, size.cx);
        }
    }
}

TEST_F(ListBoxTest, MultiLineGivesUpTheHorizontalBarAndTheExtent) {
    auto* box = Make<TBvListBox>(10, 10);
    // The line is wider than the 180-pixel box, so it has a nonzero extent before wrapping.
    box->Items()->Add("a line much wider than the box that is one hundred and eighty wide");
    ASSERT_GT(box->MaxItemWidth(), 0);
    box->SetMultiLine(true);
    // Turning wrap on takes the horizontal bar out of the default ssBoth. It sizes the items one
    // by one through lbOwnerDrawVariable and zeroes both the widest width and the extent.
    EXPECT_EQ(box->ScrollBars(), TScrollStyle::ssVertical);
    EXPECT_EQ(box->Style(), TListBoxStyle::lbOwnerDrawVariable);
    EXPECT_EQ(box->MaxItemWidth(), 0);
    EXPECT_EQ(box->Perform(LB_GETHORIZONTALEXTENT, 0, 0), 0);
    EXPECT_TRUE(box->WordWrapActive());
    box->SetMultiLine(false);
    EXPECT_EQ(box->ScrollBars(), TScrollStyle::ssVertical) << "ssBoth is not restored";

    // A second box starts from ssHorizontal; taking the horizontal bar away leaves ssNone.
    auto* horizontal = Make<TBvListBox>(200, 10);
    horizontal->SetScrollBars(TScrollStyle::ssHorizontal);
    horizontal->SetMultiLine(true);
    EXPECT_EQ(horizontal->ScrollBars(), TScrollStyle::ssNone);
}

// The options dialog switches word wrap on a shown list box with the default bars: it
// stays on, the long line wraps and grows, and the wrapped line takes clicks and keys.
TEST_F(ListBoxTest, WordWrapSwitchedOnWhileShownStaysOn) {
    for (bool playlist : {false, true}) {
        SCOPED_TRACE(playlist ? "playlist box" : "list box");
        // TBvPlaylist converts to TBvListBox*, so both boxes run through the same checks. They
        // stand side by side, the list box at 210.
        TBvListBox* box =
            playlist ? Make<TBvPlaylist>(10, 10, 200, 220) : Make<TBvListBox>(210, 10, 200, 220);
        const std::vector<std::string> lines = {
            "Short line",
            "A long line that a box two hundred pixels wide can only show whole when its "
            "words wrap onto further lines",
            "Last line"};
        // The playlist gets the texts through its own Items, its entries, so they pass its display
        // rule. The plain box takes them directly.
        if (auto* p = dynamic_cast<TBvPlaylist*>(box))
            for (const auto& l : lines)
                p->Items()->Add(l);
        else
            for (const auto& l : lines)
                box->Items()->Add(l);
        ShowActive();
        // Before wrapping: the default bars and a nonzero extent from the long line.
        ASSERT_EQ(box->ScrollBars(), TScrollStyle::ssBoth);
        ASSERT_GT(box->MaxItemWidth(), 0);

        // Switched while the window is shown, the case the options dialog makes.
        box->SetMultiLine(true);
        PumpEvents();
        EXPECT_TRUE(box->MultiLine()) << "switched off again by the new window";
        EXPECT_TRUE(box->Widget()->isVisible()) << "the new window is shown";
        EXPECT_EQ(box->Style(), TListBoxStyle::lbOwnerDrawVariable);
        EXPECT_EQ(box->ScrollBars(), TScrollStyle::ssVertical);
        EXPECT_TRUE(box->WordWrapActive());
        // Height of one text line, taken from "Wg", which has both a capital and a descender.
        const int line = box->MeasureText("Wg", 0).cy;
        EXPECT_GE(box->ItemRect(1).Height(), 3 * line) << "the long line wraps";
        auto* area = dynamic_cast<QAbstractScrollArea*>(box->Widget());
        ASSERT_NE(area, nullptr);
        // The Qt scroll bar itself must be hidden, not only the setting changed.
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());

        // A click on the wrapped line's last row chooses it; a key moves on.
        const TRect r = box->ItemRect(1);
        // The click at x 30, four pixels above the item's bottom, lands in the wrapped line's last
        // row, so the whole tall rectangle must answer to clicks.
        QTest::mouseClick(Viewport(box), Qt::LeftButton, {}, QPoint(30, r.Bottom - 4));
        PumpEvents();
        EXPECT_EQ(box->ItemIndex(), 1);
        QTest::keyClick(box->Widget(), Qt::Key_Down);
        PumpEvents();
        EXPECT_EQ(box->ItemIndex(), 2);
        QTest::keyClick(box->Widget(), Qt::Key_Up);
        PumpEvents();
        // Only on the second pass are both boxes on the form, the list box made first, so one
        // picture holds both.
        if (playlist) {
            // Both boxes, the list box at the right, each with its wrapped line chosen.
            const QImage shot =
                form->ClientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(shot.save(QString::fromStdString(
                std::string(BV_BINARY_DIR) + "/kit_list_box_word_wrap_switched_on.png")));
        }
    }
}

TEST_F(ListBoxTest, MultiLineItemsGrowWithTheirWrappedLinesUpTo255Pixels) {
    auto* box = Make<TBvListBox>(10, 10);
    box->SetMultiLine(true);
    form->Show();
    PumpEvents();
    // Height of one wrapped text line, the unit for the bounds below.
    const int line = box->MeasureText("Wg", 0).cy;
    std::string many;
    // Sixty words wrap far past 255 pixels in a 180-pixel box, so this item shows the cap.
    for (int i = 0; i < 60; ++i)
        many += "word" + std::to_string(i) + " ";
    struct Case {
        std::string text;
        int minHeight, maxHeight;
    };
    // "short" is exactly one line high. The three-line text may come six pixels short of three
    // full lines and must stay within five. The long one is pinned at 255.
    std::vector<Case> cases = {
        {"short", line, line},
        {"three or more lines of text once the words wrap at the box's width", 3 * line - 6,
         5 * line},
        {many, 255, 255},
    };
    for (const auto& c : cases)
        box->Items()->Add(c.text);
    // Pumped so the heights are laid out before they are read.
    PumpEvents();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text.substr(0, 20));
        // With variable heights, LB_GETITEMHEIGHT takes the item index in wParam and answers that
        // item's own height.
        int height = static_cast<int>(box->Perform(LB_GETITEMHEIGHT, static_cast<int>(i), 0));
        EXPECT_GE(height, cases[i].minHeight);
        EXPECT_LE(height, cases[i].maxHeight);
        EXPECT_EQ(box->ItemRect(static_cast<int>(i)).Height(), height) << "as laid out";
    }
}

TEST_F(ListBoxTest, SelectAllAndInvertWorkOnlyWithMultiSelect) {
    auto* box = Make<TBvListBox>(10, 10);
    for (const char* s : {"a", "b", "c", "d"})
        box->Items()->Add(s);
    form->Show();
    PumpEvents();
    // With single selection both calls are ignored, so nothing is marked even after inverting an
    // empty selection.
    box->SelectAll();
    box->InvertSelection();
    EXPECT_EQ(box->SelCount(), 0) << "single selection: nothing happens";
    box->SetMultiSelect(true);
    box->SetSelected(1, true);
    // One of four lines marked; inverting marks the other three.
    box->InvertSelection();
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{0, 2, 3}));
    box->SelectAll();
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{0, 1, 2, 3}));
}

// Selected runs at the ends and in the middle turn over in one step; the current line
// stays, and the box that has no window yet keeps its selection the same way.
TEST_F(ListBoxTest, InvertTurnsRunsOverAndKeepsTheCurrentLine) {
    // Each pass builds its own box and deletes it at the end, so the second pass starts from a new
    // box.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "before its window");
        auto* box = Make<TBvListBox>(10, 10);
        box->SetMultiSelect(true);
        for (int i = 0; i < 10; ++i)
            box->Items()->Add("Line " + std::to_string(i));
        if (shown)
            ShowActive();
        box->SetItemIndex(5);
        // Runs 0-1 at the start, 4-6 in the middle and 9 at the end; inverted they leave 2-3 and
        // 7-8.
        for (int i : {0, 1, 4, 5, 6, 9})
            box->SetSelected(i, true);
        box->InvertSelection();
        EXPECT_EQ(box->SelectedLines(), (std::vector<int>{2, 3, 7, 8}));
        if (shown) {
            EXPECT_EQ(box->ItemIndex(), 5);
        }
        // A second invert restores exactly the first selection.
        box->InvertSelection();
        EXPECT_EQ(box->SelectedLines(), (std::vector<int>{0, 1, 4, 5, 6, 9}));
        box->SelectAll();
        EXPECT_EQ(box->SelectedLines().size(), 10u);
        // LB_SETSEL with index -1 applies to every line, and wParam 0 clears them all, so the next
        // invert must mark all ten.
        box->Perform(LB_SETSEL, 0, -1);
        EXPECT_TRUE(box->SelectedLines().empty());
        box->InvertSelection();
        EXPECT_EQ(box->SelectedLines().size(), 10u);
        delete box;
    }
}

TEST_F(ListBoxTest, DeleteSelectedRules) {
    // 'count' lines are named "0" to count - 1. 'select' lists the lines marked or made current,
    // and 'left' the expected texts. 'current' is the expected ItemIndex under single selection,
    // and 'told' the texts in delete-event order.
    struct Case {
        const char* what;
        int count;
        bool multi;
        std::vector<int> select;
        std::vector<std::string> left;
        int current;
        std::vector<std::string> told;
    };
    // Under single selection the new current line is the one before the deleted one, or 0 when the
    // first went, and -1 once the box is empty. Deleting index 2 leaves 1; deleting 1 or 0 leaves
    // 0. With nothing current, nothing is deleted or told.
    std::vector<Case> cases = {
        {"the first of three", 3, false, {0}, {"1", "2"}, 0, {"0"}},
        {"the middle of three", 3, false, {1}, {"0", "2"}, 0, {"1"}},
        {"the last of three", 3, false, {2}, {"0", "1"}, 1, {"2"}},
        {"the only item", 1, false, {0}, {}, -1, {"0"}},
        {"nothing current", 3, false, {}, {"0", "1", "2"}, -1, {}},
        {"several, last told first", 6, true, {1, 3, 4}, {"0", "2", "5"}, -1, {"4", "3", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* box = Make<TBvListBox>(10, 10);
        box->SetMultiSelect(c.multi);
        for (int i = 0; i < c.count; ++i)
            box->Items()->Add(std::to_string(i));
        form->Show();
        PumpEvents();
        for (int i : c.select) {
            // Single selection marks a line by making it current.
            if (c.multi)
                box->SetSelected(i, true);
            else
                box->SetItemIndex(i);
        }
        std::vector<std::string> told;
        int changes = 0;
        box->OnDeleteString = [&](TObject*, const std::string& s) { told.push_back(s); };
        box->OnChange = [&](TObject*) { ++changes; };
        box->DeleteSelected();
        EXPECT_EQ(Texts(*box->Items()), c.left);
        EXPECT_EQ(told, c.told);
        // A change is raised exactly when something was deleted.
        EXPECT_EQ(changes > 0, !c.told.empty());
        if (!c.multi) {
            EXPECT_EQ(box->ItemIndex(), c.current);
        }
        delete box;
    }
}

TEST_F(ListBoxTest, DeletingSelectedLinesKeepsTheExtentOfWhatRemains) {
    auto* box = Make<TBvListBox>(10, 10);
    box->SetMultiSelect(true);
    // The widest line is the one deleted, so the widest width must fall to the widest remaining
    // line.
    const std::string wide = "the widest line, to be deleted with the selection";
    for (const std::string& s : {std::string("short"), wide, std::string("middle line")})
        box->Items()->Add(s);
    form->Show();
    PumpEvents();
    box->SetSelected(1, true);
    box->DeleteSelected();
    EXPECT_EQ(box->MaxItemWidth(), box->MeasureWidth("middle line"));
}

TEST_F(ListBoxTest, MovingTheSelectionUpAndDown) {
    auto* box = Make<TBvListBox>(10, 10);
    for (const char* s : {"a", "b", "c", "d"})
        box->Items()->Add(s);
    form->Show();
    PumpEvents();
    // "c" is current; one move up swaps it with "b", and the current line follows it.
    box->SetItemIndex(2);
    box->MoveSelectedUp();
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(box->ItemIndex(), 1);
    // Traced: a b c d with index 2, then a b d c with index 3. The third move has no line below
    // and changes nothing.
    box->MoveSelectedDown();
    box->MoveSelectedDown();
    box->MoveSelectedDown();
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"a", "b", "d", "c"}));
    EXPECT_EQ(box->ItemIndex(), 3) << "the last stays last";

    // The list is now a b d c, so marking 1 and 2 selects "b" and "d". Both move up together past
    // "a" and keep their marks.
    box->SetMultiSelect(true);
    box->SetItemIndex(-1);
    box->SetSelected(1, true);
    box->SetSelected(2, true);
    box->MoveSelectedUp();
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"b", "d", "a", "c"}));
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{0, 1}));
    box->MoveSelectedUp();
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"b", "d", "a", "c"}))
        << "the first line selected: nothing moves";
}

TEST_F(ListBoxTest, SelectCancelComesFromTheListsNotificationAndWindowMovesPassUntouched) {
    auto* box = Make<TBvListBox>(10, 10);
    int cancels = 0;
    box->OnSelectCancel = [&](TObject*) { ++cancels; };
    form->Show();
    PumpEvents();
    // WM_MOVE with x 30 and y 40 packed into lParam goes through the box without raising
    // OnSelectCancel.
    box->Perform(WM_MOVE, 0, MakeLParam(30, 40));
    EXPECT_EQ(cancels, 0);
    // A notification in the WM_COMMAND layout, with the code in the high word of wParam and the
    // sender in lParam. LBN_SELCANCEL raises the event once.
    box->Perform(CN_COMMAND, static_cast<intptr_t>(LBN_SELCANCEL) << 16,
                 reinterpret_cast<intptr_t>(box));
    EXPECT_EQ(cancels, 1);
    // Moving the real window does not count as a cancel either.
    box->SetBounds(20, 20, 180, 140);
    PumpEvents();
    EXPECT_EQ(cancels, 1);
}

TEST_F(ListBoxTest, DraggingALineWithTheMouseDropsItBeforeTheLineUnderThePointer) {
    auto* box = Make<TBvListBox>(10, 10, 200, 200);
    // Each item carries 100 + i stored as its object pointer and never dereferenced, so the test
    // can see the data follow its line.
    for (int i = 0; i < 6; ++i)
        box->Items()->AddObject("Item " + std::to_string(i),
                                reinterpret_cast<TObject*>(static_cast<intptr_t>(100 + i)));
    // Automatic drag mode starts a drag from a plain press and move.
    box->DragMode = TDragMode::dmAutomatic;
    ShowActive();

    // Traced: "Item 1" is taken out, leaving 0 2 3 4 5. It is put back before "Item 4", which is
    // now index 3, and stays current there.
    DragLine(box, 1, 4);
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"Item 0", "Item 2", "Item 3",
                                                              "Item 1", "Item 4", "Item 5"}));
    EXPECT_EQ(reinterpret_cast<intptr_t>(box->Items()->GetObject(3)), 101) << "data moves along";
    EXPECT_EQ(box->ItemIndex(), 3);

    // Traced: "Item 4" is dropped before "Item 0" and becomes the first line.
    DragLine(box, 4, 0);
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"Item 4", "Item 0", "Item 2",
                                                              "Item 3", "Item 1", "Item 5"}));
    EXPECT_FALSE(box->Dragging());
}

// A line clicked and at once dragged: the second press comes as a double click, yet it
// starts the drag once the pointer moves; a double click without moving stays one and
// keeps its line chosen.
TEST_F(ListBoxTest, AQuickClickAndDragStillDragsTheLine) {
    auto* box = Make<TBvListBox>(10, 10, 200, 200);
    for (int i = 0; i < 6; ++i)
        box->Items()->Add("Item " + std::to_string(i));
    box->DragMode = TDragMode::dmAutomatic;
    // Multi-select, so the test can see that only the dragged line stays marked.
    box->SetMultiSelect(true);
    int dblClicks = 0;
    box->OnDblClick = [&](TObject*) { ++dblClicks; };
    ShowActive();
    QWidget* view = Viewport(box);

    const QPoint start = Center(box->ItemRect(1));
    const QPoint end = Center(box->ItemRect(4));
    Mouse->SetCursorPos(box->ClientToScreen({start.x(), start.y()}));
    QTest::mouseClick(view, Qt::LeftButton, {}, start);
    // What Qt delivers for a second press within the double-click time.
    QTest::mouseDClick(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, QPoint(start.x(), (start.y() + end.y()) / 2));
    QTest::mouseMove(view, end);
    QTest::mouseRelease(view, Qt::LeftButton, {}, end);
    PumpEvents();
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"Item 0", "Item 2", "Item 3",
                                                              "Item 1", "Item 4", "Item 5"}));
    EXPECT_EQ(box->ItemIndex(), 3);
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{3})) << "the dragged line stays chosen";
    EXPECT_EQ(dblClicks, 0) << "a drag is no double click";
    EXPECT_FALSE(box->Dragging());

    const QPoint still = Center(box->ItemRect(2));
    Mouse->SetCursorPos(box->ClientToScreen({still.x(), still.y()}));
    QTest::mouseClick(view, Qt::LeftButton, {}, still);
    QTest::mouseDClick(view, Qt::LeftButton, {}, still);
    QTest::mouseRelease(view, Qt::LeftButton, {}, still);
    PumpEvents();
    EXPECT_EQ(dblClicks, 1);
    EXPECT_EQ(box->Items()->Get(3), "Item 1") << "nothing moved";
    EXPECT_EQ(box->ItemIndex(), 2);
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{2}));
    EXPECT_FALSE(box->Dragging());
    // No control keeps the mouse capture after the double click and release.
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(ListBoxTest, ADragWithAHandlerOfTheOwnersIsLeftToTheHandler) {
    auto* box = Make<TBvListBox>(10, 10, 200, 200);
    for (int i = 0; i < 4; ++i)
        box->Items()->Add("Item " + std::to_string(i));
    box->DragMode = TDragMode::dmAutomatic;
    int drops = 0;
    // The owner's OnDragOver accepts, so OnDragDrop runs, and the box does not reorder its lines
    // itself.
    box->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
    box->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
    ShowActive();
    DragLine(box, 0, 2);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(Texts(*box->Items()),
              (std::vector<std::string>{"Item 0", "Item 1", "Item 2", "Item 3"}));
}

// ---------------------------------------------------------------- playlist box

TEST(PlaylistFormat, TheDisplayRule) {
    // The box has an owner but no parent; FormatLine is checked on its settings alone, with
    // nothing shown.
    TForm* form = MakeTestForm();
    auto* box = new TBvPlaylist(form);
    struct Case {
        bool numbers, extension, drive;
        std::string entry;
        int index;
        std::string line;
    };
    // The number switch adds index + 1 and ". ", so index 9 gives "10. ". With the drive off,
    // "C:\\a\\b.mp3" loses "C:" and its extension. "Mr. Big - Song" is cut at its dot, while
    // "Track 1.5 (2:10)" and "folder.d\\file" stay whole. An empty entry gives an empty line.
    std::vector<Case> cases = {
        {true, false, true, "Artist - Title (3:5)", 0, "1. Artist - Title (3:5)"},
        {true, false, true, "C:\\Music\\Song.mp3", 4, "5. C:\\Music\\Song"},
        {true, false, true, "Mr. Big - Song", 0, "1. Mr"},
        {true, false, true, "Track 1.5 (2:10)", 2, "3. Track 1.5 (2:10)"},
        {true, false, true, "No marks at all", 9, "10. No marks at all"},
        {false, false, false, "C:\\a\\b.mp3", 0, "\\a\\b"},
        {false, false, false, "no colon.txt", 0, "no colon"},
        {false, true, false, "E:\\x.m4a", 0, "\\x.m4a"},
        {false, true, true, "E:\\x.m4a", 0, "E:\\x.m4a"},
        {false, false, true, "folder.d\\file", 0, "folder.d\\file"},
        {false, false, true, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        box->SetShowNumbers(c.numbers);
        box->SetShowExtension(c.extension);
        box->SetShowDrive(c.drive);
        EXPECT_EQ(box->FormatLine(c.entry, c.index), c.line);
    }
    // Deleting the form deletes the box it owns.
    delete form;
}

TEST_F(ListBoxTest, ChangingOneEntryRebuildsInPlaceAddingOrDeletingRefillsTheLines) {
    auto* box = Make<TBvPlaylist>(10, 10);
    box->SetShowNumbers(true);
    box->SetMultiSelect(true);
    int added = 0;
    // Add events count the lines put into the view, which shows whether a rebuild refilled the
    // lines or replaced them in place.
    box->OnAddString = [&](TObject*, const std::string&) { ++added; };
    box->Items()->Add("a.mp3");
    box->Items()->Add("b.mp3");
    box->Items()->Add("c.mp3");
    form->Show();
    PumpEvents();
    // The entries keep ".mp3"; the lines show numbers and drop it.
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. a", "2. b", "3. c"}));
    box->SetSelected(2, true);

    added = 0;
    box->Items()->Put(1, "changed.mp3");
    EXPECT_EQ(added, 0) << "in place: no line added";
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. a", "2. changed", "3. c"}));
    EXPECT_FALSE(box->Selected(2)) << "a rebuild in place clears the marks";

    // The count falls from 3 to 2, so the lines are cleared and both remaining ones added again:
    // two add events.
    box->Items()->Delete(0);
    EXPECT_EQ(added, 2) << "the count changed: cleared and refilled";
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. changed", "2. c"}));

    added = 0;
    // No rebuild happens between BeginUpdate and EndUpdate. EndUpdate refills all four lines at
    // once: changed, c, d and e.
    box->Items()->BeginUpdate();
    box->Items()->Add("d");
    box->Items()->Add("e");
    box->Items()->EndUpdate();
    EXPECT_EQ(added, 4) << "one refill for the whole update";

    added = 0;
    // Numbers are already on, so setting the same value rebuilds nothing.
    box->SetShowNumbers(true);
    EXPECT_EQ(added, 0);
}

TEST_F(ListBoxTest, PlaylistLinesAndEntriesStayTogether) {
    auto* box = Make<TBvPlaylist>(10, 10);
    box->SetShowNumbers(true);
    box->SetMultiSelect(true);
    box->SetEntries({{"zero", 10}, {"one", 11}, {"two", 12}, {"three", 13}});
    form->Show();
    PumpEvents();
    EXPECT_EQ(box->RowOfLine(2), 12);

    // A line deleted directly takes its entry; the numbers wait for the next rebuild.
    box->Lines()->Delete(1);
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. zero", "3. two", "4. three"}));
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"zero", "two", "three"}));
    // The line after the deleted one now maps to two's row, 12.
    EXPECT_EQ(box->RowOfLine(1), 12);

    box->SetSelected(1, true);
    box->DeleteSelected();
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. zero", "2. three"}));
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"zero", "three"}));
    EXPECT_EQ(box->RowOfLine(1), 13);

    // Clearing the box, by either door, leaves nothing to come back.
    static_cast<TCustomListBox*>(box)->Clear();
    EXPECT_EQ(box->Items()->Count(), 0);
    box->Items()->Add("new");
    EXPECT_EQ(Texts(*box->Lines()), (std::vector<std::string>{"1. new"}));
    box->Clear();
    EXPECT_EQ(box->Lines()->Count(), 0);
    EXPECT_EQ(box->Items()->Count(), 0);
    // With no line there is no row: -1.
    EXPECT_EQ(box->RowOfLine(0), -1);
}

// A rebuild that replaces the lines in place (an entry changed, or the display rule,
// the count the same) clears every selection mark, also of lines whose text stays: a mark
// is never left on a line whose entry may now be another. The current line and each
// line's row stay.
TEST_F(ListBoxTest, AnInPlaceRebuildClearsTheSelectionMarksAndKeepsTheCurrentLine) {
    auto* box = Make<TBvPlaylist>(10, 10, 200, 200);
    box->SetShowNumbers(true);
    box->SetMultiSelect(true);
    box->SetEntries({{"zero.mp3", 10}, {"one.mp3", 11}, {"two.mp3", 12}, {"three.mp3", 13}});
    ShowActive();
    QWidget* view = Viewport(box);
    // Clicks with the real mouse on a line's centre, with the given modifiers.
    auto click = [&](int line, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(view, Qt::LeftButton, mods, Center(box->ItemRect(line)));
        PumpEvents();
    };
    struct TCase {
        const char* name;
        std::function<void()> rebuild;
        std::vector<std::string> lines;
    } cases[] = {
        {"one entry changed", [&] { box->Items()->Put(1, "uno.mp3"); },
         {"1. zero", "2. uno", "3. two", "4. three"}},
        {"the rule changed", [&] { box->SetShowExtension(true); },
         {"1. zero.mp3", "2. uno.mp3", "3. two.mp3", "4. three.mp3"}},
    };
    // The cases run in order on one box, so the rule case sees entry 1 as the first case left it,
    // "uno.mp3".
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain click on 0 and a Ctrl click on 2 mark both and leave 2 current, the state each
        // rebuild starts from.
        click(0, Qt::NoModifier);
        click(2, Qt::ControlModifier);
        ASSERT_EQ(box->SelectedLines(), (std::vector<int>{0, 2}));
        ASSERT_EQ(box->ItemIndex(), 2);
        c.rebuild();
        PumpEvents();
        EXPECT_EQ(Texts(*box->Lines()), c.lines);
        EXPECT_TRUE(box->SelectedLines().empty()) << "marks kept through the rebuild";
        EXPECT_EQ(box->ItemIndex(), 2);
        std::vector<int> rows;
        for (int i = 0; i < box->Lines()->Count(); ++i)
            rows.push_back(box->RowOfLine(i));
        // Each line keeps its row through the rebuild: 10 to 13 in order.
        EXPECT_EQ(rows, (std::vector<int>{10, 11, 12, 13}));
    }
    // The user marks again as before.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(box->SelectedLines(), (std::vector<int>{3}));
}

TEST_F(ListBoxTest, DraggingAPlaylistLineMovesItsEntryAndRow) {
    auto* box = Make<TBvPlaylist>(10, 10, 200, 200);
    box->SetShowNumbers(true);
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back({"Song " + std::to_string(i) + ".mp3", 40 + i});
    box->SetEntries(entries);
    box->DragMode = TDragMode::dmAutomatic;
    ShowActive();

    // Traced: the entry, line and row of "Song 1" move together to index 3. The lines are
    // renumbered 1 to 6, so the moved line reads "4. Song 1".
    DragLine(box, 1, 4);
    EXPECT_EQ(Texts(*box->Items()),
              (std::vector<std::string>{"Song 0.mp3", "Song 2.mp3", "Song 3.mp3", "Song 1.mp3",
                                        "Song 4.mp3", "Song 5.mp3"}));
    EXPECT_EQ(Texts(*box->Lines()),
              (std::vector<std::string>{"1. Song 0", "2. Song 2", "3. Song 3", "4. Song 1",
                                        "5. Song 4", "6. Song 5"}));
    std::vector<int> rows;
    for (int i = 0; i < box->Lines()->Count(); ++i)
        rows.push_back(box->RowOfLine(i));
    EXPECT_EQ(rows, (std::vector<int>{40, 42, 43, 41, 44, 45}));
    EXPECT_EQ(box->ItemIndex(), 3);
}

TEST_F(ListBoxTest, ScreenshotOfAPlaylistBoxAndAMultiLineListBox) {
    // clBtnFace behind the boxes, so the saved image shows them against the form colour.
    form->SetColor(clBtnFace);
    auto* playlist = Make<TBvPlaylist>(8, 8, 190, 300);
    playlist->SetShowNumbers(true);
    std::vector<std::pair<std::string, int>> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back(
            {"Artist " + std::to_string(i + 1) + " - Song (3:" + std::to_string(10 + i) + ").mp3",
             i});
    playlist->SetEntries(entries);
    auto* list = Make<TBvListBox>(210, 8, 200, 300);
    list->SetMultiLine(true);
    list->Items()->Add("One line");
    list->Items()->Add("A long item that wraps over several lines, each of them drawn by the box "
                       "itself, however narrow the box is");
    list->Items()->Add("Last line");
    ShowActive();
    // Chosen with the real mouse, as the user does.
    QTest::mouseClick(Viewport(playlist), Qt::LeftButton, {}, Center(playlist->ItemRect(4)));
    QTest::mouseClick(Viewport(list), Qt::LeftButton, {}, Center(list->ItemRect(1)));
    PumpEvents();
    EXPECT_EQ(playlist->ItemIndex(), 4);
    EXPECT_EQ(list->ItemIndex(), 1);

    // The whole client area is grabbed and saved in the build directory for viewing.
    QImage shot = form->ClientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    std::string path = std::string(BV_BINARY_DIR) + "/kit_list_boxes.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));

    EXPECT_EQ(playlist->Lines()->Get(0), "1. Artist 1 - Song (3:10)");
    EXPECT_EQ(playlist->Lines()->Get(11), "12. Artist 12 - Song (3:21)");
    const int line = list->MeasureText("Wg", 0).cy;
    EXPECT_GE(list->ItemRect(1).Height(), 3 * line) << "the long item wraps";
    // The selected item of the multi-line list is drawn in the selection colour.
    QImage lines = Viewport(list)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    TRect r = list->ItemRect(1);
    // The wrapped item enlarged, to see its focus rectangle.
    QImage zoom = lines.copy(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top)
                      .scaled((r.Right - r.Left) * 3, (r.Bottom - r.Top) * 3);
    EXPECT_TRUE(zoom.save(
        QString::fromStdString(std::string(BV_BINARY_DIR) + "/kit_list_box_multi_line_item.png")));
    // Four pixels in from the right and three up from the bottom of the selected item: inside its
    // selected background, away from its text.
    QRgb p = lines.pixel(r.Right - 4, r.Bottom - 3);
    // The Qt pixel is rebuilt as an RGB value, so it compares with the kit's value for
    // clHighlight.
    EXPECT_EQ(RGB(qRed(p), qGreen(p), qBlue(p)), ColorToRGB(clHighlight));
}

TEST_F(ListBoxTest, AProviderSuppliesTheLinesAndLetsGoWhenTheProgramChangesThem) {
    // The provider holds a tree: Rock and Jazz in Music's sub-list, and Podcasts at the top level.
    auto p = MakeProvider();
    auto* music = p->AddItem("Music");
    p->AddItem("Rock", p->SubList(music));
    auto* jazz = p->AddItem("Jazz", p->SubList(music));
    p->AddItem("Podcasts");
    auto* box = Make<TBvListBox>(10, 10, 180, 160);
    // The box's own line has object 7, so the test can see it saved while the provider is active
    // and restored afterwards.
    box->Items()->AddObject("own line", reinterpret_cast<TObject*>(static_cast<intptr_t>(7)));
    ShowActive();

    box->Provider()->SetProvider(p.Get());
    PumpEvents();
    ASSERT_TRUE(box->ProviderActive());
    // Four rows, with the sub-list items following Music, as ItemsList shows.
    EXPECT_EQ(box->Count(), 4);
    EXPECT_EQ(Texts(box->ItemsList()),
              (std::vector<std::string>{"Music", "Rock", "Jazz", "Podcasts"}));
    EXPECT_EQ(Texts(box->SavedItems()), (std::vector<std::string>{"own line"}));
    // The list messages answer from the provider, searching without regard to case.
    char text[64] = {};
    // LB_GETTEXT copies "Jazz" into the buffer and returns its length, 4; an index past the last
    // row gives LB_ERR.
    EXPECT_EQ(box->Perform(LB_GETTEXT, 2, reinterpret_cast<intptr_t>(text)), 4);
    EXPECT_STREQ(text, "Jazz");
    EXPECT_EQ(box->Perform(LB_GETTEXTLEN, 9, 0), LB_ERR);
    // LB_FINDSTRING matches "pod" at the start of "Podcasts"; LB_FINDSTRINGEXACT from -1 finds
    // "Rock" for "ROCK".
    EXPECT_EQ(box->Perform(LB_FINDSTRING, 0, reinterpret_cast<intptr_t>("pod")), 3);
    EXPECT_EQ(box->Perform(LB_FINDSTRINGEXACT, -1, reinterpret_cast<intptr_t>("ROCK")), 1);

    // A click picks a provider's row.
    QTest::mouseClick(Viewport(box), Qt::LeftButton, {}, Center(box->ItemRect(2)));
    PumpEvents();
    EXPECT_EQ(box->ItemIndex(), 2);
    // The row's provider item is the jazz object itself.
    EXPECT_EQ(box->ProviderItem(2).Get(), static_cast<IBvDataItem*>(jazz));
    // The provider's own changes reach the box; its editing operations do nothing.
    p->AddItem("Blues", p->SubList(music));
    EXPECT_EQ(box->Count(), 5);
    box->SetMultiSelect(true);
    box->SetSelected(0, true);
    // DeleteSelected leaves the provider's rows untouched.
    box->DeleteSelected();
    EXPECT_EQ(box->Count(), 5);

    // The program adds a line: the provider lets go and the box's own lines come back first.
    box->Items()->Add("added");
    EXPECT_FALSE(box->ProviderActive());
    EXPECT_EQ(Texts(*box->Items()), (std::vector<std::string>{"own line", "added"}));
    // The own line comes back with its object 7.
    EXPECT_EQ(reinterpret_cast<intptr_t>(box->Items()->GetObject(0)), 7);
}

#ifndef NDEBUG
TEST(ListBoxDeathTest, AWorkerChangingTheBoxesStopsADebugBuild) {
    // The threadsafe style runs the death test in a fresh run of the test binary, the style gtest
    // advises when the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        std::function<void(TBvPlaylist*)> change;
    };
    // Each change takes a different path (an entry, a line, the display rule and the wrap switch),
    // and each must hit the thread check.
    std::vector<Case> cases = {
        {"an entry added", [](TBvPlaylist* box) { box->Items()->Add("from a worker"); }},
        {"a line added", [](TBvPlaylist* box) { box->Lines()->Add("from a worker"); }},
        {"the numbers switched", [](TBvPlaylist* box) { box->SetShowNumbers(true); }},
        {"multi-line switched", [](TBvPlaylist* box) { box->SetMultiLine(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The form and box are made inside the statement. The change from another thread must end
        // the child with a message containing "GUI thread".
        EXPECT_DEATH(
            {
                TForm* form = MakeTestForm();
                auto* box = new TBvPlaylist(form);
                box->SetParent(form);
                std::thread worker([&] { c.change(box); });
                worker.join();
            },
            "GUI thread");
    }
}
#endif

TEST_F(ListBoxTest, AScrollEventMayRefuseTheScrollTheUserAsksFor) {
    // Forty lines in a 100-pixel box need the vertical bar.
    auto* box = Make<TBvListBox>(10, 10, 180, 100);
    for (int i = 0; i < 40; ++i)
        box->Items()->Add("Line " + std::to_string(i));
    bool refuse = true;
    std::vector<int> codes;
    // The handler records the low word of WParam, the scroll code, and refuses or allows the
    // scroll through the flag.
    box->OnVerticalScroll = [&](TObject*, const TMessage& m, bool& dontScroll) {
        codes.push_back(static_cast<int>(m.WParam & 0xFFFF));
        dontScroll = refuse;
    };
    ShowActive();
    auto* area = dynamic_cast<QAbstractScrollArea*>(box->Widget());
    ASSERT_NE(area, nullptr);
    QWidget* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // A click on the bar's lower arrow asks for one line down.
    const QPoint arrow(bar->width() / 2, bar->height() - 4);
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
    PumpEvents();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), SB_LINEDOWN);
    // SB_LINEDOWN was asked for yet refused, so the top line is still 0.
    EXPECT_EQ(box->TopIndex(), 0) << "refused";
    refuse = false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
    PumpEvents();
    // Allowed now: one line down, TopIndex 1.
    EXPECT_EQ(box->TopIndex(), 1);
}

TEST_F(ListBoxTest, TheBackgroundPictureShowsBehindTheItemsAndASelectedItemIsInverted) {
    auto* box = Make<TBvListBox>(10, 10, 180, 120);
    box->SetMultiLine(true);
    box->Items()->Add("a");
    box->Items()->Add("b");
    // An 8 by 8 picture filled with one green, so any point sampled from it has that colour.
    TBitmap picture(8, 8);
    picture.Canvas()->Brush()->SetColor(RGB(0, 160, 0));
    picture.Canvas()->FillRect({0, 0, 8, 8});
    box->Background()->SetImage(&picture);
    // Not visible yet, so the background draws nothing.
    EXPECT_FALSE(box->Background()->DoDraw()) << "not yet visible";
    int changes = 0;
    box->Background()->OnChange = [&](TObject*) { ++changes; };
    // The second SetFillMode sets the same value and raises nothing; with SetVisible that makes
    // two changes.
    box->Background()->SetFillMode(TBvListboxFillMode::bfmStretch);
    box->Background()->SetFillMode(TBvListboxFillMode::bfmStretch);
    box->Background()->SetVisible(true);
    EXPECT_EQ(changes, 2) << "a value it already has changes nothing";
    // From here each change of the background repaints the box.
    box->Background()->OnChange = [box](TObject*) { box->Invalidate(); };
    ShowActive();
    QTest::mouseClick(Viewport(box), Qt::LeftButton, {}, Center(box->ItemRect(1)));
    PumpEvents();
    ASSERT_EQ(box->ItemIndex(), 1);
    QImage shot = Viewport(box)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto at = [&](int x, int y) {
        QRgb p = shot.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };
    TRect first = box->ItemRect(0), second = box->ItemRect(1);
    // Ten pixels in from the right of each item, past the short texts "a" and "b", the picture
    // shows through.
    EXPECT_EQ(at(first.Right - 10, (first.Top + first.Bottom) / 2), RGB(0, 160, 0));
    // Under the selected item each channel is inverted: 255 - 0, 255 - 160 and 255 - 0 give (255,
    // 95, 255).
    EXPECT_EQ(at(second.Right - 10, (second.Top + second.Bottom) / 2), RGB(255, 95, 255))
        << "the picture inverted under the selected item";
}

// A playlist of virtual entries draws, wraps, numbers and maps its lines exactly as a playlist
// holding the same entries: the two boxes side by side look the same pixel for pixel, before
// and after the user scrolls both to the end. Items and Lines give copies of what it shows,
// and entries written into that copy become the box's own.
TEST_F(ListBoxTest, VirtualEntriesShowAsStoredEntriesDo) {
    std::vector<std::pair<std::string, int>> entries;
    // Each entry whose index divides by 4 has a title long enough to wrap; rows are 1000 + i.
    for (int i = 0; i < 300; ++i)
        entries.emplace_back(
            "C:\\music\\Artist " + std::to_string(i) +
                (i % 4 == 0 ? " - a title long enough to wrap onto a second line" : " - Song") +
                ".mp3",
            1000 + i);
    auto* stored = Make<TBvPlaylist>(10, 10, 190, 220);
    auto* virt = Make<TBvPlaylist>(210, 10, 190, 220);
    // Both boxes get the same settings before their entries, so they differ only in how the
    // entries are held.
    for (TBvPlaylist* box : {stored, virt}) {
        box->SetMultiSelect(true);
        box->SetShowNumbers(true);
        box->SetMultiLine(true);
    }
    stored->SetEntries(entries);
    // A count and two callbacks, one for the text and one for the row; both capture entries by
    // reference.
    virt->SetVirtualEntries(
        static_cast<int>(entries.size()),
        [&](int i) { return entries[static_cast<size_t>(i)].first; },
        [&](int i) { return entries[static_cast<size_t>(i)].second; });
    ShowActive();
    ASSERT_TRUE(virt->VirtualEntries());
    EXPECT_EQ(virt->Count(), 300);
    // The last line maps to 1299; one past the end gives -1.
    EXPECT_EQ(virt->RowOfLine(299), 1299);
    EXPECT_EQ(virt->RowOfLine(300), -1);

    auto looksTheSame = [&] {
        // Six lines from the stored box's top line must have the same top and height in both
        // boxes.
        for (int row = stored->TopIndex(); row < stored->TopIndex() + 6; ++row) {
            EXPECT_EQ(virt->ItemRect(row).Top, stored->ItemRect(row).Top) << row;
            EXPECT_EQ(virt->ItemRect(row).Height(), stored->ItemRect(row).Height()) << row;
        }
        // Each drawn while it has the focus, so both show their focused line.
        auto grab = [](TBvPlaylist* box) {
            box->SetFocus();
            PumpEvents();
            return box->Widget()->grab().toImage();
        };
        const QImage a = grab(stored);
        const QImage b = grab(virt);
        // Image equality compares the two grabs pixel for pixel.
        EXPECT_TRUE(a == b) << "the two boxes draw alike";
    };
    looksTheSame();
    EXPECT_GT(stored->ItemRect(0).Height(), stored->ItemRect(1).Height()) << "line 1 wraps";
    for (TBvPlaylist* box : {stored, virt}) {
        QTest::mouseClick(Viewport(box), Qt::LeftButton, {}, Center(box->ItemRect(2)));
        QTest::keyClick(box->Widget(), Qt::Key_End, Qt::ShiftModifier);
        PumpEvents();
    }
    EXPECT_EQ(virt->ItemIndex(), 299);
    EXPECT_EQ(virt->TopIndex(), stored->TopIndex());
    EXPECT_EQ(virt->SelectedLines(), stored->SelectedLines());
    looksTheSame();

    // Read as strings, the virtual box gives what the stored one holds.
    EXPECT_EQ(Texts(*virt->Lines()), Texts(*stored->Lines()));
    EXPECT_EQ(Texts(*virt->Items()), Texts(*stored->Items()));
    EXPECT_EQ(virt->RowOfLine(5), 1005);
    // An entry added to that copy makes the entries the box's own, the new one with them.
    virt->Items()->Add("C:\\music\\Added.mp3");
    PumpEvents();
    EXPECT_FALSE(virt->VirtualEntries());
    ASSERT_EQ(virt->Lines()->Count(), 301);
    // The new line is numbered 301 and loses its extension like the others; earlier rows stay as
    // they were.
    EXPECT_EQ((*virt->Lines())[300], "301. C:\\music\\Added");
    EXPECT_EQ(virt->RowOfLine(5), 1005);
}
