// The control: messages, bounds, visibility, colours and fonts, hints, and the
// graphic control that draws on its parent.
#include "Controls.h"
#include "ActnList.h"
#include "ControlsInternal.h"

#include "Forms.h"
#include "Menus.h"
#include "PublishedTypes.h"
#include "ScopeExit.h"
#include "ShellAPI.h"
#include "SysUtils.h"
#include "TextCodec.h"
#include "WinApi.h"
#include "WindowRegistry.h"
#include "qt/WidgetBinding.h"

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace BvControlsDrag;

std::string GetShortHint(const std::string& hint) {
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

int ShiftStateToKeyData(TShiftState shift) {
    int data = 0;
    if (shift & ssAlt)
        data |= 0x20000000;
    if (shift & ssCtrl)
        data |= 0x10000000;
    if (shift & ssShift)
        data |= 0x08000000;
    return data;
}

TShiftState KeyDataToShiftState(intptr_t keyData) {
    TShiftState s = 0;
    if (keyData & 0x20000000)
        s |= ssAlt;
    if (keyData & 0x10000000)
        s |= ssCtrl;
    if (keyData & 0x08000000)
        s |= ssShift;
    return s;
}

TShiftState KeysToShift(intptr_t keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    return s;
}

// Only the first single "&" decides: a doubled "&&" is a literal ampersand and is skipped, and the
// loop returns on the first real marker. For example, "Save &As" with key 'a' compares "A" with
// "A" and is true. A "&" that is the caption's last character is never examined, because the loop
// stops one short of the end.
bool IsAccel(uint32_t key, const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // The accelerator is the whole UTF-8 character after the "&".
        auto lead = static_cast<unsigned char>(caption[i + 1]);
        // The lead byte gives the UTF-8 length: 0xF0 and up is 4 bytes, 0xE0 is 3, 0xC0 is 2, and
        // anything lower is 1. If the caption ends early, substr clamps, so a truncated character
        // compares as its remaining bytes.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::string accel = caption.substr(i + 1, length);
        // The key is read as one UTF-16 code unit, so only characters inside the basic plane can
        // ever match.
        std::string typed = Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(key)));
        // Both sides are upper-cased, so "&a" and the typed 'A' count as the same accelerator.
        return AnsiUpperCase(accel) == AnsiUpperCase(typed);
    }
    return false;
}

// A control counts as its own child, and the walk follows Parent() up to the top; a null child
// gives false.
bool IsChildOf(const TControl* child, const TControl* parent) {
    for (const TControl* c = child; c; c = c->Parent())
        if (c == parent)
            return true;
    return false;
}

// ---------------------------------------------------------------- TControl

const TClassInfo& TControl::StaticClassInfo() {
    // The published-property table is built once, on first call. Caption maps to GetText/SetText,
    // so setting Caption by name goes through WM_SETTEXT and CM_TEXTCHANGED like any text change.
    static const TClassInfo info(
        "TControl", &TComponent::StaticClassInfo(),
        {StrProp<TControl>("Caption", &TControl::GetText, &TControl::SetText),
         StrProp<TControl>("Hint", &TControl::Hint, &TControl::SetHint),
         IntProp<TControl, int>("Left", &TControl::Left, &TControl::SetLeft),
         IntProp<TControl, int>("Top", &TControl::Top, &TControl::SetTop),
         IntProp<TControl, int>("Width", &TControl::Width, &TControl::SetWidth),
         IntProp<TControl, int>("Height", &TControl::Height, &TControl::SetHeight),
         BoolProp<TControl>("Visible", &TControl::Visible, &TControl::SetVisible),
         BoolProp<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled),
         BoolProp<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint),
         EnumProp<TControl, TAlign>("Align", AlignTypeInfo(), &TControl::Align,
                                    &TControl::SetAlign),
         IntProp<TControl, TColor>("Color", &TControl::Color, &TControl::SetColor),
         ObjProp<TControl, TFont>("Font", &TControl::Font)},
        "Controls");
    return info;
}

