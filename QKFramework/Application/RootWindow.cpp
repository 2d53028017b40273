// Contents: creation and teardown; queries; tree and window; focus; capture and hover; keys;
// mouse; dropped files; painting.
#include "QKFramework/Application/RootWindow.h"

#include "QKFramework/ControlBase/ControlApp.h"
#include "QKFramework/ControlBase/ControlFactory.h"
#include "QKFramework/ControlBase/ScrollView.h"
#include "QKFramework/ControlBase/SkinDescriptors.h"
#include "QKFramework/Controls/Dialog.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"
#include "QKFramework/Utilities/Graphics/ColorRGBA.h"
#include "QKFramework/Utilities/Storage/Array.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <ostream>

namespace QK
{

namespace
{

// Rounds half away from zero (2.5 gives 3, -2.5 gives -3) and saturates to the int32 range, so
// 1e10 gives INT32_MAX instead of an out-of-range cast.
std::int32_t RoundHalfAway(double value)
{
    const double rounded = std::round(value);
    // The comparison is negated so that NaN, which compares false with everything, also lands here
    // and maps to INT32_MIN. Both range checks must come before the cast, because converting an
    // out-of-range double to an integer is undefined behaviour.
    if (!(rounded > -2147483648.0))
        return INT32_MIN;
    if (rounded >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

// A control counts as attached when it has a parent or a root-window link. SetHoverControl checks
// this so that a control already taken out of the tree gets no MouseLeave.
bool IsInTree(const LControl& control)
{
    return control.GetParent() != nullptr || control.GetRootWindow();
}

// The control that supplies control's tooltip: itself, or the ancestor it defers to; null
// when that one has no text.
LControl* FindToolTipOwner(LControl* control)
{
    // The walk stops at a control with no parent even when that control still defers, so the
    // topmost control is then the one whose text is checked.
    while (control && control->UsesParentToolTip() && control->GetParent())
        control = control->GetParent();
    return (control && !control->GetToolTipText().IsEmpty()) ? control : nullptr;
}

} // namespace

// --- Creation and teardown -------------------------------------------------------------------

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* host)
    : m_renderer(renderer), m_host(host), m_keyQueue(&m_keyQueueLock)
{
}

LRootWindow::~LRootWindow() = default;

// The window is held by window before CompleteCreation hands this on to the hot-key manager and to
// Attach. A subclass repeats the same two steps with its own new.
RCPtr<LRootWindow> LRootWindow::Create(const RCPtr<LRenderer>& renderer, IWindowOSServices* host)
{
    RCPtr<LRootWindow> window(new LRootWindow(renderer, host));
    window->CompleteCreation();
    return window;
}

// The hot-key manager posts to this window's own receiver, so bound keys come back as
// notifications that the idle step sends. The internal reference is taken only when Attach
// succeeds. m_selfTarget records it, so teardown drops it at most once.
void LRootWindow::CompleteCreation()
{
    m_hotKeys = LGlobalHotKeyManager::Create(GetPostingReceiver());
    if (Attach(ConstRCPtr<LNotificationDistributor>(this)) == QK_OK)
    {
        // The queue's hold on its target is a reference of this window to itself.
        AddInternalReferences(1);
        m_selfTarget = true;
    }
}

// The host is cleared early so that everything after this answers host queries with neutral
// values. Setting a null root releases every held control, closes the root, drops its internal
// reference and clears the hot-key bindings before the hot-key manager itself goes.
QKRESULT LRootWindow::ReleaseInternalReferences()
{
    DetachAllClients();
    m_host = nullptr;
    SetRootControl(RCPtr<LControl>());
    // The hot keys' target is this window's posting receiver.
    m_hotKeys = nullptr;
    Detach();
    if (m_selfTarget)
    {
        m_selfTarget = false;
        AddInternalReferences(-1);
    }
    // QK_E_FAIL tells the caller that something still refers to the window: an internal reference
    // that is still held, or an RCPtr other than the caller's.
    return (GetInternalRefCount() == 0 && GetRefCount() == 1) ? QK_OK : QK_E_FAIL;
}

// --- Queries -----------------------------------------------------------------------------------

RectL LRootWindow::GetScreenRect()
{
    // Without host, or when the host's GetClientRect fails, the cached rect is returned unchanged.
    // That is the initial {0, 0, 1024, 768} or whatever SetWindowRect or OnHostSized last stored.
    if (m_host)
    {
        RectL client = m_clientRect;
        if (m_host->GetClientRect(client) == QK_OK)
        {
            PointL origin{0, 0};
            m_host->ClientToScreen(origin);
            // The size comes from the host's client rect and the origin from mapping client (0,0)
            // to the screen. For example, an 800x600 client whose corner maps to (100,50) gives
            // {100, 50, 800, 600}.
            m_clientRect = RectL{origin.x, origin.y, client.width, client.height};
        }
    }
    return m_clientRect;
}

LongPair LRootWindow::GetClientSize() const
{
    // GetScreenRect refreshes the cache, so it is not const. The const_cast lets these const
    // queries refresh it too, and each call asks the host again.
    const RectL rect = const_cast<LRootWindow*>(this)->GetScreenRect();
    return {rect.width, rect.height};
}

PointL LRootWindow::GetClientOrigin() const
{
    const RectL rect = const_cast<LRootWindow*>(this)->GetScreenRect();
    return {rect.x, rect.y};
}

// Modifiers are read from the application's key state at the moment of the call, not from the
// event being handled. They can therefore differ from the modifiers a mouse event carries.
std::uint32_t LRootWindow::GetModifierKeyState() const
{
    std::uint32_t modifiers = 0;
    if (LControlApp::IsKeyDown(17))
        modifiers |= KeyCode::kFlagCtrl;
    if (LControlApp::IsKeyDown(16))
        modifiers |= KeyCode::kFlagShift;
    if (LControlApp::IsKeyDown(18))
        modifiers |= KeyCode::kFlagAlt;
    return modifiers;
}

std::uint32_t LRootWindow::GetMouseButtonState() const
{
    if (!m_host)
        return 0;
    // An active host answers from its own tracking. Otherwise the application's state is used.
    return IsHostActive() ? m_host->GetMouseButtonState() : LControlApp::GetMouseButtonState();
}

PointL LRootWindow::GetCursorPosition() const
{
    if (!m_host)
        return {0, 0};
    // Both branches answer in client coordinates: the application's screen position is converted
    // through the host.
    if (IsHostActive())
        return m_host->GetCursorPosition();
    PointL point = LControlApp::GetCursorPos();
    m_host->ScreenToClient(point);
    return point;
}

// --- Tree and window ---------------------------------------------------------------------------

void LRootWindow::ReleaseHeldControls()
{
    // Drops all six control references without telling any control: no MouseLeave,
    // ShowToolTip(false) or ReleaseCapture is sent. This way no reference into the old tree
    // outlives a change of root.
    m_focusControl = nullptr;
    m_previousFocusControl = nullptr;
    m_hoverControl = nullptr;
    m_dropTargetControl = nullptr;
    m_toolTipControl = nullptr;
    m_captureControl = nullptr;
}

// The root lays itself out. Only when Relayout reports QK_E_FAIL is it placed at (0,0) with the
// client size, which was read from the host beforehand.
void LRootWindow::LayOutRootControl()
{
    if (!m_rootControl)
        return;
    const LongPair size = GetClientSize();
    if (m_rootControl->Relayout() == QK_E_FAIL)
        m_rootControl->SetLayoutRect(PointD{0.0, 0.0}, DoublePair{double(size.first), double(size.second)});
}

QKRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    // Keeps this window referenced for the whole call, since closing the old root and focusing the
    // new one both run control code.
    const RCPtr<LRootWindow> self(this);
    ReleaseHeldControls();
    // The move empties m_rootControl before Close runs, so during Close the window already has no
    // root. Bindings are cleared only when there was an old root.
    if (const RCPtr<LControl> old = std::move(m_rootControl))
    {
        old->Close();
        if (m_holdsRootReference)
        {
            m_holdsRootReference = false;
            AddInternalReferences(-1);
        }
        if (m_hotKeys)
            m_hotKeys->ClearBindings();
    }
    // A null control leaves the window empty with its held controls released. This path
    // invalidates nothing.
    if (!control)
        return QK_OK;

