// The main window by keys alone and a failed update the user can see: the column's boxes are
// Tab stops opened by Space, Return and their mnemonics, the window opens with the keyboard on
// the track view, every question whose Yes deletes or overwrites answers No to a stray Return,
// an update that fails at its start opens the Log and says so in a box, and the window opens
// inside a small screen.
#include "MainWindowFixture.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace {

namespace fs = std::filesystem;

class MainKeyboard : public MainWindowTest {
protected:
    // The control that has the keyboard now.
    TWinControl* Focus() { return form->FocusedControl(); }
    // Tab until `want` has the focus (at most `most` presses); true when it got it.
    bool TabTo(TWinControl* want, int most = 80) {
        for (int i = 0; i < most && Focus() != want; ++i)
            Key(Qt::Key_Tab);
        return Focus() == want;
    }
    std::vector<TBvgGroupBox*> Boxes() {
        return {form->bvGroupBoxTags, form->bvGroupActions, form->bvGroupLog,
                form->bvGroupPlaylists, form->BvGroupMediaDB, form->BvGroupStat,
                form->BvGroupDeleted};
    }
    std::string Log() {
        form->FlushLog();
        return form->MemoLog->Lines()->Text();
    }
    // The texts of the warning boxes shown so far.
    std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs.Requests)
            if (r.Kind == TDialogRequest::dkMessage && (r.Flags & 0xF0) == MB_ICONWARNING)
                texts.push_back(r.Text);
        return texts;
    }
};

} // namespace

TEST_F(MainKeyboard, TheWindowOpensWithTheKeyboardOnTheTrackView) {
    Make(PathsIn());
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    PumpEvents();
    EXPECT_EQ(form->BvPlaylist, Focus()) << (Focus() ? Focus()->Name() : "nothing");
    // A stray Return there starts no update.
    Key(Qt::Key_Return);
    EXPECT_FALSE(M().IsBusy());
    EXPECT_EQ(0, dialogs.Messages());
}

// Every box of the column is reached by Tab from the track view; Space and Return open and
// close it; once open, the controls inside follow its caption in the Tab order.
TEST_F(MainKeyboard, EveryBoxIsATabStopOpenedBySpaceAndReturn) {
    Start();
    form->BvPlaylist->SetFocus();
    PumpEvents();
    ASSERT_EQ(form->BvPlaylist, Focus());
    for (TBvgGroupBox* box : Boxes()) {
        ASSERT_TRUE(TabTo(box)) << box->Name() << " is reached by Tab";
        if (box->Collapsed()) {
            Key(Qt::Key_Space);
            EXPECT_FALSE(box->Collapsed()) << box->Name() << " opens by Space";
        }
        EXPECT_EQ(box, Focus()) << box->Name() << " keeps the keyboard";
        if (box != form->BvGroupDeleted) {
            Key(Qt::Key_Return);
            // "Deleted" may close alone; the others keep one box of the column open, so
            // Return on the only open box leaves it open.
            EXPECT_FALSE(box->Collapsed()) << box->Name();
        } else {
            Key(Qt::Key_Return);
            EXPECT_TRUE(box->Collapsed()) << "Return closes " << box->Name();
            Key(Qt::Key_Return);
            EXPECT_FALSE(box->Collapsed()) << "Return opens " << box->Name();
        }
    }
    // Open, the box's controls come next: the playlist box after "Playlists".
    ASSERT_TRUE(TabTo(form->bvGroupPlaylists));
    Key(Qt::Key_Space);
    ASSERT_FALSE(form->bvGroupPlaylists->Collapsed());
    Key(Qt::Key_Tab);
    EXPECT_EQ(form->ListBoxPlayLists, Focus());
    // The library's list and its search follow "Media DB".
    ASSERT_TRUE(TabTo(form->BvGroupMediaDB));
    Key(Qt::Key_Return);
    ASSERT_FALSE(form->BvGroupMediaDB->Collapsed());
    EXPECT_TRUE(form->bvGroupPlaylists->Collapsed()) << "opening one closes the others";
    EXPECT_TRUE(TabTo(form->EditSearchDB, 4)) << "the search box follows the library list";
    // Closed, a box's controls are passed over.
    ASSERT_TRUE(TabTo(form->BvGroupStat));
    Key(Qt::Key_Space);
    ASSERT_TRUE(form->BvGroupMediaDB->Collapsed());
    for (int i = 0; i < 40; ++i) {
        Key(Qt::Key_Tab);
        EXPECT_NE(form->ListBoxPlayLists, Focus());
        EXPECT_NE(form->EditSearchDB, Focus());
    }
    // The caption with the keyboard on it shows the focus frame.
    ASSERT_TRUE(TabTo(form->bvGroupLog));
    Save("main_window_keyboard_log_caption_focused");
}

