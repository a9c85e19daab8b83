/*
 * An edit whose button sits in a holder window at its right edge, plus a file-name edit built on
 * it. TBvCustomComboEdit keeps its text on one line, builds the button picture from its image
 * kind, and sends the button, the click key and the holder's Space or Return through DoClick.
 * DoClick runs OnButtonClick or the linked action, then shows or hides PopupControl.
 * TBvFileDirEdit adds file-system completion and takes dropped files. TBvFilenameEdit replaces the
 * popup with an open or save dialog whose chosen name becomes the text.
 */
#include "BvToolEdit.h"

#include "BvCoreUtils.h"
#include "EditFeatures.h"
#include "RtFileUtils.h"
#include "ScopeExit.h"
#include "ShellAPI.h"

#include <algorithm>
#include <vector>

// The button's parent: a plain window at the edit's right edge that a click never gives the
// focus to. With the edit's ButtonTabStop it is a Tab stop after the edit: Space or Return
// there clicks the button, which shows a focus frame while the keyboard is on it.
class TBvComboEditHolder : public TWinControl {
public:
    explicit TBvComboEditHolder(TBvCustomComboEdit* edit) : TWinControl(edit), edit_(edit) {}

protected:
    // The base creates the window first; the no-focus setting is then put on each window the
    // holder gets.
    void CreateWnd() override {
        TWinControl::CreateWnd();
        SetTakesNoFocus(this);
    }
    bool HandleMessage(TMessage& m) override {
        switch (m.Msg) {
        // The button's focus frame depends on the holder having the focus, so the button repaints
        // whenever that focus comes or goes.
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const bool r = TWinControl::HandleMessage(m);
            if (edit_->Button())
                edit_->Button()->Invalidate();
            return r;
        }
        // Claiming Return lets it reach KeyDown below instead of being taken as the form's default
        // key.
        case CM_WANTSPECIALKEY:
            if (m.WParam == VK_RETURN) {
                m.Result = 1;
                return true;
            }
            return TWinControl::HandleMessage(m);
        default:
            return TWinControl::HandleMessage(m);
        }
    }
    // The base runs first, so a handler that zeroes the key stops the click. Only a plain Space or
    // Return clicks, and only while the edit is enabled; the key is zeroed so nothing else acts on
    // it.
    void KeyDown(uint16_t& key, TShiftState shift) override {
        TWinControl::KeyDown(key, shift);
        if ((key == VK_SPACE || key == VK_RETURN) && (shift & (ssShift | ssCtrl | ssAlt)) == 0 &&
            edit_->Enabled()) {
            key = 0;
            edit_->DoClick();
        }
    }

private:
    TBvCustomComboEdit* edit_;
};

namespace {

constexpr TColor kKey = 0xFF00FF; // the pictures' transparent colour

// Both ends are inclusive: FillBox(b, 0, 0, 6, 3, c) fills all 7 x 4 pixels.
void FillBox(TBitmap& b, int left, int top, int right, int bottom, TColor color) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            b.SetPixel(x, y, color);
}

// The drop-down arrow: rows of 7, 5, 3 and 1 pixels.
void DrawArrow(TBitmap& b) {
    b.SetSize(7, 4);
    FillBox(b, 0, 0, 6, 3, kKey);
    // Row r covers columns r to 6 - r: row 0 spans 0..6 (7 pixels), row 3 only column 3.
    for (int row = 0; row < 4; ++row)
        FillBox(b, row, row, 6 - row, row, clBlack);
}

// Three dots, with a bottom row of the transparent colour that the drawer reads it from.
void DrawEllipsis(TBitmap& b) {
    b.SetSize(10, 3);
    FillBox(b, 0, 0, 9, 2, kKey);
    // Dot d fills columns 1 + 3d to 2 + 3d on rows 0 and 1, giving dots at 1-2, 4-5 and 7-8; row 2
    // stays the key colour.
    for (int dot = 0; dot < 3; ++dot)
        FillBox(b, 1 + 3 * dot, 0, 2 + 3 * dot, 1, clBlack);
}

// Position of the last path separator of a drive-letter or Linux path.
size_t LastSeparator(std::string_view path) {
    // Any backslash, slash or colon counts; npos when the path has none.
    return path.find_last_of("\\/:");
}

std::string FolderOf(std::string_view path) {
    size_t sep = LastSeparator(path);
    if (sep == std::string_view::npos)
        return std::string();
    // "C:\x" keeps "C:\", "/x" keeps "/"; other folders lose their trailing separator.
    const bool root = sep == 0 || (sep == 2 && path[1] == ':') || path[sep] == ':';
    // A drive without a backslash keeps its colon: "C:x" gives "C:". An ordinary folder drops the
    // separator: "C:\a\b" gives "C:\a".
    return std::string(path.substr(0, root ? sep + 1 : sep));
}

