/*
 * Tests TBvTranslator, which applies an XML language file to forms and their components. Below the
 * root, an element names a form and its children name components by Name. Attributes, child
 * elements and Item or Node entries name properties, list entries, collection items and message
 * strings. TranslatorTest builds one form of named controls, with message strings tied to gHello
 * and gBye, and checks which texts change and which user settings stay. A refused or unreadable
 * file changes nothing and leaves one message in Warning, which is not repeated when the same file
 * is applied again. TranslatedFormTest checks files saved in several encodings.
 */
#include "BvTranslator.h"
#include "Collections.h"
#include "ComCtrls.h"
#include "GuiTestEnvironment.h"
#include "Menus.h"
#include "PublishedTypes.h"
#include "StdCtrls.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Globals, because the strings component keeps hold of them after SetUp and a translation writes
// into them. SetUp resets both, since an earlier test may have changed them.
std::string gHello = "Hello";
std::string gBye = "Bye";

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Owned by Application and named Form1, the name the files address it by. TearDown deletes
        // only the form; every other component here is made with it as owner.
        form = new TForm(Application);
        form->SetName("Form1");
        form->SetCaption("Brisvane");
        button = new TButton(form);
        button->SetName("btnUpdate");
        button->SetParent(form);
        button->SetCaption("Update");
        edit = new TEdit(form);
        edit->SetName("EncoderPath");
        edit->SetParent(form);
        edit->SetText("C:\\lame\\lame.exe");
        args = new TMemo(form);
        args->SetName("EncoderArgs");
        args->SetParent(form);
        args->Lines()->Add("-V 2");
        bitrate = new TComboBox(form);
        bitrate->SetName("Bitrate");
        bitrate->SetParent(form);
        bitrate->SetText("192");
        list = new TListBox(form);
        list->SetName("ListBox1");
        list->SetParent(form);
        list->Items()->Add("All music");
        list->Items()->Add("Rock");
        // The menu item has no parent, only the form as owner, yet the files below still reach it
        // under Form1 as mnuFile.
        item = new TMenuItem(form);
        item->SetName("mnuFile");
        item->SetCaption("&File");
        strings = new TBvTranslatorStrings(form);
        strings->SetName("Variables");
        gHello = "Hello";
        gBye = "Bye";
        // Registers each variable under the name an Item element gives; applying a file writes the
        // text into the variable itself.
        strings->Add("SHello", gHello);
        strings->Add("SBye", gBye);
        translator = new TBvTranslator(form);
    }
    void TearDown() override { delete form; }
    TForm* form = nullptr;
    TButton* button = nullptr;
    TEdit* edit = nullptr;
    TMemo* args = nullptr;
    TComboBox* bitrate = nullptr;
    TListBox* list = nullptr;
    TMenuItem* item = nullptr;
    TBvTranslatorStrings* strings = nullptr;
    TBvTranslator* translator = nullptr;
};

// Mixes texts the translator should take with ones it should refuse: the form's Name, the typed
// path, the memo's lines and the combo box's text. It also holds an item index past the list's
// end, a strings name in a different letter case, an unknown strings name, and a form that does
// not exist.
const char* kGerman = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Language>
  <Form1 Caption="Brisvane (Deutsch)" Name="Hijacked" Left="999">
    <btnUpdate Caption="Aktualisieren" Hint="Zeile eins\nZeile zwei\nZeile drei"/>
    <EncoderPath Text="C:\evil\program.exe" Caption="C:\evil\program.exe"/>
    <EncoderArgs Text="--evil" Caption="--evil"><Lines><Item Index="0" Value="--evil"/></Lines>
      <Lines><![CDATA[--evil]]></Lines></EncoderArgs>
    <Bitrate Text="8" Caption="8"/>
    <ListBox1>
      <Items>
        <Item Index="1" Value="Rockmusik"/>
        <Item Index="2" Value="nie"/>
      </Items>
    </ListBox1>
    <mnuFile Caption="&amp;Datei"/>
    <Variables>
      <Item Name="shello" Value="Hallo\nWelt\n!"/>
      <Item Name="SUnknown" Value="x"/>
    </Variables>
  </Form1>
  <Form2 Caption="not there"/>
</Language>)xml";

TEST_F(TranslatorTest, LanguageFileChangesCaptionsItemsAndMessageStrings) {
    translator->TranslateText(kGerman);
    EXPECT_EQ(form->Caption(), "Brisvane (Deutsch)");
    EXPECT_EQ(button->Caption(), "Aktualisieren");
    // Properties take the first line break only; message strings take every one.
    EXPECT_EQ(button->Hint(), "Zeile eins\r\nZeile zwei\\nZeile drei");
    EXPECT_EQ(gHello, "Hallo\r\nWelt\r\n!");
    // SBye is not in the file, so gBye keeps its text; SUnknown names no string and is passed over
    // without error.
    EXPECT_EQ(gBye, "Bye");
    // Index 2 lies past the two items, so nothing is added and the count stays 2.
    EXPECT_EQ(list->Items()->Get(1), "Rockmusik");
    EXPECT_EQ(list->Items()->Count(), 2);
    // The XML reader turns &amp; into a plain ampersand, which keeps the accelerator mark.
    EXPECT_EQ(item->Caption(), "&Datei");
}

