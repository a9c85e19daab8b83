/*
 * Builds and runs the options dialog, which shows and edits the track manager's TOptions. A table
 * of control rows creates the controls in order, each inside its group box or the form. Binding
 * tables tie check boxes and text fields to TOptions members, so a click or edit writes straight
 * into manager_.Options; syncing_ blocks those writes while OptionsToControls pushes values into
 * the controls. Layout measures the captions and places the rows of three groups, and lays them
 * out again at the screen's width when the natural width is too wide. OK checks the numbers, the
 * upload folder, the rename template and the encoder before anything is applied. The constructor
 * chains itself into the manager's ViewSink, and the destructor puts the previous sink back.
 */
#include "UnitOptions.h"

#include "Dialogs.h"
#include "ScopeExit.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>

// The form's destructor resets this pointer to null when it still points at that form.
TForm2* Form2 = nullptr;

namespace {

// The dialog's measures, in logical pixels.
constexpr int Margin = 8;    // between the form's edge and the groups
constexpr int GroupPad = 12; // between a group's frame and its controls
constexpr int GroupTop = 22; // from a group's top to its first row (below the title)
constexpr int RowPitch = 28; // from one row to the next
constexpr int ControlHeight = 23;
constexpr int Gap = 6;              // between a caption and its control
constexpr int Indent = 20;          // rows that belong to the check box above them
constexpr int NumberWidth = 64;     // the number edits
constexpr int BoxMark = 24;         // a check box's or radio button's mark and its spacing
constexpr int ScreenAllowance = 16; // room for the frame the window system draws around it

// Measures with a fresh canvas set to the control's font. A single '&' before another character is
// dropped, so "&Save" is measured as "Save". An empty text is measured as one blank.
int TextWidthOf(const TControl* control, const std::string& text) {
    TCanvas canvas;
    canvas.SetFont(*control->Font());
    std::string shown;
    // "&" marks the mnemonic and takes no room.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        shown += text[i];
    }
    return canvas.TextWidth(shown.empty() ? std::string(" ") : shown);
}

// The width a check box or radio button needs for its mark and caption.
int BoxWidth(const TControl* box) {
    // The caption is trimmed, so a trailing blank such as the one after "every " adds no width.
    // For example, a caption 100 pixels wide gives 24 + 100 + 4 = 128.
    return BoxMark + TextWidthOf(box, Trim(box->Caption())) + 4;
}

int LabelWidth(const TLabel* label) {
    return TextWidthOf(label, label->Caption());
}

// False for an empty text, and for any sign, blank or non-ASCII digit, so "", "-5" and " 5" all
// fail.
bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A caption as a message names it: without the mnemonic marker and trailing blanks.
std::string FieldName(const std::string& caption) {
    // Removes every '&' and then trims, so "Use auto TransFlash(r) detection every " is named
    // without its trailing blank.
    std::string name;
    for (char c : caption)
        if (c != '&')
            name += c;
    return Trim(name);
}

// The form is the owner of each control, while the parent may be one of its group boxes.
template <class T> T* Make(TForm2* form, TWinControl* parent, const char* name) {
    auto* control = new T(form);
    control->SetName(name);
    control->SetParent(parent);
    return control;
}

// A control and the TOptions member it shows and writes.
struct TCheckBinding {
    // Pointers to members, so one static table serves any TForm2 instance and is resolved against
    // `this` when used.
    TCheckBox* TForm2::*Control;
    bool TOptions::*Value;
};
struct TTextBinding {
    // Holds the control itself rather than a member pointer, so the list is built per form by
    // TextBindings.
    TWinControl* Control;
    std::string TOptions::*Value;
};

// Every control of the dialog in the order it is made: the member that keeps it and its
// kind, the box it stands in (none: the dialog itself), its name and its caption (none: it
// has none of its own).
struct TControlRow {
    // Creates the control, stores it in its TForm2 member and returns it, so the caption can be
    // set generically.
    TControl* (*Make)(TForm2& form, TWinControl* parent, const char* name);
    TGroupBox* TForm2::*Box;
    const char* Name;
    const char* Caption;
};

// Each instantiation writes into its own member. Later rows read that member as their parent, so a
// group box must be made before its children.
template <class T, T* TForm2::*Member>
TControl* MakeInto(TForm2& form, TWinControl* parent, const char* name) {
    form.*Member = Make<T>(&form, parent, name);
    return form.*Member;
}