std::string NameOf(std::string_view path) {
    size_t sep = LastSeparator(path);
    // Without a separator the whole path is the name; a path ending in a separator gives an empty
    // name.
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// Trimmed, and one pair of enclosing double quotes taken off.
std::string Unquoted(const std::string& value) {
    std::string s = Trim(value);
    // The quotes come off only as a matched pair around at least two characters, and the inside is
    // trimmed again: ` " a b " ` gives "a b".
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = Trim(s.substr(1, s.size() - 2));
    return s;
}

std::string CutAtLineBreak(const std::string& text) {
    // The first LF is taken; a CR is looked for only when the text has no LF. "ab\ncd" gives "ab".
    size_t cut = text.find('\n');
    if (cut == std::string::npos)
        cut = text.find('\r');
    return cut == std::string::npos ? text : text.substr(0, cut);
}

bool IsContinuationByte(char c) {
    // UTF-8 continuation bytes have 10 as their top two bits.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text after a change, with what the change put in cut at its first line break: a
// pasted "ab\ncd" between "X" and "Y" gives "XabY", the rest of the text kept.
// caret: where the kept part of what was put in ends, in bytes.
std::string CutInsertedLineBreak(const std::string& before, const std::string& after,
                                 size_t& caret) {
    // The caret starts at the end, and a text without line breaks comes back unchanged.
    caret = after.size();
    if (after.find_first_of("\r\n") == std::string::npos)
        return after;
    // The common leading bytes and the common trailing bytes of the two texts bound what the
    // change put in; the suffix is limited so it never overlaps the prefix. For "XY" becoming
    // "Xab\ncdY", prefix is 1 and suffix is 1.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The parts meet at whole characters.
    while (prefix > 0 && prefix < after.size() && IsContinuationByte(after[prefix]))
        --prefix;
    while (suffix > 0 && IsContinuationByte(after[after.size() - suffix]))
        --suffix;
    // Continuing the example, the middle "ab\ncd" is cut to "ab", the caret ends at 1 + 2 = 3, and
    // the result is "XabY".
    const std::string kept = CutAtLineBreak(after.substr(prefix, after.size() - prefix - suffix));
    caret = prefix + kept.size();
    return after.substr(0, prefix) + kept + after.substr(after.size() - suffix);
}

// The length of UTF-8 text in UTF-16 units, as the edit counts its caret positions.
int Utf16Length(std::string_view text) {
    // Each byte that starts a character counts 1, and lead bytes from 0xF0 up (four-byte
    // sequences) count 2 as a surrogate pair: "aé😀" gives 1 + 1 + 2 = 4.
    int units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

bool ValidEditFileName(std::string_view fileName) {
    // An empty name, or one with any of < > " ? * |, is refused; all other characters pass.
    return !fileName.empty() && !HasAnyChar(fileName, "<>\"?*|");
}

// ---- the button ----

TBvEditButton::TBvEditButton(TBvCustomComboEdit* edit) : TBvImageSpeedButton(edit), edit_(edit) {
    SetShowHint(true);
}

void TBvEditButton::SetPicture(TBitmap* picture, int numGlyphs) {
    ButtonGlyph()->SetGlyph(picture);
    // Set after the picture: a picture's own proportions would otherwise choose the count.
    ButtonGlyph()->SetNumGlyphs(numGlyphs);
    Invalidate();
}

// A click that follows a press which closed the popup is swallowed; MouseDown sets the flag and
// MouseUp clears it.
void TBvEditButton::Click() {
    if (dropClick_)
        return;
    edit_->DoClick();
}

void TBvEditButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // With the popup open the left press only closes it; otherwise it moves the focus to the edit.
    if (button == TMouseButton::mbLeft) {
        if (edit_->PopupVisible()) {
            // The press closes the popup; the click that follows it is not a new one.
            edit_->PopupCloseUp(true);
            dropClick_ = true;
        } else if (edit_->CanFocus() && !edit_->Focused()) {
            edit_->SetFocus();
        }
    }
    TBvImageSpeedButton::MouseDown(button, shift, x, y);
}

void TBvEditButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TBvImageSpeedButton::MouseUp(button, shift, x, y);
    // The base's MouseUp may run Click, whose handler can free the edit and this button, so the
    // flag is reset only while the button still lives.
    if (IsControlAlive(this))
        dropClick_ = false;
}

void TBvEditButton::Paint() {
    TBvImageSpeedButton::Paint();
    // Pressed, the button skips the separator lines and the focus frame.
    if (State() == TBvButtonState::rbsDown || State() == TBvButtonState::rbsExclusive)
        return;
    // Unpressed, the button parts from the text with a dark line and a highlight beside it.
    TCanvas* c = Canvas();
    c->Pen()->SetColor(Flat() ? clBtnShadow : clBtnFace);
    c->MoveTo(0, 0);
    c->LineTo(0, Height());
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(1, 0);
    c->LineTo(1, Height());
    // The keyboard is on the button (a Tab stop of its own): its focus frame.
    if (auto* holder = dynamic_cast<TWinControl*>(Parent()); holder && holder->Focused())
        c->DrawFocusRect(Rect(3, 2, Width() - 2, Height() - 2));
}

bool TBvCustomComboEdit::ButtonTabStop() const {
    return holder_->TabStop;
}

void TBvCustomComboEdit::SetButtonTabStop(bool value) {
    holder_->TabStop = value;
}

// ---- the edit with a button ----

TBvCustomComboEdit::TBvCustomComboEdit(TComponent* owner)
    : TBvExCustomMaskEdit(owner), ClickKey(ShortCut(VK_DOWN, ssAlt)),
      glyph_(std::make_unique<TBitmap>()), picture_(std::make_unique<TBitmap>()),
      autoCompleteItems_(std::make_unique<TStringList>()) {
    ControlStyle &= ~csSetCaption; // the text is the edit's content, not a caption
    SetBounds(Left(), Top(), 121, 21);
    // The holder is owned by and parented in the edit, and the button fills it; UpdateControls
    // replaces these first bounds with the real ones.
    holder_ = new TBvComboEditHolder(this);
    holder_->SetBounds(0, 0, 21, 17);
    holder_->SetParent(this);
    button_ = new TBvEditButton(this);
    button_->SetParent(holder_);
    button_->SetAlign(TAlign::alClient);
    // A glyph change rebuilds the picture, and a change of the completion list rebuilds the
    // completer; the destructor drops both callbacks.
    glyph_->OnChange = [this](TGraphic&) { UpdatePicture(); };
    autoCompleteItems_->OnChange = [this](TStrings&) { UpdateAutoComplete(); };
    UpdatePicture();
    UpdateControls();
}

TBvCustomComboEdit::~TBvCustomComboEdit() {
    // The members outlive the destructor body, and clearing the callbacks keeps their teardown
    // from calling back into this edit.
    glyph_->OnChange = nullptr;
    autoCompleteItems_->OnChange = nullptr;
}

void TBvCustomComboEdit::CreateParams(TCreateParams& params) {
    TBvExCustomMaskEdit::CreateParams(params);
    // The text keeps clear of the button through the edit's formatting rectangle, which a
    // one-line edit here takes as it is, so no multi-line style is needed for it.
    params.Style |= WS_CLIPCHILDREN;
}

void TBvCustomComboEdit::CreateWnd() {
    // Each step below needs a window handle and does nothing without one, so all are repeated once
    // the window exists.
    TBvExCustomMaskEdit::CreateWnd();
    UpdateControls();
    ApplyDisabledColors();
    UpdateAutoComplete();
}

void TBvCustomComboEdit::Resized() {
    TBvExCustomMaskEdit::Resized();
    UpdateControls();
}

void TBvCustomComboEdit::FontChanged() {
    TBvExCustomMaskEdit::FontChanged();
    UpdateControls();
}

void TBvCustomComboEdit::EnabledChanged() {
    TBvExCustomMaskEdit::EnabledChanged();
    button_->SetEnabled(Enabled());
}

void TBvCustomComboEdit::UpdateControls() {
    // The button sits inside the edit's sunken border, as high as the text room.
    constexpr int kBorder = 2;
    const int w = ButtonWidth();
    holder_->SetBounds(std::max(0, Width() - kBorder - w), kBorder, w,
                       std::max(0, Height() - 2 * kBorder));
    holder_->SetVisible(w > 0);
    if (HandleAllocated()) {
        // The text rectangle stops one pixel short of the button; with width 0 the holder is
        // hidden and the text takes the whole client width.
        TRect r = Rect(0, 0, std::max(0, ClientWidth() - w - (w > 0 ? 1 : 0)), ClientHeight());
        Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&r));
    }
}