TEST_F(TranslatorTest, LanguageFileCannotChangeNamesOrSettings) {
    translator->TranslateText(kGerman);
    // A component's name is never taken from the file.
    EXPECT_EQ(form->Name(), "Form1");
    // The encoder's path is a setting the user typed; no language file may replace it.
    EXPECT_EQ(edit->GetText(), "C:\\lame\\lame.exe");
    // Nor the encoder's arguments in a memo, nor a value typed into a combo box.
    EXPECT_EQ(args->Lines()->Text(), "-V 2\r\n");
    EXPECT_EQ(bitrate->GetText(), "192");
}

TEST_F(TranslatorTest, BrokenOrMissingFilesChangeNothingAndRaiseNothing) {
    // A cut-off element, a few bytes that end in a lone '<', and an empty text each leave the
    // caption as it was and raise nothing.
    for (const char* text : {"<Language><Form1 Caption=\"x\"", "\xEF\xBB\xBF<", ""}) {
        translator->TranslateText(text);
        EXPECT_EQ(form->Caption(), "Brisvane");
    }
    // A Windows path into a folder that does not exist is handled the same way.
    translator->Translate("C:\\no\\such\\folder\\german.lng");
    EXPECT_EQ(form->Caption(), "Brisvane");
}

// A language file that is far too large, not a file, or no XML the reader takes is refused
// at once: nothing changes, and the message names the file and why, once however often the
// file is applied. A good file applies afterwards as ever.
TEST_F(TranslatorTest, OversizedPipeOrBrokenLanguageFileIsRefusedAndNamedOnce) {
    // mkdtemp replaces the six X characters in place with a unique name and creates the folder, so
    // tmpl then holds that folder's path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "bvlang-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
    const std::string folder = tmpl;
    // The translator takes Windows paths: "C:" and then the real path with its slashes turned to
    // backslashes. For example, /tmp/bvlang-a1b2c3/big.lng becomes C:\tmp\bvlang-a1b2c3\big.lng,
    // which the translator must map back to the file.
    auto windows = [&](const std::string& name) {
        std::string path = "C:" + folder + "/" + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    write("big.lng", "<L><Form1 Caption=\"big\"/></L>");
    // Extends the file to 100 << 20 bytes, that is 104857600, with zeros after its short XML, so
    // only its size can refuse it. The expected message gives this as 100 MB against 4 MB.
    ASSERT_EQ(0, truncate((folder + "/big.lng").c_str(), 100 << 20));
    // Opening a named pipe for reading waits for a writer that never comes, so the pipe has to be
    // refused by its kind before any read.
    ASSERT_EQ(0, mkfifo((folder + "/pipe.lng").c_str(), 0600));
    // Exactly MaxFileBytes bytes, which the size check lets through, so this file must be refused
    // by the XML reader instead. The bytes come from a linear congruential step on a 32-bit value
    // that wraps, taking its top eight bits each time.
    std::string noise(TBvTranslator::MaxFileBytes, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245 + 12345;
        c = static_cast<char>(x >> 24);
    }
    // A leading '<' makes the reader start on an element and fail inside it, which gives the
    // Invalid XML Element message.
    noise[0] = '<';
    write("noise.lng", noise);
    // Unclosed elements: the file ends inside Form1.
    write("cut.lng", "<Language><Form1 Caption=\"cut\"><btnUpdate Caption=\"x\"/>");
    write("good.lng", "<Language><Form1 Caption=\"Brisvane (Deutsch)\"/></Language>");
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"big.lng", "is 100 MB, more than the 4 MB such a file can hold"},
        {"pipe.lng", "is a named pipe, not a file"},
        {"noise.lng", "is no language file that can be read: Invalid XML Element"},
        {"cut.lng", "is no language file that can be read: Invalid XML Element"},
        {"absent.lng", "is no language file that can be read: Cannot open file"},
    };
    // For each refused file nothing changes, and Warning names the path as given, the reason, and
    // that the windows keep their texts. Applying the same file again leaves Warning empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        translator->Translate(windows(c.name));
        EXPECT_EQ(form->Caption(), "Brisvane");
        EXPECT_EQ(gHello, "Hello");
        const std::string warning = translator->Warning();
        EXPECT_NE(warning.find(windows(c.name)), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.why), std::string::npos) << warning;
        EXPECT_NE(warning.find("the windows keep their texts"), std::string::npos) << warning;
        translator->Translate(windows(c.name));
        EXPECT_TRUE(translator->Warning().empty()) << "told once: " << translator->Warning();
    }
    // A good file still applies after all the refusals and raises no message.
    translator->Translate(windows("good.lng"));
    EXPECT_TRUE(translator->Warning().empty()) << translator->Warning();
    EXPECT_EQ(form->Caption(), "Brisvane (Deutsch)");
    std::filesystem::remove_all(folder);
}

