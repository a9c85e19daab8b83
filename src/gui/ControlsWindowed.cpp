// The windowed control: its children, its window, focus and keys, painting, and the
// custom control that paints on its own canvas.
#include "Controls.h"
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
#include <set>

using namespace BvControlsDrag;

namespace {
// When on, WM_PRINTCLIENT saves the canvas state before painting and restores it afterwards.
bool gPrintClientKeepsState = false;
// Source of ControlId: each windowed control constructed takes the current value and advances it,
// starting from 1.
uint32_t gNextControlId = 1;
} // namespace

void SetPrintClientKeepsState(bool value) {
    gPrintClientKeepsState = value;
}

// ---------------------------------------------------------------- TWinControl

const TClassInfo& TWinControl::StaticClassInfo() {
    // A function-local static, so the class record is built once, on the first call, with
    // TControl's record as its parent.
    static const TClassInfo info("TWinControl", &TControl::StaticClassInfo(), {}, "Controls");
    return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    // The brush starts in the control's color; CM_COLORCHANGED keeps it in step afterwards.
    brush_->SetColor(Color());
    controlId_ = gNextControlId++;
    RegisterWindow(this);
}

TWinControl::~TWinControl() {
    // Timers stop and the registry entry goes first, so neither can reach the control while the
    // rest of it is torn down.
    KillWindowTimers(this);
    UnregisterWindow(this);
    // Marking the control as destroying before its children go means a RemoveControl reached
    // meanwhile neither detaches widgets nor realigns.
    Destroying();
    if (mouseOver_)
        mouseOver_ = nullptr;
    // The loop ends only when controls_ is empty, so each delete must take its child out of the
    // list.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // Child controls go with their parent, owned or not.
        delete c;
    }
    DestroyComponents();
    DestroyWnd();
}

TControl* TWinControl::Controls(int index) const {
    // An index outside 0..ControlCount()-1 throws EListError.
    if (index < 0 || index >= ControlCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return controls_[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
    // A null control or one already in the list is ignored, so inserting twice leaves a single
    // entry.
    if (!control || ContainsControl(control))
        return;
    // The list-change notice (lParam 1 = added) goes out before the control joins, the
    // control-change notice after it is set up; RemoveControl sends the two in reverse order with
    // lParam 0.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<intptr_t>(control), 1);
    controls_.push_back(control);
    control->parent_ = this;
    // A child that follows its parent's font or color picks up this parent's at once.
    if (control->parentFont_)
        control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (control->parentColor_)
        control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    // A windowed child gets its window now only when this control already has one; otherwise it
    // waits until this control's window is made.
    if (auto* w = dynamic_cast<TWinControl*>(control); w && HandleAllocated())
        w->HandleNeeded();
    if (control->Align() != TAlign::alNone)
        Realign();
    control->Invalidate();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<intptr_t>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<intptr_t>(control), 0);
    control->Invalidate();
    // The list is searched again because the CM_CONTROLCHANGE handlers and Invalidate may have
    // changed it.
    it = std::find(controls_.begin(), controls_.end(), control);
    if (it != controls_.end())
        controls_.erase(it);
    if (mouseOver_ == control)
        mouseOver_ = nullptr;
    control->parent_ = nullptr;
    // While this control is being destroyed the child's widget stays attached and no realign runs.
    if (auto* w = dynamic_cast<TWinControl*>(control); w && w->widget_ && !IsDestroying())
        BvQt::Detach(w->widget_);
    if (control->Align() != TAlign::alNone && !IsDestroying())
        Realign();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<intptr_t>(control), 0);
}

bool TWinControl::ContainsControl(const TControl* control) const {
    return std::find(controls_.begin(), controls_.end(), control) != controls_.end();
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const {
    // Walks from the last inserted child back, so the topmost of overlapping children wins;
    // windowed children count only with allowWinControls, hidden ones never, disabled ones only
    // with allowDisabled.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
        if (windowed && !allowWinControls)
            continue;
        if (!c->Visible() || (!c->Enabled() && !allowDisabled))
            continue;
        if (!PtInRect(c->BoundsRect(), pos))
            continue;
        // CM_HITTEST gets the point in the child's own coordinates, and a zero result lets it fall
        // through to the children below. Example: pos (40,25) over a child at (30,20) tests
        // (10,5).
        TPoint local{pos.X - c->Left(), pos.Y - c->Top()};
        if (c->Perform(CM_HITTEST, 0, MakeLParam(local.X, local.Y)) == 0)
            continue;
        return c;
    }
    return nullptr;
}

