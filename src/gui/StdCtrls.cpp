/*
 * Implements the standard controls: label, buttons, check and radio boxes, edit, memo, list box,
 * combo box and group box. Each answers Windows-style messages in HandleMessage and passes the
 * rest to its base. List and combo boxes keep their entries in a TControlStrings and share one
 * handler for the item-list messages, differing only in message numbers and error value. Owner
 * drawing is a round trip: SendDrawItem and SendMeasureItem send WM_ messages to the parent, or
 * CN_ messages to the control itself, and the control answers the CN_ message through
 * HandleDrawItem and HandleMeasureItem, which call its DrawItem and MeasureItem. Window styles
 * come from CreateParams, so the memo's scroll-bar and wrap setters recreate the window.
 */
#include "StdCtrls.h"
#include "PublishedTypes.h"

#include "Forms.h"
#include "ScopeExit.h"
#include "StdCtrlsShared.h"
#include "qt/WidgetBinding.h"

#include <algorithm>
#include <cstring>

namespace {

// A null lParam gives an empty string; otherwise lParam must point to a zero-terminated string.
std::string CopyText(intptr_t lParam) {
    return lParam ? std::string(reinterpret_cast<const char*>(lParam)) : std::string();
}

// Copies the text and its terminator, size()+1 bytes, into the caller's buffer, which must be
// large enough. Returns the length without the terminator, which is also the answer when lParam is
// null, so a caller can ask for the length first.
intptr_t CopyOut(const std::string& text, intptr_t lParam) {
    if (lParam) {
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
    }
    return static_cast<intptr_t>(text.size());
}

// The framework's prefix search: case-insensitive, from the entry after start, wrapping.
int FindPrefix(const TStrings& items, int start, const std::string& text, bool exact) {
    int n = items.Count();
    if (n == 0)
        return -1;
    // A start outside 0..n-1, such as -1, searches from the first entry; otherwise the search
    // begins at the entry after start and wraps, so every entry is tried once. With n = 5 and
    // start = 3 it tries 4, 0, 1, 2, 3.
    int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const std::string& s = items[i];
        // Exact mode compares whole strings; otherwise only the entry's first text.size()
        // characters are compared. Both ignore case.
        if (exact ? AnsiSameText(s, text)
                  : (s.size() >= text.size() && AnsiSameText(s.substr(0, text.size()), text)))
            return i;
    }
    return -1;
}

// What an owner-drawn list shows for an item when nobody draws it: the item's text.
void DrawOwnerItemDefault(TCanvas* canvas, const TRect& rect, const TStrings& items, int index) {
    // Fills with the canvas's current brush, which HandleDrawItem has set to the item's colour,
    // then writes the text 2 pixels in from the left.
    canvas->FillRect(rect);
    if (index >= 0 && index < items.Count())
        canvas->TextOut(rect.Left + 2, rect.Top, items[index]);
}

// Owner-draw requests go to the parent as WM_ messages; a control without a parent
// answers them itself through the CN_ reflections.
void SendOwnerDraw(TWinControl* control, uint32_t parentMsg, uint32_t ownMsg, void* data) {
    auto lParam = reinterpret_cast<intptr_t>(data);
    if (control->Parent())
        control->Parent()->Perform(parentMsg, control->ControlId(), lParam);
    else
        control->Perform(ownMsg, control->ControlId(), lParam);
}

// Returns the height the handler left in the structure; when no handler changes it, the given
// itemHeight comes back.
int SendMeasureItem(TWinControl* control, uint32_t ctlType, int index, int itemHeight,
                    uintptr_t itemData) {
    TMeasureItemStruct mis;
    mis.CtlType = ctlType;
    mis.CtlID = control->ControlId();
    mis.itemID = static_cast<uint32_t>(index);
    mis.itemHeight = static_cast<uint32_t>(itemHeight);
    mis.itemData = itemData;
    SendOwnerDraw(control, WM_MEASUREITEM, CN_MEASUREITEM, &mis);
    return static_cast<int>(mis.itemHeight);
}

// Answers CN_DRAWITEM: the control's canvas_ stands on the given device context, coloured
// for the item's state, while draw runs.
using TDrawItemFn = std::function<void(int, TRect, TOwnerDrawState)>;
void HandleDrawItem(TWinControl* control, TMessage& m, TCanvas*& canvasSlot,
                    const TDrawItemFn& draw) {
    auto* dis = reinterpret_cast<TDrawItemStruct*>(m.LParam);
    // A missing structure or device context leaves the message unanswered.
    if (!dis || !dis->hDC)
        return;
    TCanvas own;
    // The local canvas shares the target of the canvas passed as hDC (see SendDrawItem). It takes
    // the control's font and colour, or the highlight colours for a selected item.
    own.AttachTo(dis->hDC);
    own.SetFont(*control->Font());
    own.Brush()->SetColor(control->Color());
    if (dis->itemState & ODS_SELECTED) {
        own.Brush()->SetColor(clHighlight);
        own.Font()->SetColor(clHighlightText);
    }
    // canvas_ points at the local canvas only while draw runs. The scope guard clears it on every
    // exit, a throw included, so it never outlives this frame.
    canvasSlot = &own;
    TScopeExit reset([&c = canvasSlot] { c = nullptr; });
    draw(static_cast<int>(dis->itemID), dis->rcItem,
         static_cast<TOwnerDrawState>(dis->itemState & 0xFF));
    // The focus rectangle is drawn after the item, so the item's own painting cannot cover it.
    if (dis->itemState & ODS_FOCUS)
        own.DrawFocusRect(dis->rcItem);
    m.Result = 1;
}

// Answers CN_MEASUREITEM; only a variable-height style asks for each item's height.
using TMeasureItemFn = std::function<void(int, int&)>;
void HandleMeasureItem(TMessage& m, bool variable, const TMeasureItemFn& measure) {
    auto* mis = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
    if (mis && variable) {
        int h = static_cast<int>(mis->itemHeight);
        measure(static_cast<int>(mis->itemID), h);
        // A negative height from the handler is stored as 0.
        mis->itemHeight = static_cast<uint32_t>(std::max(0, h));
    }
    // Answered with 1 even when the style is not variable; the structure is then left as it came.
    m.Result = 1;
}