// A language file's text longer than the bound is cut (at a character, never inside one),
// and the message names the file and each cut text once, however often the file is applied.
TEST_F(TranslatorTest, ATextLongerThanTheBoundIsCutAndNamedOnce) {
    // 1 << 20 letters, far beyond the bound, and 1500 two-byte characters, 3000 bytes in all.
    const std::string huge(1 << 20, 'x');
    std::string accents;
    for (int i = 0; i < 1500; ++i)
        accents += "\xC3\xA9"; // two bytes each
    // Puts an over-long text in a property, a list item and a message string, beside a short hint
    // that must be neither cut nor named.
    const std::string xml = "<L><Form1><btnUpdate Caption=\"" + huge +
                            "\" Hint=\"short\"/><mnuFile Caption=\"" + accents +
                            "\"/><ListBox1><Items><Item Index=\"1\" Value=\"" + huge +
                            "\"/></Items></ListBox1><Variables><Item Name=\"SBye\" Value=\"" +
                            huge + "\"/></Variables></Form1></L>";
    const std::string path = (std::filesystem::temp_directory_path() / "bvlang-long.lng").string();
    std::ofstream(path, std::ios::binary) << xml;
    std::string windowsPath = "C:" + path;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    // The bound counts characters, not bytes. The accented caption keeps bound characters, which
    // is 2 * bound bytes, and ends between two characters; for a bound of 1024, as the check's
    // message says, that is 2048 bytes.
    const size_t bound = TBvTranslator::MaxTextLength;

    translator->Translate(windowsPath);
    EXPECT_EQ(button->Caption(), std::string(bound, 'x'));
    EXPECT_EQ(button->Hint(), "short");
    EXPECT_EQ(item->Caption(), accents.substr(0, 2 * bound)) << "1024 characters, 2048 bytes";
    EXPECT_EQ(list->Items()->Get(1), std::string(bound, 'x'));
    EXPECT_EQ(gBye, std::string(bound, 'x'));
    // The message names the file and each cut text by its path: form, component and property, with
    // a list entry as Items[index] and a message string by its name.
    const std::string warning = translator->Warning();
    EXPECT_NE(warning.find("bvlang-long.lng"), std::string::npos) << warning;
    for (const char* name : {"Form1.btnUpdate.Caption", "Form1.mnuFile.Caption",
                             "Form1.ListBox1.Items[1]", "Form1.Variables.SBye"}) {
        SCOPED_TRACE(name);
        const size_t at = warning.find(name);
        ASSERT_NE(at, std::string::npos) << warning;
        // Searching again from just after the first match finds any second mention.
        EXPECT_EQ(warning.find(name, at + 1), std::string::npos) << "named twice";
    }
    EXPECT_EQ(warning.find("Hint"), std::string::npos) << "the short hint is not named";

    // Applied again (the program applies its language more than once): still cut, no new
    // message.
    translator->Translate(windowsPath);
    EXPECT_EQ(button->Caption(), std::string(bound, 'x'));
    EXPECT_TRUE(translator->Warning().empty()) << translator->Warning();
    std::remove(path.c_str());
}

// An index that is no number stops the rest of ListBox1's element, so the valid Item after it is
// not applied either. The next component, btnUpdate, is still translated.
TEST_F(TranslatorTest, BadListIndexStopsOnlyThatComponent) {
    translator->TranslateText(R"xml(<L><Form1>
        <ListBox1><Items><Item Index="x" Value="bad"/><Item Index="0" Value="never"/></Items>
          <Hint/></ListBox1>
        <btnUpdate Caption="still translated"/></Form1></L>)xml");
    EXPECT_EQ(list->Items()->Get(0), "All music");
    EXPECT_EQ(button->Caption(), "still translated");
}

// IgnoreClass keeps every property of TButton out of reach. IsIgnored with an empty property name
// asks about the whole class, and a form's Name is out of reach from the start.
TEST_F(TranslatorTest, IgnoredClassesKeepTheirTexts) {
    translator->IgnoreClass(TButton::StaticClassInfo());
    EXPECT_TRUE(translator->IsIgnored(TButton::StaticClassInfo(), ""));
    EXPECT_TRUE(translator->IsIgnored(TForm::StaticClassInfo(), "Name"));
    translator->TranslateText(kGerman);
    EXPECT_EQ(button->Caption(), "Update");
    EXPECT_EQ(form->Caption(), "Brisvane (Deutsch)");
}