HWND TWinControl::Handle() {
    HandleNeeded();
    // The handle is the control object itself; asking for it makes the widget first when none
    // exists.
    return this;
}

void TWinControl::HandleNeeded() {
    // A call made while CreateWnd is still running returns at once instead of making a second
    // window.
    if (widget_ || creatingHandle_)
        return;
    if (parent_) {
        parent_->HandleNeeded();
        // Making the parent's window makes its children's too.
        if (widget_)
            return;
    }
    // The guard clears the flag even if CreateWnd throws, so a failed creation can be tried again.
    creatingHandle_ = true;
    TScopeExit reset([&f = creatingHandle_] { f = false; });
    CreateWnd();
}

QWidget* TWinControl::Widget() {
    HandleNeeded();
    return widget_;
}

QWidget* TWinControl::ClientWidget() {
    return Widget();
}

void TWinControl::CreateChildHandles() {
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->HandleNeeded();
}

bool TWinControl::Showing() const {
    // A child shows only if it and every parent up the chain are visible; the top one also needs
    // its widget shown.
    if (!Visible())
        return false;
    if (parent_)
        return parent_->Showing();
    return widget_ && BvQt::IsVisible(widget_);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    int oldW = width_, oldH = height_;
    // Setting the same bounds again does nothing: no geometry update, realign or WM_SIZE.
    bool changed = left != left_ || top != top_ || width != width_ || height != height_;
    if (!changed)
        return;
    left_ = left;
    top_ = top;
    // Negative sizes clamp to 0; left and top are kept as given.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    if (widget_)
        BvQt::SetGeometry(widget_, left_, top_, width_, height_);
    // The parent realigns with this as the moved control; the SetBounds calls that pass makes on
    // aligned children reach AlignControls again and return early, because the pass has raised
    // alignDisabled_.
    if (parent_ && Align() != TAlign::alNone)
        parent_->AlignControls(this);
    // Only a change of size moves anchored children and sends WM_SIZE; a pure move does neither.
    // Example: 200x100 to 250x90 gives children dw 50, dh -10.
    if (width_ != oldW || height_ != oldH) {
        for (TControl* c : std::vector<TControl*>(controls_))
            c->AnchorToParent(width_ - oldW, height_ - oldH);
        Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
    }
}

void TWinControl::SetEnabled(bool value) {
    TControl::SetEnabled(value);
    if (widget_)
        BvQt::SetEnabled(widget_, value);
}

bool TWinControl::CanFocus() const {
    // Walks up from the control itself: a hidden or disabled control anywhere on the chain makes
    // it unfocusable.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    if (auto* w = Widget())
        BvQt::SetFocus(w);
}

void TWinControl::ForgetMouse() {
    // Windowed children first, depth first, over a copy and skipping any destroyed by an earlier
    // leave handler; then the control this one tracks hears its leave.
    for (TControl* c : std::vector<TControl*>(controls_))
        if (auto* w = dynamic_cast<TWinControl*>(c); w && IsControlAlive(w))
            w->ForgetMouse();
    if (mouseOver_)
        TrackMouse(nullptr);
}

void TWinControl::SetFocusFromKeyboard() {
    // The true flag marks the focus change as coming from the keyboard, so the focus frame shows.
    if (auto* w = Widget())
        BvQt::SetFocus(w, true);
}

bool TWinControl::Focused() const {
    return widget_ && BvQt::HasFocus(widget_);
}

void TWinControl::Invalidate() {
    // Painting goes to ClientWidget, which a form keeps apart from its outer widget; without a
    // window nothing happens.
    if (widget_)
        BvQt::Invalidate(ClientWidget());
}