// The item-list messages list and combo boxes share under their own numbers.
struct TItemMessages {
    // Message numbers for each operation; Err is the result for a bad index.
    uint32_t Add, Insert, Delete, Reset, Count, GetText, GetTextLen, Find, FindExact, Select,
        GetData, SetData;
    intptr_t Err;
};

constexpr TItemMessages ListBoxMessages{.Add = LB_ADDSTRING,
                                        .Insert = LB_INSERTSTRING,
                                        .Delete = LB_DELETESTRING,
                                        .Reset = LB_RESETCONTENT,
                                        .Count = LB_GETCOUNT,
                                        .GetText = LB_GETTEXT,
                                        .GetTextLen = LB_GETTEXTLEN,
                                        .Find = LB_FINDSTRING,
                                        .FindExact = LB_FINDSTRINGEXACT,
                                        .Select = LB_SELECTSTRING,
                                        .GetData = LB_GETITEMDATA,
                                        .SetData = LB_SETITEMDATA,
                                        .Err = LB_ERR};

constexpr TItemMessages ComboBoxMessages{.Add = CB_ADDSTRING,
                                         .Insert = CB_INSERTSTRING,
                                         .Delete = CB_DELETESTRING,
                                         .Reset = CB_RESETCONTENT,
                                         .Count = CB_GETCOUNT,
                                         .GetText = CB_GETLBTEXT,
                                         .GetTextLen = CB_GETLBTEXTLEN,
                                         .Find = CB_FINDSTRING,
                                         .FindExact = CB_FINDSTRINGEXACT,
                                         .Select = CB_SELECTSTRING,
                                         .GetData = CB_GETITEMDATA,
                                         .SetData = CB_SETITEMDATA,
                                         .Err = CB_ERR};

// Returns false for a message that is not one of the item-list messages.
bool HandleItemMessage(const TItemMessages& ids, TMessage& m, TStrings& items,
                       const std::function<void(int)>& setItemIndex) {
    const uint32_t msg = m.Msg;
    if (msg == ids.Add) {
        m.Result = items.Add(CopyText(m.LParam));
    } else if (msg == ids.Insert) {
        int i = static_cast<int>(m.WParam);
        // An index out of range, -1 included, appends: with 4 entries, -1 inserts at 4 and answers
        // 4.
        if (i < 0 || i > items.Count())
            i = items.Count();
        items.Insert(i, CopyText(m.LParam));
        m.Result = i;
    } else if (msg == ids.Delete) {
        int i = static_cast<int>(m.WParam);
        if (i < 0 || i >= items.Count()) {
            m.Result = ids.Err;
            return true;
        }
        items.Delete(i);
        // Answers with the number of entries left.
        m.Result = items.Count();
    } else if (msg == ids.Reset) {
        // Reset leaves m.Result as it was.
        items.Clear();
    } else if (msg == ids.Count) {
        m.Result = items.Count();
    } else if (msg == ids.GetText || msg == ids.GetTextLen) {
        int i = static_cast<int>(m.WParam);
        if (i < 0 || i >= items.Count()) {
            m.Result = ids.Err;
            return true;
        }
        // GetText copies into the caller's buffer through CopyOut; GetTextLen only measures.
        m.Result = msg == ids.GetText ? CopyOut(items.Get(i), m.LParam)
                                      : static_cast<intptr_t>(items.Get(i).size());
    } else if (msg == ids.Find || msg == ids.FindExact) {
        m.Result =
            FindPrefix(items, static_cast<int>(m.WParam), CopyText(m.LParam), msg == ids.FindExact);
    } else if (msg == ids.Select) {
        // Select always searches by prefix, never exactly, and moves the selection only when an
        // entry is found; the result is that index or -1.
        int i = FindPrefix(items, static_cast<int>(m.WParam), CopyText(m.LParam), false);
        if (i >= 0)
            setItemIndex(i);
        m.Result = i;
    } else if (msg == ids.GetData || msg == ids.SetData) {
        int i = static_cast<int>(m.WParam);
        if (i < 0 || i >= items.Count()) {
            m.Result = ids.Err;
            return true;
        }
        if (msg == ids.SetData)
            items.PutObject(i, reinterpret_cast<TObject*>(m.LParam));
        else
            m.Result = reinterpret_cast<intptr_t>(items.GetObject(i));
    } else {
        // Not an item message, so the caller goes on with its own handling.
        return false;
    }
    return true;
}

} // namespace

// Gives the item data of an entry as an integer, or 0 for an index out of range.
uintptr_t ItemDataAt(const TStrings& items, int index) {
    return index >= 0 && index < items.Count() ? reinterpret_cast<uintptr_t>(items.GetObject(index))
                                               : 0;
}

// Keeps a per-entry vector in step with a change to the entries. A new or replaced entry gets
// fill, Reset refills the vector to count entries, and changes with an index out of range are
// ignored.
void FollowItemChange(std::vector<int>& values, const TStringsChange& change, int count, int fill) {
    const int size = static_cast<int>(values.size());
    switch (change.Kind) {
    case TStringsChangeKind::Inserted:
        if (change.Index >= 0 && change.Index <= size)
            values.insert(values.begin() + change.Index, fill);
        break;
    case TStringsChangeKind::Deleted:
        if (change.Index >= 0 && change.Index < size)
            values.erase(values.begin() + change.Index);
        break;
    case TStringsChangeKind::Replaced:
        if (change.Index >= 0 && change.Index < size)
            values[static_cast<size_t>(change.Index)] = fill;
        break;
    case TStringsChangeKind::Exchanged:
        if (change.Index >= 0 && change.Index < size && change.Other >= 0 && change.Other < size)
            std::swap(values[static_cast<size_t>(change.Index)],
                      values[static_cast<size_t>(change.Other)]);
        break;
    case TStringsChangeKind::Moved:
        // Moved takes the value out and reinserts it at Other: [a, b, c] with Index 0 and Other 2
        // becomes [b, c, a].
        if (change.Index >= 0 && change.Index < size && change.Other >= 0 && change.Other < size) {
            int v = values[static_cast<size_t>(change.Index)];
            values.erase(values.begin() + change.Index);
            values.insert(values.begin() + change.Other, v);
        }
        break;
    case TStringsChangeKind::Reset:
        values.assign(static_cast<size_t>(count), fill);
        break;
    }
    // A vector that was out of step (it never is) is brought back to the entries' count.
    values.resize(static_cast<size_t>(count), fill);
}