// Creation order matters: each group row comes before the rows it parents. Rows with no box are
// parented to the form, including the four hidden controls and Button1.
const TControlRow ControlRows[] = {
    {MakeInto<TGroupBox, &TForm2::gbView>, nullptr, "gbView", "View"},
    {MakeInto<TCheckBox, &TForm2::cbShowPanel>, &TForm2::gbView, "cbShowPanel",
     "Show buttons panel in main window"},
    {MakeInto<TCheckBox, &TForm2::cbMultiLinePlaylist>, &TForm2::gbView, "cbMultiLinePlaylist",
     "Word wrap in playlist"},
    {MakeInto<TLabel, &TForm2::lbShowTracksAs>, &TForm2::gbView, "lbShowTracksAs",
     "Show tracks as:"},
    {MakeInto<TComboBox, &TForm2::comboShowTracksAs>, &TForm2::gbView, "comboShowTracksAs",
     nullptr},
    {MakeInto<TCheckBox, &TForm2::cbInfoHints>, &TForm2::gbView, "cbInfoHints",
     "Show info hints in playlist"},
    {MakeInto<TLabel, &TForm2::lbHintShowAfter>, &TForm2::gbView, "lbHintShowAfter", "Show after:"},
    {MakeInto<TEdit, &TForm2::edHintShowAfter>, &TForm2::gbView, "edHintShowAfter", nullptr},
    {MakeInto<TLabel, &TForm2::lbHintShowMsec>, &TForm2::gbView, "lbHintShowMsec", "msec"},
    {MakeInto<TLabel, &TForm2::lbHintHide>, &TForm2::gbView, "lbHintHide", "Hide after:"},
    {MakeInto<TEdit, &TForm2::edHintHide>, &TForm2::gbView, "edHintHide", nullptr},
    {MakeInto<TLabel, &TForm2::lbHintHideMsec>, &TForm2::gbView, "lbHintHideMsec", "msec"},
    {MakeInto<TLabel, &TForm2::lbLanguage>, &TForm2::gbView, "lbLanguage", "Language:"},
    {MakeInto<TComboBox, &TForm2::comboLang>, &TForm2::gbView, "comboLang", nullptr},
    {MakeInto<TGroupBox, &TForm2::gbMobile>, nullptr, "gbMobile", "Mobile"},
    {MakeInto<TCheckBox, &TForm2::cbAutoDetect>, &TForm2::gbMobile, "cbAutoDetect",
     "Use auto TransFlash(r) detection every "},
    {MakeInto<TEdit, &TForm2::edTFTime>, &TForm2::gbMobile, "edTFTime", nullptr},
    {MakeInto<TLabel, &TForm2::lbTFTimeMsec>, &TForm2::gbMobile, "lbTFTimeMsec", "msec"},
    {MakeInto<TCheckBox, &TForm2::cbOnlyRemovable>, &TForm2::gbMobile, "cbOnlyRemovable",
     "Show only removable devices"},
    {MakeInto<TCheckBox, &TForm2::cbAutoReadDB>, &TForm2::gbMobile, "cbAutoReadDB",
     "Try to read iTunesDB or look for files after detecting TransFlash"},
    {MakeInto<TCheckBox, &TForm2::cbCheckSpace>, &TForm2::gbMobile, "cbCheckSpace",
     "Do free space check"},
    {MakeInto<TLabel, &TForm2::lbUpload>, &TForm2::gbMobile, "lbUpload", "Upload files to:"},
    {MakeInto<TEdit, &TForm2::edUpload>, &TForm2::gbMobile, "edUpload", nullptr},
    {MakeInto<TCheckBox, &TForm2::cbRNTO>, &TForm2::gbMobile, "cbRNTO",
     "Rename uploaded files to:"},
    {MakeInto<TComboBox, &TForm2::comboRNTO>, &TForm2::gbMobile, "comboRNTO", nullptr},
    {MakeInto<TGroupBox, &TForm2::gbEncoding>, nullptr, "gbEncoding", "Encoding"},
    {MakeInto<TCheckBox, &TForm2::cbAutoEncode>, &TForm2::gbEncoding, "cbAutoEncode",
     "Auto encode"},
    {MakeInto<TLabel, &TForm2::lbMaxBitrate>, &TForm2::gbEncoding, "lbMaxBitrate",
     "If bitrate is higher than"},
    {MakeInto<TComboBox, &TForm2::cbBitrate>, &TForm2::gbEncoding, "cbBitrate", nullptr},
    {MakeInto<TLabel, &TForm2::lbMaxBitrateKbps>, &TForm2::gbEncoding, "lbMaxBitrateKbps", "kbps"},
    {MakeInto<TLabel, &TForm2::lbEncodeTo>, &TForm2::gbEncoding, "lbEncodeTo", "Encode to:"},
    {MakeInto<TComboBox, &TForm2::ComboFormat>, &TForm2::gbEncoding, "ComboFormat", nullptr},
    {MakeInto<TLabel, &TForm2::lbConverter>, &TForm2::gbEncoding, "lbConverter", "Path to LAME:"},
    {MakeInto<TBvFilenameEdit, &TForm2::comboConverters>, &TForm2::gbEncoding, "comboConverters",
     nullptr},
    {MakeInto<TRadioButton, &TForm2::rbM4A_CBR>, &TForm2::gbEncoding, "rbM4A_CBR",
     "Encode with CONSTANT bitrate: "},
    {MakeInto<TComboBox, &TForm2::comboM4ABitrate>, &TForm2::gbEncoding, "comboM4ABitrate",
     nullptr},
    {MakeInto<TLabel, &TForm2::Label10>, &TForm2::gbEncoding, "Label10", "kbps"},
    {MakeInto<TRadioButton, &TForm2::rbM4A_VBR>, &TForm2::gbEncoding, "rbM4A_VBR",
     "Encode with VARIABLE bitrate. Quality:"},
    {MakeInto<TComboBox, &TForm2::comboM4A_VBR_Quality>, &TForm2::gbEncoding,
     "comboM4A_VBR_Quality", nullptr},
    {MakeInto<TCheckBox, &TForm2::cbHighQualityM4a>, &TForm2::gbEncoding, "cbHighQualityM4a",
     "High quality m4a conversion (more CPU)"},
    {MakeInto<TCheckBox, &TForm2::cbChangeExt>, nullptr, "cbChangeExt", nullptr},
    {MakeInto<TEdit, &TForm2::edChangeExt>, nullptr, "edChangeExt", nullptr},
    {MakeInto<TEdit, &TForm2::ComboConvParams>, nullptr, "ComboConvParams", nullptr},
    {MakeInto<TCheckBox, &TForm2::cb2Step>, nullptr, "cb2Step", nullptr},
    {MakeInto<TButton, &TForm2::Button1>, nullptr, "Button1", "OK"},
};

} // namespace

