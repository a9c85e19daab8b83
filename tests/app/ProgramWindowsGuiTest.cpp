// The program's four windows as the program block makes them: in their order, the saved
// language on every one of them, and the main window's commands showing the other three.
#include "BvTranslator.h"
#include "GuiTestEnvironment.h"
#include "LanguageFiles.h"
#include "Main.h"
#include "ProgramWindows.h"
#include "Unit1.h"
#include "UnitAbout.h"
#include "UnitOptions.h"

#include "Dialogs.h"
#include "Drives.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Captions for all four windows, one nested button caption and one variable; the tests compare
// against these exact strings.
const char* kGerman = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Language>
  <Form1 Caption="Brisvane (Deutsch)">
    <Variables><Item Name="All music" Value="Alle Musik"/></Variables>
  </Form1>
  <Form2 Caption="Einstellungen"/>
  <FormDecrypt Caption="DB-Leser"><Button1 Caption="DB öffnen"/></FormDecrypt>
  <AboutBox Caption="Über"/>
</Language>)xml";

// Each test runs against a fresh temporary folder used as the program's home, holding the shipped
// English file and the German one.
class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // buffer, which is then read back as the folder.
        std::string tmpl = (fs::temp_directory_path() / "bvprogram-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        folder_ = tmpl;
        std::ifstream english(std::string(BV_SOURCE_DIR) + "/src/manager-ui/English.lng");
        std::stringstream text;
        text << english.rdbuf();
        Write("English.lng", text.str());
        Write("Deutsch.lng", kGerman);
        // Every dialog is answered as accepted with IDOK, so a message box shown during creation
        // never waits for a person.
        SetDialogResponder([](const TDialogRequest&) {
            TDialogAnswer ok;
            ok.Accepted = true;
            ok.Button = IDOK;
            return ok;
        });
    }
    void TearDown() override {
        // The windows are destroyed before the folder is removed, and events are pumped so any
        // deferred deletions run. Clearing the responder keeps it from carrying over into the next
        // test.
        DestroyProgramWindows();
        PumpEvents();
        SetDialogResponder({});
        fs::remove_all(folder_);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
    }
    void Create() {
        // Both paths are given in Windows form with a trailing backslash, and both point to the
        // same folder.
        const std::string home = ToWindowsPath(folder_) + "\\";
        CreateProgramWindows(TManagerPaths{home, home});
        Form1->Show();
        PumpEvents();
    }
    // Runs a command that shows a modal window; `steps` runs once it is up.
    static void WithModal(const std::function<void()>& command,
                          const std::function<void()>& steps) {
        bool ran = false;
        // The zero-delay timer fires from whatever event loop runs next, which is the modal
        // window's own loop while it is up, so steps act on the open window. The pump after the
        // command lets it fire at the latest, and ran confirms that the steps ran.
        QTimer::singleShot(0, [&] {
            PumpEvents();
            steps();
            ran = true;
        });
        command();
        PumpEvents();
        EXPECT_TRUE(ran);
    }
    static void ClickAt(TWinControl* control, QPoint at) {
        QTest::mouseClick(control->Widget(), Qt::LeftButton, Qt::NoModifier, at);
        PumpEvents();
    }

    std::string folder_;
};

} // namespace

TEST_F(ProgramWindows, FourWindowsInTheirOrderEachInTheSavedLanguage) {
    // The ini names the German file, so it is applied while the windows are created.
    Write("brisvane.ini", "[SETTINGS]\r\nLanguage=Deutsch.lng\r\n");
    Create();
    std::vector<std::string> names;
    for (int i = 0; i < Screen->FormCount(); ++i)
        names.push_back(Screen->Forms(i)->Name());
    const std::vector<std::string> order = {"Form1", "Form2", "FormDecrypt", "AboutBox"};
    // Only the last four forms are compared, because the screen's list can hold other forms too;
    // the assertion keeps names.end() - 4 in range.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(order, std::vector<std::string>(names.end() - 4, names.end()));
    EXPECT_EQ("Brisvane (Deutsch)", Form1->Caption());
    EXPECT_EQ("Einstellungen", Form2->Caption());
    // The windows made after the options dialog take the language too.
    EXPECT_EQ("DB-Leser", FormDecrypt->Caption());
    EXPECT_EQ("DB öffnen", FormDecrypt->Button1->Caption());
    EXPECT_EQ("Über", AboutBox->Caption());
    // The file's Variables section supplies the manager's message texts.
    EXPECT_EQ("Alle Musik", Form1->Manager->Messages.Text(MessageName::AllMusic));
}

TEST_F(ProgramWindows, OkInTheOptionsDialogMakesTheMainWindowFollow) {
    Write("brisvane.ini", "[SETTINGS]\r\nAutoDetect=1\r\nShowPanel=1\r\nMultiLinePlaylist=0\r\n");
    Create();
    // These first checks confirm that the ini's values took effect, so that flipping them
    // afterwards shows a change.
    ASSERT_TRUE(Form1->BvSpeedBar1->Visible());
    ASSERT_FALSE(Form1->BvDriveCombo1->Visible());
    ASSERT_FALSE(Form1->BvPlaylist->MultiLine());
    WithModal([] { Form1->Options1->Click(); },
              [] {
                  ASSERT_TRUE(Form2->Showing());
                  // A click at x 8, half way down, hits each box's check mark and flips the value
                  // the ini gave it.
                  for (TCheckBox* box :
                       {Form2->cbShowPanel, Form2->cbAutoDetect, Form2->cbMultiLinePlaylist})
                      ClickAt(box, QPoint(8, box->Height() / 2));
                  // The manager's copy of the option already follows the box before the dialog is
                  // closed.
                  EXPECT_TRUE(Form1->Manager->Options.cbMultiLinePlaylist);
                  EXPECT_TRUE(Form2->cbMultiLinePlaylist->Checked());
                  ClickAt(Form2->Button1, QPoint(20, 12));
              });
    EXPECT_FALSE(Form2->Showing());
    EXPECT_FALSE(Form1->BvSpeedBar1->Visible()) << "speed bar hidden";
    EXPECT_TRUE(Form1->BvDriveCombo1->Visible()) << "drive selector shown";
    EXPECT_TRUE(Form1->BvPlaylist->MultiLine()) << "word wrap on";
}