    m_rootControl = control;
    // Only a free-standing control is linked to this window; a control that already has a root
    // window or a parent keeps it.
    if (!control->GetRootWindow() && !control->GetParent())
        control->SetRootWindow(this);
    if (m_hotKeys)
    {
        // Bindings come from the new root's string table under "GHK". Without a table none are
        // read.
        const ConstRCPtr<LStringTable> table = control->GetStringTable();
        if (table)
            m_hotKeys->ReadBindings(table.Get(), WString(u"GHK"));
    }
    LayOutRootControl();

    // m_focusControl was cleared above, so this runs unless layout gave some control the focus.
    // Without host focus, the host is asked for it, and the tree is then focused through
    // OnActivate.
    if (!m_focusControl)
    {
        if (m_host && m_host->HasFocus())
            control->SetFocus(true);
        else if (m_host)
            m_host->SetFocus();
    }
    // The reference is taken only if the control is still the root and still linked to this window
    // after the control code above has run. m_holdsRootReference makes the next SetRootControl
    // drop it once.
    if (m_rootControl == control && control->GetRootWindow().Get() == this)
    {
        AddInternalReferences(1);
        m_holdsRootReference = true;
    }
    InvalidateAll();
    return QK_OK;
}

QKRESULT LRootWindow::SetRootControl(const WString& descriptorName)
{
    // An empty name clears the root. When no factory exists, or the factory makes nothing, the
    // result is QK_E_FAIL and the current root is left untouched.
    if (descriptorName.IsEmpty())
        return SetRootControl(RCPtr<LControl>());
    const LControlFactory* factory = LControlApp::GetControlFactory();
    const RCPtr<LControl> control = factory ? factory->CreateRootControl(descriptorName, this) : nullptr;
    if (!control)
        return QK_E_FAIL;
    return SetRootControl(control);
}

void LRootWindow::SetTitle(const WString& title)
{
    if (m_host)
        m_host->SetTitle(title);
}

// rect is {screen x, screen y, width, height}, compared with the freshly refreshed screen rect.
// The cache is written directly, so a hostless window is resized too before the root is laid out
// again.
void LRootWindow::SetWindowRect(const RectL& rect)
{
    if (rect == GetScreenRect())
        return;
    if (m_host)
        m_host->SetWindowRect(rect);
    m_clientRect = rect;
    LayOutRootControl();
}

// size is both input and output. Each axis with a positive work-area extent is capped to it, the
// root lays out, and its actual size is read back. For example, 3000x900 on a 1920x1040 work area
// gives SizeChanged(1920, 900); a root settling at 1919.6x900 returns 1920x900 with QK_FALSE.
// Without a root only the minimum applies: {0, -5} becomes {1, 1}.
QKRESULT LRootWindow::Resize(LongPair& size)
{
    const LongPair before = size;
    if (m_rootControl)
    {
        const RectL work = LControlApp::GetWorkArea();
        if (work.width > 0)
            size.first = std::min(size.first, work.width);
        if (work.height > 0)
            size.second = std::min(size.second, work.height);
        m_rootControl->SizeChanged(DoublePair{double(size.first), double(size.second)});
        size = {RoundHalfAway(m_rootControl->GetWidth()), RoundHalfAway(m_rootControl->GetHeight())};
    }
    size.first = std::max(size.first, 1);
    size.second = std::max(size.second, 1);
    return size == before ? QK_OK : QK_FALSE;
}

bool LRootWindow::GetSizeLimits(LongPair& smallest, LongPair& largest)
{
    // The limits need a layout descriptor and a root of at least 1x1. most receives the root's
    // layout size, and pixels clamps to 0..32767 before rounding.
    const RCPtr<LControl> root = m_rootControl;
    const LLayoutDescriptor* layout = root ? root->GetLayoutDescriptor().Get() : nullptr;
    if (!layout)
        return false;
    const RectD& bounds = root->GetBounds();
    if (!(bounds.width >= 1.0 && bounds.height >= 1.0))
        return false;
    DoublePair most{0.0, 0.0};
    root->GetLayoutSize(most);
    const auto pixels = [](double value) { return RoundHalfAway(std::clamp(value, 0.0, 32767.0)); };
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        const AxisSpec& spec = axis == 0 ? layout->X : layout->Y;
        std::int32_t& least = axis == 0 ? smallest.first : smallest.second;
        std::int32_t& greatest = axis == 0 ? largest.first : largest.second;
        // For any size kind other than 1, both limits are the current extent rounded, at least 1.
        // A width of 640.4 gives 640 and 640.
        if (spec.Size.Kind != 1)
        {
            least = greatest = std::max(1, pixels(axis == 0 ? bounds.width : bounds.height));
            continue;
        }
        // Any other setup makes the whole call return false. An earlier axis may already have
        // written its limits, so the outputs mean nothing on false.
        const bool fillsClient = spec.Size.Rel == 1.0f && spec.Size.Abs == 0.0 && spec.PlacementAnchor == 0.0f &&
                                 spec.Position.Kind == 1 && spec.Position.Rel == 0.0f && spec.Position.Abs == 0.0;
        if (!fillsClient)
            return false;
        // A minimum with a reference gives 1; otherwise its absolute size is used, at least 1. A
        // layout size rounding to 0 stays 0, while a positive one is raised to the minimum. For
        // example, minimum 300.2 with layout 250 gives 300 and 300.
        least = std::max(1, spec.MinSize.HasReference ? 1 : pixels(spec.MinSize.Abs));
        greatest = pixels(axis == 0 ? most.first : most.second);
        if (greatest > 0)
            greatest = std::max(greatest, least);
    }
    return true;
}

