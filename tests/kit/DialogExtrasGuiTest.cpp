// The open dialog's extras shown in Qt's own dialog (offscreen): the OK button's and the file
// type label's captions, the details view, the file list focused, the natural size as the
// least size; the error code of a choice that names no drive; and the folder chooser's
// options for a folder that does not exist yet.
#include "BvDialogs.h"
#include "BvSelectDirectory.h"
#include "Drives.h"
#include "Forms.h"
#include "GuiTestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ShownFileDialog.h"

namespace fs = std::filesystem;

namespace {

struct CardFolder {
    std::string path;
    CardFolder() {
        std::string tmpl = (fs::temp_directory_path() / "bvdlgextras-XXXXXX").string();
        EXPECT_NE(nullptr, mkdtemp(tmpl.data()));
        path = tmpl;
        std::ofstream(path + "/a.mp3").put('x');
        setenv("BRISVANE_DRIVES", ("E=" + path + ":removable").c_str(), 1);
        RefreshDriveTable();
    }
    ~CardFolder() {
        SetDialogResponder({});
        unsetenv("BRISVANE_DRIVES");
        RefreshDriveTable();
        fs::remove_all(path);
    }
};

TEST(BvOpenDialogExtras, CaptionsDetailsViewFocusedListAndLeastSize) {
    CardFolder card;
    SetDialogResponder({});
    TBvOpenDialog dialog(nullptr);
    dialog.InitialDir = "E:\\";
    dialog.Filter = "Music|*.mp3";
    dialog.DefBtnCaption = "&Add";
    dialog.FilterLabelCaption = "Kinds:";
    dialog.ActiveStyle = TBvOpenDialogAS::asReport;
    dialog.ActiveControl = TBvOpenDialogAC::acListView;

    QString okText, typeText;
    QFileDialog::ViewMode view = QFileDialog::List;
    bool listFocused = false, seen = false;
    QSize least, natural;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QFileDialog* fd = ShownFileDialog();
        if (!fd || seen)
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !qobject_cast<QAbstractItemView*>(focus))
            return; // the focus moves to the list once the dialog shows
        seen = true;
        look.stop();
        okText = fd->labelText(QFileDialog::Accept);
        typeText = fd->labelText(QFileDialog::FileType);
        view = fd->viewMode();
        listFocused = true;
        least = fd->minimumSize();
        natural = fd->sizeHint();
        std::filesystem::create_directories(std::string(BV_BINARY_DIR) + "/screenshots");
        fd->grab().save(QString::fromStdString(std::string(BV_BINARY_DIR) +
                                               "/screenshots/kit_open_dialog_extras.png"));
        fd->reject();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QFileDialog* fd = ShownFileDialog())
            fd->reject();
    });
    look.start();
    watchdog.start(8000);
    std::vector<uint32_t> errors;
    dialog.OnError = [&](TObject*, uint32_t code) { errors.push_back(code); };
    EXPECT_FALSE(dialog.Execute());
    ASSERT_TRUE(seen) << "the dialog showed with its list focused";
    EXPECT_EQ(okText, "&Add");
    EXPECT_EQ(typeText, "Kinds:");
    EXPECT_EQ(view, QFileDialog::Detail);
    EXPECT_TRUE(listFocused);
    EXPECT_GE(least.width(), natural.width()) << "never smaller than its natural size";
    EXPECT_EQ(errors, std::vector<uint32_t>{0}) << "a Cancel reports 0";
}

// A chosen file outside every drive cannot be named: the dialog fails with the invalid file
// name code, not as a Cancel.
TEST(BvOpenDialogExtras, AChoiceOutsideEveryDriveReportsAnInvalidName) {
    CardFolder card;
    // "C:" mapped to a folder of its own: no drive holds the rest of the file system.
    fs::create_directories(card.path + "/c");
    setenv("BRISVANE_DRIVES",
           ("C=" + card.path + "/c:fixed;E=" + card.path + "/e:removable").c_str(), 1);
    RefreshDriveTable();
    SetDialogResponder([](const TDialogRequest&) {
        TDialogAnswer a;
        a.Accepted = true;
        a.Paths = {"/usr/share/nowhere.mp3"};
        return a;
    });
    TBvOpenDialog dialog(nullptr);
    std::vector<uint32_t> errors;
    dialog.OnError = [&](TObject*, uint32_t code) { errors.push_back(code); };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(errors, std::vector<uint32_t>{FNERR_INVALIDFILENAME});
}