// Any change to the font object clears parentFont_ before CM_FONTCHANGED repaints. This is why the
// CM_PARENTFONTCHANGED handler sets parentFont_ back to true after copying the parent's font.
TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    RegisterControl(this);
    WindowProc = [this](TMessage& m) { WndProc(m); };
    font_->OnChange = [this](TGraphicsObject&) {
        parentFont_ = false;
        Perform(CM_FONTCHANGED, 0, 0);
    };
}

// The control is unregistered first, then the global capture and drag records drop it, so no later
// mouse or drag message reaches a freed control.
TControl::~TControl() {
    UnregisterControl(this);
    Destroying();
    if (gCapture == this)
        gCapture = nullptr;
    if (gDrag.Source == this) {
        // The drag dies with its source, and with it the drag object it made.
        TDragRun d = gDrag;
        gDrag = {};
        BvQt::SetDragCursor(crDefault);
        EndDragImages(d);
        if (d.OwnsObject)
            delete d.Object;
    }
    if (gDrag.Target == this)
        gDrag.Target = nullptr;
    if (parent_)
        parent_->RemoveControl(this);
}

// When the popup menu or the linked action is freed, the control forgets it. For the action,
// SetAction(nullptr) also destroys the link.
void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == popupMenu_)
        popupMenu_ = nullptr;
    if (operation == TOperation::opRemove && actionLink_ && component == actionLink_->Action())
        SetAction(nullptr);
}

TSysLocale SysLocale;

// With parentBiDiMode_ set, the mode comes from the parent chain, and a control without a parent
// takes the Application's mode. It uses its own stored mode only when there is no Application.
TBiDiMode TControl::BiDiMode() const {
    if (!parentBiDiMode_)
        return biDiMode_;
    if (parent_)
        return parent_->BiDiMode();
    return Application ? Application->BiDiMode : biDiMode_;
}

// An explicit assignment always detaches from the parent's mode, even when the value is unchanged.
void TControl::SetBiDiMode(TBiDiMode value) {
    parentBiDiMode_ = false;
    if (value == biDiMode_)
        return;
    biDiMode_ = value;
    Invalidate();
}

// Turning inheritance off first stores the currently inherited mode, so the visible direction does
// not jump.
void TControl::SetParentBiDiMode(bool value) {
    if (value == parentBiDiMode_)
        return;
    if (!value)
        biDiMode_ = BiDiMode();
    parentBiDiMode_ = value;
    Invalidate();
}

bool TControl::UseRightToLeftAlignment() const {
    return SysLocale.MiddleEast && BiDiMode() == TBiDiMode::bdRightToLeft;
}

namespace {
// The framework's rounding of a scaled length: to the nearest, halves away from zero.
int ScaleLength(int value, int m, int d) {
    // A zero divisor leaves the length unchanged instead of dividing by zero.
    if (d == 0)
        return value;
    const int64_t v = static_cast<int64_t>(value) * m;
    // The product is computed in 64 bits so that value*m cannot overflow. For example, value 3, m
    // 1, d 2 gives v=3 and q=(6+2)/4=2, so 1.5 becomes 2. For value -3 the sign test makes it -2.
    const int64_t q = (std::abs(v) * 2 + std::abs(d)) / (2 * static_cast<int64_t>(std::abs(d)));
    return static_cast<int>(((v < 0) != (d < 0)) ? -q : q);
}
} // namespace

// Equal factors change nothing. Bounds are scaled in one SetBounds call, and the font height is
// scaled only when the control has its own font.
void TControl::ChangeScale(int m, int d) {
    if (m == d)
        return;
    SetBounds(ScaleLength(left_, m, d), ScaleLength(top_, m, d), ScaleLength(width_, m, d),
              ScaleLength(height_, m, d));
    if (!parentFont_)
        font_->SetHeight(ScaleLength(font_->Height(), m, d));
}

TBasicAction* TControl::Action() const {
    return actionLink_ ? actionLink_->Action() : nullptr;
}

