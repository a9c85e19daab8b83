// The About box as a person uses it: each link label opens its own address through the
// opener, Enter and Escape close the box, and its picture at both device pixel ratios.
#include "OptionsDialogSupport.h"
#include "UnitAbout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <regex>

#include <unistd.h>

using namespace OptionsTest;

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetUrlOpener([this](const std::string& url) { Opened.push_back(url); });
        Box = new TAboutBox(Application);
        UseTestFont(Box->Font());
        Box->AfterConstruction();
    }
    void TearDown() override {
        delete Box;
        PumpEvents();
        SetUrlOpener({});
    }
    // Clicks a label where its text is, on the box's own widget (labels paint on it).
    void ClickLabel(TLabel* label) {
        QTest::mouseClick(Box->ClientWidget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(label->Left() + 4, label->Top() + label->Height() / 2));
        PumpEvents();
    }
    // Runs the box modally; `steps` runs once it is up. Returns its modal result.
    int RunModal(const std::function<void()>& steps) {
        QTimer::singleShot(0, [&] {
            PumpEvents();
            steps();
            if (Box->Modal() && Box->ModalResult() == mrNone) {
                ADD_FAILURE() << "the box did not close";
                Box->SetModalResult(mrAbort);
            }
        });
        const int result = Box->ShowModal();
        PumpEvents();
        return result;
    }

    TAboutBox* Box = nullptr;
    std::vector<std::string> Opened;
};

} // namespace

// The name, the version line, the credits and the links are on the shown box: each inside it,
// apart from the others, and drawn (its place holds ink of its own colour).
TEST_F(AboutBoxTest, ShowsTheProgramItsVersionAndCredits) {
    Box->Show();
    PumpEvents(10);
    const QImage shot = Box->ClientWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = shot.devicePixelRatio();
    std::vector<TLabel*> texts = {Box->ProductName, Box->Version, Box->Credits, Box->Label1,
                                  Box->Label2,      Box->Label3,  Box->Label4};
    for (TLabel* text : texts) {
        SCOPED_TRACE(text->Name());
        EXPECT_TRUE(text->Visible());
        EXPECT_FALSE(text->Caption().empty());
        const QRect place(text->Left(), text->Top(), text->Width(), text->Height());
        EXPECT_TRUE(QRect(0, 0, Box->ClientWidth(), Box->ClientHeight()).contains(place));
        for (TLabel* other : texts) {
            if (other != text && other != Box->Credits && text != Box->Credits) {
                EXPECT_FALSE(place.intersects(
                    QRect(other->Left(), other->Top(), other->Width(), other->Height())))
                    << other->Name();
            }
        }
        const TColor ink = ColorToRGB(text->Font()->Color());
        const QRgb inkRgb = qRgb(ink & 0xFF, (ink >> 8) & 0xFF, (ink >> 16) & 0xFF);
        int inked = 0;
        for (int y = int(place.top() * ratio); y < int((place.bottom() + 1) * ratio); ++y)
            for (int x = int(place.left() * ratio); x < int((place.right() + 1) * ratio); ++x)
                inked += (shot.pixel(x, y) & 0xFFFFFF) == (inkRgb & 0xFFFFFF);
        EXPECT_GT(inked, 10) << "nothing drawn where the text stands";
    }
    // The version line names a version.
    EXPECT_TRUE(std::regex_search(Box->Version->Caption(), std::regex(R"(\d+\.\d+\.\d+)")))
        << Box->Version->Caption();
    Box->Hide();
}

TEST_F(AboutBoxTest, ThePointerBecomesAHandOverEachLinkOnly) {
    Box->Show();
    PumpEvents();
    QWidget* client = Box->ClientWidget();
    for (TLabel* link : {Box->Label1, Box->Label2, Box->Label3, Box->Label4}) {
        QTest::mouseMove(client, QPoint(link->Left() + 4, link->Top() + link->Height() / 2));
        PumpEvents();
        EXPECT_EQ(Qt::PointingHandCursor, client->cursor().shape()) << link->Name();
        // Beside the links the pointer is an arrow again.
        QTest::mouseMove(client, QPoint(2, 2));
        PumpEvents();
        EXPECT_EQ(Qt::ArrowCursor, client->cursor().shape()) << link->Name();
    }
    Box->Hide();
}

