// Texts far longer than the window: a 300-letter playlist name in the "Copy to playlist"
// submenu and in the playlist box, a 300-letter track title in the track view and its hint,
// and long captions of the window's own controls from a language file. Each is cut with "…"
// within the screen, a submenu opens beside its parent, and nothing shows half a line.
#include "LanguageFiles.h"
#include "MainWindowFixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

QRect WorkArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QWidget* Viewport(TWinControl* control) {
    auto* area = dynamic_cast<QAbstractScrollArea*>(control->Widget());
    return area ? area->viewport() : control->Widget();
}

std::string Letters(size_t n) {
    std::string text;
    for (size_t i = 0; text.size() < n; ++i)
        text += i % 9 == 8 ? ' ' : static_cast<char>('a' + i % 26);
    return text;
}

// The rows of the picture's rectangle that hold a pixel of the given kind.
template <class IsInk> int RowsWithInk(const QImage& image, const QRect& r, IsInk ink) {
    int rows = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y) {
        bool any = false;
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()) && !any;
             ++x)
            any = ink(QColor(image.pixel(x, y)));
        rows += any ? 1 : 0;
    }
    return rows;
}
// The columns of the rectangle that hold a pixel of the given kind.
template <class IsInk> int ColumnsWithInk(const QImage& image, const QRect& r, IsInk ink) {
    int columns = 0;
    for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
        bool any = false;
        for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()) && !any;
             ++y)
            any = ink(QColor(image.pixel(x, y)));
        columns += any ? 1 : 0;
    }
    return columns;
}
bool Dark(const QColor& c) {
    return c.lightness() < 110;
}

class MainLongTexts : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        const QRect area = WorkArea();
        Start(std::min(1024, area.width()), std::min(700, area.height()));
    }
    std::string Shot(const std::string& name) {
        const QRect area = WorkArea();
        return Save(name + "_" + std::to_string(area.width()) + "x" +
                    std::to_string(area.height()));
    }
    void NewPlaylist(const std::string& name) {
        TDialogAnswer a;
        a.Accepted = true;
        a.Text = name;
        dialogs.Answers.push_back(a);
        form->Newplaylist1->Click();
        PumpEvents();
    }
    void ApplyLanguage(const std::string& components) {
        folder.Write("Long.lng", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Language><Form1>" +
                                     components + "</Form1></Language>");
        ApplyLanguageFile(*form->BvTranslator1, M(), ToWindowsPath(folder.File("Long.lng")));
        PumpEvents();
    }
};

} // namespace

// The submenu of a 300-letter playlist name is cut to half the screen, opens beside the
// menu it comes from, and a menu opened under the pointer makes no item hot until the
// pointer moves.
TEST_F(MainLongTexts, ALongPlaylistNameInTheCopyToPlaylistSubmenu) {
    FillTracks(5);
    NewPlaylist(Letters(300));
    NewPlaylist("Short");
    form->bvGroupPlaylists->Collapse(true);
    PumpEvents();
    QWidget* viewport = Viewport(form->BvPlaylist);
    const QPoint at(60, 8);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QWidget* top = viewport->window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, viewport->mapTo(top, at));
    PumpEvents();
    QWidget* menu = ActiveMenuWindow();
    ASSERT_NE(menu, nullptr);
    const std::vector<TMenuItem*> items = VisibleMenuItems(form->TrackListMenu->Items());
    const int copyAt = static_cast<int>(
        std::find(items.begin(), items.end(), form->CopyToPlaylist1) - items.begin());
    for (int i = 0; i < 40 && HighlightedMenuIndex(form->TrackListMenu->Items()) != copyAt; ++i)
        Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    QWidget* submenu = QApplication::activePopupWidget();
    ASSERT_NE(submenu, nullptr);
    ASSERT_NE(submenu, menu);
    const QRect area = WorkArea();
    EXPECT_LE(submenu->width(), area.width() / 2);
    EXPECT_TRUE(area.contains(submenu->geometry()));
    // Beside it: at most the few pixels of the parent's frame are shared.
    EXPECT_LE(submenu->geometry().intersected(menu->geometry()).width(), 3)
        << "the submenu at " << submenu->x() << " width " << submenu->width()
        << " covers its parent at " << menu->x() << " width " << menu->width();
    Shot("main_window_long_playlist_submenu");
    CloseMenus();
    PumpEvents();

    // Opened right under the pointer: no item is hot, a release there chooses nothing.
    QCursor::setPos(form->Widget()->mapToGlobal(QPoint(300, 200)));
    form->TrackListMenu->Popup(form->Widget()->mapToGlobal(QPoint(300, 200)).x() - 30,
                               form->Widget()->mapToGlobal(QPoint(300, 200)).y() - 12);
    PumpEvents();
    QWidget* under = ActiveMenuWindow();
    ASSERT_NE(under, nullptr);
    const QPoint pointer = under->mapFromGlobal(QCursor::pos());
    ASSERT_TRUE(under->rect().contains(pointer));
    QTest::mouseMove(under, pointer);
    PumpEvents();
    EXPECT_EQ(-1, HighlightedMenuIndex(form->TrackListMenu->Items()))
        << "an item is hot before the pointer moved";
    QTest::mouseRelease(under, Qt::RightButton, {}, pointer);
    PumpEvents();
    EXPECT_EQ(under, ActiveMenuWindow()) << "the release chose an item";
    EXPECT_EQ(0, dialogs.Messages());
    QTest::mouseMove(under, pointer + QPoint(4, 0));
    PumpEvents();
    EXPECT_NE(-1, HighlightedMenuIndex(form->TrackListMenu->Items())) << "moved, it follows";
    CloseMenus();
}