// Alt and a box's mnemonic bring the keyboard to the box and open it.
TEST_F(MainKeyboard, EachBoxHasAMnemonicThatOpensIt) {
    Start();
    form->BvPlaylist->SetFocus();
    PumpEvents();
    struct Case {
        TBvgGroupBox* box;
        Qt::Key key;
    } cases[] = {{form->bvGroupBoxTags, Qt::Key_E},  {form->bvGroupLog, Qt::Key_L},
                 {form->bvGroupPlaylists, Qt::Key_P}, {form->BvGroupMediaDB, Qt::Key_B},
                 {form->BvGroupStat, Qt::Key_S},      {form->BvGroupDeleted, Qt::Key_D},
                 {form->bvGroupActions, Qt::Key_A}};
    std::set<char> letters;
    for (const Case& c : cases) {
        const std::string caption = c.box->GetText();
        const size_t amp = caption.find('&');
        ASSERT_NE(std::string::npos, amp) << caption;
        EXPECT_TRUE(letters.insert(static_cast<char>(std::toupper(caption[amp + 1]))).second)
            << "mnemonic of " << caption << " is its own";
        Key(c.key, Qt::AltModifier);
        EXPECT_FALSE(c.box->Collapsed()) << caption;
        EXPECT_EQ(c.box, Focus()) << caption;
    }
    // The library's search by keys alone: Alt+B, then Tab to the search box, and typing finds.
    Key(Qt::Key_B, Qt::AltModifier);
    ASSERT_TRUE(TabTo(form->EditSearchDB, 4));
    QTest::keyClicks(form->EditSearchDB->Widget(), "abc");
    PumpEvents();
    EXPECT_EQ("abc", form->EditSearchDB->GetText());
    // The menu bar keeps its own mnemonics.
    Key(Qt::Key_F, Qt::AltModifier);
    EXPECT_NE(nullptr, QApplication::activePopupWidget()) << "Alt+F opens the File menu";
    CloseMenus();
}

// Return on the question "Do you want to delete files from your MOBILE?" answers No: the
// card's file stays, the track goes to the Deleted list.
TEST_F(MainKeyboard, ReturnOnTheDeleteQuestionDeletesNothing) {
    const std::string card = folder.File("card");
    MapCard(card);
    fs::create_directories(card + "/mobile/audio");
    const std::string file = card + "/mobile/audio/song.mp3";
    std::ofstream(file) << "not really music";
    Start();
    M().Model.AppendTrack({"Artist", "Song", "Album", "3:5", "16",
                           "E:\\mobile\\audio\\song.mp3", "128", "0"});
    M().Model.SyncAllMusic();
    M().ListBoxPlayLists.ItemIndex = 0;
    M().RefreshTrackView();
    PumpEvents();
    auto* area = dynamic_cast<QAbstractScrollArea*>(form->BvPlaylist->Widget());
    ASSERT_NE(nullptr, area);
    const TRect first = form->BvPlaylist->ItemRect(0);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {},
                      QPoint(40, (first.Top + first.Bottom) / 2));
    PumpEvents();
    ASSERT_EQ(form->BvPlaylist, Focus());
    ASSERT_EQ(1, M().Model.TrackCount());
    ASSERT_EQ('E', M().Model.PhoneDrive);

    // The real box this time, answered by the key a person presses.
    SetDialogResponder(nullptr);
    std::string asked;
    int defaultButtons = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::function<void()> answer = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) {
            if (std::chrono::steady_clock::now() < deadline)
                QTimer::singleShot(10, answer);
            return;
        }
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->isDefault()) {
                ++defaultButtons;
                asked = b->text().toStdString();
            }
        PumpEvents(2);
        // Return, as the window system hands it to the box, which has the keyboard.
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        for (int waited = 0; waited < 2000 && box->isVisible(); waited += 10)
            QTest::qWait(10);
        if (box->isVisible()) {
            ADD_FAILURE() << "Return left the question open";
            if (auto* dialog = qobject_cast<QDialog*>(box))
                dialog->done(IDCANCEL);
        }
    };
    QTimer::singleShot(0, answer);
    Key(Qt::Key_Delete);
    dialogs.Install();
    EXPECT_EQ(1, defaultButtons);
    EXPECT_EQ("&No", asked) << "the default answer";
    EXPECT_TRUE(fs::exists(file)) << "Return deleted the card's file";
    EXPECT_EQ(0, M().Model.TrackCount());
    EXPECT_EQ(1, M().DeletedList.Count()) << "the track waits in the Deleted list";
}