// A null action removes the free notification and destroys the link. Otherwise the link is made on
// first use, the previous action's notification is withdrawn, and OnChange is set again for the
// new action. checkDefaults is on while loading, so values already stored on the control are kept.
void TControl::SetAction(TBasicAction* value) {
    if (!value) {
        if (actionLink_ && actionLink_->Action())
            actionLink_->Action()->RemoveFreeNotification(this);
        actionLink_.reset();
        return;
    }
    if (value == Action())
        return;
    if (!actionLink_)
        actionLink_ = CreateActionLink();
    if (actionLink_->Action())
        actionLink_->Action()->RemoveFreeNotification(this);
    actionLink_->SetAction(value);
    // The sender check ignores change notices that come from an action no longer linked.
    actionLink_->OnChange = [this](TObject* sender) {
        if (actionLink_ && sender == actionLink_->Action())
            ActionChange(sender, false);
    };
    ActionChange(value, IsLoading());
    value->FreeNotification(this);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
    return std::make_unique<TControlActionLink>(this);
}

// With checkDefaults, each field takes the action's value only while it still holds its default.
// Those defaults are an empty Caption or one equal to Name, Enabled true, HelpContext 0, an empty
// Hint, and Visible true.
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    // A control without csSetCaption (an edit: its text is its content) keeps its text.
    if ((ControlStyle & csSetCaption) &&
        (!checkDefaults || Caption().empty() || Caption() == Name()))
        SetCaption(action->Caption());
    if (!checkDefaults || Enabled())
        SetEnabled(action->Enabled());
    if (!checkDefaults || HelpContext == 0)
        HelpContext = action->HelpContext();
    if (!checkDefaults || Hint().empty())
        SetHint(action->Hint());
    if (!checkDefaults || Visible())
        SetVisible(action->Visible());
}

namespace {
// The innermost watch of this thread. Each watch links to the one it replaced through outer_, so
// watches must end in the reverse order of their creation, as scoped objects do.
thread_local TMessageTakenWatch* gTakenWatch = nullptr;
} // namespace

TMessageTakenWatch::TMessageTakenWatch() : outer_(gTakenWatch) {
    gTakenWatch = this;
}

TMessageTakenWatch::~TMessageTakenWatch() {
    gTakenWatch = outer_;
}

// watched_ names the message for the length of the call and is restored on exit, even when the
// call throws. This lets a watch be used again inside its own Perform.
intptr_t TMessageTakenWatch::Perform(TControl* control, TMessage& message) {
    const TMessage* before = watched_;
    watched_ = &message;
    TScopeExit restore([w = this, m = before] { w->watched_ = m; });
    return control->Perform(message);
}

intptr_t TMessageTakenWatch::Perform(TControl* control, uint32_t msg, intptr_t wParam,
                                     intptr_t lParam) {
    TMessage m{msg, static_cast<uint64_t>(wParam), lParam, 0};
    return Perform(control, m);
}

// The match is by address, so a copy of the watched message is not noticed. The search starts at
// the innermost watch and marks only the first that matches.
void NoteMessageTakenByHook(const TMessage& message) {
    // Only the message an input event is waiting on counts, not one a handler sent meanwhile.
    for (TMessageTakenWatch* w = gTakenWatch; w; w = w->outer_)
        if (w->watched_ == &message) {
            w->taken_ = true;
            return;
        }
}

intptr_t TControl::Perform(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    TMessage m{msg, static_cast<uint64_t>(wParam), lParam, 0};
    return Perform(m);
}

intptr_t TControl::Perform(TMessage& message) {
    // A copy: the procedure may free the control, and with it WindowProc.
    TWndMethod proc = WindowProc;
    if (proc)
        proc(message);
    return message.Result;
}