// Paints one item into image. The viewport origin is shifted by the item rectangle's top-left, so
// a handler drawing at rcItem lands at the image's origin: an item at (0, 40) drawn at (0, 40)
// ends up at (0, 0).
void SendDrawItem(TWinControl* control, uint32_t ctlType, int index, QImage& image,
                  const TRect& rect, uint32_t state, uintptr_t itemData) {
    TCanvas canvas(&image);
    canvas.SetViewportOrg({-rect.Left, -rect.Top});
    TDrawItemStruct dis;
    dis.CtlType = ctlType;
    dis.CtlID = control->ControlId();
    dis.itemID = static_cast<uint32_t>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = control;
    // hDC carries the canvas itself; HandleDrawItem attaches its own canvas to it.
    dis.hDC = &canvas;
    dis.rcItem = rect;
    dis.itemData = itemData;
    SendOwnerDraw(control, WM_DRAWITEM, CN_DRAWITEM, &dis);
}

// Hands back the stored strings and empties the list, dropping the objects, with one Reset item
// change and one Changed. A list that is already empty returns an empty vector without notifying
// anyone.
std::vector<std::string> TControlStrings::TakeAndClear() {
    std::vector<std::string> taken;
    MakeStrings();
    if (items_.empty())
        return taken;
    taken.swap(items_);
    objects_ = {};
    ItemChanged(TStringsChangeKind::Reset);
    Changed();
    return taken;
}

// Redraw is switched off while updating and switched back on afterwards.
void TControlStrings::SetUpdateState(bool updating) {
    if (Control)
        Control->Perform(WM_SETREDRAW, updating ? 0 : 1, 0);
}

// ---------------------------------------------------------------- label

const TClassInfo& TCustomLabel::StaticClassInfo() {
    static const TClassInfo info("TCustomLabel", &TGraphicControl::StaticClassInfo(), {},
                                 "StdCtrls");
    return info;
}
const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info("TLabel", &TCustomLabel::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

// AdjustBounds does nothing when auto-size is off, so turning it off keeps the current size.
void TCustomLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool value) {
    transparent_ = value;
    Invalidate();
}

// Tries one line first; only a text wider than width is wrapped, at exactly width, with the height
// taken from the wrapped text. Both steps resize only when auto-size is on.
void TCustomLabel::FitWidth(int width) {
    WordWrap = false;
    AdjustBounds();
    if (Width() <= width)
        return;
    WordWrap = true;
    SetBounds(Left(), Top(), width, Height());
    AdjustBounds();
}

// Auto-sizes to one line. When that line is wider than width, the label is fixed at width (at
// least 1), ends in an ellipsis and shows its whole text as a hint. Returns whether the text was
// cut.
bool TCustomLabel::FitOneLine(int width) {
    WordWrap = false;
    SetAutoSize(true);
    const bool cut = Width() > width;
    EndEllipsis = cut;
    if (cut) {
        SetAutoSize(false);
        SetBounds(Left(), Top(), std::max(1, width), Height());
        SetHint(GetText());
        SetShowHint(true);
    }
    Invalidate();
    return cut;
}

void TCustomLabel::AdjustBounds() {
    // Measuring is skipped while loading and when auto-size is off.
    if (!autoSize_ || IsLoading())
        return;
    TCanvas canvas;
    canvas.SetFont(*Font());
    // A width of 0 without wrapping lets the text be measured on one line; with wrapping, the
    // current width is kept and only the height follows the text.
    TRect r = Rect(0, 0, WordWrap ? Width() : 0, 0);
    // An empty caption is measured as a space, so the label keeps one line's height instead of
    // collapsing.
    std::string text = GetText().empty() ? " " : GetText();
    canvas.DrawTextW(text, r,
                     DT_CALCRECT | DT_EXPANDTABS | (WordWrap ? DT_WORDBREAK : 0) |
                         (ShowAccelChar ? 0 : DT_NOPREFIX));
    int x = Left();
    // Right-justified labels keep their right edge: Left 100 and Width 80 with text 50 wide gives
    // x = 130.
    if (Alignment == TAlignment::taRightJustify)
        x = Left() + Width() - r.Width();
    SetBounds(x, Top(), r.Width(), r.Height());
}

bool TCustomLabel::HandleMessage(TMessage& m) {
    if (m.Msg == CM_DIALOGCHAR) {
        // The label's accelerator hands the focus to the control it names.
        if (FocusControl && IsControlAlive(FocusControl) && Enabled() && ShowAccelChar &&
            IsAccel(static_cast<uint32_t>(m.WParam), GetText()) && FocusControl->CanFocus()) {
            FocusControl->SetFocusFromKeyboard();
            m.Result = 1;
        }
        // The message counts as handled whether or not the accelerator matched; only a match sets
        // the result to 1.
        return true;
    }
    bool handled = TGraphicControl::HandleMessage(m);
    // Text and font changes are measured after the base has applied them.
    if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED || m.Msg == CM_PARENTFONTCHANGED)
        AdjustBounds();
    return handled;
}

