// The options dialog as a person uses it: it shows the settings file, every kind of control
// changed with the mouse and the keys writes what the settings model saves and reads back,
// OK applies it to the main window, a field that holds no number refuses OK, and choosing a
// language file changes the windows' captions and the message strings but never a setting.
#include "OptionsDialogSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>

#include <sys/stat.h>
#include <unistd.h>

using namespace OptionsTest;

namespace {

class OptionsDialog : public TOptionsFixture {};

const char* kSettings = "[SETTINGS]\r\n"
                        "InfoHintsHideAfter=3000\r\n"
                        "InfoHintsShowAfter=1500\r\n"
                        "RenameTo=<title><ext>\r\n"
                        "InfoHints=0\r\n"
                        "Rename=1\r\n"
                        "MultiLinePlaylist=0\r\n"
                        "AutoEncode=1\r\n"
                        "AutoDetect=0\r\n"
                        "CheckFreeSpace=1\r\n"
                        "ShowPanel=1\r\n"
                        "AutoReadDB=0\r\n"
                        "OnlyRemovableDevices=1\r\n"
                        "MaxBitrate=160\r\n"
                        "UploadPath=\\music\\\r\n"
                        "TransFlashDetectInterval=3000\r\n"
                        "Converter=C:\\usr\\bin\\lame\r\n"
                        "HighQualityM4a=1\r\n"
                        "Bitrate=112\r\n"
                        "CBR=1\r\n"
                        "VBR=0\r\n"
                        "VBR_QUALITY=6\r\n"
                        "ConvertToFormat=0\r\n"
                        "Language=English.lng\r\n";

} // namespace

TEST_F(OptionsDialog, ShowsTheSettingsFileValues) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    EXPECT_EQ("3000", d.edHintHide->GetText());
    EXPECT_EQ("1500", d.edHintShowAfter->GetText());
    EXPECT_EQ("<title><ext>", d.comboRNTO->GetText());
    EXPECT_FALSE(d.cbInfoHints->Checked());
    EXPECT_TRUE(d.cbRNTO->Checked());
    EXPECT_TRUE(d.cbAutoEncode->Checked());
    EXPECT_FALSE(d.cbAutoDetect->Checked());
    EXPECT_FALSE(d.cbAutoReadDB->Checked());
    EXPECT_EQ("160", d.cbBitrate->GetText());
    EXPECT_EQ("\\music\\", d.edUpload->GetText());
    EXPECT_EQ("3000", d.edTFTime->GetText());
    EXPECT_EQ("C:\\usr\\bin\\lame", d.comboConverters->GetText());
    EXPECT_TRUE(d.cbHighQualityM4a->Checked());
    EXPECT_EQ("112", d.comboM4ABitrate->GetText());
    EXPECT_TRUE(d.rbM4A_CBR->Checked());
    EXPECT_FALSE(d.rbM4A_VBR->Checked());
    EXPECT_EQ(6, d.comboM4A_VBR_Quality->ItemIndex());
    EXPECT_EQ("higest", d.comboM4A_VBR_Quality->GetText());
    EXPECT_EQ(0, d.ComboFormat->ItemIndex());
    ASSERT_EQ(2, d.comboLang->Items()->Count());
    EXPECT_EQ("English.lng", d.comboLang->GetText());
    // The shipped language was applied at start-up: the built-in texts stay.
    ASSERT_EQ(1u, AppliedLanguages.size());
    EXPECT_EQ(ProgramFolder() + "English.lng", AppliedLanguages[0]);
    EXPECT_EQ("Options", d.Caption());
    EXPECT_EQ("All music", Manager->Messages.Text(MessageName::AllMusic));
}