// Registers TForm2 under the TForm class info, in the "UnitOptions" unit.
const TClassInfo& TForm2::StaticClassInfo() {
    static const TClassInfo info("TForm2", &TForm::StaticClassInfo(), {}, "UnitOptions");
    return info;
}

// The order is required: BindControls and LayoutControls use the members that CreateControls
// fills. OnCreate lets the manager prepare the options before they are shown.
TForm2::TForm2(TComponent* owner, TTrackManager& manager) : TForm(owner), manager_(manager) {
    SetName("Form2");
    SetCaption("Options");
    BorderStyle = TFormBorderStyle::bsDialog;
    SetPosition(TPosition::poMainFormCenter);
    CreateControls();
    BindControls();
    LayoutControls();
    OnCreate = [this](TObject*) {
        manager_.OptionsFormCreate();
        OptionsToControls();
    };
    OnShow = [this](TObject*) { FormShow(); };
    // The controls follow TOptions whenever the manager changes it.
    previousViewSink_ = manager_.ViewSink;
    manager_.ViewSink = [this, previous = previousViewSink_](TViewId view) {
        if (previous)
            previous(view);
        if (view == TViewId::Options)
            OptionsToControls();
    };
}

// The new sink captured `this`, so putting the previous one back stops the manager from calling
// into a destroyed form.
TForm2::~TForm2() {
    manager_.ViewSink = previousViewSink_;
    if (Form2 == this)
        Form2 = nullptr;
    Destroying();
}

void TForm2::CreateControls() {
    for (const TControlRow& row : ControlRows) {
        TControl* control =
            row.Make(*this, row.Box ? static_cast<TWinControl*>(this->*row.Box) : this, row.Name);
        if (row.Caption)
            control->SetCaption(row.Caption);
    }
    // What the lists offer and how they take input.
    for (std::string_view item : DisplayTemplateItems)
        comboShowTracksAs->Items()->Add(std::string(item));
    // The combo's hint lists the placeholders the display template accepts.
    comboShowTracksAs->SetHint(
        "Supported switches: <artist>, <album>, <title>, <time>, <size>, <bitrate>, <filename>");
    comboShowTracksAs->SetShowHint(true);
    // comboLang only offers a choice and takes no typed text, because a language is stored as an
    // index.
    comboLang->SetStyle(TComboBoxStyle::csDropDownList);
    for (const char* item :
         {"<artist> - <title><ext>", "<artist> - <album> - <title><ext>", "<title><ext>",
          "<album> - <title><ext>", "<album> - <artist> - <title><ext>",
          "<artist> - <title> (<bitrate>) <ext>", "<#> - <title><ext>",
          "<#> - <artist> - <title><ext>"})
        comboRNTO->Items()->Add(item);
    for (std::string_view item : BitrateItems)
        cbBitrate->Items()->Add(std::string(item));
    ComboFormat->SetStyle(TComboBoxStyle::csDropDownList);
    for (std::string_view item : FormatItems)
        ComboFormat->Items()->Add(std::string(item));
    // The filter sets which files the browse dialog for the encoder path offers.
    comboConverters->SetFilter(std::string(kConverterDialogFilter));
    // The browse button is reached by Tab after the path, and Space or Return opens the
    // file dialog.
    comboConverters->SetButtonTabStop(true);
    for (std::string_view item : BitrateItems)
        comboM4ABitrate->Items()->Add(std::string(item));
    comboM4A_VBR_Quality->SetStyle(TComboBoxStyle::csDropDownList);
    for (std::string_view item : VbrQualityItems)
        comboM4A_VBR_Quality->Items()->Add(std::string(item));

    // These four controls are never shown, but they stay bound to TOptions, so their values still
    // pass through the dialog.
    for (TControl* hidden :
         std::initializer_list<TControl*>{cbChangeExt, edChangeExt, ComboConvParams, cb2Step})
        hidden->SetVisible(false);

    // Return in any field presses OK.
    Button1->Default = true;

    // Tab goes down the dialog as the eye does.
    int order = 0;
    // One counter runs across all parents, and the group boxes take a position too.
    for (TWinControl* c : std::initializer_list<TWinControl*>{gbView,
                                                              cbShowPanel,
                                                              cbMultiLinePlaylist,
                                                              comboShowTracksAs,
                                                              cbInfoHints,
                                                              edHintShowAfter,
                                                              edHintHide,
                                                              comboLang,
                                                              gbMobile,
                                                              cbAutoDetect,
                                                              edTFTime,
                                                              cbOnlyRemovable,
                                                              cbAutoReadDB,
                                                              cbCheckSpace,
                                                              edUpload,
                                                              cbRNTO,
                                                              comboRNTO,
                                                              gbEncoding,
                                                              cbAutoEncode,
                                                              cbBitrate,
                                                              ComboFormat,
                                                              comboConverters,
                                                              rbM4A_CBR,
                                                              comboM4ABitrate,
                                                              rbM4A_VBR,
                                                              comboM4A_VBR_Quality,
                                                              cbHighQualityM4a,
                                                              Button1})
        c->TabOrder = order++;
    // The group boxes are left out of this list, so Tab passes over their frames.
    for (TWinControl* c : std::initializer_list<TWinControl*>{cbShowPanel,
                                                              cbMultiLinePlaylist,
                                                              comboShowTracksAs,
                                                              cbInfoHints,
                                                              edHintShowAfter,
                                                              edHintHide,
                                                              comboLang,
                                                              cbAutoDetect,
                                                              edTFTime,
                                                              cbOnlyRemovable,
                                                              cbAutoReadDB,
                                                              cbCheckSpace,
                                                              edUpload,
                                                              cbRNTO,
                                                              comboRNTO,
                                                              cbAutoEncode,
                                                              cbBitrate,
                                                              ComboFormat,
                                                              comboConverters,
                                                              rbM4A_CBR,
                                                              comboM4ABitrate,
                                                              rbM4A_VBR,
                                                              comboM4A_VBR_Quality,
                                                              cbHighQualityM4a,
                                                              Button1})
        c->TabStop = true;
    // Seven digits fit in an int32_t, so the range check later never sees a typed value that
    // overflows.
    for (TEdit* e : {edHintShowAfter, edHintHide, edTFTime})
        e->MaxLength = 7;
}