// Only the cached size changes; the origin is kept. Nothing is invalidated here.
void LRootWindow::OnHostSized(const LongPair& size)
{
    m_clientRect.width = size.first;
    m_clientRect.height = size.second;
    if (m_rootControl)
        m_rootControl->SizeChanged(DoublePair{double(size.first), double(size.second)});
}

std::intptr_t LRootWindow::SetCursor(std::intptr_t cursor)
{
    // A zero cursor is replaced by the arrow, looked up again on each call.
    if (!cursor)
        cursor = LControlApp::GetCursor(WString(u"UI_CURSOR_ARROW"));
    return m_host ? m_host->SetCursor(cursor) : 0;
}

QKRESULT LRootWindow::SetTextCaret(LControl* control, bool on, const PointL& position)
{
    // Only the control holding the focus may place the caret. Null, other controls, or no host
    // give QK_FALSE.
    if (!m_host || !control || control != m_focusControl.Get())
        return QK_FALSE;
    return m_host->SetTextCaret(on, position);
}

// Only records the request. The host's EndModal runs in DeliverQueuedKeys, after the current event
// has finished. A second request before then replaces the result.
QKRESULT LRootWindow::RequestClose(std::int32_t result)
{
    if (!m_host)
        return QK_E_FAIL;
    m_closeResult = result;
    m_closePending = true;
    return QK_OK;
}