TEST_F(OptionsDialog, EachKindOfControlWritesWhatTheSettingsReadBackAndOkApplies) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    ASSERT_TRUE(Manager->SpeedBarVisible);
    ASSERT_TRUE(Manager->DriveComboVisible);
    const std::string lame = folder_ + "/lame";
    WriteFile(lame, "#!/bin/sh\n");
    // With re-encoding on, OK takes only an encoder that can be run.
    std::filesystem::permissions(lame, std::filesystem::perms::owner_all);
    TDialogAnswer chosen;
    chosen.Accepted = true;
    chosen.Paths = {lame};
    Answers.push_back(chosen);
    TForm2& d = *Dialog;
    RunOptionsCommand([&] {
        ASSERT_TRUE(d.Showing());
        Click(d.cbShowPanel);         // off
        Click(d.cbAutoDetect);        // on
        Click(d.cbMultiLinePlaylist); // on
        TypeInto(d.edHintShowAfter, "2500");
        TypeInto(d.edTFTime, "4000");
        TypeInto(d.cbBitrate, "192");
        TypeInto(d.edUpload, "\\audio\\new\\");
        ChooseWithKeys(d.ComboFormat, 1); // M4A
        Click(d.rbM4A_VBR);
        ChooseWithKeys(d.comboM4A_VBR_Quality, 2); // medium
        // The file-name edit's button opens the file dialog with the encoder's filter.
        auto* line = LineOf(d.comboConverters);
        d.comboConverters->SetFocus();
        PumpEvents();
        QTest::keyClick(line, Qt::Key_Down, Qt::AltModifier);
        PumpEvents();
        Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
    });
    ASSERT_FALSE(Requests.empty());
    EXPECT_EQ(TDialogRequest::dkOpenFile, Requests.back().Kind);
    EXPECT_EQ(std::string(kConverterDialogFilter), Requests.back().Filter);
    EXPECT_FALSE(d.Showing()) << "OK closes the dialog";

    // The main window follows: no speed bar, the detection timer instead of the drive
    // selector, word wrap in the track view, the hint timer.
    EXPECT_FALSE(Manager->SpeedBarVisible);
    EXPECT_FALSE(Manager->DriveComboVisible);
    EXPECT_TRUE(Manager->TransFlashTimer.Enabled);
    EXPECT_EQ(4000, Manager->TransFlashTimer.Interval);
    EXPECT_TRUE(Manager->Options.cbMultiLinePlaylist);
    EXPECT_EQ(2500, Manager->TimerBeforeShow.Interval);
    EXPECT_EQ("\\audio\\new\\", Manager->Model.UploadPath);
    EXPECT_TRUE(Ui.Messages.empty()) << "VBR is accepted for M4A";

    // What the settings file gets is what the next run shows.
    Manager->SaveSettings();
    DeleteWindows();
    Start();
    TForm2& again = *Dialog;
    EXPECT_FALSE(again.cbShowPanel->Checked());
    EXPECT_TRUE(again.cbAutoDetect->Checked());
    EXPECT_TRUE(again.cbMultiLinePlaylist->Checked());
    EXPECT_EQ("2500", again.edHintShowAfter->GetText());
    EXPECT_EQ("4000", again.edTFTime->GetText());
    EXPECT_EQ("192", again.cbBitrate->GetText());
    EXPECT_EQ("\\audio\\new\\", again.edUpload->GetText());
    EXPECT_EQ(1, again.ComboFormat->ItemIndex());
    EXPECT_TRUE(again.rbM4A_VBR->Checked());
    EXPECT_FALSE(again.rbM4A_CBR->Checked());
    EXPECT_EQ(2, again.comboM4A_VBR_Quality->ItemIndex());
    EXPECT_EQ(ToWindowsPath(lame), again.comboConverters->GetText());
}

TEST_F(OptionsDialog, NumberFieldsTakeDigitsOnly) {
    WriteLanguages();
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    TypeInto(d.edHintHide, "12ab-3 ");
    EXPECT_EQ("123", d.edHintHide->GetText()) << "letters, signs and blanks are not taken";
    EXPECT_EQ("123", Manager->Options.edHintHide);
    // Pasted text keeps its digits only.
    QApplication::clipboard()->setText("4x5");
    LineOf(d.edTFTime)->selectAll();
    d.edTFTime->SetFocus();
    PumpEvents();
    QTest::keyClick(LineOf(d.edTFTime), Qt::Key_V, Qt::ControlModifier);
    PumpEvents();
    EXPECT_EQ("45", d.edTFTime->GetText());
    TypeInto(d.cbBitrate, "1k9x2");
    EXPECT_EQ("192", d.cbBitrate->GetText());
    d.Hide();
}