namespace {

// Each entry ties a check box to the bool member it shows and writes.
const TCheckBinding CheckBindings[] = {
    {&TForm2::cbShowPanel, &TOptions::cbShowPanel},
    {&TForm2::cbMultiLinePlaylist, &TOptions::cbMultiLinePlaylist},
    {&TForm2::cbInfoHints, &TOptions::cbInfoHints},
    {&TForm2::cbAutoDetect, &TOptions::cbAutoDetect},
    {&TForm2::cbOnlyRemovable, &TOptions::cbOnlyRemovable},
    {&TForm2::cbAutoReadDB, &TOptions::cbAutoReadDB},
    {&TForm2::cbCheckSpace, &TOptions::cbCheckSpace},
    {&TForm2::cbRNTO, &TOptions::cbRNTO},
    {&TForm2::cbAutoEncode, &TOptions::cbAutoEncode},
    {&TForm2::cbHighQualityM4a, &TOptions::cbHighQualityM4a},
    {&TForm2::cbChangeExt, &TOptions::cbChangeExt},
    {&TForm2::cb2Step, &TOptions::cb2Step},
};

// Built on each call because it holds the form's own control pointers.
std::vector<TTextBinding> TextBindings(const TForm2& f) {
    return {
        {f.comboShowTracksAs, &TOptions::comboShowTracksAs},
        {f.edHintShowAfter, &TOptions::edHintShowAfter},
        {f.edHintHide, &TOptions::edHintHide},
        {f.edTFTime, &TOptions::edTFTime},
        {f.edUpload, &TOptions::edUpload},
        {f.comboRNTO, &TOptions::comboRNTO},
        {f.cbBitrate, &TOptions::cbBitrate},
        {f.comboConverters, &TOptions::comboConverters},
        {f.comboM4ABitrate, &TOptions::comboM4ABitrate},
        {f.edChangeExt, &TOptions::edChangeExt},
        {f.ComboConvParams, &TOptions::ComboConvParams},
    };
}

// These five fields get digit filtering; they are the same fields that FirstBadNumberField checks.
bool IsNumberField(const TForm2& f, const TWinControl* c) {
    return c == f.edHintShowAfter || c == f.edHintHide || c == f.edTFTime || c == f.cbBitrate ||
           c == f.comboM4ABitrate;
}

// Assigns the handler to whichever change event the control has. A control that is neither an edit
// nor a combo box gets no handler.
void SetOnChange(TWinControl* control, TNotifyEvent handler) {
    if (auto* edit = dynamic_cast<TCustomEdit*>(control))
        edit->OnChange = std::move(handler);
    else if (auto* combo = dynamic_cast<TCustomComboBox*>(control))
        combo->OnChange = std::move(handler);
}

} // namespace

// Wires each control so that a user edit writes its TOptions member at once.
void TForm2::BindControls() {
    for (const TCheckBinding& b : CheckBindings) {
        TCheckBox* box = this->*b.Control;
        box->OnClick = [this, box, value = b.Value](TObject*) {
            // While syncing_ is set, the change came from OptionsToControls, and writing it back
            // is skipped.
            if (syncing_)
                return;
            manager_.Options.*value = box->Checked();
            // The option is written before the manager is told, so cbAutoDetectClick sees the new
            // value.
            if (box == cbAutoDetect)
                cbAutoDetectClick();
        };
    }
    for (const TTextBinding& b : TextBindings(*this)) {
        TWinControl* control = b.Control;
        const bool number = IsNumberField(*this, control);
        // A number field is cleaned before it is read, so only digits reach TOptions.
        SetOnChange(control, [this, control, number, value = b.Value](TObject*) {
            if (syncing_)
                return;
            if (number)
                KeepDigits(control);
            manager_.Options.*value = control->GetText();
        });
        // Keys below 32 pass through: these are control keys such as Backspace (8) and Ctrl+V
        // (22). Any other key that is not a digit is replaced by 0, which drops it.
        if (number)
            control->OnKeyPress = [](TObject*, char16_t& key) {
                // Digits and the editing keys (Backspace, Ctrl+V and the like) only.
                if (key >= 32 && (key < '0' || key > '9'))
                    key = 0;
            };
    }
    // These two combos store an item index rather than text, so they have their own handlers
    // instead of entries in TextBindings.
    ComboFormat->OnChange = [this](TObject*) { ComboFormatChange(); };
    comboM4A_VBR_Quality->OnChange = [this](TObject*) {
        if (!syncing_)
            manager_.Options.comboM4A_VBR_Quality = comboM4A_VBR_Quality->ItemIndex();
    };
    comboLang->OnChange = [this](TObject*) { comboLangChange(); };
    // Only the button that became checked acts; the event on the button being unchecked returns.
    // Both flags are written so they stay exclusive.
    rbM4A_CBR->OnClick = [this](TObject*) {
        if (syncing_ || !rbM4A_CBR->Checked())
            return;
        manager_.Options.rbM4A_CBR = true;
        manager_.Options.rbM4A_VBR = false;
    };
    // VBR goes through the manager, which may refuse it.
    rbM4A_VBR->OnClick = [this](TObject*) { rbM4A_VBRClick(); };
    Button1->OnClick = [this](TObject*) { Button1Click(); };
}