void TBvCustomComboEdit::SetButtonWidth(int value) {
    // Negative widths become 0, and an unchanged width does no work.
    value = std::max(0, value);
    if (value == buttonWidth_)
        return;
    buttonWidth_ = value;
    UpdateControls();
}

void TBvCustomComboEdit::SetShowButton(bool value) {
    if (value == showButton_)
        return;
    showButton_ = value;
    UpdateControls();
}

bool TBvCustomComboEdit::ButtonFlat() const {
    return button_->Flat();
}
void TBvCustomComboEdit::SetButtonFlat(bool value) {
    button_->SetFlat(value);
}
std::string TBvCustomComboEdit::ButtonHint() const {
    return button_->Hint();
}
void TBvCustomComboEdit::SetButtonHint(const std::string& value) {
    button_->SetHint(value);
}

void TBvCustomComboEdit::SetGlyph(TBitmap* value) {
    // The picture is copied, and a null picture empties the glyph to 0 x 0.
    if (value)
        glyph_->Assign(*value);
    else
        glyph_->SetSize(0, 0);
    UpdatePicture();
}

int TBvCustomComboEdit::NumGlyphs() const {
    // Only the custom picture can hold several glyphs; the drawn pictures always hold one.
    return imageKind_ == TBvImageKind::ikCustom ? numGlyphs_ : 1;
}