TEST_F(OptionsDialog, AnEmptyNumberRefusesOkNamingTheFieldAndAppliesNothing) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    const std::string iniBefore = ReadFile(Path("brisvane.ini"));
    RunOptionsCommand([&] {
        Click(d.cbShowPanel); // off, but must not be applied
        TypeInto(d.edHintShowAfter, "900");
        TypeInto(d.edHintHide, "");
        Requests.clear();
        Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
        ASSERT_EQ(1u, Requests.size());
        EXPECT_EQ(TDialogRequest::dkMessage, Requests[0].Kind);
        EXPECT_NE(std::string::npos, Requests[0].Text.find("\"Hide after:\"")) << Requests[0].Text;
        EXPECT_TRUE(d.Showing()) << "the dialog stays open";
        EXPECT_TRUE(d.edHintHide->Focused()) << "the bad field gets the focus";
        // The user gives up and closes the dialog.
    });
    EXPECT_TRUE(Manager->SpeedBarVisible) << "nothing was applied";
    EXPECT_EQ(1500, Manager->TimerBeforeShow.Interval);
    EXPECT_EQ(3000, Manager->TimerAfterShow.Interval);
    EXPECT_EQ(iniBefore, ReadFile(Path("brisvane.ini")));
    // Saving never fails on the empty field: it keeps the last valid value.
    Manager->SaveSettings();
    EXPECT_NE(std::string::npos, ReadFile(Path("brisvane.ini")).find("InfoHintsHideAfter=3000"));
}

// A number of digits alone that its setting does not take (more than 32 bits hold, or outside
// the setting's own range) is refused with a message that names the range, not one asking for
// digits.
TEST_F(OptionsDialog, ANumberOutOfRangeRefusesOkNamingTheRange) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    const struct {
        TWinControl* Field;
        const char* Typed;
        const char* Message;
    } cases[] = {
        {d.cbBitrate, "99999999999",
         "\"If bitrate is higher than\" takes a whole number from 1 to 100000."},
        {d.cbBitrate, "0", "\"If bitrate is higher than\" takes a whole number from 1 to 100000."},
        {d.edTFTime, "100",
         "\"Use auto TransFlash(r) detection every\" takes a whole number from 250 to 3600000."},
        {d.edHintHide, "9999999", "\"Hide after:\" takes a whole number from 0 to 3600000."},
        {d.comboM4ABitrate, "999",
         "\"Encode with CONSTANT bitrate:\" takes a whole number from 8 to 320."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field->Name()) + " " + c.Typed);
        RunOptionsCommand([&] {
            TypeInto(c.Field, c.Typed);
            EXPECT_EQ(c.Typed, c.Field->GetText()) << "digits are taken as typed";
            Requests.clear();
            Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
            ASSERT_EQ(1u, Requests.size());
            EXPECT_EQ(c.Message, Requests[0].Text);
            EXPECT_TRUE(d.Showing()) << "the dialog stays open";
        });
    }
    EXPECT_EQ(160, Manager->Applied.MaxBitrate) << "nothing was applied";
    EXPECT_EQ(3000, Manager->TransFlashTimer.Interval);
}