// For example, a pasted "12a3" becomes "123". It is set under syncing_, so the nested OnChange
// returns early, and the outer handler then stores "123".
void TForm2::KeepDigits(TWinControl* field) {
    const std::string text = field->GetText();
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits != text) {
        // Pasted text: what is no digit goes, so the field never shows what OK refuses.
        const auto syncing = SetForScope(syncing_, true);
        field->SetText(digits);
    }
}

// syncing_ stays set for the whole call, so none of the SetChecked or SetText calls below writes
// back into TOptions.
void TForm2::OptionsToControls() {
    const TOptions& o = manager_.Options;
    const auto syncing = SetForScope(syncing_, true);
    for (const TCheckBinding& b : CheckBindings)
        (this->*b.Control)->SetChecked(o.*b.Value);
    // Text is written only when it differs, so a field that already shows the value is left as it
    // is.
    for (const TTextBinding& b : TextBindings(*this))
        if (b.Control->GetText() != o.*b.Value)
            b.Control->SetText(o.*b.Value);
    ComboFormat->SetItemIndex(o.ComboFormat);
    comboM4A_VBR_Quality->SetItemIndex(o.comboM4A_VBR_Quality);
    // The language list is rebuilt only when its items changed. BeginUpdate and EndUpdate group
    // the clear and the adds.
    if (comboLang->Items()->Items() != o.comboLangItems) {
        comboLang->Items()->BeginUpdate();
        comboLang->Items()->Clear();
        for (const std::string& item : o.comboLangItems)
            comboLang->Items()->Add(item);
        comboLang->Items()->EndUpdate();
    }
    // The index is set after the items, so it refers to the current list.
    comboLang->SetItemIndex(o.comboLang);
    rbM4A_CBR->SetChecked(o.rbM4A_CBR);
    rbM4A_VBR->SetChecked(o.rbM4A_VBR);
    // Whether this box shows comes from the manager, not from TOptions.
    cbOnlyRemovable->SetVisible(manager_.OnlyRemovableVisible);
}

void TForm2::LayoutControls() {
    // Alignment is held off while the bounds change, and turned back on at the end.
    DisableAlign();
    // The dialog is as wide as its longest row needs, but never wider than the screen it
    // opens on: then the rows are laid out again at the screen's width, and a caption that
    // does not fit wraps into lines (its row grows, the rows below move down).
    const TCustomForm* main = Application ? Application->MainForm() : nullptr;
    const TPoint middle =
        main ? TPoint{main->Left() + main->Width() / 2, main->Top() + main->Height() / 2}
             : TPoint{0, 0};
    const TRect area = Screen ? Screen->WorkAreaAt(middle) : Rect(0, 0, 1024, 768);
    // For example, a 1024-pixel work area gives 1024 - 16 - 16 = 992. The width is never below
    // 200.
    const int widest = std::max(200, area.Width() - ScreenAllowance - 2 * Margin);
    // The first pass, with no limit, returns the natural width. Only if that is wider than the
    // screen allows does a second pass run at the limit.
    if (LayoutRows(0) > widest)
        LayoutRows(widest);
    EnableAlign();
}