TEST_F(ProgramWindows, ParseITunesDBShowsTheInspectorAndAboutShowsTheBox) {
    Create();
    ASSERT_FALSE(FormDecrypt->Visible());
    EXPECT_FALSE(Form1->Tools1->Visible()) << "its menu stays hidden";
    // This command shows its window without making it modal, so a plain click and a pump are
    // enough, unlike About.
    Form1->ParseiTunesDB1->Click();
    PumpEvents();
    EXPECT_TRUE(FormDecrypt->Showing());
    FormDecrypt->Hide();
    bool shown = false;
    WithModal([] { Form1->About1->Click(); },
              [&] {
                  shown = AboutBox->Showing();
                  // Escape goes to whichever widget has focus, or to the box itself if none does,
                  // and closes the modal box.
                  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                              : AboutBox->Widget(),
                                  Qt::Key_Escape);
                  PumpEvents();
              });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(AboutBox->Showing());
}

TEST_F(ProgramWindows, TheShippedEnglishFileHoldsEveryWindowsBuiltInTexts) {
    // No language is applied: the windows keep the texts they were made with.
    fs::remove(folder_ + "/English.lng");
    // With neither language file present, each window keeps the texts it was made with.
    fs::remove(folder_ + "/Deutsch.lng");
    Create();
    std::vector<std::string_view> names;
    for (int i = 0; i < Form1->Manager->Messages.Count(); ++i)
        names.push_back(Form1->Manager->Messages.Name(i));
    // The texts are gathered from the four windows and the manager's messages, with the two labels
    // passed as a separate list.
    const std::string generated =
        BuiltInLanguageText({Form1, Form2, FormDecrypt, AboutBox}, *Form1->Manager, names,
                            {Form1->lbUID, FormDecrypt->Label1});
    std::ifstream shippedFile(std::string(BV_SOURCE_DIR) + "/src/manager-ui/English.lng",
                              std::ios::binary);
    std::stringstream shipped;
    shipped << shippedFile.rdbuf();
    // When a window's texts change, this is the file to ship.
    std::ofstream(std::string(BV_BINARY_DIR) + "/English.lng.generated", std::ios::binary)
        << generated;
    // Both sides are read and written in binary, so line endings count in the comparison.
    EXPECT_EQ(shipped.str(), generated);
}

TEST_F(ProgramWindows, EnglishAfterAnotherLanguageGivesEveryWindowItsTextsBack) {
    Create();
    // The English captions are recorded before any language is applied, so switching back must
    // restore them exactly.
    const std::string mainCaption = Form1->Caption();
    const std::string optionsCaption = Form1->Options1->Caption();
    // LanguageSink switches the language while the program runs; the ASSERT checks that German
    // reached a window made after the options dialog.
    Form1->Manager->LanguageSink(ToWindowsPath(folder_) + "\\Deutsch.lng");
    ASSERT_EQ("DB-Leser", FormDecrypt->Caption());
    Form1->Manager->LanguageSink(ToWindowsPath(folder_) + "\\English.lng");
    EXPECT_EQ(mainCaption, Form1->Caption());
    EXPECT_EQ(optionsCaption, Form1->Options1->Caption());
    EXPECT_EQ("BD decoder", FormDecrypt->Caption());
    EXPECT_EQ("Open DB", FormDecrypt->Button1->Caption());
    EXPECT_EQ("About", AboutBox->Caption());
    EXPECT_EQ("All music", Form1->Manager->Messages.Text(MessageName::AllMusic));
}

// A language file with texts cut in every window (the main window, the options, the inspector
// and the About box) gives one warning at start, naming them all.
TEST_F(ProgramWindows, OneLanguageFileGivesOneWarningAtStart) {
    // Each caption is 50 characters over the translator's limit, so every window gets cut texts.
    const std::string tooLong(TBvTranslator::MaxTextLength + 50, 'x');
    Write("Long.lng", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Language>"
                      "<Form1 Caption=\"" +
                          tooLong + "\"/><Form2 Caption=\"" + tooLong +
                          "\"/><FormDecrypt Caption=\"" + tooLong + "\"/><AboutBox Caption=\"" +
                          tooLong + "\"/></Language>");
    Write("brisvane.ini", "[SETTINGS]\r\nLanguage=Long.lng\r\n");
    std::vector<std::string> warnings;
    // This replaces the fixture's responder and counts only messages naming Long.lng, while still
    // answering every dialog with OK.
    SetDialogResponder([&](const TDialogRequest& r) {
        if (r.Kind == TDialogRequest::dkMessage && r.Text.find("Long.lng") != std::string::npos)
            warnings.push_back(r.Text);
        TDialogAnswer ok;
        ok.Accepted = true;
        ok.Button = IDOK;
        return ok;
    });
    Create();
    // Four windows were affected, yet exactly one warning is expected, and it must name each of
    // their captions.
    ASSERT_EQ(warnings.size(), 1u);
    for (const char* window :
         {"Form1.Caption", "Form2.Caption", "FormDecrypt.Caption", "AboutBox.Caption"})
        EXPECT_NE(warnings[0].find(window), std::string::npos) << window;
}