void TWinControl::Update() {
    if (widget_)
        BvQt::Repaint(ClientWidget());
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::BringToFront() {
    TControl::BringToFront();
    if (widget_)
        BvQt::Raise(widget_);
}

void TWinControl::ScaleBy(int m, int d) {
    ChangeScale(m, d);
}

void TWinControl::ChangeScale(int m, int d) {
    // m == d scales by 1, so nothing changes and no realign runs.
    if (m == d)
        return;
    // Alignment stays off until every child and the control are scaled, then EnableAlign realigns
    // once.
    DisableAlign();
    // The children first, in their parent's old coordinates, then the control itself.
    std::vector<TControl*> children = controls_;
    for (TControl* child : children)
        child->ChangeScale(m, d);
    if (parent_) {
        TControl::ChangeScale(m, d);
    } else {
        // A window keeps its place on the screen and grows or shrinks from there.
        const int left = left_, top = top_;
        TControl::ChangeScale(m, d);
        // Example: m=2, d=1, a top-level window at (100,50) sized 200x100: after the base scaling
        // it is 400x200, and this puts its corner back at (100,50).
        SetBounds(left, top, width_, height_);
    }
    EnableAlign();
}

void TWinControl::EnableAlign() {
    // Each EnableAlign undoes one DisableAlign; the count never drops below 0, and reaching 0
    // realigns everything.
    if (--alignDisabled_ <= 0) {
        alignDisabled_ = 0;
        Realign();
    }
}

void TWinControl::AlignControls(TControl* moved) {
    // Calls while disabled, during a pass or while destroying return at once; the counter stays
    // raised for the pass itself.
    if (alignDisabled_ > 0 || IsDestroying())
        return;
    ++alignDisabled_;
    // rest is the client area still free; each top, bottom, left or right control cuts its strip
    // off it.
    TRect rest = ClientRect();
    // before(a, b) holds when a belongs nearer the edge: for alTop a higher top, for alBottom a
    // lower bottom, and likewise for left and right.
    auto before = [](TControl* a, TControl* b, TAlign align) {
        switch (align) {
        case TAlign::alTop:
            return a->Top() < b->Top();
        case TAlign::alBottom:
            return a->Top() + a->Height() > b->Top() + b->Height();
        case TAlign::alLeft:
            return a->Left() < b->Left();
        case TAlign::alRight:
            return a->Left() + a->Width() > b->Left() + b->Width();
        default:
            return false;
        }
    };
    auto place = [&](TAlign align) {
        // The control just moved keeps its place against equals, as the framework orders.
        std::vector<TControl*> list;
        // The moved control goes first and another is put ahead of it only when strictly nearer
        // the edge, so on a tie it keeps the outer place; others with equal keys stay in list
        // order.
        if (moved && moved->Align() == align && moved->Visible() && ContainsControl(moved))
            list.push_back(moved);
        for (TControl* c : controls_) {
            if (c == moved || c->Align() != align || !c->Visible())
                continue;
            size_t k = 0;
            while (k < list.size() && !before(c, list[k], align))
                ++k;
            list.insert(list.begin() + static_cast<long>(k), c);
        }
        for (TControl* c : list) {
            int w = c->Width(), h = c->Height();
            switch (align) {
            case TAlign::alTop:
                c->SetBounds(rest.Left, rest.Top, rest.Width(), h);
                rest.Top += h;
                break;
            case TAlign::alBottom:
                c->SetBounds(rest.Left, rest.Bottom - h, rest.Width(), h);
                rest.Bottom -= h;
                break;
            case TAlign::alLeft:
                c->SetBounds(rest.Left, rest.Top, w, rest.Height());
                rest.Left += w;
                break;
            case TAlign::alRight:
                c->SetBounds(rest.Right - w, rest.Top, w, rest.Height());
                rest.Right -= w;
                break;
            // Every alClient control gets the same remaining rect, which does not shrink; a
            // remainder below zero clamps to size 0.
            case TAlign::alClient:
                c->SetBounds(rest.Left, rest.Top, std::max(0, rest.Width()),
                             std::max(0, rest.Height()));
                break;
            default:
                break;
            }
        }
    };
    // Example: client 300x200 with a 30-high alTop, a 50-wide alLeft and an alClient: top gets
    // (0,0,300,30), left (0,30,50,170), client (50,30,250,170).
    place(TAlign::alTop);
    place(TAlign::alBottom);
    place(TAlign::alLeft);
    place(TAlign::alRight);
    place(TAlign::alClient);
    --alignDisabled_;
}

void TWinControl::PaintTo(TCanvas& canvas) {
    // The canvas pointer travels in WParam; the background is erased first so the paint lands on
    // top of it.
    Perform(WM_ERASEBKGND, reinterpret_cast<intptr_t>(&canvas), 0);
    Perform(WM_PAINT, reinterpret_cast<intptr_t>(&canvas), 0);
}

void TWinControl::PaintWindow(TCanvas&) {}

void TWinControl::PaintControls(TCanvas& canvas, TControl* first) {
    // With first set, painting starts at that child and covers it and every later one; nullptr
    // paints all.
    bool started = first == nullptr;
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (!started) {
            started = c == first;
            if (!started)
                continue;
        }
        // Windowed children paint in their own widgets; the list check skips a child removed while
        // an earlier one painted.
        if (dynamic_cast<TWinControl*>(c) || !c->Visible() || !ContainsControl(c))
            continue;
        // SaveDC and RestoreDC(-1) undo the shifted origin and clip for each child, so each
        // graphic child draws from (0,0) in its own coordinates and stays inside its bounds.
        canvas.SaveDC();
        TPoint vo = canvas.ViewportOrg();
        canvas.SetViewportOrg({vo.X + c->Left(), vo.Y + c->Top()});
        canvas.IntersectClip(Rect(0, 0, c->Width(), c->Height()));
        c->Perform(WM_PAINT, reinterpret_cast<intptr_t>(&canvas), 0);
        canvas.RestoreDC(-1);
    }
}