QKRESULT LRootWindow::OnCloseRequest()
{
    // held keeps the dialog alive while its Close(2) runs. Any other root goes through
    // RequestClose(0), which fails without a host.
    if (auto* dialog = dynamic_cast<LDialog*>(m_rootControl.Get()))
    {
        const RCPtr<LControl> held(dialog);
        dialog->Close(2);
        return QK_OK;
    }
    return RequestClose(0);
}

// --- Focus -------------------------------------------------------------------------------------

void LRootWindow::SetFocusControl(LControl* control)
{
    // No previous focus is recorded here; only ClearFocusControl records one.
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    // Only a non-null focus overwrites the previous one, so clearing twice keeps the first control
    // remembered.
    if (m_focusControl)
        m_previousFocusControl = m_focusControl;
    m_focusControl = nullptr;
}

QKRESULT LRootWindow::HandleHotKey(const KeyCode& key)
{
    // The copy keeps the manager alive while HandleKey runs, even if that clears m_hotKeys.
    const RCPtr<LGlobalHotKeyManager> hotKeys = m_hotKeys;
    return hotKeys ? hotKeys->HandleKey(key) : QK_FALSE;
}

void LRootWindow::HandleTabKey(LKeyParam* key)
{
    if (key)
        FocusNextWindow(key->Key);
}

// The pointer stays valid only while the tree keeps the control; the hover is left unchanged.
LControl* LRootWindow::FindControlAt(const PointL& point)
{
    PointL local;
    return HitTest(point, local, false).Get();
}

// An existing focus is kept. Otherwise the previous focus is restored if it is still linked to
// this window, and the root is focused in any other case.
void LRootWindow::OnActivate()
{
    if (m_focusControl)
        return;
    const RCPtr<LControl> previous = m_previousFocusControl;
    if (previous && previous->GetRootWindowLink() == this)
        previous->SetFocus(true);
    else if (m_rootControl)
        m_rootControl->SetFocus(true);
}

void LRootWindow::OnKillFocus()
{
    // Clearing the hover first closes the tooltip and sends MouseLeave before the focus changes.
    SetHoverControl(nullptr);
    if (const RCPtr<LControl> root = m_rootControl)
    {
        root->SetFocus(true);
        root->KillFocus();
    }
}

void LRootWindow::FocusNextWindow(const KeyCode& key)
{
    // Nothing happens while the host is inactive or in a modal loop. The direction comes from the
    // kShift bit of the key code.
    if (!IsHostActive() || m_host->IsInModalLoop())
        return;
    const bool backwards = (static_cast<std::uint32_t>(key.Code) & KeyCode::kShift) != 0;
    const std::vector<IRootWindow*> windows = LControlApp::GetRootWindows();
    // With one window the focus wraps within this tree: KillFocus, then SetFocus with !backwards.
    if (windows.size() <= 1)
    {
        if (const RCPtr<LControl> root = m_rootControl)
        {
            root->KillFocus();
            root->SetFocus(!backwards);
        }
        return;
    }
    // A window missing from the application's list moves nothing.
    const auto at = std::find(windows.begin(), windows.end(), static_cast<IRootWindow*>(this));
    if (at == windows.end())
        return;
    const std::size_t count = windows.size();
    const std::size_t index = static_cast<std::size_t>(at - windows.begin());
    // Adding count before subtracting avoids unsigned underflow. With 3 windows and this one at
    // index 0, Shift gives (0+3-1)%3 = 2 and plain Tab gives 1.
    const std::size_t next = backwards ? (index + count - 1) % count : (index + 1) % count;
    // Only an LRootWindow with an inactive host is asked for focus. Any other window kind at that
    // index ends the search.
    auto* window = dynamic_cast<LRootWindow*>(windows[next]);
    if (window && window->m_host && !window->m_host->IsActive())
        window->m_host->SetFocus();
}