// A limit of 0 means a natural layout. The return value is the width used: the limit if one was
// given, otherwise the widest row's need.
int TForm2::LayoutRows(int limit) {
    constexpr int Unlimited = 1 << 20;
    // The right edge a row's controls may reach; without a limit, any.
    const int fieldRight = limit ? limit - GroupPad : Unlimited;
    // How much taller than a row each row of a group has grown by a wrapped caption.
    std::map<const TWinControl*, std::vector<int>> taller;
    // For example, row 2 starts at 22 + 2 * 28 = 78, plus whatever rows 0 and 1 grew.
    auto rowTop = [&](const TControl* c, int row) {
        int top = GroupTop + row * RowPitch;
        const std::vector<int>& grown = taller[c->Parent()];
        for (int r = 0; r < row && r < static_cast<int>(grown.size()); ++r)
            top += grown[static_cast<size_t>(r)];
        return top;
    };
    // Keeps the largest growth of each row. A control no taller than ControlHeight adds nothing,
    // because new entries start at 0.
    auto grow = [&](const TControl* c, int row, int height) {
        std::vector<int>& grown = taller[c->Parent()];
        if (static_cast<int>(grown.size()) <= row)
            grown.resize(static_cast<size_t>(row) + 1, 0);
        grown[static_cast<size_t>(row)] =
            std::max(grown[static_cast<size_t>(row)], height - ControlHeight);
    };
    // A control of a given height centred on the row's first line.
    auto place = [&](TControl* c, int x, int row, int width) {
        // Labels keep their own height, and other controls get ControlHeight. A 15-pixel label is
        // moved down (23 - 15) / 2 = 4 to centre it.
        const int h = dynamic_cast<TLabel*>(c) ? c->Height() : ControlHeight;
        c->SetBounds(x, rowTop(c, row) + std::max(0, (ControlHeight - h) / 2), width, h);
        grow(c, row, h);
        return x + width;
    };
    // A check box or radio button; its caption wraps when it would pass maxWidth (by
    // default the row's end).
    auto box = [&](TButtonControl* c, int x, int row, int maxWidth = -1) {
        c->SetWordWrap(false);
        const int room = maxWidth < 0 ? fieldRight - x : maxWidth;
        // In the natural pass, or when the caption fits, the box takes exactly its measured width.
        if (!limit || BoxWidth(c) <= room)
            return place(c, x, row, BoxWidth(c));
        const int width = std::max(60, room);
        // The one-line bounds are set before wrapping is turned on, so CaptionHeight measures the
        // wrapped text at this width. Six pixels are added as padding.
        c->SetBounds(x, rowTop(c, row), width, ControlHeight);
        c->SetWordWrap(true);
        const int height = std::max(ControlHeight, c->CaptionHeight() + 6);
        c->SetBounds(x, rowTop(c, row), width, height);
        grow(c, row, height);
        return x + width;
    };
    // A label; likewise wrapped at maxWidth.
    constexpr int NarrowRoom = 120;
    auto label = [&](TLabel* l, int x, int row, int maxWidth = -1) {
        // Each call first undoes any cut or wrap from an earlier pass before measuring again.
        l->EndEllipsis = false;
        l->SetAutoSize(true);
        l->FitWidth(Unlimited);
        const int room = maxWidth < 0 ? fieldRight - x : maxWidth;
        if (!limit || LabelWidth(l) <= room)
            return place(l, x, row, LabelWidth(l));
        // A narrow room (a unit after a field) would stack the text a few letters a line:
        // it keeps one line, cut with "…", the whole text in its hint.
        if (room < NarrowRoom) {
            // A narrow room keeps the label on one line, cut with "…", and puts the whole text in
            // its hint.
            l->FitOneLine(std::max(20, room));
            return place(l, x, row, l->Width());
        }
        l->FitWidth(std::max(40, room));
        return place(l, x, row, l->Width());
    };
    // A caption's width as a column takes it: at most cap in a limited layout.
    auto upTo = [&](int width, int cap) {
        // Only a limited layout caps a caption's column width, and never below 40.
        return limit ? std::min(width, std::max(40, cap)) : width;
    };
    // Each group's rows; the right edge each row needs, to size the dialog.
    int need = 0;
    // Records the rightmost edge any row needs, plus the group's inner padding.
    auto needs = [&](int right) { need = std::max(need, right + GroupPad); };
    // The short units after a field ("msec", "kbps") keep at least this much room.
    constexpr int UnitRoom = 60;

    // View: the two captioned combos share their captions' column.
    const int viewCap = fieldRight - GroupPad - Gap - 180;
    // For example, with captions 90 and 70 pixels wide and no limit: 12 + 90 + 6 = 108.
    const int viewColumn =
        GroupPad +
        std::max(upTo(LabelWidth(lbShowTracksAs), viewCap), upTo(LabelWidth(lbLanguage), viewCap)) +
        Gap;
    needs(box(cbShowPanel, GroupPad, 0));
    needs(box(cbMultiLinePlaylist, GroupPad, 1));
    label(lbShowTracksAs, GroupPad, 2, viewColumn - Gap - GroupPad);
    // comboShowTracksAs is placed later, once the group width is known; here it only reserves 260
    // pixels.
    needs(viewColumn + 260);
    needs(box(cbInfoHints, GroupPad, 3));
    // Leaves room for the indent, the number field and the "msec" unit after the captions.
    const int hintCap = fieldRight - GroupPad - Indent - Gap - NumberWidth - Gap - UnitRoom;
    const int hintColumn = GroupPad + Indent +
                           std::max(upTo(LabelWidth(lbHintShowAfter), hintCap),
                                    upTo(LabelWidth(lbHintHide), hintCap)) +
                           Gap;
    label(lbHintShowAfter, GroupPad + Indent, 4, hintColumn - Gap - GroupPad - Indent);
    place(edHintShowAfter, hintColumn, 4, NumberWidth);
    needs(label(lbHintShowMsec, hintColumn + NumberWidth + Gap, 4));
    label(lbHintHide, GroupPad + Indent, 5, hintColumn - Gap - GroupPad - Indent);
    place(edHintHide, hintColumn, 5, NumberWidth);
    needs(label(lbHintHideMsec, hintColumn + NumberWidth + Gap, 5));
    label(lbLanguage, GroupPad, 6, viewColumn - Gap - GroupPad);
    needs(viewColumn + 180);

    // Mobile: the upload folder and the rename template share their captions' column.
    const int detectRight =
        box(cbAutoDetect, GroupPad, 0,
            fieldRight - GroupPad - NumberWidth - Gap - upTo(LabelWidth(lbTFTimeMsec), UnitRoom));
    place(edTFTime, detectRight, 0, NumberWidth);
    needs(label(lbTFTimeMsec, detectRight + NumberWidth + Gap, 0));
    needs(box(cbOnlyRemovable, GroupPad + Indent, 1));
    needs(box(cbAutoReadDB, GroupPad, 2));
    needs(box(cbCheckSpace, GroupPad, 3));
    // Leaves at least 200 pixels for the upload folder and the template fields.
    const int mobileCap = fieldRight - GroupPad - Gap - 200;
    const int mobileColumn =
        GroupPad +
        std::max(upTo(LabelWidth(lbUpload), mobileCap), upTo(BoxWidth(cbRNTO), mobileCap)) + Gap;
    label(lbUpload, GroupPad, 4, mobileColumn - Gap - GroupPad);
    needs(mobileColumn + 200);
    box(cbRNTO, GroupPad, 5, mobileColumn - Gap - GroupPad);
    needs(mobileColumn + 200);

    // Encoding: the captions of the format and the encoder share a column, and so do the
    // two radio buttons' lists.
    needs(box(cbAutoEncode, GroupPad, 0));
    // The caption wraps if needed, and the bitrate combo starts one Gap after its right edge.
    const int limitRight = label(lbMaxBitrate, GroupPad + Indent, 1,
                                 fieldRight - GroupPad - Indent - Gap - 72 - Gap -
                                     upTo(LabelWidth(lbMaxBitrateKbps), UnitRoom)) +
                           Gap;
    place(cbBitrate, limitRight, 1, 72);
    needs(label(lbMaxBitrateKbps, limitRight + 72 + Gap, 1));
    const int encodeCap = fieldRight - GroupPad - Gap - 240;
    const int encodeColumn = GroupPad +
                             std::max(upTo(LabelWidth(lbEncodeTo), encodeCap),
                                      upTo(LabelWidth(lbConverter), encodeCap)) +
                             Gap;
    label(lbEncodeTo, GroupPad, 2, encodeColumn - Gap - GroupPad);
    needs(place(ComboFormat, encodeColumn, 2, 80));
    label(lbConverter, GroupPad, 3, encodeColumn - Gap - GroupPad);
    needs(encodeColumn + 240);
    // Leaves room for whichever is wider: the 72-pixel bitrate combo with its unit, or the
    // 110-pixel quality combo.
    const int radioCap =
        fieldRight - GroupPad - std::max(72 + Gap + upTo(LabelWidth(Label10), UnitRoom), 110);
    const int radioColumn = GroupPad + std::max(upTo(BoxWidth(rbM4A_CBR), radioCap),
                                                upTo(BoxWidth(rbM4A_VBR), radioCap));
    box(rbM4A_CBR, GroupPad, 4, radioColumn - GroupPad);
    place(comboM4ABitrate, radioColumn, 4, 72);
    needs(label(Label10, radioColumn + 72 + Gap, 4));
    box(rbM4A_VBR, GroupPad, 5, radioColumn - GroupPad);
    needs(place(comboM4A_VBR_Quality, radioColumn, 5, 110));
    needs(box(cbHighQualityM4a, GroupPad, 6));

    // Every group as wide as the widest needs (or the limit); the fields that fill a row
    // reach its end.
    const int groupWidth = limit ? limit : std::max(need, 420);
    const int rowEnd = groupWidth - GroupPad;
    // These fields stretch to the row's end, so they can only be placed once groupWidth is known.
    // comboLang stops at 220 pixels.
    place(comboShowTracksAs, viewColumn, 2, rowEnd - viewColumn);
    place(comboLang, viewColumn, 6, std::min(rowEnd - viewColumn, 220));
    place(edUpload, mobileColumn, 4, rowEnd - mobileColumn);
    place(comboRNTO, mobileColumn, 5, rowEnd - mobileColumn);
    place(comboConverters, encodeColumn, 3, rowEnd - encodeColumn);

    auto groupHeight = [&](const TWinControl* group, int rows) {
        // For 7 rows: 22 + 196 - 5 + 10 = 223, plus each row's growth. Subtracting 5 removes the
        // spacing after the last row.
        int height = GroupTop + rows * RowPitch - (RowPitch - ControlHeight) + 10;
        for (int grown : taller[group])
            height += grown;
        return height;
    };
    // The groups are stacked from the top, with Margin between them. The button goes below them,
    // aligned to the right.
    int y = Margin;
    gbView->SetBounds(Margin, y, groupWidth, groupHeight(gbView, 7));
    y += gbView->Height() + Margin;
    gbMobile->SetBounds(Margin, y, groupWidth, groupHeight(gbMobile, 6));
    y += gbMobile->Height() + Margin;
    gbEncoding->SetBounds(Margin, y, groupWidth, groupHeight(gbEncoding, 7));
    y += gbEncoding->Height() + Margin;
    const int buttonWidth =
        std::min(groupWidth, std::max(75, TextWidthOf(Button1, Button1->Caption()) + 24));
    Button1->SetBounds(Margin + groupWidth - buttonWidth, y, buttonWidth, 25);
    SetClientWidth(groupWidth + 2 * Margin);
    SetClientHeight(y + 25 + Margin);
    return limit ? limit : need;
}