// In the playlist box the long name keeps to one line cut with "…": no second line cut
// through its letters.
TEST_F(MainLongTexts, ALongPlaylistNameInThePlaylistBoxShowsWholeLinesOnly) {
    FillTracks(3);
    NewPlaylist(Letters(300));
    form->bvGroupPlaylists->Collapse(false);
    PumpEvents();
    TBvgListBox* box = form->ListBoxPlayLists;
    ASSERT_EQ(2, box->Items()->Count());
    const QImage shot = box->Widget()->grab().toImage();
    const TRect line = box->ItemRect(1);
    const int textHeight = [&] {
        TBitmap b(1, 1);
        b.Canvas()->Font()->Assign(*box->Font());
        return b.Canvas()->TextHeight("Ag");
    }();
    // The text's rows, to the right of the picture.
    const QRect text(line.Left + 24, line.Top + 1, line.Width() - 28, line.Height() - 2);
    EXPECT_LE(RowsWithInk(shot, text, Dark), textHeight) << "more than one line of text";
    EXPECT_GT(RowsWithInk(shot, text, Dark), 3) << "the name is shown";
    Shot("main_window_long_playlist_name");
}

// A 300-letter title: its line is cut in its middle, so the playing time at its end stays
// in sight; its hint is no wider than a reasonable width and wraps its lines.
TEST_F(MainLongTexts, ALongTrackTitleKeepsTheTimeInSightAndItsHintWraps) {
    M().Options.edHintShowAfter = "50";
    M().Options.edHintHide = "10000";
    M().ApplyOptions();
    M().Model.AppendTrack({"Artist", Letters(300), "Album", "3:5", "3000000",
                           "C:\\music\\Long.mp3", "192", "0"});
    M().Model.AppendTrack(
        {"Artist", "Short", "Album", "4:2", "3000000", "C:\\music\\Short.mp3", "192", "1"});
    M().Model.SyncAllMusic();
    M().ListBoxPlayLists.ItemIndex = 0;
    M().RefreshTrackView();
    PumpEvents();
    TBvPlaylist* view = form->BvPlaylist;
    QWidget* viewport = Viewport(view);
    const QImage shot = viewport->grab().toImage();
    const TRect line = view->ItemRect(0);
    const int right = std::min(line.Right, viewport->width());
    // The last columns of the line: text (the time) stands there, and it ends before the
    // view's edge instead of running under it.
    EXPECT_GT(ColumnsWithInk(shot, QRect(right - 40, line.Top, 40, line.Height()), Dark), 5)
        << "the end of the line is in sight";
    EXPECT_EQ(0, ColumnsWithInk(shot, QRect(right - 2, line.Top, 2, line.Height()), Dark))
        << "the text runs under the view's edge";

    const QPoint on(80, (line.Top + line.Bottom) / 2);
    QTest::mouseMove(viewport, on - QPoint(1, 0));
    QTest::mouseMove(viewport, on);
    ASSERT_TRUE(WaitUntil([&] { return form->PanelHint->Visible() && M().Hint.Line == 0; }));
    EXPECT_LE(form->PanelHint->Width(), 440) << "the hint is as wide as its longest tag";
    EXPECT_LE(form->PanelHint->Width(), form->ClientWidth() / 2 + 20);
    EXPECT_GE(form->PanelHint->Left(), 0);
    EXPECT_LE(form->PanelHint->Left() + form->PanelHint->Width(), form->ClientWidth());
    EXPECT_TRUE(form->LabelPopupText->WordWrap);
    EXPECT_GT(form->LabelPopupText->Height(), 7 * 14) << "the title's line wraps";
    EXPECT_GE(form->cbInfoHints->Top(),
              form->LabelPopupText->Top() + form->LabelPopupText->Height());
    Shot("main_window_long_track_title");
}

// A language file's long captions for the "Actions" box and the "Update mobile…" button:
// both are cut with "…" within the column, the button keeps its picture.
TEST_F(MainLongTexts, LongCaptionsOfTheWindowsOwnControlsAreCutWithTheIconKept) {
    ApplyLanguage("<bvGroupActions Caption=\"" + Letters(150) +
                  "\"/><btnUpdateMobile Caption=\"Update the mobile phone with every track of "
                  "the track list, and write its database\"/>");
    form->bvGroupActions->Collapse(false);
    PumpEvents();
    // The button: its picture at its left, its caption in the room beside the picture.
    TBvImgBtn* button = form->btnUpdateMobile;
    TCanvas canvas;
    canvas.SetFont(*button->Font());
    const TRect content = Rect(4, 4, button->Width() - 4, button->Height() - 4);
    const TBvImgBtnParts parts = button->LayoutParts(&canvas, content);
    EXPECT_GE(parts.Picture.Left, content.Left) << "the picture is kept";
    EXPECT_LE(parts.Picture.Right, parts.Caption.Left);
    EXPECT_LE(parts.Caption.Right, content.Right) << "the caption keeps inside the button";
    // The caption bar's text ends before the bar does.
    TBvgGroupBox* box = form->bvGroupActions;
    const QImage bar = box->Widget()->grab().toImage();
    const TRect caption = box->CaptionRect();
    auto white = [](const QColor& c) { return c.lightness() > 235; };
    EXPECT_EQ(0, ColumnsWithInk(bar, QRect(caption.Right - 5, caption.Top + 2, 4,
                                           caption.Height() - 4),
                                white))
        << "the caption runs to the bar's edge";
    EXPECT_GT(ColumnsWithInk(bar, QRect(caption.Left, caption.Top + 2, caption.Width() - 6,
                                        caption.Height() - 4),
                             white),
              caption.Width() / 2);
    Shot("main_window_long_captions");
}