// An upload folder with characters a memory card's names cannot hold, and an encoder path
// that names no program while re-encoding is on, refuse OK with a message naming what is
// wrong; the dialog stays open on that field and nothing is applied.
TEST_F(OptionsDialog, UploadFolderAndEncoderTheCardOrTheRunCannotUseRefuseOk) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    std::filesystem::create_directories(Path("encoders"));
    const std::string folder = ToWindowsPath(Path("encoders"));
    const struct {
        TWinControl* Field;
        std::string Typed;
        std::string Message; // a part of it
    } cases[] = {
        {d.edUpload, "\\mu*sic\\a<b>|c?\"\\", "(it holds * < > | ? \")"},
        {d.edUpload, "\\mobile:audio\\", "(it holds :)"},
        {d.edUpload, "\\\\\\", "it names no folder"},
        {d.edUpload, "", "it names no folder"},
        {d.edUpload, "\\ . \\", "it names no folder"},
        {d.comboRNTO, "", "The rename template is empty"},
        {d.comboRNTO, "   ", "The rename template is empty"},
        {d.comboConverters, folder, "it is a folder, not a program"},
        {d.comboConverters, "C:\\no\\such\\encoder", "the file does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        RunOptionsCommand([&] {
            TypeIntoAnyLine(c.Field, c.Typed.c_str());
            Requests.clear();
            Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
            ASSERT_EQ(1u, Requests.size());
            EXPECT_NE(std::string::npos, Requests[0].Text.find(c.Message)) << Requests[0].Text;
            EXPECT_TRUE(d.Showing()) << "the dialog stays open";
        });
    }
    EXPECT_EQ("\\music\\", Manager->Model.UploadPath) << "nothing was applied";

    // With re-encoding off, the encoder is not needed and its path is not asked about.
    RunOptionsCommand([&] {
        Click(d.cbAutoEncode);
        TypeIntoAnyLine(d.comboConverters, "C:\\no\\such\\encoder");
        TypeIntoAnyLine(d.edUpload, "\\Music & Talk (2024)\\");
        Requests.clear();
        Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
        EXPECT_TRUE(Requests.empty());
    });
    EXPECT_FALSE(d.Showing()) << "OK closes the dialog";
    EXPECT_EQ("\\Music & Talk (2024)\\", Manager->Model.UploadPath);
}

// Closing the dialog with its close box drops what was typed and chosen: nothing is applied,
// nothing typed is saved at exit, and the dialog shows the applied values the next time.
TEST_F(OptionsDialog, ClosingWithoutOkKeepsTheAppliedValuesAndSavesNothingTyped) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    RunOptionsCommand([&] {
        TypeInto(d.edHintShowAfter, "2500");
        TypeInto(d.edUpload, "\\typed\\");
        Click(d.cbShowPanel);             // off
        Click(d.cbAutoDetect);            // on
        ChooseWithKeys(d.ComboFormat, 1); // M4A
        ASSERT_FALSE(d.cbOnlyRemovable->Visible());
        // The close box: the window system asks the window to close.
        d.Widget()->windowHandle()->close();
        PumpEvents();
        EXPECT_EQ(mrCancel, d.ModalResult()) << "the close box ends the dialog";
    });
    EXPECT_FALSE(d.Showing());
    EXPECT_TRUE(Manager->SpeedBarVisible) << "nothing was applied";
    EXPECT_EQ(1500, Manager->TimerBeforeShow.Interval);
    EXPECT_EQ("\\music\\", Manager->Model.UploadPath);

    // What the window saves at exit is what was applied.
    Manager->SaveSettings();
    const std::string ini = ReadFile(Path("brisvane.ini"));
    for (const char* line : {"InfoHintsShowAfter=1500", "UploadPath=\\music\\", "ShowPanel=1",
                             "AutoDetect=0", "ConvertToFormat=0"})
        EXPECT_NE(std::string::npos, ini.find(line)) << line << "\n" << ini;

    // The next time the dialog shows the applied values.
    RunOptionsCommand([&] {
        EXPECT_EQ("1500", d.edHintShowAfter->GetText());
        EXPECT_EQ("\\music\\", d.edUpload->GetText());
        EXPECT_TRUE(d.cbShowPanel->Checked());
        EXPECT_FALSE(d.cbAutoDetect->Checked());
        EXPECT_TRUE(d.cbOnlyRemovable->Visible());
        EXPECT_EQ(0, d.ComboFormat->ItemIndex());
    });
}

TEST_F(OptionsDialog, VbrForMp3ShowsTheMessageAndKeepsCbr) {
    WriteLanguages();
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    ASSERT_EQ(0, d.ComboFormat->ItemIndex());
    Click(d.rbM4A_VBR);
    ASSERT_EQ(1u, Ui.Messages.size());
    EXPECT_EQ("No MP3 VBR support! Yet :-)", Ui.Messages[0]);
    EXPECT_TRUE(d.rbM4A_CBR->Checked());
    EXPECT_FALSE(d.rbM4A_VBR->Checked());
    EXPECT_TRUE(Manager->Options.rbM4A_CBR);
    // With M4A chosen, VBR is taken; the hidden two-step box follows the format.
    ChooseWithKeys(d.ComboFormat, 1);
    EXPECT_TRUE(d.cb2Step->Checked());
    Click(d.rbM4A_VBR);
    EXPECT_EQ(1u, Ui.Messages.size());
    EXPECT_TRUE(d.rbM4A_VBR->Checked());
    EXPECT_TRUE(Manager->Options.rbM4A_VBR);
    d.Hide();
}