void TCustomLabel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // A transparent label leaves the background as it is.
    if (!transparent_) {
        c->Brush()->SetColor(Color());
        c->FillRect(r);
    }
    // The text is drawn without filling behind it.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    uint32_t flags =
        DT_EXPANDTABS | (WordWrap ? DT_WORDBREAK : 0) | (ShowAccelChar ? 0 : DT_NOPREFIX);
    // The ellipsis needs a single line, so it is used only without wrapping.
    if (EndEllipsis && !WordWrap)
        flags |= DT_END_ELLIPSIS | DT_SINGLELINE;
    if (Alignment == TAlignment::taRightJustify)
        flags |= DT_RIGHT;
    else if (Alignment == TAlignment::taCenter)
        flags |= DT_CENTER;
    // For a middle or bottom layout, the text height is measured and the rectangle shifted down. A
    // client height of 30 with text 14 high moves it 8 for the middle and 16 for the bottom.
    if (Layout != TTextLayout::tlTop) {
        TRect calc = r;
        int h = c->DrawTextW(GetText(), calc, flags | DT_CALCRECT);
        int offset = Layout == TTextLayout::tlBottom ? r.Height() - h : (r.Height() - h) / 2;
        OffsetRect(r, 0, offset);
    }
    // Disabled text is drawn twice: first in the highlight colour one pixel down and right, then
    // in the shadow colour in place.
    if (!Enabled()) {
        TRect hr = r;
        OffsetRect(hr, 1, 1);
        c->Font()->SetColor(clBtnHighlight);
        c->DrawTextW(GetText(), hr, flags);
        c->Font()->SetColor(clBtnShadow);
    }
    c->DrawTextW(GetText(), r, flags);
}

// ---------------------------------------------------------------- buttons

const TClassInfo& TButtonControl::StaticClassInfo() {
    static const TClassInfo info("TButtonControl", &TWinControl::StaticClassInfo(), {}, "StdCtrls");
    return info;
}
const TClassInfo& TButton::StaticClassInfo() {
    static const TClassInfo info("TButton", &TButtonControl::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetColor(clBtnFace);
}

bool TButtonControl::HandleMessage(TMessage& m) {
    // The caption is shown through ShowCaption after the base has stored the new text.
    if (m.Msg == WM_SETTEXT) {
        TWinControl::HandleMessage(m);
        ShowCaption();
        return true;
    }
    // Wrapped, or cut to the width of a push button, the caption follows the size.
    if (m.Msg == WM_SIZE) {
        TWinControl::HandleMessage(m);
        ShowCaption();
        return true;
    }
    return TWinControl::HandleMessage(m);
}

void TButtonControl::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    ShowCaption();
}

void TButtonControl::ShowCaption() {
    // Nothing is done before the widget exists.
    if (!widget_)
        return;
    // A caption cut to the button's width is offered whole under the pointer; the Hint
    // property stays the caller's (see CaptionHint).
    captionCut_ = BvQt::SetButtonText(widget_, GetText(), wordWrap_ ? Width() : 0, Width());
}

// Empty unless the shown caption was cut; otherwise returns the caption with the accelerator marks
// removed, so "Save && &Close" gives "Save & Close". A single "&" at the very end is kept.
std::string TButtonControl::CaptionHint() const {
    if (!captionCut_)
        return {};
    // As the caption reads: "&&" shows one "&", a single "&" marks the accelerator.
    const std::string caption = GetText();
    std::string shown;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// Creates the widget first if needed, since the height is measured by it; wrapping uses the
// current width.
int TButtonControl::CaptionHeight() {
    HandleNeeded();
    return BvQt::ButtonCaptionHeight(widget_, GetText(), wordWrap_ ? Width() : 0);
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
}

bool TButton::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // The notification code is the high word of WParam; only BN_CLICKED clicks.
        if (((m.WParam >> 16) & 0xFFFF) == BN_CLICKED)
            Click();
        return true;
    case CM_DIALOGKEY:
        // Enter clicks the active button (the focused one, else the default one), Esc the
        // cancel button.
        if (((m.WParam == VK_RETURN && IsActive()) || (m.WParam == VK_ESCAPE && Cancel)) &&
            KeyDataToShiftState(m.LParam) == 0 && CanFocus()) {
            // Reached only with no shift keys held and with the button able to take focus.
            Click();
            m.Result = 1;
        }
        return true;
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<uint32_t>(m.WParam), GetText()) && CanFocus()) {
            Click();
            m.Result = 1;
        }
        return true;
    case WM_GETDLGCODE:
        // Reports itself as the default push button only while IsActive is true.
        m.Result = DLGC_BUTTON | (IsActive() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        // The button clicks through its own command; the mouse events still arrive.
        {
            // The coordinates are the signed low and high words of LParam, so positions left of or
            // above the button stay negative. The base handler is not called for these messages,
            // so no click is derived from the mouse here.
            TPoint p{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
            TShiftState s = KeysToShift(m.WParam);
            if (m.Msg == WM_LBUTTONDBLCLK)
                s |= ssDouble;
            if (m.Msg == WM_LBUTTONUP) {
                if (OnMouseUp)
                    OnMouseUp(this, TMouseButton::mbLeft, s, p.X, p.Y);
            } else if (OnMouseDown) {
                OnMouseDown(this, TMouseButton::mbLeft, s, p.X, p.Y);
            }
        }
        return true;
    default:
        return TButtonControl::HandleMessage(m);
    }
}

// When a button has the focus, only that button is active; with the focus elsewhere, or with no
// form, the Default button is.
bool TButton::IsActive() const {
    TCustomForm* form = ParentForm();
    TWinControl* focused = form ? form->FocusedControl() : nullptr;
    if (dynamic_cast<TButton*>(focused))
        return focused == this;
    return Default;
}

void TButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    // Default is read only when the window is created.
    params.Style |= Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::Click() {
    // The form's modal result is set before the base Click runs.
    if (TCustomForm* form = ParentForm(); form && ModalResult != 0)
        form->SetModalResult(ModalResult);
    TButtonControl::Click();
}

const TClassInfo& TCustomCheckBox::StaticClassInfo() {
    static const TClassInfo info("TCustomCheckBox", &TButtonControl::StaticClassInfo(),
                                 {BoolProp<TCustomCheckBox>("Checked", &TCustomCheckBox::Checked,
                                                            &TCustomCheckBox::SetChecked),
                                  EnumProp<TCustomCheckBox, TCheckBoxState>(
                                      "State", CheckBoxStateTypeInfo(), &TCustomCheckBox::State,
                                      &TCustomCheckBox::SetState)},
                                 "StdCtrls");
    return info;
}
const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info("TCheckBox", &TCustomCheckBox::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
}