// --- Capture and hover -------------------------------------------------------------------------

QKRESULT LRootWindow::SetCaptureControl(LControl* control)
{
    // Null is rejected with the capture unchanged. The old capture is told ReleaseCapture before
    // it is replaced, even when it is the same control.
    if (!control)
        return QK_E_INVALIDARG;
    if (const RCPtr<LControl> old = m_captureControl)
        old->ReleaseCapture();
    m_captureControl = control;
    return QK_OK;
}

QKRESULT LRootWindow::ReleaseCaptureControl()
{
    // Clears without telling the control, and answers QK_FALSE when nothing was captured.
    if (!m_captureControl)
        return QK_FALSE;
    m_captureControl = nullptr;
    return QK_OK;
}

void LRootWindow::OnCaptureChanged()
{
    // m_captureControl is not cleared here; the control is told to release.
    if (const RCPtr<LControl> capture = m_captureControl)
        capture->ReleaseCapture();
}

void LRootWindow::SetHoverControl(LControl* control)
{
    // While a capture is set, the hover is pinned to the capture control whatever control is
    // passed. The same target returns early, so MouseEnter is never repeated.
    const RCPtr<LControl> target = m_captureControl ? m_captureControl : RCPtr<LControl>(control);
    if (target == m_hoverControl)
        return;

    // There is no tooltip while capturing or with no target. Hide and show happen only when the
    // owner changes, so moving between two children that defer to the same parent keeps its
    // tooltip up.
    LControl* owner = (target && target != m_captureControl) ? FindToolTipOwner(target.Get()) : nullptr;
    if (owner != m_toolTipControl.Get())
    {
        if (const RCPtr<LControl> old = m_toolTipControl)
            old->ShowToolTip(false);
        m_toolTipControl = owner;
        if (owner)
            owner->ShowToolTip(true);
    }

    // The field is emptied before MouseLeave runs. Only a control still in a tree gets MouseLeave.
    if (const RCPtr<LControl> old = std::move(m_hoverControl))
        if (IsInTree(*old))
            old->MouseLeave();
    m_hoverControl = target;
    if (target)
    {
        // MouseEnter gets the current cursor position made local to the target, and the current
        // key-state modifiers.
        const RCPtr<LPointWithModifiersParam> point =
            LPointWithModifiersParam::Create(LocalTo(*target, GetCursorPosition()), GetModifierKeyState());
        target->MouseEnter(point.Get());
    }
}

void LRootWindow::UpdateHover()
{
    PointL local;
    // Re-runs the hit test at the cursor with the hover following, so a layout change updates the
    // hover without any mouse movement.
    HitTest(GetCursorPosition(), local, true);
}

// --- Keys --------------------------------------------------------------------------------------

void LRootWindow::HideToolTip()
{
    // m_toolTipControl is kept. Because the tooltip shows again only when the owner changes, the
    // same owner stays hidden until the pointer reaches a different one.
    if (const RCPtr<LControl> tip = m_toolTipControl)
        tip->ShowToolTip(false);
}

void LRootWindow::DeliverKey(LKeyParam* key)
{
    // held keeps the key alive during KeyInput. Without a focus control the key is dropped.
    if (!key)
        return;
    const RCPtr<LKeyParam> held(key);
    HideToolTip();
    if (const RCPtr<LControl> focus = m_focusControl)
    {
        focus->KeyInput(key);
        // Focus the keyboard moved (Tab, Shift+Tab) is brought into view: in a window cut to
        // a small screen it may have gone where the scroll views do not show it.
        if (const RCPtr<LControl> now = m_focusControl; now && now != focus)
            LScrollView::ScrollIntoView(*now);
    }
}

void LRootWindow::QueueKey(const RCPtr<LKeyParam>& key)
{
    if (key)
        m_keyQueue.Enqueue(key);
}

bool LRootWindow::DeliverQueuedKeys(bool first)
{
    const RCPtr<LRootWindow> self(this);
    // The count is taken once, so keys queued by other threads during delivery wait for the next
    // step and the loop always ends.
    for (std::uint32_t count = m_keyQueue.GetCount(); count > 0; --count)
    {
        const RCPtr<LKeyParam> key = m_keyQueue.Dequeue();
        DeliverKey(key.Get());
    }
    // Notifications go after keys, and the close goes last, after both. The flag is cleared before
    // EndModal, so a nested idle step cannot end the loop twice.
    const bool more = DispatchNotifications(first);
    if (m_closePending && m_host)
    {
        m_closePending = false;
        m_host->EndModal(m_closeResult);
    }
    return more;
}

