#include "ProgramWindows.h"

#include "LanguageFiles.h"
#include "Main.h"
#include "Unit1.h"
#include "UnitAbout.h"
#include "UnitOptions.h"

#include <memory>

void CreateProgramWindows(TManagerPaths paths) {
    Form1 = new TForm1(Application, std::move(paths));
    if (!Application->MainForm())
        Application->SetMainForm(Form1);
    Form1->AfterConstruction();
    TTrackManager& manager = *Form1->Manager;
    // Making the options dialog chooses the saved language; the file is applied once, when
    // every window exists, so a file with faults gives one warning, not one per pass.
    auto allMade = std::make_shared<bool>(false);
    manager.LanguageSink = [&manager, allMade](const std::string& fileName) {
        if (Form1 && *allMade)
            ApplyLanguageFile(*Form1->BvTranslator1, manager, fileName);
    };
    Form2 = new TForm2(Application, manager);
    Form2->AfterConstruction();
    FormDecrypt = new TFormDecrypt(Application);
    FormDecrypt->AfterConstruction();
    AboutBox = new TAboutBox(Application);
    AboutBox->AfterConstruction();

    Form1->ShowOptionsHook = [] { return Form2 && Form2->Execute(); };
    Form1->ShowAboutHook = [] {
        if (AboutBox)
            AboutBox->Execute();
    };
    Form1->ShowInspectorHook = [] {
        if (FormDecrypt) {
            FormDecrypt->Show();
            FormDecrypt->BringToFront();
        }
    };
    // Every window takes the chosen language now, so none keeps its built-in texts.
    *allMade = true;
    manager.comboLangChange();
}

void DestroyProgramWindows() {
    delete AboutBox;
    delete FormDecrypt;
    delete Form2;
    if (Form1) {
        Form1->Manager->LanguageSink = nullptr;
        delete Form1;
    }
}