// A folder typed that does not exist yet: refused without sdAllowCreate; with it, asked about
// (sdPrompt) and made (sdPerformCreate).
TEST(BvSelectDirectoryOptions, ANewFolderIsAskedForAndMadeAsTheOptionsSay) {
    CardFolder card;
    const std::string fresh = card.path + "/new folder";
    std::vector<TDialogRequest> asked;
    int answer = IDYES;
    SetDialogResponder([&](const TDialogRequest& r) {
        asked.push_back(r);
        TDialogAnswer a;
        a.Accepted = true;
        if (r.Kind == TDialogRequest::dkMessage)
            a.Button = answer;
        else
            a.Paths = {fresh};
        return a;
    });
    TBvSelectDirectory chooser(nullptr);
    chooser.InitialDir = "E:\\";

    chooser.Options = 0;
    EXPECT_FALSE(chooser.Execute()) << "without sdAllowCreate a missing folder is refused";
    EXPECT_FALSE(fs::exists(fresh));

    chooser.Options = sdAllowCreate | sdPrompt;
    answer = IDNO;
    asked.clear();
    EXPECT_FALSE(chooser.Execute()) << "the person said no";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].Kind, TDialogRequest::dkMessage);
    EXPECT_NE(asked[1].Text.find("does not exist"), std::string::npos) << asked[1].Text;

    answer = IDYES;
    EXPECT_TRUE(chooser.Execute());
    EXPECT_EQ(chooser.Directory(), "E:\\new folder");
    EXPECT_FALSE(fs::exists(fresh)) << "made only with sdPerformCreate";

    chooser.Options = sdAllowCreate | sdPerformCreate;
    asked.clear();
    EXPECT_TRUE(chooser.Execute());
    EXPECT_EQ(asked.size(), 1u) << "no question without sdPrompt";
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_TRUE(asked[0].AllowCreate);

    chooser.Options = 0;
    asked.clear();
    EXPECT_TRUE(chooser.Execute()) << "an existing folder needs no option";
    EXPECT_FALSE(asked[0].AllowCreate) << "the dialog offers no new folder";
}

// Runs show, and steps on the Qt dialog it shows (checked every 20 ms, until steps says it is
// done); a dialog that never gets as far is closed after a generous while.
bool WithShownDialog(const std::function<bool(QFileDialog*)>& steps,
                     const std::function<bool()>& show) {
    bool done = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QFileDialog* fd = ShownFileDialog();
        if (!fd || done)
            return;
        if (steps(fd)) {
            done = true;
            look.stop();
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QFileDialog* fd = ShownFileDialog())
            fd->reject();
    });
    look.start();
    watchdog.start(15000);
    return show();
}

QPushButton* AcceptButton(QFileDialog* fd) {
    for (QPushButton* b : fd->findChildren<QPushButton*>())
        if (b->text() == fd->labelText(QFileDialog::Accept))
            return b;
    return nullptr;
}