// While this control is the drag source, a mouse move only moves the drag, and the left button's
// release ends it. A left press on an automatic-drag control starts a pending drag and is not
// dispatched at all.
void TControl::WndProc(TMessage& message) {
    if (IsMouseMsg(message.Msg)) {
        if (gDrag.Source == this) {
            TPoint p{LoWordSigned(message.LParam), HiWordSigned(message.LParam)};
            if (message.Msg == WM_MOUSEMOVE) {
                DragMoveTo(ClientToScreen(p));
                return;
            }
            if (message.Msg == WM_LBUTTONUP) {
                // The held double click is replayed only if the pointer never started the drag. It
                // is replayed after CompleteDrag: the double click first, then this release. Each
                // step checks that the control still exists, because a handler may free it.
                const bool dblClick = gDrag.HeldDblClick && !gDrag.Started;
                TMessage held = gDrag.DblClick;
                gDrag.Pos = ClientToScreen(p);
                CompleteDrag(true);
                if (dblClick && IsControlAlive(this)) {
                    Dispatch(held);
                    if (IsControlAlive(this))
                        Dispatch(message);
                }
                return;
            }
        }
        // A quick second press is a double click to the system, yet the user may mean to
        // drag what the first one chose: it waits for the pointer like any press.
        if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) &&
            DragMode == TDragMode::dmAutomatic) {
            BeginDrag(false);
            // The double click is kept in the drag record so that, if no drag follows, the release
            // can deliver it late.
            if (message.Msg == WM_LBUTTONDBLCLK && gDrag.Source == this && !gDrag.Started) {
                gDrag.HeldDblClick = true;
                gDrag.DblClick = message;
            }
            return;
        }
    }
    Dispatch(message);
}

void TControl::Dispatch(TMessage& message) {
    if (!HandleMessage(message))
        DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage&) {}

// Returning false passes the message to DefaultHandler. Derived classes override this and call the
// base for what they leave alone.
bool TControl::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
        WMMouse(m);
        return true;
    case WM_CONTEXTMENU:
        WMContextMenu(m);
        return true;
    case CM_HITTEST:
        CMHitTest(m);
        return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        CMMouseEnterLeave(m);
        return true;
    case CM_DRAG:
        CMDrag(m);
        return true;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        return true;
    case CM_VISIBLECHANGED:
        if (parent_)
            parent_->Realign();
        // Shown or hidden, the place the control covers is painted again: a hidden control
        // must not stay on the screen until something else paints over it.
        if (parent_ && parent_->HandleAllocated())
            BvQt::InvalidateRect(parent_->ClientWidget(), BoundsRect());
        return true;
    case CM_PARENTFONTCHANGED:
        if (parentFont_ && parent_) {
            // Assign fires the font's OnChange, which clears parentFont_; the flag is restored so
            // the font keeps following the parent.
            font_->Assign(*parent_->Font());
            parentFont_ = true;
        }
        return true;
    case CM_PARENTCOLORCHANGED:
        if (parentColor_ && parent_) {
            // SetColor clears parentColor_, so the flag is set back to keep inheriting.
            SetColor(parent_->Color());
            parentColor_ = true;
        }
        return true;
    case CM_PARENTSHOWHINTCHANGED:
        if (parentShowHint_ && parent_) {
            // SetShowHint clears parentShowHint_, so it is set back here for the same reason.
            SetShowHint(parent_->ShowHint());
            parentShowHint_ = true;
        }
        return true;
    case WM_SETTEXT:
        // LParam carries a NUL-terminated char string, or null for an empty text. The text is
        // copied into text_.
        text_ = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
        m.Result = 1;
        return true;
    default:
        return false;
    }
}