// Every Yes/No question of the window has No as its default button.
TEST_F(MainKeyboard, QuestionsWhoseYesDeletesOrOverwritesDefaultToNo) {
    Start();
    for (auto ask : {std::function<void()>([this] { form->AskYesNo("Update anyway?"); }),
                     std::function<void()>([this] { form->AskYesNoCancel("Delete?"); })}) {
        dialogs.Requests.clear();
        ask();
        ASSERT_EQ(1, dialogs.Messages());
        EXPECT_EQ(1, (dialogs.Requests[0].Flags >> 8) & 0xF) << "No, the second button";
    }
}

// An update on a card where the upload folder cannot be made fails at its start: the Log
// opens and shows why, a box says so, and the bars show that nothing was done, not the full
// bars of the update before.
TEST_F(MainKeyboard, AnUpdateThatFailsAtItsStartOpensTheLogAndSaysSoInABox) {
    const std::string card = folder.File("card");
    MapCard(card);
    Start();
    // A first update fills the bars.
    Click(form->btnUpdateMobile);
    ASSERT_TRUE(WaitIdle());
    ASSERT_NE(std::string::npos, Log().find("Mobile updated!")) << Log();
    ASSERT_EQ(form->ProgressAll->Maximum(), form->ProgressAll->Position());
    EXPECT_TRUE(Warnings().empty());

    // The card now refuses the upload folder: a file stands where its folder should be.
    fs::remove_all(card + "/mobile");
    std::ofstream(card + "/mobile") << "in the way";
    form->bvGroupActions->Collapse(false);
    PumpEvents();
    ASSERT_TRUE(form->bvGroupLog->Collapsed());
    Click(form->btnUpdateMobile);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(form->bvGroupLog->Collapsed()) << "the Log opens";
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("Could not create the folder E:\\mobile\\audio\\"))
        << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find("Update failed")) << warnings[0];
    EXPECT_NE(std::string::npos, Log().find("Update failed")) << Log();
    EXPECT_LT(form->ProgressAll->Position(), form->ProgressAll->Maximum());
    EXPECT_LT(form->ProgressBar1->Position(), form->ProgressBar1->Maximum());
    EXPECT_LT(form->ProgressBar2->Position(), form->ProgressBar2->Maximum());
    Save("main_window_update_failed_at_start");
}

// On a small screen the window opens inside the work area, whatever size it was made at.
TEST_F(MainKeyboard, TheWindowOpensInsideTheScreensWorkArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Make(PathsIn());
    // As the program makes it, and once more from a place and size kept from a larger screen.
    for (bool kept : {false, true}) {
        if (kept) {
            form->Hide();
            PumpEvents();
            form->SetBounds(area.width() / 2, area.height() / 2, 1000, 680);
        }
        form->Show();
        QApplication::setActiveWindow(form->Widget());
        PumpEvents();
        const QRect frame = form->Widget()->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "kept " << kept << ": the window at " << frame.x()
                                          << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on a work area of "
                                          << area.width() << "x" << area.height();
    }
    FillTracks(30);
    Save("main_window_screen_" + std::to_string(area.width()) + "x" +
         std::to_string(area.height()));
}