// A section of a test component's collection: a text, a number and a switch.
class TTestSection : public TCollectionItem {
    // Declares the class information defined below, through which the translator finds the item's
    // properties by name.
    BV_CLASS_INFO()
public:
    using TCollectionItem::TCollectionItem;
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }
    bool Checked() const { return checked_; }
    void SetChecked(bool v) { checked_ = v; }
    TFont* Font() const { return font_.get(); }

private:
    std::string caption_ = "Section";
    int width_ = 10;
    bool checked_ = false;
    // Font is held by the item and published with a getter only, so a file changes the font's
    // properties through a Font child element rather than replacing the font.
    std::unique_ptr<TFont> font_ = std::make_unique<TFont>();
};
// Publishes Caption, Width, Checked and Font under those names, with TCollectionItem as the base
// class.
const TClassInfo& TTestSection::StaticClassInfo() {
    static const TClassInfo info(
        "TTestSection", &TCollectionItem::StaticClassInfo(),
        {StrProp<TTestSection>("Caption", &TTestSection::Caption, &TTestSection::SetCaption),
         IntProp<TTestSection, int>("Width", &TTestSection::Width, &TTestSection::SetWidth),
         BoolProp<TTestSection>("Checked", &TTestSection::Checked, &TTestSection::SetChecked),
         ObjProp<TTestSection, TFont>("Font", &TTestSection::Font)},
        "Test");
    return info;
}

// A component with a collection, a tree's nodes and a list view's items.
class TTestViews : public TComponent {
    BV_CLASS_INFO()
public:
    using TComponent::TComponent;
    TCollection* Sections() const { return sections_.get(); }
    TTreeNodes* Nodes() const { return nodes_.get(); }
    TListItems* Items() const { return items_.get(); }

private:
    std::unique_ptr<TCollection> sections_ = std::make_unique<TCollection>();
    std::unique_ptr<TTreeNodes> nodes_ = std::make_unique<TTreeNodes>();
    std::unique_ptr<TListItems> items_ = std::make_unique<TListItems>();
};
// Publishes the three containers as object properties, so that Sections, Nodes and Items elements
// inside Views reach them.
const TClassInfo& TTestViews::StaticClassInfo() {
    static const TClassInfo info(
        "TTestViews", &TComponent::StaticClassInfo(),
        {ObjProp<TTestViews, TCollection>("Sections", &TTestViews::Sections),
         ObjProp<TTestViews, TTreeNodes>("Nodes", &TTestViews::Nodes),
         ObjProp<TTestViews, TListItems>("Items", &TTestViews::Items)},
        "Test");
    return info;
}