void TBvCustomComboEdit::SetNumGlyphs(int value) {
    // Counts below 1 are ignored and larger ones capped: 7 gives 5.
    if (value <= 0)
        return;
    numGlyphs_ = std::min(value, 5);
    UpdatePicture();
}

TCustomImageList* TBvCustomComboEdit::Images() const {
    return images_;
}

void TBvCustomComboEdit::SetImages(TCustomImageList* value) {
    if (value == images_)
        return;
    // The old list stops notifying this edit and the new one starts, so Notification can clear
    // images_ when the list is freed.
    if (images_)
        images_->RemoveFreeNotification(this);
    images_ = value;
    if (value)
        value->FreeNotification(this);
    UpdatePicture();
}

int TBvCustomComboEdit::ImageIndex() const {
    return imageIndex_;
}

void TBvCustomComboEdit::SetImageIndex(int value) {
    if (value == imageIndex_)
        return;
    imageIndex_ = value;
    UpdatePicture();
}

void TBvCustomComboEdit::Notification(TComponent* component, TOperation operation) {
    TBvExCustomMaskEdit::Notification(component, operation);
    if (operation == TOperation::opRemove && component == images_) {
        images_ = nullptr;
        UpdatePicture();
    }
}

void TBvCustomComboEdit::SetImageKind(TBvImageKind value) {
    if (value == imageKind_)
        return;
    imageKind_ = value;
    UpdatePicture();
}

void TBvCustomComboEdit::DrawDefaultGlyph(TBitmap& bitmap) {
    DrawArrow(bitmap);
}

void TBvCustomComboEdit::UpdatePicture() {
    if (!button_)
        return;
    // Only the custom kind takes the glyph count and the image list; the other kinds draw a single
    // picture and clear the list and index.
    int count = 1;
    switch (imageKind_) {
    case TBvImageKind::ikCustom:
        picture_->Assign(*glyph_);
        count = numGlyphs_;
        break;
    case TBvImageKind::ikDefault:
        // Virtual, so a derived picture appears only when UpdatePicture runs after the derived
        // class is built.
        DrawDefaultGlyph(*picture_);
        break;
    case TBvImageKind::ikDropDown:
        DrawArrow(*picture_);
        break;
    case TBvImageKind::ikEllipsis:
        DrawEllipsis(*picture_);
        break;
    }
    const bool fromList = imageKind_ == TBvImageKind::ikCustom && images_;
    button_->SetImages(fromList ? images_ : nullptr);
    button_->SetImageIndex(fromList ? imageIndex_ : -1);
    button_->SetPicture(picture_.get(), count);
}

TBitmap* TBvCustomComboEdit::ButtonPicture() {
    return picture_.get();
}

void TBvCustomComboEdit::SetDirectInput(bool value) {
    if (value == directInput_)
        return;
    directInput_ = value;
    ApplyReadOnly();
}

void TBvCustomComboEdit::SetReadOnly(bool value) {
    if (value == editReadOnly_)
        return;
    editReadOnly_ = value;
    ApplyReadOnly();
}

void TBvCustomComboEdit::ApplyReadOnly() {
    // ReadOnly and DirectInput both end here; the inner edit is read-only whenever TypingAllowed
    // says no.
    TBvExCustomMaskEdit::SetReadOnly(!TypingAllowed());
}

void TBvCustomComboEdit::SetFlat(bool value) {
    if (value == flat_)
        return;
    flat_ = value;
    Invalidate();
}