void TWinControl::WndProc(TMessage& m) {
    if (IsMouseMsg(m.Msg)) {
        // While a drag runs the pointer is not tracked here; otherwise the graphic child under it,
        // or this control, becomes mouseOver_.
        if (m.Msg == WM_MOUSEMOVE && !gDrag.Source) {
            TPoint p{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
            TControl* over = ControlAtPos(p, false);
            TrackMouse(over ? over : this);
        }
        // A mouse message a graphic child took goes no further through this control's own
        // procedure.
        if (IsControlMouseMsg(m))
            return;
    }
    TControl::WndProc(m);
}

void TWinControl::TrackMouse(TControl* over) {
    // The leave goes only to a previous control that is still this one or its child; the enter is
    // sent only if the leave handler did not already move mouseOver_ on.
    if (over == mouseOver_)
        return;
    TControl* old = mouseOver_;
    mouseOver_ = over;
    if (old && (old == this || ContainsControl(old)))
        old->Perform(CM_MOUSELEAVE, 0, 0);
    if (over && mouseOver_ == over) {
        over->Perform(CM_MOUSEENTER, 0, 0);
        if (widget_ && IsControlAlive(over))
            BvQt::SetCursor(ClientWidget(), over->Cursor());
    }
    // The application's hint follows the new control, or none once it is gone.
    if (Application)
        Application->HintMouseMessage(over && IsControlAlive(over) ? over : nullptr);
}

bool TWinControl::IsControlMouseMsg(TMessage& m) {
    TPoint p{LoWordSigned(m.LParam), HiWordSigned(m.LParam)};
    TControl* target = nullptr;
    // A graphic child of this control holding the capture gets every mouse message; with another
    // control holding it no child gets one here; without capture the child under the point does.
    if (gCapture && gCapture->Parent() == this && !dynamic_cast<TWinControl*>(gCapture))
        target = gCapture;
    else if (!gCapture || gCapture == this)
        target = ControlAtPos(p, false);
    if (!target)
        return false;
    // A copy of the message goes to the target with the point shifted into its coordinates, and
    // its result comes back.
    TMessage child{m.Msg, m.WParam, MakeLParam(p.X - target->Left(), p.Y - target->Top()), 0};
    target->Perform(child);
    m.Result = child.Result;
    return true;
}

bool TWinControl::DoControlMsg(TControl* control, TMessage& m) {
    // Only a real descendant gets the notification, renumbered by CN_BASE so it handles it as its
    // own.
    if (!control || control == this || !IsChildOf(control, this))
        return false;
    TMessage reflected{m.Msg + CN_BASE, m.WParam, m.LParam, 0};
    control->Perform(reflected);
    m.Result = reflected.Result;
    return true;
}

bool TWinControl::HandleMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: {
        auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
        if (dc) {
            // Own painting first, then the graphic children on top.
            PaintWindow(*dc);
            PaintControls(*dc, nullptr);
        }
        return true;
    }
    case WM_PRINTCLIENT: {
        auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
        if (!dc)
            return true;
        // With the flag off saved stays 0 and nothing is restored; with it on the guard restores
        // the saved state even if painting throws.
        int saved = gPrintClientKeepsState ? dc->SaveDC() : 0;
        TScopeExit restore([dc, saved] {
            if (saved)
                dc->RestoreDC(saved);
        });
        PaintWindow(*dc);
        PaintControls(*dc, nullptr);
        return true;
    }
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<TCanvas*>(m.WParam);
        if (dc) {
            // The canvas brush is put back afterwards so later painting finds it as before; Result
            // 1 reports the background erased.
            TBrush old;
            old.Assign(*dc->Brush());
            dc->Brush()->SetColor(Color());
            dc->FillRect(ClientRect());
            dc->Brush()->Assign(old);
        }
        m.Result = 1;
        return true;
    }
    case WM_SIZE:
        Realign();
        Resize();
        return true;
    // WParam's low word is the scroll code, its high word the position.
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A window with scroll bars moves them; the control scrolls with them.
        if (widget_)
            BvQt::ApplyScrollCode(widget_, m.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ,
                                  static_cast<int>(m.WParam & 0xFFFF),
                                  static_cast<int>((m.WParam >> 16) & 0xFFFF));
        return true;
    case WM_MOUSEWHEEL:
        // Nobody took the wheel: a window that scrolls moves by the system's number of lines
        // per notch, through its own scroll messages, as if its bar's arrows were clicked.
        if (widget_ && BvQt::CanScroll(widget_, SB_VERT)) {
            // Example: 3 lines per notch and delta 120 give 360, three SB_LINEUP steps, rest 0; a
            // fine wheel's delta 30 gives 90, no step, rest 90, and the next 30 makes 180: one
            // step, rest 60. Negative deltas scroll down, the rest keeping its sign.
            unsigned lines = 3;
            SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            const int delta = static_cast<int16_t>((m.WParam >> 16) & 0xFFFF);
            const int turned = delta * static_cast<int>(lines) + wheelRest_;
            const int steps = turned / WHEEL_DELTA;
            wheelRest_ = turned % WHEEL_DELTA;
            for (int i = 0; i < std::abs(steps); ++i)
                Perform(WM_VSCROLL, steps > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
            // SB_ENDSCROLL closes each turn that scrolled.
            if (steps != 0)
                Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
            m.Result = 1;
        }
        return true;
    case WM_SETREDRAW:
        // Off: nothing is drawn while many changes are made; on: the whole window is
        // drawn again once.
        if (widget_)
            BvQt::SetUpdatesEnabled(widget_, m.WParam != 0);
        return true;
    case WM_SETFOCUS:
        DoEnter();
        return true;
    case WM_KILLFOCUS:
        DoExit();
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        TShiftState shift = KeyDataToShiftState(m.LParam);
        // Menu short cuts come first: the control's popup menus up the chain, then the form's.
        if ((m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN) && IsMenuShortCut(key, shift)) {
            // A short cut that fired consumes the key: WParam 0 and Result 1 tell the sender it
            // was taken.
            m.WParam = 0;
            m.Result = 1;
            return true;
        }
        bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
        if (down)
            KeyDown(key, shift);
        else
            KeyUp(key, shift);
        // A key nobody took may enter the form's menu bar, as the system does.
        if (key != 0 && IsControlAlive(this) && MenuBarKey(down, key, shift))
            key = 0;
        // The possibly changed key goes back to the sender; Result 1 means it was consumed, by a
        // handler or the menu bar.
        m.WParam = key;
        m.Result = key == 0 ? 1 : 0;
        return true;
    }
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: {
        // Menu short cuts first, then the keys a dialog uses to move (Tab, arrows) and to
        // answer (Enter, Esc), unless the control asks for them through its dialog code.
        uint16_t key = static_cast<uint16_t>(m.WParam);
        // Result 1 means the key is taken before the control sees it; it drops to 0 when neither a
        // short cut nor the form used it.
        m.Result = 1;
        if (IsMenuShortCut(key, KeyDataToShiftState(m.LParam)))
            return true;
        intptr_t mask = 0;
        switch (key) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
        }
        // The form gets the key as a dialog key only when the control neither claims it through
        // CM_WANTSPECIALKEY nor asks for it in its dialog code.
        if (mask && Perform(CM_WANTSPECIALKEY, key, m.LParam) == 0 &&
            (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
            TCustomForm* form = ParentForm();
            if (form && form->Perform(CM_DIALOGKEY, key, m.LParam) != 0)
                return true;
        }
        m.Result = 0;
        return true;
    }
    case CN_CHAR:
    case CN_SYSCHAR: {
        // A character the control does not take as text may be an accelerator; with Alt it
        // always is one.
        m.Result = 0;
        // CN_SYSCHAR skips this test, so Alt with a character reaches the form even for a control
        // that takes characters.
        if (m.Msg == CN_CHAR && (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) != 0)
            return true;
        if (TCustomForm* form = ParentForm())
            m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0 ? 1 : 0;
        return true;
    }
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        // Stops at the first child that sets a nonzero Result.
        Broadcast(m);
        return true;
    case WM_GETDLGCODE:
        // A plain windowed control asks for no special keys, so Tab, arrows, Enter and Esc go to
        // the dialog handling.
        m.Result = 0;
        return true;
    case WM_SYSCHAR:
        // Alt with a character nobody took: the menu bar item with that mnemonic drops down.
        if (TCustomForm* form = ParentForm(); form && form->Menu()) {
            // The character goes in lParam's low word so the menu bar finds the item with that
            // mnemonic.
            form->Perform(WM_SYSCOMMAND, SC_KEYMENU, static_cast<intptr_t>(m.WParam & 0xFFFF));
            m.Result = 1;
        }
        return true;
    case WM_CHAR: {
        char16_t ch = static_cast<char16_t>(m.WParam);
        // KeyPress may change the character or set it to 0 to consume it; Result 1 then tells the
        // sender.
        KeyPress(ch);
        m.WParam = ch;
        m.Result = ch == 0 ? 1 : 0;
        return true;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<TDrawItemStruct*>(m.LParam);
        // Menu items are left out; the item's window names the control, and only a live descendant
        // gets the reflected message. False leaves it unhandled here.
        if (dis && dis->CtlType != ODT_MENU && IsWindow(dis->hwndItem) &&
            DoControlMsg(dis->hwndItem, m))
            return true;
        return false;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
        // Measuring names the control by its ControlId, looked up through FindControlById.
        if (mis && mis->CtlType != ODT_MENU && DoControlMsg(FindControlById(mis->CtlID), m))
            return true;
        return false;
    }
    case WM_COMMAND:
        // lParam is the notifying control's handle, which is the control object itself.
        if (m.LParam && IsWindow(reinterpret_cast<TWinControl*>(m.LParam)) &&
            DoControlMsg(reinterpret_cast<TWinControl*>(m.LParam), m))
            return true;
        return false;
    case CM_ENABLEDCHANGED:
        if (widget_)
            BvQt::SetEnabled(widget_, Enabled());
        Invalidate();
        return true;
    case CM_CURSORCHANGED:
        // Under the pointer the new cursor shows at once, unless a child of the window is
        // what the pointer is over.
        if (widget_ && (!mouseOver_ || mouseOver_ == this))
            BvQt::SetCursor(ClientWidget(), Cursor());
        return true;
    case CM_VISIBLECHANGED:
        // A popup window has no parent to show it; it follows Visible itself.
        if (widget_ && (parent_ || (windowStyle_ & WS_POPUP)))
            BvQt::SetVisible(widget_, Visible());
        // The parent realigns because its alignment passes skip hidden children.
        if (parent_)
            parent_->Realign();
        return true;
    case CM_COLORCHANGED:
        brush_->SetColor(Color());
        // Each child gets CM_PARENTCOLORCHANGED, whether or not it follows the parent's color.
        for (TControl* c : controls_)
            c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        Invalidate();
        return true;
    case CM_FONTCHANGED:
        if (widget_)
            BvQt::SetFont(widget_, *Font());
        for (TControl* c : controls_)
            c->Perform(CM_PARENTFONTCHANGED, 0, 0);
        Invalidate();
        return true;
    case CM_SHOWHINTCHANGED:
        for (TControl* c : controls_)
            c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        return true;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        CMMouseEnterLeave(m);
        return true;
    case CM_CONTROLLISTCHANGE:
    case CM_CONTROLCHANGE:
        // Taken here with nothing to do.
        return true;
    default:
        return TControl::HandleMessage(m);
    }
}