void TControl::WMMouse(TMessage& m) {
    TPoint p{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
    TShiftState shift = KeysToShift(m.WParam);
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A left press captures the mouse when csCaptureMouse is set and marks csClicked. Only a
        // release inside the client area while that mark stands becomes a Click, so releasing
        // outside cancels it.
        if (ControlStyle & csCaptureMouse)
            SetMouseCapture(true);
        if (ControlStyle & csClickEvents)
            ControlState |= csClicked;
        if (m.Msg == WM_LBUTTONDBLCLK) {
            if (ControlStyle & csDoubleClicks)
                DblClick();
            // DblClick fires before MouseDown, and MouseDown then sees ssDouble in its shift
            // state.
            shift |= ssDouble;
        }
        MouseDown(TMouseButton::mbLeft, shift, p.X, p.Y);
        break;
    case WM_LBUTTONUP:
        if (ControlStyle & csCaptureMouse)
            SetMouseCapture(false);
        if (ControlState & csClicked) {
            ControlState &= ~csClicked;
            if (PtInRect(ClientRect(), p))
                Click();
        }
        MouseUp(TMouseButton::mbLeft, shift, p.X, p.Y);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        MouseDown(TMouseButton::mbRight, shift, p.X, p.Y);
        break;
    case WM_RBUTTONUP:
        MouseUp(TMouseButton::mbRight, shift, p.X, p.Y);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(TMouseButton::mbMiddle, shift, p.X, p.Y);
        break;
    case WM_MBUTTONUP:
        MouseUp(TMouseButton::mbMiddle, shift, p.X, p.Y);
        break;
    case WM_MOUSEMOVE:
        MouseMove(shift, p.X, p.Y);
        break;
    }
}

// Three chances, in order: OnContextPopup may take the request; then the own popup menu with
// AutoPopup shows at the screen point; otherwise the parent gets the same message, so a child
// without a menu shows its parent's.
void TControl::WMContextMenu(TMessage& m) {
    TPoint screen{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, ScreenToClient(screen), handled);
    if (handled) {
        m.Result = 1;
        return;
    }
    if (popupMenu_ && popupMenu_->AutoPopup) {
        popupMenu_->PopupComponent = this;
        popupMenu_->Popup(screen.X, screen.Y);
        m.Result = 1;
        return;
    }
    if (parent_)
        m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
}

void TControl::CMHitTest(TMessage& m) {
    m.Result = 1;
}

void TControl::CMMouseEnterLeave(TMessage& m) {
    // The first control to get the message puts itself in LParam, and each parent passes it on
    // unchanged. Every ancestor thus learns which descendant the pointer entered or left.
    if (parent_)
        parent_->Perform(m.Msg, 0, m.LParam ? m.LParam : reinterpret_cast<intptr_t>(this));
}

// Making a control its own parent throws. Otherwise it leaves the old parent's list before joining
// the new one.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_)
        return;
    if (parent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_)
        parent_->RemoveControl(this);
    if (parent)
        parent->InsertControl(this);
}

// Negative sizes become 0. The parent repaints the old area before the move and Invalidate
// repaints the new one afterwards. An aligned control has its parent realign it, and Resize fires
// only when width or height actually changed.
void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_)
        return;
    bool resized = width != width_ || height != height_;
    if (parent_ && Visible())
        parent_->Invalidate();
    left_ = left;
    top_ = top;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (parent_ && align_ != TAlign::alNone)
        parent_->AlignControls(this);
    Invalidate();
    if (resized)
        Resize();
}

// Without a widget, the origin is the sum of the lefts and tops up the parent chain; a top-level
// control is its own left and top.
TPoint TControl::ClientOrigin() const {
    if (!parent_)
        return {left_, top_};
    TPoint o = parent_->ClientOrigin();
    return {o.X + left_, o.Y + top_};
}

TPoint TWinControl::ClientOrigin() const {
    // Once there is a widget, Qt knows where it is: under a menu bar, inside a frame, after
    // the window was moved.
    if (widget_)
        return BvQt::GlobalClientOrigin(const_cast<TWinControl*>(this)->ClientWidget());
    return TControl::ClientOrigin();
}

TPoint TControl::ClientToScreen(TPoint p) const {
    TPoint o = ClientOrigin();
    return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    TPoint o = ClientOrigin();
    return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign align) {
    if (align == align_)
        return;
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
}