void TBvCustomComboEdit::SetDisabledColor(TColor value) {
    if (value == disabledColor_)
        return;
    disabledColor_ = value;
    ApplyDisabledColors();
}

void TBvCustomComboEdit::SetDisabledTextColor(TColor value) {
    if (value == disabledTextColor_)
        return;
    disabledTextColor_ = value;
    ApplyDisabledColors();
}

void TBvCustomComboEdit::ApplyDisabledColors() {
    if (HandleAllocated())
        SetEditDisabledColors(this, disabledColor_, disabledTextColor_);
}

void TBvCustomComboEdit::SetAutoCompleteOptions(TBvAutoCompleteOptions value) {
    if (value == autoCompleteOptions_)
        return;
    autoCompleteOptions_ = value;
    UpdateAutoComplete();
}

void TBvCustomComboEdit::UpdateAutoComplete() {
    // Without a handle this waits for CreateWnd; no options at all removes the completer.
    if (!HandleAllocated() || IsDesigning())
        return;
    if (autoCompleteOptions_ == 0) {
        SetEditCompletion(this, nullptr);
        return;
    }
    TEditCompletion c;
    // Qt's completer either lists the matches or puts the first in; a list is the one
    // suggestion a person sees, so it wins when both are asked for. The other options
    // (search, prefixes, Tab, the arrows, reading order) are the completer's own here.
    c.Inline = (autoCompleteOptions_ & acoAutoAppend) && !(autoCompleteOptions_ & acoAutoSuggest);
    for (int i = 0; i < autoCompleteItems_->Count(); ++i)
        c.Items.push_back(autoCompleteItems_->Get(i));
    SetEditCompletion(this, &c);
}

bool TBvCustomComboEdit::PopupVisible() const {
    // False when there is no popup control.
    return PopupControl && PopupControl->Visible();
}

void TBvCustomComboEdit::ButtonDropDown() {
    if (!PopupControl)
        return;
    PopupControl->SetVisible(true);
    PopupControl->BringToFront();
}

// The argument is not used: closing only hides the popup and returns the focus to the edit.
void TBvCustomComboEdit::PopupCloseUp(bool) {
    if (!PopupVisible())
        return;
    PopupControl->SetVisible(false);
    if (CanFocus())
        SetFocus();
}

void TBvCustomComboEdit::DoClick() {
    // A read-only edit ignores the button unless AlwaysEnableButton is set.
    if (editReadOnly_ && !AlwaysEnableButton)
        return;
    // A handler takes precedence over the action; either one may free the edit, so nothing after
    // it touches the object once it is gone.
    if (OnButtonClick) {
        OnButtonClick(this);
        if (!IsControlAlive(this))
            return;
    } else if (ActionLink()) {
        ActionLink()->Execute(this);
        if (!IsControlAlive(this))
            return;
    }
    // The same click toggles: an open popup closes, a closed one opens.
    if (PopupVisible())
        PopupCloseUp(true);
    else
        ButtonDropDown();
}

std::unique_ptr<TControlActionLink> TBvCustomComboEdit::CreateActionLink() {
    return std::make_unique<TBvCustomComboEditActionLink>(this);
}

void TBvCustomComboEdit::ActionChange(TObject* sender, bool checkDefaults) {
    TBvExCustomMaskEdit::ActionChange(sender, checkDefaults);
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    // With checkDefaults only values still at their defaults follow the action: an empty hint,
    // image index -1, and the Alt+Down key.
    if (!checkDefaults || ButtonHint().empty())
        SetButtonHint(action->Hint());
    if (!checkDefaults || ImageIndex() == -1)
        SetImageIndex(action->ImageIndex());
    // An action without a key leaves the edit its own (Alt+Down at first).
    if (action->ShortCut() != 0 && (!checkDefaults || ClickKey == ShortCut(VK_DOWN, ssAlt)))
        ClickKey = action->ShortCut();
}

bool TBvCustomComboEditActionLink::IsButtonHintLinked() const {
    // Linked means the edit's value still equals the action's, that is, the user has not set it
    // apart.
    return CustomAction() && edit_->ButtonHint() == CustomAction()->Hint();
}

bool TBvCustomComboEditActionLink::IsImageIndexLinked() const {
    return CustomAction() && edit_->ImageIndex() == CustomAction()->ImageIndex();
}

bool TBvCustomComboEditActionLink::IsShortCutLinked() const {
    return CustomAction() && edit_->ClickKey == CustomAction()->ShortCut();
}

void TBvCustomComboEditActionLink::SetHint(const std::string& value) {
    // The button hint follows the action only while linked; the hint then also goes through the
    // base link.
    if (IsButtonHintLinked())
        edit_->SetButtonHint(value);
    TControlActionLink::SetHint(value);
}