TWinControl* TForm2::FirstBadNumberField(std::string& message) const {
    // Fields are checked in this order, and the first one that fails is returned. Each field is
    // named by its own caption.
    const std::tuple<TWinControl*, std::string, TNumberRange> fields[] = {
        {edHintShowAfter, lbHintShowAfter->Caption(), HintDelayRange},
        {edHintHide, lbHintHide->Caption(), HintDelayRange},
        {edTFTime, cbAutoDetect->Caption(), DetectIntervalRange},
        {cbBitrate, lbMaxBitrate->Caption(), MaxBitrateRange},
        {comboM4ABitrate, rbM4A_CBR->Caption(), M4aBitrateRange},
    };
    for (const auto& [field, name, range] : fields) {
        const std::string text = Trim(field->GetText());
        int32_t value = 0;
        // Catches an empty text as well as non-digits, which are only possible after trimming or
        // pasting.
        if (!AllDigits(text)) {
            message =
                Format("\"%s\" takes a whole number: please type digits only.", {FieldName(name)});
            return field;
        }
        // Digits alone, but a number the setting does not take: the message names the range.
        if (!TryStrToInt(text, value) || value < range.Min || value > range.Max) {
            message = Format("\"%s\" takes a whole number from %d to %d.",
                             {FieldName(name), range.Min, range.Max});
            return field;
        }
    }
    // Null means every number is acceptable, and the message is left untouched.
    return nullptr;
}