TEST_F(OptionsDialog, AutoDetectionHidesTheRemovableDevicesBox) {
    WriteLanguages();
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    ASSERT_TRUE(d.cbOnlyRemovable->Visible());
    Click(d.cbAutoDetect);
    EXPECT_FALSE(d.cbOnlyRemovable->Visible());
    Click(d.cbAutoDetect);
    EXPECT_TRUE(d.cbOnlyRemovable->Visible());
    d.Hide();
}

TEST_F(OptionsDialog, ChoosingALanguageChangesCaptionsAndMessagesNeverTheEncoderPath) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    ASSERT_EQ("English.lng", d.comboLang->GetText());
    const int german = d.comboLang->Items()->IndexOf("Deutsch.lng");
    ASSERT_GE(german, 0);
    ChooseWithKeys(d.comboLang, german);
    EXPECT_EQ("Einstellungen", d.Caption());
    EXPECT_EQ("Brisvane (Deutsch)", Main->Caption());
    EXPECT_EQ("Schaltflächenleiste im Hauptfenster zeigen", d.cbShowPanel->Caption());
    EXPECT_EQ("Alle Musik", Manager->Messages.Text(MessageName::AllMusic));
    EXPECT_EQ("Handy aktualisiert!", Manager->Messages.Text(MessageName::MobileUpdated));
    EXPECT_EQ("kbit/s", Manager->Options.Label10);
    // The encoder's path is the user's, whatever a language file says.
    EXPECT_EQ("C:\\usr\\bin\\lame", d.comboConverters->GetText());
    EXPECT_EQ("C:\\usr\\bin\\lame", Manager->Options.comboConverters);
    // The longer caption still fits: the check box is as wide as its text needs.
    EXPECT_LE(d.cbShowPanel->Left() + d.cbShowPanel->Width(), d.gbView->ClientWidth());
    // Back to English.
    ChooseWithKeys(d.comboLang, d.comboLang->Items()->IndexOf("English.lng"));
    EXPECT_EQ("Options", d.Caption());
    EXPECT_EQ("All music", Manager->Messages.Text(MessageName::AllMusic));
    d.Hide();
    Manager->SaveSettings();
    EXPECT_NE(std::string::npos, ReadFile(Path("brisvane.ini")).find("Language=English.lng"));
}

// A language file that is no file (a named pipe), far too large, or broken is refused at once
// when chosen: the windows keep their texts, and the user is told which file and why, once.
TEST_F(OptionsDialog, ChoosingABrokenLanguageFileKeepsTheTextsAndSaysWhyOnce) {
    WriteLanguages();
    WriteIni(kSettings);
    ASSERT_EQ(0, mkfifo(Path("Pipe.lng").c_str(), 0600));
    WriteFile(Path("Huge.lng"), GermanLng());
    ASSERT_EQ(0, truncate(Path("Huge.lng").c_str(), 100 << 20));
    WriteFile(Path("Cut.lng"), "<Language><Form2 Caption=\"Einstellungen\">");
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    ASSERT_TRUE(Ui.Warnings.empty());
    const struct {
        const char* file;
        const char* why;
    } cases[] = {{"Pipe.lng", "is a named pipe, not a file"},
                 {"Huge.lng", "is 100 MB, more than the 4 MB"},
                 {"Cut.lng", "is no language file that can be read"}};
    // A person opens the list with Alt+Down, moves to the file and takes it with Enter: the
    // files passed on the way are not chosen.
    auto choose = [&](const std::string& file) {
        auto* combo = qobject_cast<QComboBox*>(d.comboLang->Widget());
        ASSERT_NE(nullptr, combo);
        d.comboLang->SetFocus();
        PumpEvents();
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        PumpEvents();
        ASSERT_TRUE(combo->view()->isVisible()) << "the list is open";
        QTest::keyClick(combo->view(), Qt::Key_Home);
        for (int i = 0; i < d.comboLang->Items()->IndexOf(file); ++i)
            QTest::keyClick(combo->view(), Qt::Key_Down);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        PumpEvents();
        EXPECT_EQ(file, d.comboLang->GetText());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_GE(d.comboLang->Items()->IndexOf(c.file), 0);
        Ui.Warnings.clear();
        choose(c.file);
        EXPECT_EQ("Options", d.Caption());
        EXPECT_EQ("All music", Manager->Messages.Text(MessageName::AllMusic));
        ASSERT_EQ(1u, Ui.Warnings.size());
        EXPECT_NE(std::string::npos, Ui.Warnings[0].find(c.file)) << Ui.Warnings[0];
        EXPECT_NE(std::string::npos, Ui.Warnings[0].find(c.why)) << Ui.Warnings[0];
        // Chosen again after another language, or applied again by OK: not told again.
        choose("English.lng");
        choose(c.file);
        Manager->ApplyOptions();
        EXPECT_EQ(1u, Ui.Warnings.size());
    }
    d.Hide();
}