TEST_F(AboutBoxTest, EachLinkOpensItsOwnAddress) {
    Box->Show();
    PumpEvents();
    const std::pair<TLabel*, const char*> links[] = {{Box->Label1, AboutLinks::Person1},
                                                     {Box->Label2, AboutLinks::Person2},
                                                     {Box->Label3, AboutLinks::Person3},
                                                     {Box->Label4, AboutLinks::ForumTopic}};
    for (const auto& [label, url] : links) {
        Opened.clear();
        ClickLabel(label);
        ASSERT_EQ(1u, Opened.size()) << label->Name();
        EXPECT_EQ(url, Opened[0]) << label->Name();
    }
    // The forum label opens the page it shows, not a person's.
    Opened.clear();
    ClickLabel(Box->Label4);
    EXPECT_EQ(Box->Label4->Caption(), Opened.at(0));
    // A click beside the links opens nothing.
    Opened.clear();
    QTest::mouseClick(Box->ClientWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    PumpEvents();
    EXPECT_TRUE(Opened.empty());
    Box->Hide();
}

TEST_F(AboutBoxTest, EnterAndEscapeCloseTheBox) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        const int result = RunModal([&] {
            ASSERT_TRUE(Box->Showing());
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : Box->Widget(), key);
            PumpEvents();
        });
        EXPECT_EQ(mrOk, result) << key;
        EXPECT_FALSE(Box->Showing()) << key;
    }
    // And the OK button with the mouse.
    const int result = RunModal([&] {
        QTest::mouseClick(Box->OKButton->Widget(), Qt::LeftButton);
        PumpEvents();
    });
    EXPECT_EQ(mrOk, result);
}

TEST_F(AboutBoxTest, LinksStandBesideTheirLinesAndEverythingFits) {
    Box->Show();
    PumpEvents(10);
    // Each link's row is one of the credits' lines; all four in one column.
    EXPECT_EQ(Box->Label1->Left(), Box->Label4->Left());
    EXPECT_LT(Box->Label1->Top(), Box->Label2->Top());
    EXPECT_LT(Box->Label3->Top(), Box->Label4->Top());
    for (TControl* c : {static_cast<TControl*>(Box->Label4), static_cast<TControl*>(Box->Credits),
                        static_cast<TControl*>(Box->OKButton)}) {
        EXPECT_LE(c->Left() + c->Width(), Box->ClientWidth()) << c->Name();
        EXPECT_LE(c->Top() + c->Height(), Box->ClientHeight()) << c->Name();
    }
    EXPECT_GT(Box->OKButton->Top(), Box->Label4->Top() + Box->Label4->Height());
    SaveWindowShot(Box, "about_box");
    Box->Hide();
}

TEST_F(AboutBoxTest, PictureRatio2) {
    Box->Show();
    PumpEvents(10);
    if (!RatioTwoRun(Box)) {
        Box->Hide();
        GTEST_SKIP() << "the screen's device pixel ratio is not 2";
    }
    const QImage shot = SaveWindowShot(Box, "about_box_ratio2");
    EXPECT_EQ(2 * Box->ClientWidth(), shot.width());
    // The credits are drawn at the screen's own pixels, not a picture of one pixel per logical
    // pixel doubled: some two-by-two block in their place is not of one colour.
    const TLabel* credits = Box->Credits;
    int mixed = 0;
    for (int y = 2 * credits->Top(); y + 1 < 2 * (credits->Top() + credits->Height()); y += 2)
        for (int x = 2 * credits->Left(); x + 1 < 2 * (credits->Left() + credits->Width());
             x += 2) {
            const QRgb p = shot.pixel(x, y);
            mixed += shot.pixel(x + 1, y) != p || shot.pixel(x, y + 1) != p ||
                     shot.pixel(x + 1, y + 1) != p;
        }
    EXPECT_GT(mixed, 0);
    Box->Hide();
}

