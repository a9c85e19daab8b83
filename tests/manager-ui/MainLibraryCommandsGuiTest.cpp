// The media library's Sort, "Delete all dead links" and Clear given with the keys on the menu
// bar, as a person gives them, on a library large enough that the sort runs on its worker and
// the list's lines come in pieces: the list always names the rows it shows, and closing the
// window while the sort and the dead-link check run loses nothing and saves the sorted rows.
#include "MainWindowFixture.h"

#include "RtFileUtils.h"
#include "TrackModel.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

QWidget* Viewport(TWinControl* control) {
    auto* area = dynamic_cast<QAbstractScrollArea*>(control->Widget());
    return area ? area->viewport() : control->Widget();
}

class MainLibraryCommands : public MainWindowTest {
protected:
    static constexpr int Rows = 600;

    void SetUp() override {
        Start();
        // Small enough for a test, large enough to take the ways a large library takes.
        M().LibrarySortWorkerRows = 100;
        M().AddPieceMs = 1;
        fs::create_directories(folder.File("music"));
    }

    // Rows whose artists come in another order than the rows; the even rows name a file that
    // is there, the odd ones a file that is not.
    void FillLibrary() {
        for (int r = 0; r < Rows; ++r) {
            const std::string file = folder.File("music/" + std::to_string(r) + ".mp3");
            if (r % 2 == 0)
                std::ofstream(file) << "x";
            AppendTableRow(M().Model.MediaDB,
                           {"Artist " + std::to_string((r * 7919) % 1000 + 1000), "Song", "Album",
                            "3:05", "4000", ToWindowsPath(file), "128", std::to_string(r)});
        }
        M().RefreshMediaDBList();
        ClickCaption(form->BvGroupMediaDB);
        ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
        ASSERT_EQ(Rows, form->MediaDBList->Count());
    }
    bool Idle() {
        return !M().FillingMediaDBList() && !M().SortingMediaDB() && !M().CheckingMediaDBLinks();
    }
    // A main-menu item as the keys reach it: F10, the arrows to its menu and down to it, Enter.
    void ChooseFromMenuBar(TMenuItem* item) {
        std::vector<TMenuItem*> path;
        for (TMenuItem* i = item; i && i != form->BvMainMenu1->Items(); i = i->Parent())
            path.insert(path.begin(), i);
        auto indexOf = [](TMenuItem* i) {
            const std::vector<TMenuItem*> items = VisibleMenuItems(i->Parent());
            return static_cast<int>(std::find(items.begin(), items.end(), i) - items.begin());
        };
        QTest::keyClick(KeyTarget(), Qt::Key_F10);
        PumpEvents();
        for (int i = 0; i < indexOf(path.front()); ++i)
            Key(Qt::Key_Right);
        Key(Qt::Key_Down);
        ASSERT_NE(ActiveMenuWindow(), nullptr);
        for (size_t level = 1; level < path.size(); ++level) {
            for (int i = 0;
                 i < 40 && HighlightedMenuIndex(path[level]->Parent()) != indexOf(path[level]); ++i)
                Key(Qt::Key_Down);
            ASSERT_EQ(indexOf(path[level]), HighlightedMenuIndex(path[level]->Parent()))
                << path[level]->Caption();
            Key(level + 1 < path.size() ? Qt::Key_Right : Qt::Key_Return);
        }
    }
    // Every line of the list shows the row it names, as a refresh would make it.
    void ExpectLinesNameTheirRows() {
        const TTextColumn& artists = TrackColumn(M().Model.MediaDB, TTrackColumn::Artist);
        const TListView& view = M().MediaDBList;
        for (int line = 0; line < view.Count(); ++line) {
            const int row = view.Lines.Row(static_cast<size_t>(line));
            ASSERT_TRUE(row >= 0 && row < artists.Count()) << line;
            ASSERT_NE(std::string::npos,
                      std::string(view.Lines.Text(static_cast<size_t>(line))).find(artists.View(row)))
                << line;
        }
    }
    std::vector<std::string> Artists() {
        return TrackColumn(M().Model.MediaDB, TTrackColumn::Artist).Items();
    }
};