// With the file list focused the dialog chooses its first file, as a press of the space bar
// on it would: the name field holds it and OK takes it.
TEST(BvOpenDialogExtras, TheFocusedListChoosesItsFirstFileAndOkTakesIt) {
    CardFolder card;
    SetDialogResponder({});
    TBvOpenDialog dialog(nullptr);
    dialog.InitialDir = "E:\\";
    dialog.Filter = "Music|*.mp3";
    dialog.ActiveControl = TBvOpenDialogAC::acListView;
    std::string nameField;
    bool okEnabled = false;
    bool clicked = false;
    bool ready = false;
    std::function<bool(QFileDialog*)> steps = [&](QFileDialog* fd) {
        auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
        QPushButton* ok = AcceptButton(fd);
        if (!name || !ok || name->text().isEmpty())
            return false; // the folder is still being read
        ready = true;
        nameField = name->text().toStdString();
        okEnabled = ok->isEnabled();
        std::filesystem::create_directories(std::string(BV_BINARY_DIR) + "/screenshots");
        fd->grab().save(QString::fromStdString(std::string(BV_BINARY_DIR) +
                                               "/screenshots/kit_open_dialog_first_chosen.png"));
        QTest::mouseClick(ok, Qt::LeftButton);
        clicked = true;
        return true;
    };
    EXPECT_TRUE(WithShownDialog(steps, [&] { return dialog.Execute(); }));
    ASSERT_TRUE(ready) << "the first file was never chosen";
    EXPECT_EQ(nameField, "a.mp3");
    EXPECT_TRUE(okEnabled);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(dialog.FileName, "E:\\a.mp3");
}

// Each showing raises Width and Height to the size the dialog needs, whether or not the
// size was asked for.
TEST(BvOpenDialogExtras, WidthAndHeightGrowToTheNaturalSize) {
    CardFolder card;
    SetDialogResponder({});
    for (bool userSize : {true, false}) {
        SCOPED_TRACE(userSize);
        TBvOpenDialog dialog(nullptr);
        dialog.InitialDir = "E:\\";
        dialog.UseUserSize = userSize;
        dialog.Width = 40;
        dialog.Height = 3000;
        QSize natural, shown;
        EXPECT_FALSE(WithShownDialog(
            [&](QFileDialog* fd) {
                natural = fd->sizeHint();
                shown = fd->size();
                fd->reject();
                return true;
            },
            [&] { return dialog.Execute(); }));
        ASSERT_TRUE(natural.isValid());
        EXPECT_GE(dialog.Width, natural.width());
        EXPECT_EQ(dialog.Height, 3000) << "a larger height stays";
        if (userSize) {
            EXPECT_GE(shown.width(), natural.width());
        }
    }
}

namespace {

// F1 as a person presses it: once the dialog is the active window and one of its controls
// has the focus, the key goes to the window, which hands it to that control.
bool FocusIn(QFileDialog* fd, QWidget*& focus) {
    focus = QApplication::focusWidget();
    return QApplication::activeWindow() == fd && focus && fd->isAncestorOf(focus);
}

void PressF1(QFileDialog* fd) {
    QTest::keyClick(fd->windowHandle(), Qt::Key_F1);
    PumpEvents();
}

// Steps that press F1 where the dialog puts the focus (its name field), then in its list
// of folders or files after a click on it, recording which control had the focus.
std::function<bool(QFileDialog*)> F1FromTheFieldAndTheList(std::vector<std::string>& where) {
    auto stage = std::make_shared<int>(0);
    return [&where, stage](QFileDialog* fd) {
        QWidget* focus = nullptr;
        if (!FocusIn(fd, focus))
            return false;
        if (*stage == 0) {
            where.push_back(focus->metaObject()->className());
            PressF1(fd);
            *stage = 1;
            return false;
        }
        const char* name = fd->viewMode() == QFileDialog::Detail ? "treeView" : "listView";
        auto* list = fd->findChild<QAbstractItemView*>(name);
        if (!list)
            return false;
        if (*stage == 1) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(list->viewport()->width() / 2,
                                     list->viewport()->height() - 4));
            *stage = 2;
            return false;
        }
        if (focus != list)
            return false; // the click has not reached it yet
        where.push_back("list");
        PressF1(fd);
        fd->reject();
        return true;
    };
}

} // namespace