// dw and dh are the parent's change in size, and aligned controls are skipped. For example, with
// dw=20, right anchoring alone moves the control 20 right, while left and right together widen it
// by 20. Bottom and top work the same way on the vertical axis.
void TControl::AnchorToParent(int dw, int dh) {
    if (align_ != TAlign::alNone)
        return;
    int l = left_, t = top_, w = width_, h = height_;
    if (anchors_ & akRight) {
        if (anchors_ & akLeft)
            w += dw;
        else
            l += dw;
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop)
            h += dh;
        else
            t += dh;
    }
    SetBounds(l, t, w, h);
}

void TControl::SetVisible(bool value) {
    if (value == visible_)
        return;
    visible_ = value;
    Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
}

// A control without a parent never counts as showing here, and each level up must be visible too.
bool TControl::Showing() const {
    return visible_ && parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_)
        return;
    enabled_ = value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

// An explicit colour always detaches the control from its parent's colour, even when the value is
// unchanged.
void TControl::SetColor(TColor color) {
    if (color == color_) {
        parentColor_ = false;
        return;
    }
    color_ = color;
    parentColor_ = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_)
        return;
    parentColor_ = value;
    if (value && parent_)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_)
        return;
    parentFont_ = value;
    if (value && parent_)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// The text goes through WM_SETTEXT so that WindowProc and its hooks see it. The pointer is valid
// only during the call, which is why the handler copies it.
void TControl::SetText(const std::string& text) {
    if (text == GetText())
        return;
    Perform(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text.c_str()));
    Perform(CM_TEXTCHANGED, 0, 0);
}

// A non-empty hint is shown only with ShowHint on. An empty hint falls back to CaptionHint
// whatever ShowHint says.
std::string TControl::ShownHint() const {
    if (!hint_.empty())
        return showHint_ ? hint_ : std::string();
    return CaptionHint();
}

void TControl::SetShowHint(bool value) {
    parentShowHint_ = false;
    if (value == showHint_)
        return;
    showHint_ = value;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value) {
    if (value == parentShowHint_)
        return;
    parentShowHint_ = value;
    if (value && parent_)
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    if (menu == popupMenu_)
        return;
    if (popupMenu_)
        popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::Invalidate() {
    if (parent_ && parent_->HandleAllocated() && visible_)
        BvQt::InvalidateRect(parent_->ClientWidget(), BoundsRect());
}

void TControl::Update() {
    if (parent_)
        parent_->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// The control moves to the end of the parent's controls_ list; SendToBack moves it to the front
// instead.
void TControl::BringToFront() {
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent_)
        return;
    auto& list = parent_->controls_;
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    Invalidate();
}

void TControl::Click() {
    // A handler of the control's own comes first; without one the action runs.
    if (OnClick)
        OnClick(this);
    else if (actionLink_ && !IsDesigning())
        actionLink_->Execute(this);
}
void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}
void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}
void TControl::Changed() {
    Perform(CM_CHANGED, 0, reinterpret_cast<intptr_t>(this));
}

// The walk climbs to the top-most parent, and the result is null when that top control is not a
// form.
TCustomForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------- TGraphicControl

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo info("TGraphicControl", &TControl::StaticClassInfo(), {}, "Controls");
    return info;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}
TGraphicControl::~TGraphicControl() {
    Destroying();
}

// For WM_PAINT, WParam carries the target canvas. A null canvas counts as handled and paints
// nothing. canvas_ points at the local canvas only while Paint runs and is reset on exit even if
// Paint throws, so Paint must not keep it.
bool TGraphicControl::HandleMessage(TMessage& m) {
    if (m.Msg == WM_PAINT) {
        auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
        if (!dc)
            return true;
        TCanvas own;
        own.AttachTo(dc);
        own.SetFont(*Font());
        own.Brush()->SetColor(Color());
        canvas_ = &own;
        TScopeExit reset([&c = canvas_] { c = nullptr; });
        Paint();
        return true;
    }
    return TControl::HandleMessage(m);
}