void TBvCustomComboEditActionLink::SetImageIndex(int value) {
    if (IsImageIndexLinked())
        edit_->SetImageIndex(value);
}

void TBvCustomComboEditActionLink::SetShortCut(TShortCut value) {
    // A zero key never replaces the click key.
    if (IsShortCutLinked() && value != 0)
        edit_->ClickKey = value;
}

void TBvCustomComboEdit::SetText(const std::string& text) {
    TBvExCustomMaskEdit::SetText(CutAtLineBreak(text));
}

void TBvCustomComboEdit::Change() {
    const std::string text = GetText();
    size_t caret = 0;
    // Compared with the text of the last accepted change, so only what this change put in is cut.
    const std::string cut = CutInsertedLineBreak(lastText_, text, caret);
    // Setting the cut text raises Change again, and that pass finds nothing to cut, records
    // lastText_ and fires the base change; this pass stops here.
    if (cut != text) {
        // The change arrives again with the cut text; the caret stays after what was put in.
        TBvExCustomMaskEdit::SetText(cut);
        if (IsControlAlive(this) && HandleAllocated())
            SetSelStart(Utf16Length(std::string_view(cut).substr(0, caret)));
        return;
    }
    lastText_ = text;
    TBvExCustomMaskEdit::Change();
    // GroupIndex -1 means the edit belongs to no group.
    if (!IsControlAlive(this) || GroupIndex == -1 || !Owner())
        return;
    // Shared by every edit: with A, B and C in one group, typing in A empties B and C, and their
    // own Change calls see the flag and return before emptying A.
    static bool clearing = false;
    if (clearing)
        return;
    clearing = true;
    TScopeExit reset([] { clearing = false; });
    for (int i = 0; i < Owner()->ComponentCount(); ++i)
        if (auto* other = dynamic_cast<TBvCustomComboEdit*>(Owner()->Components(i));
            other && other != this && other->GroupIndex == GroupIndex)
            other->SetText("");
}

void TBvCustomComboEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TBvExCustomMaskEdit::KeyDown(key, shift);
    if (key == 0)
        return;
    // Ctrl+Tab and Ctrl+Return go to the form as its own key down and are eaten here.
    if ((key == VK_TAB || key == VK_RETURN) && shift == ssCtrl) {
        if (TCustomForm* form = ParentForm())
            form->Perform(WM_KEYDOWN, key, ShiftStateToKeyData(shift));
        key = 0;
        return;
    }
    // The click key works only while the button has a width.
    if (ClickKey != 0 && ShortCut(key, shift) == ClickKey && ButtonWidth() > 0) {
        key = 0;
        DoClick();
        return;
    }
    if ((key == VK_RETURN || key == VK_ESCAPE) && PopupVisible()) {
        PopupCloseUp(key == VK_RETURN);
        key = 0;
    }
}

void TBvCustomComboEdit::KeyPress(char16_t& key) {
    TBvExCustomMaskEdit::KeyPress(key);
    // Tab and LF characters never enter the text.
    if (key == u'\t' || key == u'\n')
        key = 0;
}

bool TBvCustomComboEdit::MemberMessage(TMessage& m) {
    switch (m.Msg) {
    case CM_WANTSPECIALKEY:
        // A shown popup takes Enter and Esc; otherwise the form's buttons get them.
        if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && PopupVisible()) {
            m.Result = 1;
            return true;
        }
        return false;
    case WM_CUT:
    case WM_PASTE:
        // Cut and paste are refused whenever typing is not allowed.
        if (!TypingAllowed()) {
            m.Result = 0;
            return true;
        }
        break;
    // Clear is always handled here; it empties the text only when the clear command is enabled and
    // the edit is not read-only.
    case WM_CLEAR:
        if ((ClipboardCommands() & caClear) && !editReadOnly_)
            SetText("");
        m.Result = 0;
        return true;
    default:
        break;
    }
    return TBvExCustomMaskEdit::MemberMessage(m);
}

// ---- the file and folder edit ----

TBvFileDirEdit::TBvFileDirEdit(TComponent* owner) : TBvCustomComboEdit(owner) {
    // The default picture, list suggestions and accepting dropped files are switched on from the
    // start.
    SetImageKind(TBvImageKind::ikDefault);
    SetAutoCompleteOptions(acoAutoSuggest);
    TWinControl::SetAcceptFiles(true);
}