bool TCustomCheckBox::HandleMessage(TMessage& m) {
    // Clears csClicked on button release, before the base handler sees the message.
    if (m.Msg == WM_LBUTTONUP)
        ControlState &= ~csClicked;
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_BUTTON;
        return true;
    }
    if (m.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<uint32_t>(m.WParam), GetText()) && CanFocus()) {
            SetFocus();
            // The accelerator steps the state: unchecked goes to checked; checked goes to grayed
            // when AllowGrayed, otherwise to unchecked; grayed goes to unchecked.
            SetState(state_ == TCheckBoxState::cbUnchecked ? TCheckBoxState::cbChecked
                     : state_ == TCheckBoxState::cbChecked && AllowGrayed
                         ? TCheckBoxState::cbGrayed
                         : TCheckBoxState::cbUnchecked);
            m.Result = 1;
        }
        return true;
    }
    return TButtonControl::HandleMessage(m);
}

const TClassInfo& TRadioButton::StaticClassInfo() {
    static const TClassInfo info(
        "TRadioButton", &TButtonControl::StaticClassInfo(),
        {BoolProp<TRadioButton>("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked)},
        "StdCtrls");
    return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
}

bool TRadioButton::HandleMessage(TMessage& m) {
    if (m.Msg == WM_LBUTTONUP)
        ControlState &= ~csClicked;
    if (m.Msg == WM_GETDLGCODE) {
        m.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
        return true;
    }
    if (m.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<uint32_t>(m.WParam), GetText()) && CanFocus()) {
            SetFocus();
            // An accelerator only checks a radio button; it never unchecks it.
            SetChecked(true);
            m.Result = 1;
        }
        return true;
    }
    return TButtonControl::HandleMessage(m);
}

// ---------------------------------------------------------------- edits

const TClassInfo& TCustomEdit::StaticClassInfo() {
    static const TClassInfo info(
        "TCustomEdit", &TWinControl::StaticClassInfo(),
        {StrProp<TCustomEdit>("Text", &TCustomEdit::GetText, &TCustomEdit::SetText)}, "StdCtrls");
    return info;
}
const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info("TEdit", &TCustomEdit::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    TabStop = true;
    SetBounds(0, 0, 121, 21);
}

// The base edit's text is the stored text_; the memo and the masked edit override this.
std::string TCustomEdit::GetText() const {
    return text_;
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // A one-line edit always scrolls sideways; the password and read-only styles follow
    // PasswordChar and the read-only flag when the window is created.
    params.Style |= ES_AUTOHSCROLL;
    if (PasswordChar)
        params.Style |= ES_PASSWORD;
    if (readOnly_)
        params.Style |= ES_READONLY;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

bool TCustomEdit::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case EM_SETRECT:
    case EM_SETRECTNP:
        // A null rectangle gives the edit its own formatting rectangle back.
        formatRect_ = m.LParam ? *reinterpret_cast<const TRect*>(m.LParam) : TRect{};
        if (widget_)
            BvQt::SetEditFormatRect(widget_, formatRect_, ClientWidth(), ClientHeight());
        return true;
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<TRect*>(m.LParam))
            *r = IsRectEmpty(formatRect_) ? ClientRect() : formatRect_;
        return true;
    case WM_CUT:
        BvQt::EditCommand(widget_, BvQt::TEditCommand::Cut);
        return true;
    case WM_COPY:
        BvQt::EditCommand(widget_, BvQt::TEditCommand::Copy);
        return true;
    case WM_PASTE:
        BvQt::EditCommand(widget_, BvQt::TEditCommand::Paste);
        return true;
    case WM_CLEAR:
        BvQt::EditCommand(widget_, BvQt::TEditCommand::Clear);
        return true;
    case WM_UNDO:
    case EM_UNDO:
        BvQt::EditCommand(widget_, BvQt::TEditCommand::Undo);
        // Undo answers 1 without reporting whether anything was undone.
        m.Result = 1;
        return true;
    case WM_GETDLGCODE:
        // A memo keeps Enter and Esc for itself; a one-line edit leaves them to the dialog.
        m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL |
                   (dynamic_cast<TCustomMemo*>(this) ? DLGC_WANTALLKEYS : 0);
        return true;
    case EM_SETREADONLY:
        SetReadOnly(m.WParam != 0);
        m.Result = 1;
        return true;
    case WM_SETTEXT:
        // WM_SETTEXT goes through SetText, so setting text by message behaves the same as setting
        // the property.
        SetText(CopyText(m.LParam));
        m.Result = 1;
        return true;
    default:
        return TWinControl::HandleMessage(m);
    }
}