// --- Mouse -------------------------------------------------------------------------------------

PointL LRootWindow::LocalTo(const LControl& control, const PointL& point) const
{
    PointD origin;
    control.GetPositionInRoot(origin);
    return {point.x - RoundHalfAway(origin.x), point.y - RoundHalfAway(origin.y)};
}

// point becomes relative to the root's rounded origin. Any result other than QK_OK counts as a
// miss. With setHover, a miss sets a null hover.
RCPtr<LControl> LRootWindow::HitTest(const PointL& point, PointL& local, bool setHover)
{
    const RCPtr<LControl> root = m_rootControl;
    if (!root)
        return nullptr;
    const RectD& bounds = root->GetBounds();
    const PointL relative{point.x - RoundHalfAway(bounds.x), point.y - RoundHalfAway(bounds.y)};
    RCPtr<LControl> found;
    std::int32_t depth = INT32_MIN;
    if (root->FindControlAtPoint(found, relative, true, local, depth) != QK_OK)
        found = nullptr;
    if (setHover)
        SetHoverControl(found.Get());
    return found;
}

void LRootWindow::OnMouseButton(std::int32_t kind, std::uint32_t button, std::uint32_t modifiers, const PointL& point,
                                std::int32_t source)
{
    // A point that differs from the cursor goes through OnMouseMove first, so the hover and the
    // control under the pointer are current before the button event.
    if (!IsHostActive())
        return;
    // Sources outside the tracked range would index past the button words.
    if (source < 0 || source >= kSourceCount)
        return;
    const RCPtr<LRootWindow> self(this);
    if (!(point == GetCursorPosition()))
        OnMouseMove(point, modifiers, source);
    HideToolTip();

    // A press sets the button's bit for that source and goes to the capture, else to the hit
    // control. m_doubleClickBits is shared by all sources: a double-click of button 2 sets bit 2,
    // and the matching release reports double-click and clears it.
    if (kind == kButtonDown || kind == kButtonDoubleClick)
    {
        m_buttonBits[source] |= button;
        RCPtr<LControl> target = m_captureControl;
        PointL local;
        if (target)
            local = LocalTo(*target, point);
        else
            target = HitTest(point, local, true);
        // With no control under the point, the button bit stays set even though no control got the
        // press.
        if (!target)
            return;
        const bool doubleClick = kind == kButtonDoubleClick;
        const RCPtr<LMouseButtonParam> event =
            LMouseButtonParam::Create(button, local, modifiers, doubleClick, GetMouseButtonState(), source);
        if (doubleClick)
            m_doubleClickBits |= button;
        else
            m_doubleClickBits &= ~button;
        target->MouseDown(event.Get());
        return;
    }

    // Any other kind is treated as a release. Only the capture gets MouseUp; without a capture the
    // release is dropped and its double-click bit stays.
    m_buttonBits[source] &= ~button;
    const RCPtr<LControl> capture = m_captureControl;
    if (!capture)
        return;
    const RCPtr<LMouseButtonParam> event =
        LMouseButtonParam::Create(button, LocalTo(*capture, point), modifiers, (m_doubleClickBits & button) != 0,
                                  GetMouseButtonState(), source);
    m_doubleClickBits &= ~button;
    capture->MouseUp(event.Get());
}

void LRootWindow::OnMouseMove(const PointL& point, std::uint32_t modifiers, std::int32_t source)
{
    if (!IsHostActive())
        return;
    const RCPtr<LRootWindow> self(this);
    PointL local;
    // The hit test always runs, so the hover follows even during a capture, where SetHoverControl
    // pins it to the capture.
    const RCPtr<LControl> hit = HitTest(point, local, true);
    const RCPtr<LControl> capture = m_captureControl;
    const RCPtr<LControl> target = capture ? capture : hit;
    if (!target)
        return;
    if (capture)
        local = LocalTo(*capture, point);
    const RCPtr<LPointWithModifiersParam> event = LPointWithModifiersParam::Create(local, modifiers, source);
    target->MouseMove(event.Get());
}

void LRootWindow::OnMouseWheel(const PointL& point, std::uint32_t modifiers, std::int32_t direction)
{
    if (!IsHostActive())
        return;
    const RCPtr<LRootWindow> self(this);
    HideToolTip();
    // The event carries the client point, not a control-local one. Horizontal events use the
    // reference overload, vertical ones the pointer overload.
    RCPtr<LControl> target = m_captureControl;
    PointL local;
    if (!target)
        target = HitTest(point, local, true);
    if (!target)
        return;
    const RCPtr<LMouseWheelParam> event = LMouseWheelParam::Create(point, modifiers, direction);
    const bool horizontal = event->IsHorizontal();
    auto deliver = [&](LControl& control)
    { return horizontal ? control.MouseWheel(*event) : control.MouseWheel(event.Get()); };
    // Only a QK_FALSE answer passes the same event on to the focus control; any other answer ends
    // delivery.
    if (deliver(*target) == QK_FALSE)
        if (const RCPtr<LControl> focus = m_focusControl)
            deliver(*focus);
}