TEST_F(OptionsDialog, WithoutLanguageFilesTheSavedLanguageStaysAndNoneIsApplied) {
    WriteIni("[SETTINGS]\r\nLanguage=Deutsch.lng\r\n");
    Start();
    TForm2& d = *Dialog;
    EXPECT_EQ(0, d.comboLang->Items()->Count());
    EXPECT_TRUE(AppliedLanguages.empty());
    RunOptionsCommand([&] { Click(d.Button1, QPoint(10, 10)); });
    EXPECT_TRUE(AppliedLanguages.empty());
    EXPECT_EQ("Brisvane", Main->Caption());
    Manager->SaveSettings();
    EXPECT_NE(std::string::npos, ReadFile(Path("brisvane.ini")).find("Language=Deutsch.lng"));
}

TEST_F(OptionsDialog, TheShippedEnglishFileHoldsTheBuiltInTexts) {
    WriteLanguages();
    Start();
    // Applying it changes nothing: every message string keeps its built-in text.
    Manager->LanguageSink(ProgramFolder() + "English.lng");
    for (int i = 0; i < Manager->Messages.Count(); ++i) {
        const std::string name = Manager->Messages.Name(i);
        EXPECT_EQ(Manager->Messages.DefaultText(name), Manager->Messages.Text(name)) << name;
    }
    EXPECT_EQ("Options", Dialog->Caption());
    EXPECT_EQ("Show buttons panel in main window", Dialog->cbShowPanel->Caption());
    // And it names each of them, the 28 of the older files and the commands' own.
    const std::string english = ShippedEnglish();
    for (int i = 0; i < Manager->Messages.Count(); ++i)
        EXPECT_NE(std::string::npos, english.find("Name=\"" + Manager->Messages.Name(i) + "\""))
            << Manager->Messages.Name(i);
}