const TClassInfo& TCustomMemo::StaticClassInfo() {
    static const TClassInfo info("TCustomMemo", &TCustomEdit::StaticClassInfo(),
                                 {StringsProp<TCustomMemo>("Lines", &TCustomMemo::Lines)},
                                 "StdCtrls");
    return info;
}
const TClassInfo& TMemo::StaticClassInfo() {
    static const TClassInfo info("TMemo", &TCustomMemo::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TControlStrings>()) {
    SetBounds(0, 0, 185, 89);
    lines_->Control = this;
    // Every change to Lines is pushed to the widget.
    lines_->OnChange = [this](TStrings&) { LinesToWidget(); };
}

TCustomMemo::~TCustomMemo() {
    // The lines' handler is cleared before the lines are destroyed with the memo, so their
    // teardown cannot call into a memo that is being destroyed. The pending free thread is then
    // waited for.
    Destroying();
    lines_->OnChange = nullptr;
    if (retiring_.joinable())
        retiring_.join();
}

// Each call starts a thread that first joins the thread started before it, then runs free. The
// frees therefore run one after another in call order, and since only the newest thread is held,
// joining it in the destructor waits for all of them.
void TCustomMemo::FreeOnWorker(std::function<void()> free) {
    retiring_ = std::thread([previous = std::move(retiring_), free = std::move(free)]() mutable {
        if (previous.joinable())
            previous.join();
        free();
    });
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    // Scroll bars and wrapping are window styles read by CreateParams, so a change recreates the
    // window.
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& params) {
    TCustomEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    // Lines are wrapped at the window's edge unless the edit scrolls sideways.
    if (!wordWrap_)
        params.Style |= ES_AUTOHSCROLL;
    else
        params.Style &= ~ES_AUTOHSCROLL;
    if (scrollBars_ == TScrollStyle::ssVertical || scrollBars_ == TScrollStyle::ssBoth)
        params.Style |= WS_VSCROLL;
    if (scrollBars_ == TScrollStyle::ssHorizontal || scrollBars_ == TScrollStyle::ssBoth)
        params.Style |= WS_HSCROLL;
}

std::string TCustomMemo::GetText() const {
    return lines_->Text();
}

void TCustomMemo::SetText(const std::string& text) {
    // Clearing a long text: its lines are freed on a worker (its document is freed in pieces
    // by the window).
    if (text.empty() && lines_->Count() > RetireLines) {
        // The taken strings move into the worker, which drops them there; the memo is empty as
        // soon as this returns.
        FreeOnWorker([lines = lines_->TakeAndClear()]() mutable { lines = {}; });
        return;
    }
    lines_->SetText(text);
}

bool TCustomMemo::HandleMessage(TMessage& m) {
    // WM_SETTEXT goes to the memo's SetText, so a cleared long text is also freed on the worker.
    if (m.Msg == WM_SETTEXT) {
        SetText(CopyText(m.LParam));
        m.Result = 1;
        return true;
    }
    return TCustomEdit::HandleMessage(m);
}

// ---------------------------------------------------------------- list box

const TClassInfo& TCustomListBox::StaticClassInfo() {
    static const TClassInfo info(
        "TCustomListBox", &TWinControl::StaticClassInfo(),
        {StringsProp<TCustomListBox>("Items", &TCustomListBox::Items),
         IntProp<TCustomListBox, int>("ItemIndex", &TCustomListBox::ItemIndex,
                                      &TCustomListBox::SetItemIndex)},
        "StdCtrls");
    return info;
}
const TClassInfo& TListBox::StaticClassInfo() {
    static const TClassInfo info("TListBox", &TCustomListBox::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TControlStrings>()) {
    // Its OnClick is the selection changing, not the mouse button going up.
    ControlStyle &= ~csClickEvents;
    TabStop = true;
    SetBounds(0, 0, 121, 97);
    items_->Control = this;
    // Item changes reach ItemsChanged one at a time.
    items_->OnItemChange = [this](TStrings&, const TStringsChange& c) { ItemsChanged(c); };
}

TCustomListBox::~TCustomListBox() {
    Destroying();
    // After this, item changes during teardown no longer reach the list box.
    items_->OnItemChange = nullptr;
    DestroyWnd();
}

void TCustomListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (sorted_)
        params.Style |= LBS_SORT;
    if (style_ == TListBoxStyle::lbOwnerDrawFixed)
        params.Style |= LBS_OWNERDRAWFIXED;
    else if (style_ == TListBoxStyle::lbOwnerDrawVariable)
        params.Style |= LBS_OWNERDRAWVARIABLE;
    if (multiSelect_)
        params.Style |= ExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::SetSorted(bool value) {
    // Also sorts the stored items; the style bit is read only by CreateParams.
    sorted_ = value;
    items_->SetSorted(value);
}

void TCustomListBox::Clear() {
    items_->Clear();
}

// Standard lists use the font's text height and owner-draw fixed lists use itemHeight_. Variable
// lists ask the handler once per item and cache the answer in heights_, where -1 marks an item not
// yet measured.
int TCustomListBox::MeasureItemHeight(int index) {
    if (style_ != TListBoxStyle::lbOwnerDrawVariable) {
        if (style_ == TListBoxStyle::lbStandard) {
            TCanvas c;
            c.SetFont(*Font());
            return c.TextHeight("Wg");
        }
        return itemHeight_;
    }
    if (index < 0 || index >= Count())
        return itemHeight_;
    // heights_ grows to the item count with new slots set to -1, so a newly added item is measured
    // on first use.
    heights_.resize(static_cast<size_t>(Count()), -1);
    int& height = heights_[static_cast<size_t>(index)];
    if (height < 0)
        height = SendMeasureItem(this, ODT_LISTBOX, index, itemHeight_, ItemDataAt(*items_, index));
    return height;
}

void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    // OnDrawItem is used only by owner-draw styles; a standard list draws its text itself.
    if (OnDrawItem && style_ != TListBoxStyle::lbStandard) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    // Virtual items are drawn from ItemText, since Items holds nothing.
    if (IsVirtual()) {
        canvas_->FillRect(rect);
        if (index >= 0 && index < Count())
            canvas_->TextOut(rect.Left + 2, rect.Top, ItemText(index));
        return;
    }
    DrawOwnerItemDefault(canvas_, rect, *items_, index);
}

void TCustomListBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

TStrings* TCustomListBox::VirtualItems() const {
    // Built from ItemText on the first call and then kept; later calls return the same copy.
    if (!virtualCopy_) {
        virtualCopy_ = std::make_unique<TStringList>();
        virtualCopy_->Reserve(Count());
        for (int i = 0; i < Count(); ++i)
            virtualCopy_->Add(ItemText(i));
    }
    return virtualCopy_.get();
}

std::string TCustomListBox::ItemText(int index) const {
    std::string text;
    // An index out of range gives an empty string, and so does a virtual list without OnData.
    if (index < 0 || index >= Count())
        return text;
    if (!IsVirtual())
        return (*items_)[index];
    if (OnData)
        OnData(const_cast<TCustomListBox*>(this), index, text);
    return text;
}

bool TCustomListBox::HandleMessage(TMessage& m) {
    if (IsVirtual()) {
        // The stored Items are empty: the count and the texts are the virtual items'.
        switch (m.Msg) {
        case LB_GETCOUNT:
            m.Result = Count();
            return true;
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
            const int i = static_cast<int>(m.WParam);
            if (i < 0 || i >= Count()) {
                m.Result = LB_ERR;
                return true;
            }
            const std::string text = ItemText(i);
            m.Result =
                m.Msg == LB_GETTEXT ? CopyOut(text, m.LParam) : static_cast<intptr_t>(text.size());
            return true;
        }
        default:
            break;
        }
    }
    // The shared item messages come next; in a virtual list, LB_GETCOUNT and LB_GETTEXT never
    // reach them.
    if (HandleItemMessage(ListBoxMessages, m, *items_, [this](int i) { SetItemIndex(i); }))
        return true;
    switch (m.Msg) {
    case CN_DRAWITEM:
        HandleDrawItem(this, m, canvas_,
                       [this](int i, TRect r, TOwnerDrawState st) { DrawItem(i, r, st); });
        return true;
    case CN_MEASUREITEM:
        HandleMeasureItem(m, style_ == TListBoxStyle::lbOwnerDrawVariable,
                          [this](int i, int& h) { MeasureItem(i, h); });
        return true;
    case CN_COMMAND:
        // A selection change fires Click and a double click fires DblClick, both read from the
        // notification's high word.
        if (((m.WParam >> 16) & 0xFFFF) == LBN_SELCHANGE)
            Click();
        if (((m.WParam >> 16) & 0xFFFF) == LBN_DBLCLK)
            DblClick();
        return true;
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case LB_GETCURSEL:
        m.Result = ItemIndex();
        return true;
    case LB_SETCURSEL:
        SetItemIndex(static_cast<int>(m.WParam));
        // The result is the index asked for, or LB_ERR when it is outside the items; SetItemIndex
        // is called either way.
        m.Result = static_cast<int>(m.WParam) < 0 || static_cast<int>(m.WParam) >= Count()
                       ? LB_ERR
                       : static_cast<int64_t>(m.WParam);
        return true;
    case LB_GETSEL: {
        int i = static_cast<int>(m.WParam);
        m.Result = i < 0 || i >= Count() ? LB_ERR : (Selected(i) ? 1 : 0);
        return true;
    }
    case LB_SETSEL: {
        // The index is in LParam, not WParam; -1 selects or deselects every item at once.
        int i = static_cast<int>(m.LParam);
        if (i == -1)
            SetSelectedRange(0, Count() - 1, m.WParam != 0);
        else if (i >= 0 && i < Count())
            SetSelected(i, m.WParam != 0);
        else
            m.Result = LB_ERR;
        return true;
    }
    case LB_GETSELCOUNT:
        m.Result = SelCount();
        return true;
    case LB_GETTOPINDEX:
        m.Result = TopIndex();
        return true;
    case LB_SETTOPINDEX:
        SetTopIndex(static_cast<int>(m.WParam));
        return true;
    case LB_SETITEMHEIGHT: {
        // A variable-height list sets the height of the one item named.
        int i = static_cast<int>(m.WParam);
        // Only the low 16 bits of LParam carry the height.
        int h = static_cast<int>(m.LParam & 0xFFFF);
        if (style_ != TListBoxStyle::lbOwnerDrawVariable) {
            SetItemHeight(h);
        } else if (i >= 0 && i < Count() && h > 0) {
            heights_.resize(static_cast<size_t>(Count()), -1);
            // Heights are capped at 255, so 300 is stored as 255; Relayout then starts at the
            // changed item.
            heights_[static_cast<size_t>(i)] = std::min(h, 255);
            Relayout(i);
        } else {
            m.Result = LB_ERR;
        }
        return true;
    }
    case LB_GETITEMHEIGHT: {
        int i = static_cast<int>(m.WParam);
        // Variable lists report the item's measured height, or LB_ERR for a bad index; otherwise,
        // or with no items, the common itemHeight_ is reported.
        if (style_ == TListBoxStyle::lbOwnerDrawVariable && Count() > 0)
            m.Result = i >= 0 && i < Count() ? MeasureItemHeight(i) : LB_ERR;
        else
            m.Result = itemHeight_;
        return true;
    }
    case LB_SETHORIZONTALEXTENT:
        if (horizontalExtent_ != static_cast<int>(m.WParam)) {
            // Negative extents are stored as 0.
            horizontalExtent_ = std::max(0, static_cast<int>(m.WParam));
            Relayout();
        }
        return true;
    case LB_GETHORIZONTALEXTENT:
        m.Result = horizontalExtent_;
        return true;
    case LB_GETITEMRECT:
        // A null rectangle pointer is skipped, but the result is 1 either way.
        if (auto* r = reinterpret_cast<TRect*>(m.LParam))
            *r = ItemRect(static_cast<int>(m.WParam));
        m.Result = 1;
        return true;
    default:
        return TWinControl::HandleMessage(m);
    }
}