// --- Dropped files -----------------------------------------------------------------------------

void LRootWindow::OnFilesDropped(const StringArray& paths)
{
    // Only stored here. DropFiles hands the paths to the target that CanAcceptDropAt chose.
    m_droppedFiles = paths;
}

bool LRootWindow::CanAcceptDropAt(const PointL& point)
{
    PointL local;
    // CanAcceptDrop is asked only when the control under the point changes. Dragging across one
    // control asks it once and reuses the answer.
    const RCPtr<LControl> control = HitTest(point, local, false);
    if (control != m_dropTargetControl)
    {
        m_dropTargetControl = control;
        m_dropAccepted = control && control->CanAcceptDrop();
    }
    return m_dropAccepted;
}

void LRootWindow::DropFiles()
{
    // The drop state is kept here; CancelDrop clears it.
    if (const RCPtr<LControl> target = m_dropTargetControl)
        target->DropFiles(m_droppedFiles);
}

void LRootWindow::CancelDrop()
{
    // Clearing the target makes the next drag ask its control again.
    m_droppedFiles = StringArray();
    m_dropTargetControl = nullptr;
    m_dropAccepted = false;
}

// --- Painting ----------------------------------------------------------------------------------

void LRootWindow::InvalidateRect(const RectL& rect)
{
    // The region stores edges, while RectL is {x, y, width, height}. For example, {-10, 5, 30, 20}
    // on an 800x600 client clips to {0, 5, 20, 20} and adds edges (0, 5, 20, 25). A rect the
    // region already covers is not added, and the host is told outside the lock.
    const LongPair size = GetClientSize();
    RectL clipped;
    if (!RectL::Intersect(clipped, rect, RectL{0, 0, size.first, size.second}))
        return;
    {
        const MutexLock lock(m_regionLock);
        const std::int32_t right = clipped.x + clipped.width;
        const std::int32_t bottom = clipped.y + clipped.height;
        if (!m_pendingRegion.Covers(clipped.x, clipped.y, right, bottom))
            m_pendingRegion.AddRect(clipped.x, clipped.y, right, bottom);
    }
    if (m_host)
        m_host->InvalidateRect(clipped);
}

void LRootWindow::InvalidateRect(const RectD& rect)
{
    // Whole pixels that cover the area.
    const double left = std::floor(rect.x);
    const double top = std::floor(rect.y);
    const double right = std::ceil(rect.x + rect.width);
    const double bottom = std::ceil(rect.y + rect.height);
    const auto clamp = [](double value) { return RoundHalfAway(std::clamp(value, -1.0e9, 1.0e9)); };
    InvalidateRect(RectL{clamp(left), clamp(top), clamp(right - left), clamp(bottom - top)});
}

void LRootWindow::InvalidateAll()
{
    const LongPair size = GetClientSize();
    // Goes through the same path, so the host is told as well.
    InvalidateRect(RectL{0, 0, size.first, size.second});
}

void LRootWindow::TakeUpdateRegion(RectRegion& region)
{
    // InvalidateAll takes m_regionLock itself, so it runs before the lock here is taken.
    if (m_fullRepaintMarked)
    {
        InvalidateAll();
        m_fullRepaintMarked = false;
    }
    const MutexLock lock(m_regionLock);
    // Clear after the move leaves the member empty whatever the move left behind.
    region = std::move(m_pendingRegion);
    m_pendingRegion.Clear();
}