// The desktop's opener, started by the runtime's process launcher, gets the address as one
// argument, whatever it holds; without an opener the user is told, and nothing hangs.
TEST_F(AboutBoxTest, TheDesktopOpenerGetsTheAddressAsOneArgument) {
    SetUrlOpener({});
    const fs::path bin = fs::temp_directory_path() / ("bv-opener-" + std::to_string(getpid()));
    fs::create_directories(bin);
    const fs::path told = bin / "told";
    WriteFile((bin / "xdg-open").string(),
              "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + told.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const std::string url = "https://forum.example.org/topic?a=1&b='two words'";
    OpenUrl(url);
    // The opener runs apart from the program; its note is waited for, however loaded the
    // machine is.
    QElapsedTimer waited;
    waited.start();
    while (ReadFile(told.string()) != "1|" + url && waited.elapsed() < 60000)
        QTest::qWait(10);
    EXPECT_EQ("1|" + url, ReadFile(told.string()));

    // No opener anywhere: one message names the page.
    std::vector<std::string> said;
    SetDialogResponder([&](const TDialogRequest& r) {
        said.push_back(r.Text);
        TDialogAnswer a;
        a.Accepted = true;
        a.Button = IDOK;
        return a;
    });
    setenv("PATH", (bin / "none").string().c_str(), 1);
    OpenUrl(url);
    setenv("PATH", path.c_str(), 1);
    SetDialogResponder(nullptr);
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(std::string::npos, said[0].find(url)) << said[0];
    fs::remove_all(bin);
}

// Tab in the box shows where the keyboard is: OK, its one control, gets its focus frame.
TEST_F(AboutBoxTest, TabShowsTheFocusOnOk) {
    const int result = RunModal([&] {
        PumpEvents(10);
        ASSERT_TRUE(Box->OKButton->Focused());
        // The box opens showing where the keyboard is: OK has its focus frame at once.
        EXPECT_TRUE(Box->Widget()->testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage before = Box->OKButton->Widget()->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        PumpEvents();
        EXPECT_TRUE(Box->OKButton->Focused());
        const QImage after = Box->OKButton->Widget()->grab().toImage();
        EXPECT_EQ(before, after) << "the focus frame was there before Tab";
        Box->OKButton->Widget()->clearFocus();
        PumpEvents();
        EXPECT_NE(after, Box->OKButton->Widget()->grab().toImage()) << "the frame shows focus";
        Box->OKButton->SetFocus();
        PumpEvents();
        SaveWindowShot(Box, "about_box_tab_on_ok");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        PumpEvents();
    });
    EXPECT_EQ(mrOk, result);
}

// Words of 300 letters, no space in them, in every text of the box: the box keeps within its
// screen, each text is broken inside its room, nothing overlaps, and OK is there for Tab and
// Return.
TEST_F(AboutBoxTest, WordsOf300LettersAreBrokenWithinTheScreen) {
    const std::string word(300, 'W');
    Box->ProductName->SetCaption(word);
    Box->Version->SetCaption("Version: " + word);
    Box->Credits->SetCaption("Developers:\r\n   Code:\r\n" + word + "\r\nForum topic: ");
    for (TLabel* link : {Box->Label1, Box->Label2, Box->Label3, Box->Label4})
        link->SetCaption(std::string(300, 'l'));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int result = RunModal([&] {
        PumpEvents(10);
        const QRect frame = Box->Widget()->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        std::vector<TControl*> shown;
        for (int i = 0; i < Box->ControlCount(); ++i)
            shown.push_back(Box->Controls(i));
        for (TControl* c : shown) {
            EXPECT_LE(c->Left() + c->Width(), Box->ClientWidth()) << c->Name();
            EXPECT_LE(c->Top() + c->Height(), Box->ClientHeight()) << c->Name();
            for (TControl* other : shown) {
                TRect both;
                if (other != c) {
                    EXPECT_FALSE(IntersectRect(both, c->BoundsRect(), other->BoundsRect()))
                        << c->Name() << " " << other->Name();
                }
            }
        }
        // The long name is broken into lines, not cut.
        EXPECT_GT(Box->ProductName->Height(), 3 * Box->Version->Font()->Size());
        SaveWindowShot(Box, "about_box_words_300");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        PumpEvents();
        EXPECT_TRUE(Box->OKButton->Focused());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        PumpEvents();
    });
    EXPECT_EQ(mrOk, result);
}