TEST_F(MainLibraryCommands, SortDeadLinksAndClearByTheMenuKeys) {
    FillLibrary();
    // A line chosen with the mouse: it stays chosen wherever the sort puts it.
    const TRect third = form->MediaDBList->ItemRect(3);
    QTest::mouseClick(Viewport(form->MediaDBList), Qt::LeftButton, {}, Centre(third));
    PumpEvents();
    ASSERT_EQ(std::vector<int>{3}, form->MediaDBList->SelectedLines());
    const std::string chosen = TrackColumn(M().Model.MediaDB, TTrackColumn::UID).Get(3);

    ChooseFromMenuBar(form->MediaDBSortItems[0]); // by artist
    // While the sort runs, the list still shows rows it names.
    ExpectLinesNameTheirRows();
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    std::vector<std::string> artists = Artists();
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
    ASSERT_EQ(Rows, form->MediaDBList->Count());
    ExpectLinesNameTheirRows();
    ASSERT_EQ(1u, form->MediaDBList->SelectedLines().size());
    const int line = form->MediaDBList->SelectedLines()[0];
    EXPECT_EQ(chosen, TrackColumn(M().Model.MediaDB, TTrackColumn::UID)
                          .Get(M().MediaDBList.Lines.Row(static_cast<size_t>(line))));

    // Rows an add puts in while a sort runs stay, after the sorted ones.
    ChooseFromMenuBar(form->MediaDBSortItems[1]); // by title
    AppendTableRow(M().Model.MediaDB, {"Aaa Late", "Late", "Album", "1:00", "1",
                                       ToWindowsPath(folder.File("music/0.mp3")), "128", "late"});
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ("late", TrackColumn(M().Model.MediaDB, TTrackColumn::UID).Get(Rows));
    M().RefreshMediaDBList();
    PumpEvents();

    ChooseFromMenuBar(form->Deletealldeadlinks1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    const TTextColumn& names = TrackColumn(M().Model.MediaDB, TTrackColumn::FileName);
    ASSERT_EQ(Rows / 2 + 1, names.Count());
    for (int r = 0; r < names.Count(); ++r)
        EXPECT_TRUE(FileExists(names.Get(r))) << names.Get(r);
    EXPECT_EQ(Rows / 2 + 1, form->MediaDBList->Count());
    ExpectLinesNameTheirRows();
    const std::string picture = Save("main_library_after_dead_links");
    EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());

    ChooseFromMenuBar(form->Clear1);
    ASSERT_TRUE(WaitUntil([&] { return Idle(); }));
    EXPECT_EQ(0, TableRowCount(M().Model.MediaDB));
    EXPECT_EQ(0, form->MediaDBList->Count());
}

// The window closes while the sort runs and the dead-link check still looks for the files:
// the close waits for neither longer than it must, the check's rows all stay, and the library
// is saved with the sort's order.
TEST_F(MainLibraryCommands, ClosingDuringTheSortAndTheDeadLinkCheckSavesTheSortedLibrary) {
    std::atomic<bool> checking{false};
    M().Seams.LibraryCheckStarted = [&checking](const std::atomic<bool>& cancel) {
        checking = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!cancel && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    FillLibrary();
    ChooseFromMenuBar(form->MediaDBSortItems[0]);
    ChooseFromMenuBar(form->Deletealldeadlinks1);
    ASSERT_TRUE(WaitUntil([&] { return checking.load(); }));
    ASSERT_TRUE(M().CheckingMediaDBLinks());
    Close();
    delete form;
    form = nullptr;
    PumpEvents();

    std::ifstream saved(folder.File("MediaDB.db0"), std::ios::binary);
    std::vector<std::string> artists;
    for (std::string line; std::getline(saved, line);)
        artists.push_back(line.substr(0, line.find('\r')));
    EXPECT_EQ(static_cast<size_t>(Rows), artists.size());
    EXPECT_TRUE(std::is_sorted(artists.begin(), artists.end()));
}

} // namespace