// Each case applies a one-element file and checks one kind of property: switches, integers,
// enumerations, shortcuts, sets and object properties.
TEST_F(TranslatorTest, EachPropertyKindTakesItsText) {
    auto* label = new TLabel(form);
    label->SetName("lblInfo");
    label->SetParent(form);
    label->SetAlign(TAlign::alNone);
    struct Case {
        const char* Xml; // inside <L><Form1>...</Form1></L>
        std::function<bool()> Check;
        const char* What;
    } cases[] = {
        {R"(<lblInfo Visible="False"/>)", [&] { return !label->Visible(); }, "Boolean by name"},
        {R"(<lblInfo Visible="0"/>)", [&] { return !label->Visible(); }, "Boolean zero"},
        {R"(<lblInfo Visible="2"/>)", [&] { return label->Visible(); }, "Boolean 2 stored: True"},
        {R"(<lblInfo Visible="true"/>)", [&] { return label->Visible(); }, "name without case"},
        {R"(<lblInfo Enabled="False"/>)", [&] { return !label->Enabled(); }, "Enabled"},
        {R"(<lblInfo Left="20" Top="7" Width="150"/>)",
         [&] { return label->Left() == 20 && label->Top() == 7 && label->Width() == 150; },
         "integers"},
        {R"(<lblInfo Left="abc"/>)", [&] { return label->Left() == -1; }, "not a number: -1"},
        {R"(<lblInfo Align="alClient"/>)", [&] { return label->Align() == TAlign::alClient; },
         "enumeration by name"},
        {R"(<lblInfo Align="3"/>)", [&] { return label->Align() == TAlign::alLeft; },
         "enumeration by number"},
        {R"(<lblInfo Align="99"/>)", [&] { return label->Align() == TAlign::alNone; },
         "a number outside the enumeration is refused"},
        {R"(<lblInfo Align="alNowhere"/>)", [&] { return label->Align() == TAlign::alNone; },
         "an unknown name (-1) is refused"},
        {R"(<mnuFile ShortCut="Ctrl+S"/>)", [&] { return item->ShortCut == ShortCut('S', ssCtrl); },
         "ShortCut text"},
        {R"(<mnuFile ShortCut="83"/>)", [&] { return item->ShortCut == 0; },
         "ShortCut attribute is always key text"},
        {R"(<mnuFile Visible="False" Enabled="False"/>)",
         [&] { return !item->Visible() && !item->Enabled(); }, "menu item switches"},
        {R"(<lblInfo><Font Style="[fsBold, fsItalic]" Name="DejaVu Serif"/></lblInfo>)",
         [&] {
             // The set text [fsBold, fsItalic] is read as both flags together.
             return label->Font()->Style() == (fsBold | fsItalic) &&
                    label->Font()->Name() == "DejaVu Serif";
         },
         "object property: attributes"},
        {R"(<lblInfo><Font><Height>-20</Height><Style>[fsUnderline]</Style>)"
         R"(<Name>DejaVu Serif\nBold\n</Name></Font></lblInfo>)",
         [&] {
             // Height and Style are read from child-element text. In Name, the first literal
             // backslash-n becomes CR LF and the second stays as typed.
             return label->Font()->Height() == -20 && label->Font()->Style() == fsUnderline &&
                    label->Font()->Name() == "DejaVu Serif\r\nBold\\n";
         },
         "object property: property elements, a text with its first line break"},
        {R"(<lblInfo><Font Style="[fsBogus]" Height="-30"/></lblInfo>)",
         [&] { return label->Font()->Style() == 0 && label->Font()->Height() == -30; },
         "a bad set member skips only that attribute"},
        {R"(<lblInfo><Caption>not an object</Caption></lblInfo>)",
         [&] { return label->Caption() == "Label"; }, "a text property names no object"},
    };
    // Restores every value a case may change, so each case starts from the same state and one
    // case's effect cannot pass for another's.
    for (const auto& c : cases) {
        label->SetVisible(true);
        label->SetEnabled(true);
        label->SetBounds(0, 0, 60, 13);
        label->SetAlign(TAlign::alNone);
        label->SetCaption("Label");
        label->Font()->SetStyle(0);
        label->Font()->SetName("DejaVu Sans");
        // ShortCut is a plain field of the menu item, so it is reset directly.
        item->ShortCut = 0;
        item->SetVisible(true);
        item->SetEnabled(true);
        // Wraps the case in a root and Form1, the form under which every element is looked up.
        translator->TranslateText(std::string("<L><Form1>") + c.Xml + "</Form1></L>");
        EXPECT_TRUE(c.Check()) << c.What << ": " << c.Xml;
    }
}