void LRootWindow::Paint(const RectRegion& region)
{
    const RCPtr<LControl> root = m_rootControl;
    if (!root || region.IsEmpty() || !m_renderer)
        return;
    // When the context must not draw, the host is asked to invalidate everything, so the paint
    // comes round again.
    const LRenderContextInfo* context = m_renderer->GetCurrentContext();
    if (context && context->GetDoNotDraw())
    {
        if (m_host)
            m_host->InvalidateAll();
        return;
    }
    // Invalidations pile up as many small pieces (a start-up paint has hundreds, covering the
    // window); every look draws once per piece it meets, so the pieces are merged first. The
    // pixels covered stay the same.
    RectRegion merged(region);
    merged.Normalize();
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    // The merged region's edge bounds are converted to a rect and intersected with the root's
    // bounds. This gives paintRect, the stencil clip's area.
    merged.GetBounds(left, top, right, bottom);
    const RectD& bounds = root->GetBounds();
    RectD paintRect;
    RectD::Intersect(paintRect, bounds, RectD{double(left), double(top), double(right - left), double(bottom - top)});
    const LongPair size = GetClientSize();
    try
    {
        // A paint of most of the window (the first one above all) meets many images not yet
        // decoded: they decode side by side on the workers while the tree draws.
        if (paintRect.width * paintRect.height * 2.0 >= double(size.first) * double(size.second))
            root->StartDecodingShownImages();
        // This runs before the clip is made, because the area beyond the root lies outside
        // paintRect.
        PaintBeyondRootControl(*root, merged);
        // The clip object lives to the end of the try block, so the whole tree paints inside it.
        const CAutoStencilClip clip(m_renderer, RectD{0.0, 0.0, double(size.first), double(size.second)}, paintRect,
                                    nullptr, true);
        PaintControlTree(*root, merged);
    }
    catch (const std::exception& error)
    {
        // A control that fails to draw must not take the event loop down; the next paint
        // tries again.
        DebugLog::Get().GetNarrowOutput() << "LRootWindow::Paint: " << error.what() << std::endl;
    }
}

void LRootWindow::PaintBeyondRootControl(LControl& root, const RectRegion& region)
{
    // Nothing is painted for a root under one pixel in either direction, or when the region lies
    // inside the root's rounded edges. For example, an 800x600 root in an 820-wide region fills
    // the strip from 800 to 820.
    const RectD& bounds = root.GetBounds();
    if (!(bounds.width >= 1.0 && bounds.height >= 1.0))
        return;
    const auto edge = [](double value) { return RoundHalfAway(std::clamp(value, -1.0e9, 1.0e9)); };
    const std::int32_t left = edge(bounds.x);
    const std::int32_t top = edge(bounds.y);
    const std::int32_t right = edge(bounds.x + bounds.width);
    const std::int32_t bottom = edge(bounds.y + bounds.height);
    std::int32_t regionLeft = 0, regionTop = 0, regionRight = 0, regionBottom = 0;
    region.GetBounds(regionLeft, regionTop, regionRight, regionBottom);
    if (regionLeft >= left && regionTop >= top && regionRight <= right && regionBottom <= bottom)
        return;
    RectRegion beyond(region);
    beyond.SubtractRect(left, top, right, bottom);
    if (beyond.IsEmpty())
        return;
    // The picture's own edge carries on, made opaque, over whatever the window held there:
    // the black of a window that nobody paints, or an older picture.
    ColorRGBA colour;
    // The colour is read at the root's own bottom-right pixel, in root coordinates.
    colour.FromARGB(root.GetLookColorAtPoint(PointD{bounds.width - 1.0, bounds.height - 1.0}, -1) | 0xFF000000u);
    Array<RectL> rects;
    beyond.GetRects(rects);
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
        m_renderer->FillRect(*rects.GetAt(i), colour, false);
}

void LRootWindow::PaintControlTree(LControl& control, const RectRegion& region)
{
    // The control paints its subtree in z order, each child clipped to itself, and collects
    // the controls not clipped to their parent; those paint afterwards, above the rest.
    RCPtrArray<LControl> unclipped;
    // A QK_E_INVALIDARG answer puts the control itself in the list, so it paints in the second
    // pass instead.
    if (control.Paint(*m_renderer, region, unclipped, false) == QK_E_INVALIDARG)
        unclipped.Add(RCPtr<LControl>(&control));
    std::vector<const LControl*> painted;
    // The count is read on each pass, so controls that a second-pass Paint adds are painted too.
    // painted skips duplicates, so each control paints once.
    for (std::uint32_t i = 0; i < unclipped.GetCount(); ++i)
    {
        const RCPtr<LControl> next = *unclipped.GetAt(i);
        if (std::find(painted.begin(), painted.end(), next.Get()) != painted.end())
            continue;
        painted.push_back(next.Get());
        // The origin is the parent's root position plus its look client offset minus its scroll. A
        // parent at (100,50) with client (4,4) and scroll (0,30) gives (104, 24); a control
        // without a parent stays at 0.
        PointD origin{0.0, 0.0};
        if (const LControl* parent = next->GetParent())
        {
            parent->GetPositionInRoot(origin);
            const RectD client = parent->GetLookClientRect(-1);
            origin.x += client.x - parent->GetScrollOffset().x;
            origin.y += client.y - parent->GetScrollOffset().y;
        }
        // The state and the translation are scoped to one control and restored before the next.
        const CAutoRenderState state(m_renderer);
        ClipDescription place;
        place.flavor = ClipDescription::kTranslation;
        place.offset = origin;
        const CAutoClip translation(m_renderer, place);
        next->Paint(*m_renderer, region, unclipped, true);
    }
}

} // namespace QK