void TBvFileDirEdit::SetAutoCompleteFileOptions(TBvAutoCompleteFileOptions value) {
    if (value == autoCompleteFileOptions_)
        return;
    autoCompleteFileOptions_ = value;
    UpdateAutoComplete();
}

void TBvFileDirEdit::UpdateAutoComplete() {
    if (!HandleAllocated() || IsDesigning())
        return;
    const bool files = autoCompleteFileOptions_ & (acfFileSystem | acfFileSysDirs);
    // Completion exists only with a file-system option; any other option set alone removes the
    // completer.
    if (AutoCompleteOptions() == 0 || !files) {
        // The URL history and recent-URL lists have no counterpart here.
        SetEditCompletion(this, nullptr);
        return;
    }
    TEditCompletion c;
    c.Inline = (AutoCompleteOptions() & acoAutoAppend) && !(AutoCompleteOptions() & acoAutoSuggest);
    c.FileSystem = true;
    c.FoldersOnly = autoCompleteFileOptions_ & acfFileSysDirs;
    SetEditCompletion(this, &c);
}

bool TBvFileDirEdit::MemberMessage(TMessage& m) {
    if (m.Msg != WM_DROPFILES)
        return TBvCustomComboEdit::MemberMessage(m);
    auto drop = reinterpret_cast<HDROP>(m.WParam);
    // The drop handle is finished on every way out, early returns included.
    TScopeExit finish([d = drop] { DragFinish(d); });
    m.Result = 0;
    if (!AcceptFiles() || !HandleAllocated())
        return true;
    const unsigned count = DragQueryFile(drop, kDragQueryFileCount, nullptr, 0);
    // Without multi-select only the first name is taken: three dropped files give one.
    const unsigned taken = TakesSeveralFiles() ? count : std::min(count, 1u);
    for (unsigned i = 0; i < taken; ++i) {
        // Every name whole, however long.
        std::vector<char> name(DragQueryFile(drop, i, nullptr, 0) + 1);
        const unsigned length =
            DragQueryFile(drop, i, name.data(), static_cast<unsigned>(name.size()));
        ReceiveDroppedName(std::string(name.data(), length), static_cast<int>(i));
        // Receiving a name may free the edit; OnDropFiles fires only after every taken name has
        // arrived.
        if (!IsControlAlive(this))
            return true;
    }
    if (OnDropFiles)
        OnDropFiles(this);
    return true;
}

void TBvFileDirEdit::DoBeforeDialog(std::string& name, bool& action) {
    if (OnBeforeDialog)
        OnBeforeDialog(this, name, action);
}

void TBvFileDirEdit::DoAfterDialog(std::string& name, bool& action) {
    if (OnAfterDialog)
        OnAfterDialog(this, name, action);
}

// ---- the file-name edit ----

namespace {

std::unique_ptr<TOpenDialog> MakeDialog(TFileDialogKind kind) {
    // The picture dialogs are the plain ones here: Qt's file dialog has no preview pane.
    if (kind == TFileDialogKind::dkSave || kind == TFileDialogKind::dkSavePicture)
        return std::make_unique<TSaveDialog>(nullptr);
    return std::make_unique<TOpenDialog>(nullptr);
}

} // namespace

TBvFilenameEdit::TBvFilenameEdit(TComponent* owner)
    : TBvFileDirEdit(owner), dialog_(MakeDialog(TFileDialogKind::dkOpen)) {
    dialog_->Title = "Browse";
    dialog_->Filter = "All files (*.*)|*.*";
    dialog_->Options = ofHideReadOnly;
    // The base drew its own default picture while this class was not built yet.
    UpdatePicture();
}

TBvFilenameEdit::~TBvFilenameEdit() = default;

void TBvFilenameEdit::DrawDefaultGlyph(TBitmap& b) {
    // A folder, 14 x 12, drawn for this program.
    const TColor outline = RGB(128, 96, 16), fill = RGB(250, 208, 88), light = RGB(255, 238, 168);
    // The tab sits at the top left on rows 1-3, the outlined body on rows 3-10, with a light edge
    // along the inner top and left.
    b.SetSize(14, 12);
    FillBox(b, 0, 0, 13, 11, kKey);
    FillBox(b, 1, 1, 5, 3, outline);
    FillBox(b, 2, 2, 4, 3, fill);
    FillBox(b, 0, 3, 12, 10, outline);
    FillBox(b, 1, 4, 11, 9, fill);
    FillBox(b, 1, 4, 11, 4, light);
    FillBox(b, 1, 5, 1, 9, light);
}

std::string TBvFilenameEdit::FileName() const {
    // With AddQuotes the name is taken out of the text by FileNameFromText; otherwise the text is
    // returned as it is.
    return AddQuotes ? FileNameFromText(GetText()) : GetText();
}