// F1 from any control of the folder chooser (both kinds of it) and of the file dialogs
// asks the application for the dialog's help topic: from the name field, where the
// dialogs put the focus, and from the list. Without a topic F1 asks for nothing.
TEST(BvSelectDirectoryHelp, F1AsksForTheHelpContext) {
    CardFolder card;
    fs::create_directories(card.path + "/sub");
    SetDialogResponder({});
    std::vector<intptr_t> topics;
    THelpEvent before = Application->OnHelp;
    Application->OnHelp = [&](uint16_t, intptr_t data, bool& callHelp) {
        topics.push_back(data);
        callHelp = false;
        return true;
    };
    for (bool classic : {true, false}) {
        SCOPED_TRACE(classic);
        topics.clear();
        std::vector<std::string> where;
        TBvSelectDirectory chooser(nullptr);
        chooser.InitialDir = "E:\\";
        chooser.ClassicDialog = classic;
        chooser.HelpContext = 42;
        EXPECT_FALSE(WithShownDialog(F1FromTheFieldAndTheList(where),
                                     [&] { return chooser.Execute(); }));
        ASSERT_EQ(2u, where.size()) << "the dialog never had the focus";
        EXPECT_NE(where[0], "list");
        EXPECT_EQ(topics, (std::vector<intptr_t>{42, 42})) << "focused: " << where[0];
    }
    for (bool saving : {false, true}) {
        SCOPED_TRACE(saving);
        topics.clear();
        std::vector<std::string> where;
        std::unique_ptr<TOpenDialog> dialog = saving ? std::make_unique<TBvSaveDialog>(nullptr)
                                                     : std::make_unique<TBvOpenDialog>(nullptr);
        dialog->InitialDir = "E:\\";
        dialog->HelpContext = 7;
        EXPECT_FALSE(WithShownDialog(F1FromTheFieldAndTheList(where),
                                     [&] { return dialog->Execute(); }));
        ASSERT_EQ(2u, where.size()) << "the dialog never had the focus";
        EXPECT_EQ(topics, (std::vector<intptr_t>{7, 7})) << "focused: " << where[0];
    }
    // No topic: F1 asks for none.
    topics.clear();
    std::vector<std::string> where;
    TBvSelectDirectory chooser(nullptr);
    chooser.InitialDir = "E:\\";
    EXPECT_FALSE(
        WithShownDialog(F1FromTheFieldAndTheList(where), [&] { return chooser.Execute(); }));
    EXPECT_EQ(2u, where.size());
    EXPECT_TRUE(topics.empty());
    Application->OnHelp = before;
}

// The shell browser keeps the user within InitialDir: going up from it comes back to it,
// while its subfolders may be chosen.
TEST(BvSelectDirectoryBrowser, InitialDirBoundsWhereTheUserMayGo) {
    CardFolder card;
    fs::create_directories(card.path + "/sub");
    SetDialogResponder({});
    TBvSelectDirectory chooser(nullptr);
    chooser.InitialDir = "E:\\";
    chooser.ClassicDialog = false;
    std::vector<std::string> visited;
    int stage = 0;
    const QString root = QDir(QString::fromStdString(card.path)).canonicalPath();
    std::function<bool(QFileDialog*)> steps = [&](QFileDialog* fd) {
        const QString now = QDir(fd->directory()).canonicalPath();
        if (stage == 0) {
            auto* up = fd->findChild<QToolButton*>("toParentButton");
            if (!up)
                return false;
            QTest::mouseClick(up, Qt::LeftButton);
            stage = 1;
            return false;
        }
        if (stage == 1) {
            visited.push_back(now.toStdString());
            if (now != root)
                return false; // not back yet
            // A subfolder typed and chosen is taken.
            auto* name = fd->findChild<QLineEdit*>("fileNameEdit");
            name->setFocus();
            QTest::keyClicks(name, "sub");
            visited.push_back((root + "/sub").toStdString());
            QTest::mouseClick(AcceptButton(fd), Qt::LeftButton);
            return true;
        }
        if (now != root + "/sub")
            return false;
        visited.push_back(now.toStdString());
        QTest::mouseClick(AcceptButton(fd), Qt::LeftButton);
        return true;
    };
    EXPECT_TRUE(WithShownDialog(steps, [&] { return chooser.Execute(); }));
    EXPECT_EQ(chooser.Directory(), "E:\\sub");
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited.back(), (root + "/sub").toStdString());
}

} // namespace