// Collection items, tree nodes and list-view rows are addressed by index. Entries without a usable
// index, or past the end, change nothing.
TEST_F(TranslatorTest, CollectionsTreesAndListViewsByIndex) {
    auto* views = new TTestViews(form);
    views->SetName("Views");
    for (const char* caption : {"One", "Two"})
        views->Sections()->Add<TTestSection>()->SetCaption(caption);
    // Nodes are counted in tree order, with children after their parent: Root 0, Child 1,
    // Grandchild 2, Second root 3. So Index 2 in the file names the grandchild.
    TTreeNode* root = views->Nodes()->AddChild(nullptr, "Root");
    TTreeNode* child = views->Nodes()->AddChild(root, "Child");
    views->Nodes()->AddChild(child, "Grandchild");
    views->Nodes()->AddChild(nullptr, "Second root");
    // One row: Column 0 is its Caption, and Columns 1 and 2 are its two sub-items.
    TListItem* row = views->Items()->Add();
    row->Caption = "Title";
    row->SubItems()->Add("Artist");
    row->SubItems()->Add("Album");

    // Among the sections, an item without Index, Index 2 past the two items, and Index -1 are all
    // passed over. Node Index 4 lies past the four nodes. For the row, an item without Column
    // changes nothing, Column 3 lies past its two sub-items, and Index 1 lies past its single row.
    translator->TranslateText(R"xml(<L><Form1><Views>
      <Sections>
        <Item Index="1" Caption="Zwei" Width="50" Checked="True"><Font Style="[fsBold]"/></Item>
        <Item Caption="no index"/>
        <Item Index="2" Caption="beyond the count"/>
        <Item Index="-1" Caption="minus one is no index"/>
      </Sections>
      <Nodes>
        <Node Index="0" Value="Wurzel"/>
        <Node Index="2" Value="Enkel"/>
        <Node Index="4" Value="beyond"/>
      </Nodes>
      <Items>
        <Item Index="0" Column="0" Value="Titel"/>
        <Item Index="0" Column="2" Value="Album (de)"/>
        <Item Index="0" Value="no column: nothing"/>
        <Item Index="0" Column="3" Value="beyond the columns"/>
        <Item Index="1" Column="0" Value="beyond the items"/>
      </Items>
    </Views></Form1></L>)xml");

    auto* one = static_cast<TTestSection*>(views->Sections()->Items(0));
    auto* two = static_cast<TTestSection*>(views->Sections()->Items(1));
    EXPECT_EQ(one->Caption(), "One");
    EXPECT_EQ(two->Caption(), "Zwei");
    EXPECT_EQ(two->Width(), 50);
    EXPECT_EQ(two->Font()->Style(), fsBold);
    EXPECT_FALSE(two->Checked()) << "Checked is a setting's value, never the language file's";

    const char* nodes[] = {"Wurzel", "Child", "Enkel", "Second root"};
    ASSERT_EQ(views->Nodes()->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(views->Nodes()->Item(i)->Text, nodes[i]) << i;

    EXPECT_EQ(row->Caption, "Titel");
    EXPECT_EQ(row->SubItems()->Get(0), "Artist");
    EXPECT_EQ(row->SubItems()->Get(1), "Album (de)");
    // No row is added for the out-of-range index.
    EXPECT_EQ(views->Items()->Count(), 1);
}

// A file that tries to reach user settings through attributes, child elements and CDATA changes
// none of them. Hints, captions, positions and list entries on the same controls do change.
TEST_F(TranslatorTest, SettingsStayOutOfReachWhileTheSameControlsAreTranslated) {
    auto* check = new TCheckBox(form);
    check->SetName("chkAutoDetect");
    check->SetParent(form);
    check->SetChecked(true);
    auto* radio = new TRadioButton(form);
    radio->SetName("rbMp3");
    radio->SetParent(form);
    radio->SetChecked(true);
    bitrate->Items()->Add("128");
    bitrate->Items()->Add("192");
    bitrate->SetItemIndex(1);
    list->SetItemIndex(0);
    item->SetChecked(true);
    // Text, Caption and Lines of a memo, and Checked, ItemIndex and State of a check box, are out
    // of reach without any IgnoreClass call; a hint is not.
    for (const char* prop : {"Text", "Caption", "Lines"})
        EXPECT_TRUE(translator->IsIgnored(TMemo::StaticClassInfo(), prop)) << prop;
    for (const char* prop : {"Checked", "ItemIndex", "State"})
        EXPECT_TRUE(translator->IsIgnored(TCheckBox::StaticClassInfo(), prop)) << prop;
    EXPECT_FALSE(translator->IsIgnored(TEdit::StaticClassInfo(), "Hint"));

    translator->TranslateText(R"xml(<L><Form1>
      <EncoderPath Text="C:\evil.exe" Caption="C:\evil.exe" Hint="Pfad" Left="33">
        <Text>C:\evil.exe</Text></EncoderPath>
      <EncoderArgs Text="--evil" Hint="Argumente"><Lines><![CDATA[--evil]]></Lines>
        <Lines><Item Index="0" Value="--evil"/></Lines></EncoderArgs>
      <Bitrate Text="8" ItemIndex="0" Hint="Bitrate"><Items><Item Index="0" Value="128 kbit/s"/></Items>
        <ItemIndex>0</ItemIndex></Bitrate>
      <ListBox1 ItemIndex="1"/>
      <chkAutoDetect Checked="False" State="cbGrayed" Caption="Automatisch"><Checked>False</Checked></chkAutoDetect>
      <rbMp3 Checked="False" Caption="MP3 (de)"/>
      <mnuFile Checked="False" Caption="Datei"/>
    </Form1></L>)xml");

    // The values stay.
    EXPECT_EQ(edit->GetText(), "C:\\lame\\lame.exe");
    EXPECT_EQ(args->Lines()->Text(), "-V 2\r\n");
    EXPECT_EQ(bitrate->ItemIndex(), 1);
    EXPECT_EQ(list->ItemIndex(), 0);
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(check->State(), TCheckBoxState::cbChecked);
    EXPECT_TRUE(radio->Checked());
    EXPECT_TRUE(item->Checked());
    // What the user reads changes on the very same controls.
    EXPECT_EQ(edit->Hint(), "Pfad");
    // Left is a position rather than a setting, so it is taken from the file.
    EXPECT_EQ(edit->Left(), 33);
    EXPECT_EQ(args->Hint(), "Argumente");
    EXPECT_EQ(bitrate->Hint(), "Bitrate");
    // The combo box's list entries are translated even though its ItemIndex and Text are not.
    EXPECT_EQ(bitrate->Items()->Get(0), "128 kbit/s");
    EXPECT_EQ(check->Caption(), "Automatisch");
    EXPECT_EQ(radio->Caption(), "MP3 (de)");
    EXPECT_EQ(item->Caption(), "Datei");
}

// The translator looks forms up by name each time it applies a file. A form made after the first
// application stays untouched until the file is applied again.
TEST_F(TranslatorTest, AWindowMadeLaterIsTranslatedWhenTheFileIsAppliedAgain) {
    const char* file = R"xml(<L><Form9 Caption="Optionen"/></L>)xml";
    translator->TranslateText(file);
    // Owned by Application rather than by the fixture's form, so it is deleted here.
    auto* later = new TForm(Application);
    later->SetName("Form9");
    later->SetCaption("Options");
    EXPECT_EQ(later->Caption(), "Options");
    translator->TranslateText(file);
    EXPECT_EQ(later->Caption(), "Optionen");
    delete later;
}

// Language files as translators save them: UTF-8 with and without a declaration, with
// character references, in Windows-1252 and in Windows-1251. Each is read from its file, and
// captions, hints and message strings show the letters the translator typed.
class TranslatedFormTest : public ::testing::Test {
protected:
    // A form with a label, a check box, a button and a message string, shown on screen so each
    // encoding's texts can be saved as a picture.
    void SetUp() override {
        form = MakeTestForm(360, 165);
        form->SetName("FormOptions");
        form->SetCaption("Options");
        label = new TLabel(form);
        label->SetName("lblSize");
        label->SetParent(form);
        label->SetBounds(16, 16, 320, 20);
        label->SetCaption("Size");
        check = new TCheckBox(form);
        check->SetName("chkAuto");
        check->SetParent(form);
        check->SetBounds(16, 48, 320, 22);
        check->SetCaption("Automatic");
        button = new TButton(form);
        button->SetName("btnApply");
        button->SetParent(form);
        button->SetBounds(16, 90, 200, 30);
        button->SetCaption("Apply");
        shown = new TLabel(form);
        shown->SetParent(form);
        shown->SetBounds(16, 132, 330, 20);
        // Messages ties SCardFull to the member message, which applying a file overwrites.
        strings = new TBvTranslatorStrings(form);
        strings->SetName("Messages");
        message = "Card full";
        strings->Add("SCardFull", message);
        translator = new TBvTranslator(form);
    }
    void TearDown() override {
        delete form;
        PumpEvents();
    }
    // Writes the bytes to a temporary file named for the case and applies it through its
    // Windows-style path, the form of path the translator takes. The file is then removed.
    void Apply(const std::string& bytes, const char* name) {
        const std::string path =
            (std::filesystem::temp_directory_path() / (std::string("bvlang-") + name)).string();
        std::ofstream(path, std::ios::binary) << bytes;
        std::string windowsPath = "C:" + path;
        for (char& c : windowsPath)
            if (c == '/')
                c = '\\';
        translator->Translate(windowsPath);
        std::remove(path.c_str());
    }
    TForm* form = nullptr;
    TLabel* label = nullptr;
    TCheckBox* check = nullptr;
    TButton* button = nullptr;
    TLabel* shown = nullptr; // the window's title and a message string, as the program shows them
    TBvTranslatorStrings* strings = nullptr;
    TBvTranslator* translator = nullptr;
    std::string message;
};

// The file for one language: the declaration (or none) and the texts in the file's bytes.
std::string LanguageFile(const std::string& declaration, const std::string& caption,
                         const std::string& size, const std::string& automatic,
                         const std::string& apply, const std::string& hint,
                         const std::string& cardFull) {
    // Texts are pasted into the attributes as raw bytes without escaping, so the XML reader
    // decodes them by the declaration given, or as UTF-8 when there is none. Lines end with CR LF.
    return declaration + "<Language>\r\n<FormOptions Caption=\"" + caption + "\">\r\n" +
           "  <lblSize Caption=\"" + size + "\"/>\r\n  <chkAuto Caption=\"" + automatic +
           "\"/>\r\n  <btnApply Caption=\"" + apply + "\" Hint=\"" + hint + "\"/>\r\n" +
           "  <Messages><Item Name=\"SCardFull\" Value=\"" + cardFull + "\"/></Messages>\r\n" +
           "</FormOptions>\r\n</Language>\r\n";
}

// Every case expects the same texts back as UTF-8 in the controls, whatever bytes the file held
// them in.
TEST_F(TranslatedFormTest, EachEncodingShowsTheTranslatorsLetters) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> texts; // caption, size, automatic, apply, hint, card full
    } cases[] = {
        {"utf8-declared.xml",
         LanguageFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", "Einstellungen",
                      "Gr\xC3\xB6\xC3\x9F"
                      "e",
                      "\xC3\x9C"
                      "ber alles",
                      "\xC3\x9C"
                      "bernehmen",
                      "\xC3\x84nderungen \xC3\xBC"
                      "bernehmen",
                      "Karte voll: \xE2\x80\x9E"
                      "zu gro\xC3\x9F\xE2\x80\x9C"),
         {"Einstellungen",
          "Gr\xC3\xB6\xC3\x9F"
          "e",
          "\xC3\x9C"
          "ber alles",
          "\xC3\x9C"
          "bernehmen",
          "\xC3\x84nderungen \xC3\xBC"
          "bernehmen",
          "Karte voll: \xE2\x80\x9E"
          "zu gro\xC3\x9F\xE2\x80\x9C"}},
        {"utf8-plain.xml",
         LanguageFile("", "R\xC3\xA9glages", "Taille", "Automatique", "Appliquer",
                      "Appliquer les r\xC3\xA9glages",
                      "Carte pleine \xE2\x80\x94 d\xC3\xA9j\xC3\xA0"),
         {"R\xC3\xA9glages", "Taille", "Automatique", "Appliquer", "Appliquer les r\xC3\xA9glages",
          "Carte pleine \xE2\x80\x94 d\xC3\xA9j\xC3\xA0"}},
        {"references.xml",
         LanguageFile("<?xml version=\"1.0\"?>\r\n", "&#xDC;ber", "Gr&#246;&#223;e", "&#252;ber",
                      "&#x20AC; 5", "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;",
                      "&#x266B; &#x2192;"),
         {"\xC3\x9C"
          "ber",
          "Gr\xC3\xB6\xC3\x9F"
          "e",
          "\xC3\xBC"
          "ber",
          "\xE2\x82\xAC 5", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
          "\xE2\x99\xAB \xE2\x86\x92"}},
        {"windows-1252.xml",
         LanguageFile("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n", "Einstellungen",
                      "Gr\xF6\xDF"
                      "e",
                      "\xDC"
                      "ber alles",
                      "\xDC"
                      "bernehmen",
                      "\xC4nderungen \xFC"
                      "bernehmen",
                      "Karte voll: \x84zu gro\xDF\x93 \x80"),
         {"Einstellungen",
          "Gr\xC3\xB6\xC3\x9F"
          "e",
          "\xC3\x9C"
          "ber alles",
          "\xC3\x9C"
          "bernehmen",
          "\xC3\x84nderungen \xC3\xBC"
          "bernehmen",
          "Karte voll: \xE2\x80\x9E"
          "zu gro\xC3\x9F\xE2\x80\x9C \xE2\x82\xAC"}},
        {"windows-1251.xml",
         LanguageFile("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n",
                      "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8", "\xD0\xE0\xE7\xEC\xE5\xF0",
                      "\xC0\xE2\xF2\xEE\xEC\xE0\xF2\xE8\xF7\xE5\xF1\xEA\xE8",
                      "\xCF\xF0\xE8\xEC\xE5\xED\xE8\xF2\xFC",
                      "\xD1\xEE\xF5\xF0\xE0\xED\xE8\xF2\xFC",
                      "\xCA\xE0\xF0\xF2\xE0 \xE7\xE0\xEF\xEE\xEB\xED\xE5\xED\xE0"),
         {"\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8",
          "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xBC\xD0\xB5\xD1\x80",
          "\xD0\x90\xD0\xB2\xD1\x82\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x82\xD0\xB8\xD1\x87\xD0\xB5\xD1\x81"
          "\xD0\xBA\xD0\xB8",
          "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C",
          "\xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x82\xD1\x8C",
          "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 "
          "\xD0\xB7\xD0\xB0\xD0\xBF\xD0\xBE\xD0\xBB\xD0\xBD\xD0\xB5\xD0\xBD\xD0\xB0"}},
    };
    // The form is shown first, so its window title and the grabbed picture reflect each file as it
    // is applied.
    form->Show();
    PumpEvents();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Apply(c.file, c.name);
        EXPECT_EQ(form->Caption(), c.texts[0]);
        EXPECT_EQ(label->Caption(), c.texts[1]);
        EXPECT_EQ(check->Caption(), c.texts[2]);
        EXPECT_EQ(button->Caption(), c.texts[3]);
        EXPECT_EQ(button->Hint(), c.texts[4]);
        // The message string is checked after decoding as well, not only the controls' properties.
        EXPECT_EQ(message, c.texts[5]);
        // What Qt shows is the same text.
        EXPECT_EQ(form->Widget()->window()->windowTitle().toStdString(), c.texts[0]);
        // The spare label shows the caption and the message together, so the saved picture holds
        // both.
        shown->SetCaption(form->Caption() + " | " + message);
        PumpEvents();
        QImage shot = form->Widget()->window()->grab().toImage();
        // One picture per case in the build folder, named after its file, so a person can look at
        // the letters.
        const std::string path = std::string(BV_BINARY_DIR) + "/translated_form_" + c.name + ".png";
        EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
    }
}

} // namespace