TEST_F(OptionsDialog, LanguageFilesInWindowsCodePagesShowTheirLetters) {
    WriteLanguages();
    // "Schaltflächen" with ä as the single byte E4 of Windows-1252; "Настройки" in
    // Windows-1251, one byte per letter.
    WriteFile(Path("Deutsch1252.lng"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Language><Form2 "
              "Caption=\"Einstellungen\"><cbShowPanel Caption=\"Schaltfl\xE4"
              "chen zeigen\"/></Form2></Language>");
    WriteFile(Path("Russian.lng"),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Language><Form2 "
              "Caption=\"\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\"/></Language>");
    Start();
    TForm2& d = *Dialog;
    d.Show();
    PumpEvents();
    ChooseWithKeys(d.comboLang, d.comboLang->Items()->IndexOf("Deutsch1252.lng"));
    EXPECT_EQ("Einstellungen", d.Caption());
    EXPECT_EQ("Schaltflächen zeigen", d.cbShowPanel->Caption());
    ChooseWithKeys(d.comboLang, d.comboLang->Items()->IndexOf("Russian.lng"));
    EXPECT_EQ("Настройки", d.Caption());
    d.Hide();
}

// The rename list offers every template; the one chosen with the keys names the uploads. The
// display template box tells, in its hint, which switches it understands.
TEST_F(OptionsDialog, TheRenameListOffersEveryTemplateAndTheDisplayBoxNamesItsSwitches) {
    WriteLanguages();
    Start();
    TForm2& d = *Dialog;
    const std::vector<std::string> templates = {"<artist> - <title><ext>",
                                                "<artist> - <album> - <title><ext>",
                                                "<title><ext>",
                                                "<album> - <title><ext>",
                                                "<album> - <artist> - <title><ext>",
                                                "<artist> - <title> (<bitrate>) <ext>",
                                                "<#> - <title><ext>",
                                                "<#> - <artist> - <title><ext>"};
    EXPECT_EQ(templates, d.comboRNTO->Items()->Items());

    std::string hintText;
    QImage shot;
    RunOptionsCommand([&] {
        // Down through the list to the last template.
        d.comboRNTO->SetFocus();
        PumpEvents();
        for (int i = 0; i < 12 && d.comboRNTO->GetText() != templates[7]; ++i) {
            QTest::keyClick(d.comboRNTO->Widget(), Qt::Key_Down);
            PumpEvents();
        }
        EXPECT_EQ(templates[7], d.comboRNTO->GetText());
        // The hint the box shows when the pointer rests on it.
        EXPECT_TRUE(d.comboShowTracksAs->ShowHint());
        QWidget* box = d.comboShowTracksAs->Widget();
        Application->ActivateHint(d.comboShowTracksAs,
                                  d.comboShowTracksAs->ClientToScreen({box->width() - 6, 8}));
        PumpEvents();
        THintWindow* hint = Application->HintWindow();
        ASSERT_TRUE(hint && hint->Widget() && hint->Widget()->isVisible()) << "no hint came up";
        hintText = hint->Caption();
        shot = d.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter painter(&shot);
        painter.drawImage(d.Widget()->mapFromGlobal(hint->Widget()->mapToGlobal(QPoint(0, 0))),
                          hint->Widget()->grab().toImage());
        painter.end();
        Application->CancelHint();
        Click(d.Button1, QPoint(d.Button1->Width() / 2, d.Button1->Height() / 2));
    });
    EXPECT_EQ("Supported switches: <artist>, <album>, <title>, <time>, <size>, <bitrate>, "
              "<filename>",
              hintText);
    EXPECT_EQ(templates[7], Manager->Options.comboRNTO);
    fs::create_directories(std::string(BV_BINARY_DIR) + "/screenshots");
    EXPECT_TRUE(shot.save(QString::fromStdString(std::string(BV_BINARY_DIR) +
                                                 "/screenshots/options_dialog_switches_hint.png")));
}

// Opened from the keys, the dialog shows where the keyboard is: its first control has the
// focus and its focus mark. The browse button of "Path to LAME:" is a Tab stop after the path,
// and Space there opens the file dialog.
TEST_F(OptionsDialog, TheFirstControlShowsItsFocusMarkAndTheBrowseButtonIsATabStop) {
    WriteLanguages();
    WriteIni(kSettings);
    Start();
    TForm2& d = *Dialog;
    TWinControl* first = nullptr;
    TWinControl* firstInOrder = nullptr;
    bool marked = false;
    TWinControl* afterPath = nullptr;
    size_t fileDialogs = 0;
    RunOptionsCommand([&] {
        first = d.FocusedControl();
        firstInOrder = d.FindNextControl(nullptr, true, true, false);
        marked = d.Widget()->testAttribute(Qt::WA_KeyboardFocusChange);
        d.comboConverters->SetFocus();
        PumpEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        PumpEvents();
        afterPath = d.FocusedControl();
        SaveWindowShot(&d, "options_dialog_browse_button_focused");
        Requests.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        PumpEvents();
        for (const TDialogRequest& r : Requests)
            fileDialogs += r.Kind == TDialogRequest::dkOpenFile ? 1 : 0;
    });
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(firstInOrder, first) << first->Name();
    EXPECT_TRUE(marked) << "the first control shows its focus mark";
    ASSERT_NE(nullptr, afterPath);
    EXPECT_EQ(d.comboConverters->Button()->Parent(), afterPath) << afterPath->Name();
    EXPECT_EQ(1u, fileDialogs) << "Space on the browse button opens the file dialog";
}