// ---------------------------------------------------------------- combo box

const TClassInfo& TCustomComboBox::StaticClassInfo() {
    static const TClassInfo info(
        "TCustomComboBox", &TWinControl::StaticClassInfo(),
        {StringsProp<TCustomComboBox>("Items", &TCustomComboBox::Items),
         StrProp<TCustomComboBox>("Text", &TCustomComboBox::GetText, &TCustomComboBox::SetText),
         IntProp<TCustomComboBox, int>("ItemIndex", &TCustomComboBox::ItemIndex,
                                       &TCustomComboBox::SetItemIndex)},
        "StdCtrls");
    return info;
}
const TClassInfo& TComboBox::StaticClassInfo() {
    static const TClassInfo info("TComboBox", &TCustomComboBox::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TControlStrings>()) {
    TabStop = true;
    SetBounds(0, 0, 145, 21);
    items_->Control = this;
    // Each item change is mirrored to the widget as it happens.
    items_->OnItemChange = [this](TStrings&, const TStringsChange& c) { ItemsToWidget(c); };
}

TCustomComboBox::~TCustomComboBox() {
    Destroying();
    items_->OnItemChange = nullptr;
    DestroyWnd();
}

void TCustomComboBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    // Every owner-draw style is also a drop-down list, so an owner-drawn combo box has no edit
    // field.
    params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
    switch (style_) {
    case TComboBoxStyle::csDropDown:
        params.Style |= CBS_DROPDOWN;
        break;
    case TComboBoxStyle::csSimple:
        params.Style |= CBS_SIMPLE;
        break;
    case TComboBoxStyle::csDropDownList:
        params.Style |= CBS_DROPDOWNLIST;
        break;
    case TComboBoxStyle::csOwnerDrawFixed:
        params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
        break;
    case TComboBoxStyle::csOwnerDrawVariable:
        params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE;
        break;
    }
    if (sorted_)
        params.Style |= CBS_SORT;
}

void TCustomComboBox::SetItemHeight(int height) {
    // Zero and negative heights are ignored.
    if (height > 0)
        itemHeight_ = height;
}