bool TForm2::Execute() {
    // True only when the dialog closed with mrOk, which Button1Click sets in the modal case.
    return ShowModal() == mrOk;
}

void TForm2::FormShow() {
    // Values are loaded before the layout is worked out, and the layout is recomputed each time
    // the dialog is shown.
    OptionsToControls();
    LayoutControls();
}

void TForm2::Button1Click() {
    // Every number is checked before anything is applied: a half-applied dialog would
    // leave the main window and the settings file disagreeing.
    std::string message;
    if (TWinControl* bad = FirstBadNumberField(message)) {
        MessageDlg(message, TMsgDlgType::mtWarning, mbOK);
        // Focus moves to the failing field only if that field can take focus.
        if (bad->CanFocus())
            bad->SetFocus();
        return;
    }
    // A folder name the card cannot hold, and an encoder that is not there, are refused
    // here, before anything is made on the card or copied to it.
    const std::string upload = Trim(edUpload->GetText());
    // The call returns the offending characters; an empty result means the folder name is
    // acceptable.
    if (const std::string chars = UploadPathBadCharacters(upload); !chars.empty()) {
        MessageDlg(manager_.Messages.Fmt(MessageName::UploadPathChars, {upload, chars}),
                   TMsgDlgType::mtWarning, mbOK);
        if (edUpload->CanFocus())
            edUpload->SetFocus();
        return;
    }
    // A folder of only backslashes, blanks or dots would put the files at the card's root,
    // and an empty template would name every file "_" without an extension.
    if (!UploadPathHasName(upload)) {
        MessageDlg(manager_.Messages.Fmt(MessageName::UploadPathNameless, {upload}),
                   TMsgDlgType::mtWarning, mbOK);
        if (edUpload->CanFocus())
            edUpload->SetFocus();
        return;
    }
    if (!RenameTemplateUsable(comboRNTO->GetText())) {
        MessageDlg(manager_.Messages.Text(MessageName::RenameTemplateEmpty), TMsgDlgType::mtWarning,
                   mbOK);
        if (comboRNTO->CanFocus())
            comboRNTO->SetFocus();
        return;
    }
    // The encoder is checked only when auto encoding is on.
    if (cbAutoEncode->Checked()) {
        const std::string encoder = Trim(comboConverters->GetText());
        if (const std::string why = EncoderProblem(encoder); !why.empty()) {
            MessageDlg(manager_.Messages.Fmt(MessageName::EncoderUnusable, {encoder, why}),
                       TMsgDlgType::mtWarning, mbOK);
            if (comboConverters->CanFocus())
                comboConverters->SetFocus();
            return;
        }
    }
    // When shown modally, setting the result ends ShowModal and Execute returns true. The
    // manager's OptionsOkClick is called only on the non-modal path below.
    if (Modal()) {
        SetModalResult(mrOk);
        return;
    }
    manager_.OptionsOkClick();
    Close();
}

void TForm2::cbAutoDetectClick() {
    // Called after the bound option was written, so the manager reads the new state.
    manager_.cbAutoDetectClick();
    cbOnlyRemovable->SetVisible(manager_.OnlyRemovableVisible);
}

void TForm2::ComboFormatChange() {
    if (syncing_)
        return;
    manager_.Options.ComboFormat = ComboFormat->ItemIndex();
    manager_.ComboFormatChange();
    // The manager may change cb2Step. The hidden box is updated under syncing_, so its OnClick
    // does not write back.
    const auto syncing = SetForScope(syncing_, true);
    cb2Step->SetChecked(manager_.Options.cb2Step);
}

void TForm2::comboLangChange() {
    if (syncing_)
        return;
    const int index = comboLang->ItemIndex();
    // An index of -1 (no selection) or the index already stored does nothing, so choosing the
    // current language again does not reach the manager.
    if (index < 0 || index == manager_.Options.comboLang)
        return;
    manager_.Options.comboLang = index;
    manager_.comboLangChange();
}

void TForm2::rbM4A_VBRClick() {
    if (syncing_ || !rbM4A_VBR->Checked())
        return;
    // The manager refuses VBR for MP3 with its message and keeps CBR; the buttons show
    // what it decided.
    manager_.rbM4A_VBRClick();
    // Both buttons are set under syncing_, so their handlers do not act on the manager's decision
    // a second time.
    const auto syncing = SetForScope(syncing_, true);
    rbM4A_CBR->SetChecked(manager_.Options.rbM4A_CBR);
    rbM4A_VBR->SetChecked(manager_.Options.rbM4A_VBR);
}