std::string TBvFilenameEdit::QuotedName(const std::string& name) const {
    // "C:\My File.txt" gains quotes; a name without a space, or one already starting with a quote,
    // stays as it is.
    if (AddQuotes && name.find(' ') != std::string::npos && name[0] != '"')
        return '"' + name + '"';
    return name;
}

void TBvFilenameEdit::SetFileName(const std::string& value) {
    // Quotes are stripped before the check and added back after it: ` "a b.txt" ` becomes "\"a
    // b.txt\"" with AddQuotes, while "a?b" throws.
    const std::string name = Unquoted(value);
    // An empty name is no file name either; the text is emptied through Text.
    if (!ValidEditFileName(name))
        throw EComboEditError(Format("Invalid file name - %s", {value}));
    SetText(QuotedName(name));
}

void TBvFilenameEdit::SetDialogKind(TFileDialogKind value) {
    if (value == dialogKind_)
        return;
    // The new dialog takes over the old one's settings, so changing the kind keeps the title,
    // filter, folder and history.
    std::unique_ptr<TOpenDialog> next = MakeDialog(value);
    next->DefaultExt = dialog_->DefaultExt;
    next->FileName = dialog_->FileName;
    next->Filter = dialog_->Filter;
    next->FilterIndex = dialog_->FilterIndex;
    next->InitialDir = dialog_->InitialDir;
    next->Options = dialog_->Options;
    next->Title = dialog_->Title;
    next->FileEditStyle = dialog_->FileEditStyle;
    next->SetHistoryList(dialog_->HistoryList());
    dialog_ = std::move(next);
    dialogKind_ = value;
}

bool TBvFilenameEdit::TakesSeveralFiles() const {
    return (dialog_->Options & ofAllowMultiSelect) != 0;
}

void TBvFilenameEdit::ReceiveDroppedName(const std::string& name, int index) {
    if (index == 0) {
        // The first name becomes the text, and SetFileName throws if it is invalid; it also
        // restarts the dialog's file list, to which each taken name is then added.
        SetFileName(name);
        dialog_->Files()->Clear();
    }
    dialog_->Files()->Add(name);
}

void TBvFilenameEdit::ButtonDropDown() {
    std::string s = FileNameFromText(GetText());
    bool action = true;
    // The handler may change the name or cancel the dialog.
    DoBeforeDialog(s, action);
    if (!IsControlAlive(this) || !action)
        return;
    // The folder of a valid name seeds InitialDir if it exists; an invalid name part is dropped:
    // "C:\docs\" opens in "C:\docs" with an empty name.
    if (ValidEditFileName(s)) {
        const std::string folder = FolderOf(s);
        if (!folder.empty() && DirectoryExists(folder))
            dialog_->InitialDir = folder;
        if (!ValidEditFileName(NameOf(s)))
            s.clear();
    } else {
        s.clear();
    }
    dialog_->FileName = s;
    dialog_->HelpContext = HelpContext;
    // Qt's dialogs show no critical-error boxes of the system, so nothing is switched off.
    action = dialog_->Execute();
    if (!IsControlAlive(this))
        return;
    // The chosen name replaces s only when the dialog was confirmed.
    if (action)
        s = dialog_->FileName;
    if (CanFocus())
        SetFocus();
    // The after handler may change the name or cancel; when it does not cancel, the text becomes
    // the name, quoted if needed.
    DoAfterDialog(s, action);
    if (!IsControlAlive(this) || !action)
        return;
    SetText(QuotedName(s));
    // The next dialog opens in the folder of the file just chosen.
    dialog_->InitialDir = FolderOf(dialog_->FileName);
}

// ---- class tables ----

#define BV_TOOLEDIT_CLASS(Class, Parent)                                                           \
    const TClassInfo& Class::StaticClassInfo() {                                                   \
        static const TClassInfo info(#Class, &Parent::StaticClassInfo(), {}, "BvToolEdit");        \
        return info;                                                                               \
    }
// Each line expands to StaticClassInfo, which builds the class's name, its parent's info and the
// unit name once, on first call.
BV_TOOLEDIT_CLASS(TBvEditButton, TBvImageSpeedButton)
BV_TOOLEDIT_CLASS(TBvCustomComboEdit, TBvExCustomMaskEdit)
BV_TOOLEDIT_CLASS(TBvFileDirEdit, TBvCustomComboEdit)
BV_TOOLEDIT_CLASS(TBvFilenameEdit, TBvFileDirEdit)
#undef BV_TOOLEDIT_CLASS