void TWinControl::Broadcast(TMessage& m) {
    // A copy is walked, and children removed by an earlier child's handler are skipped.
    for (TControl* c : std::vector<TControl*>(controls_)) {
        if (!ContainsControl(c))
            continue;
        c->Perform(m);
        if (m.Result != 0)
            return;
    }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    std::vector<TWinControl*> children;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c))
            children.push_back(w);
    // stable_sort keeps insertion order among equal TabOrder values, and each child is followed by
    // its own descendants. Example: children A(1), B(0), C(0) give B, B's children, C, then A.
    std::stable_sort(
        children.begin(), children.end(),
        [](const TWinControl* a, const TWinControl* b) { return a->TabOrder < b->TabOrder; });
    for (TWinControl* w : children) {
        list.push_back(w);
        w->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    int count = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    // When current is not in the list, start is set so the first entry visited is the first going
    // forward, or the last going backward.
    int start = it != list.end() ? static_cast<int>(it - list.begin()) : forward ? count - 1 : 0;
    int i = start;
    do {
        // Wraps around and tries the start entry last, so current itself comes back when nothing
        // else qualifies. Example: three entries, current at 1, forward: 2, 0, 1.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop) && (!checkParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    // Without the TabStop check only this control's direct children count.
    TWinControl* next = FindNextControl(current, forward, checkTabStop, !checkTabStop);
    if (!next)
        return false;
    next->SetFocusFromKeyboard();
    return true;
}

namespace {
// Alt pressed and released with no other key between enters the menu bar.
bool gAltAlone = false;
} // namespace

bool TWinControl::MenuBarKey(bool down, uint16_t key, TShiftState shift) {
    // gAltAlone is on only right after an Alt press; any other key, down or up, clears it, so
    // releasing Alt enters the menu only with no key between. It updates even when the form has no
    // menu.
    bool altAlone = gAltAlone;
    gAltAlone = down && key == VK_MENU;
    TCustomForm* form = ParentForm();
    if (!form || !form->Menu())
        return false;
    // On key down only F10 (VK_F1 + 9) with no Shift, Ctrl or Alt enters.
    bool enter = down ? key == VK_F1 + 9 && (shift & (ssShift | ssCtrl | ssAlt)) == 0
                      : key == VK_MENU && altAlone;
    if (!enter)
        return false;
    form->Perform(WM_SYSCOMMAND, SC_KEYMENU, 0);
    return true;
}

bool TWinControl::IsMenuShortCut(uint16_t key, TShiftState shift) {
    // Modifier keys alone never count, and neither does a key the control's text field is taking.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || textKey_)
        return false;
    for (TControl* c = this; c; c = c->Parent())
        if (TPopupMenu* popup = c->PopupMenu(); popup && popup->IsShortCut(key, shift))
            return true;
    TCustomForm* form = ParentForm();
    return form && form->Menu() && form->Menu()->IsShortCut(key, shift);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    // With KeyPreview the form sees the key first and may consume it by setting it to 0; a form
    // skips this for its own keys.
    if (TCustomForm* form = ParentForm(); form && form != this && form->KeyPreview) {
        form->KeyDown(key, shift);
        if (key == 0)
            return;
    }
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (TCustomForm* form = ParentForm(); form && form != this && form->KeyPreview) {
        form->KeyUp(key, shift);
        if (key == 0)
            return;
    }
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (TCustomForm* form = ParentForm(); form && form != this && form->KeyPreview) {
        // As in KeyDown, a previewing form that sets the character to 0 keeps it from OnKeyPress.
        form->KeyPress(key);
        if (key == 0)
            return;
    }
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::SetAcceptFiles(bool accept) {
    acceptFiles_ = accept;
    if (widget_) {
        // Both the outer widget and the client widget accept drops, since the two differ for a
        // form.
        BvQt::SetAcceptDrops(widget_, accept);
        BvQt::SetAcceptDrops(ClientWidget(), accept);
    }
}

// ---------------------------------------------------------------- TCustomControl

const TClassInfo& TCustomControl::StaticClassInfo() {
    static const TClassInfo info("TCustomControl", &TWinControl::StaticClassInfo(), {}, "Controls");
    return info;
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

void TCustomControl::PaintWindow(TCanvas& canvas) {
    // A canvas of the control's own, drawn through the given one, carries its font and color;
    // canvas_ points at it only during Paint and is cleared even if Paint throws.
    TCanvas own;
    own.AttachTo(&canvas);
    own.SetFont(*Font());
    own.Brush()->SetColor(Color());
    canvas_ = &own;
    TScopeExit reset([&c = canvas_] { c = nullptr; });
    Paint();
}