void TCustomComboBox::SetSorted(bool value) {
    sorted_ = value;
    items_->SetSorted(value);
}

// Non-owner-draw styles use the font's text height plus 2, owner-draw fixed uses itemHeight_, and
// variable asks the handler on every call, without the list box's cache.
int TCustomComboBox::MeasureItemHeight(int index) {
    if (style_ != TComboBoxStyle::csOwnerDrawVariable) {
        if (style_ == TComboBoxStyle::csOwnerDrawFixed)
            return itemHeight_;
        TCanvas c;
        c.SetFont(*Font());
        return c.TextHeight("Wg") + 2;
    }
    return SendMeasureItem(this, ODT_COMBOBOX, index, itemHeight_, ItemDataAt(*items_, index));
}

void TCustomComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    bool ownerDraw =
        style_ == TComboBoxStyle::csOwnerDrawFixed || style_ == TComboBoxStyle::csOwnerDrawVariable;
    // As in the list box, OnDrawItem serves only the owner-draw styles.
    if (OnDrawItem && ownerDraw) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    DrawOwnerItemDefault(canvas_, rect, *items_, index);
}

void TCustomComboBox::MeasureItem(int index, int& height) {
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TCustomComboBox::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::Select() {
    if (OnSelect)
        OnSelect(this);
}

void TCustomComboBox::DropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

bool TCustomComboBox::HandleMessage(TMessage& m) {
    // Item messages are handled first and return at once.
    if (HandleItemMessage(ComboBoxMessages, m, *items_, [this](int i) { SetItemIndex(i); }))
        return true;
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return true;
    case CN_DRAWITEM:
        HandleDrawItem(this, m, canvas_,
                       [this](int i, TRect r, TOwnerDrawState st) { DrawItem(i, r, st); });
        return true;
    case CN_MEASUREITEM:
        HandleMeasureItem(m, style_ == TComboBoxStyle::csOwnerDrawVariable,
                          [this](int i, int& h) { MeasureItem(i, h); });
        return true;
    case CB_GETCURSEL:
        m.Result = ItemIndex();
        return true;
    case CB_SETCURSEL:
        SetItemIndex(static_cast<int>(m.WParam));
        // The answer is the index actually selected afterwards, not the one asked for.
        m.Result = ItemIndex();
        return true;
    case CB_SETITEMHEIGHT:
        // The height is taken from LParam; zero or negative is ignored, and no result is set.
        SetItemHeight(static_cast<int>(m.LParam));
        return true;
    case CB_GETITEMHEIGHT:
        m.Result = itemHeight_;
        return true;
    case CN_COMMAND:
        // The user chose an item in the list (the mouse, or a key on the closed box).
        if (((m.WParam >> 16) & 0xFFFF) == CBN_SELCHANGE) {
            // Change runs before Select, so OnChange sees the new selection first.
            Change();
            Select();
        }
        return true;
    case EM_SETREADONLY:
        // Read-only applies only to the edit part; the flag is kept for ApplyEditReadOnly.
        editReadOnly_ = m.WParam != 0;
        ApplyEditReadOnly();
        m.Result = 1;
        return true;
    case CM_FONTCHANGED:
        // The base applies the new font first; then its colour is passed on.
        TWinControl::HandleMessage(m);
        ApplyFontColor();
        return true;
    case CB_SHOWDROPDOWN:
        SetDroppedDown(m.WParam != 0);
        m.Result = 1;
        return true;
    case CB_GETDROPPEDSTATE:
        m.Result = DroppedDown() ? 1 : 0;
        return true;
    case WM_SETTEXT:
        SetText(CopyText(m.LParam));
        m.Result = 1;
        return true;
    default:
        return TWinControl::HandleMessage(m);
    }
}

// ---------------------------------------------------------------- group box

const TClassInfo& TCustomGroupBox::StaticClassInfo() {
    static const TClassInfo info("TCustomGroupBox", &TCustomControl::StaticClassInfo(), {},
                                 "StdCtrls");
    return info;
}
const TClassInfo& TGroupBox::StaticClassInfo() {
    static const TClassInfo info("TGroupBox", &TCustomGroupBox::StaticClassInfo(), {}, "StdCtrls");
    return info;
}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    // Other controls can be placed inside the group box.
    ControlStyle |= csAcceptsControls;
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 105);
}

// The client area starts one text height down, below the caption, and is inset 2 pixels on the
// other sides. A 185 by 105 box with text 13 high gives (2, 13, 183, 103); the max calls keep a
// small box from turning inside out.
TRect TCustomGroupBox::ClientRect() const {
    TCanvas c;
    c.SetFont(*Font());
    int h = c.TextHeight("0");
    return Rect(2, h, std::max(2, Width() - 2), std::max(h, Height() - 2));
}

void TCustomGroupBox::Paint() {
    TCanvas* c = Canvas();
    int h = c->TextHeight("0");
    // The frame's top edge runs through the middle of the caption line.
    TRect r = Rect(0, h / 2 - 1, Width(), Height());
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    TRect frame = r;
    DrawEdge(c, &frame, EDGE_ETCHED, BF_RECT);
    std::string text = GetText();
    if (!text.empty()) {
        TRect tr = Rect(8, 0, 0, h);
        // The caption is measured starting 8 pixels in from the left.
        c->DrawTextW(text, tr, DT_CALCRECT | DT_SINGLELINE);
        // A caption longer than the box's top edge ends in "…" before the frame's corner.
        const bool cut = tr.Right > Width() - 8;
        // A cut caption ends at Width - 8 and is always at least 1 pixel wide: a box 100 wide with
        // the caption ending at 120 gets Right = 92.
        if (cut)
            tr.Right = std::max(tr.Left + 1, Width() - 8);
        c->Brush()->SetColor(Color());
        // The caption's background, one pixel wider on each side, is filled so the frame line is
        // broken under the text.
        c->FillRect(Rect(tr.Left - 1, tr.Top, tr.Right + 1, tr.Bottom));
        c->Brush()->SetStyle(TBrushStyle::bsClear);
        c->DrawTextW(text, tr, DT_SINGLELINE | (cut ? DT_END_ELLIPSIS : 0));
    }
}
