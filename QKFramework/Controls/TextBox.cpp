// Contents: creation; setting the text; caret and selection; edits and the clipboard; the
// key handler; the mouse; scrolling; looks, focus, blinking and the caret's drawing;
// validation.
#include "QKFramework/Controls/TextBox.h"

#include "QKFramework/ControlBase/Clipboard.h"
#include "QKFramework/ControlBase/ControlApp.h"
#include "QKFramework/ControlBase/ControlDescriptor.h"
#include "QKFramework/ControlBase/ControlDetail.h"
#include "QKFramework/ControlBase/ControlFactory.h"
#include "QKFramework/ControlBase/ControlNotifications.h"
#include "QKFramework/ControlBase/Input/InputEvents.h"
#include "QKFramework/ControlBase/MenuDescriptor.h"
#include "QKFramework/ControlBase/RootWindowInterface.h"
#include "QKFramework/ControlBase/SkinDescriptors.h"
#include "QKFramework/Controls/PopupMenu.h"
#include "QKFramework/Notification/Notification.h"
#include "QKFramework/Notification/NotificationCenter.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "QKFramework/Renderer/Font.h"
#include "QKFramework/Renderer/MeasurementRenderer.h"
#include "QKFramework/Renderer/RenderApp.h"
#include "QKFramework/Renderer/Renderer.h"
#include "QKFramework/Utilities/Graphics/ColorRGBA.h"
#include "QKFramework/Utilities/Storage/CharUtil.h"

#include <algorithm>
#include <cmath>

namespace QK
{

using namespace ControlDetail;

namespace
{

// Indices into the control's looks. UpdateLooks selects one of them, and paints the selection or
// cue look over it only inside a region.
enum Look : std::int32_t
{
    kLookNormal = 0,
    kLookHover = 1,
    kLookCueBack = 2,
    kLookFocused = 3,
    kLookFocusedHover = 4,
    kLookDisabled = 6,
    kLookCue = 9,
    kLookSelection = 10,
    kLookSelectionHover = 11,
};

// Virtual keys.
constexpr std::uint32_t kVkBack = 0x08;
constexpr std::uint32_t kVkEnter = 0x0D;
constexpr std::uint32_t kVkSpace = 0x20;
constexpr std::uint32_t kVkEnd = 0x23;
constexpr std::uint32_t kVkHome = 0x24;
constexpr std::uint32_t kVkLeft = 0x25;
constexpr std::uint32_t kVkUp = 0x26;
constexpr std::uint32_t kVkRight = 0x27;
constexpr std::uint32_t kVkDown = 0x28;
constexpr std::uint32_t kVkDelete = 0x2E;

// Builds a code in the layout HandleKey decodes: the key-event flag, the virtual key from bit 16
// up, and the modifier bits. Key('A', kCtrl) is Ctrl+A.
constexpr std::uint32_t Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0)
{
    return KeyCode::kKeyEvent | (virtualKey << 16) | modifiers;
}
constexpr std::uint32_t kCtrl = KeyCode::kCtrl;
constexpr std::uint32_t kShift = KeyCode::kShift;

// Blink phases in GetTime units: the caret is shown for 0.5 and hidden for 0.3.
constexpr double kCaretShown = 0.5;
constexpr double kCaretHidden = 0.3;
// A blink that is due to within half a millisecond of the clock counts as due.
constexpr double kDueTolerance = 0.0005;
// Extra space kept beyond the caret when scrolling it into view, also added to the scroll limit.
constexpr double kScrollMargin = 3.0;
// Width of the zone inside each edge of the text area where a drag scrolls. Depth into the zone
// (plus 1) times kDragScrollFactor gives the inertia speed.
constexpr double kDragScrollZone = 20.0;
constexpr double kDragScrollFactor = 5.0;

// Clipboard modifier bits of the mouse parameters.
constexpr std::uint32_t kMouseCtrl = 0x1;
constexpr std::uint32_t kMouseShift = 0x8;

std::int32_t ToPixel(double value)
{
    // Rounds by adding 0.5 and truncating. Example: 2.5 becomes 3 and 2.4 becomes 2, but -0.7
    // becomes 0 because truncation goes toward zero.
    return static_cast<std::int32_t>(value + 0.5);
}

} // namespace

// --- Creation ----------------------------------------------------------------------------------

LTextBox::LTextBox(LControl* parent, const WString& name) : LScrollView(parent, name) {}

LTextBox::~LTextBox() = default;

RCPtr<LControl> LTextBox::Create(LControl* parent, const LControlDescriptor* descriptor)
{
    return CreateControlOf<LTextBox>(parent, descriptor);
}

QKRESULT LTextBox::CreateFromDescriptor(const LControlDescriptor* descriptor)
{
    // The base shows "LABEL" as the control text; in a text box it is the cue text instead.
    const WString kept = GetText();
    const QKRESULT result = LScrollView::CreateFromDescriptor(descriptor);
    const ConstRCPtr<LStringTable> table = GetStringTable();
    WString label;
    if (table && FindStringMapValue(*table, u"LABEL", label))
    {
        // The saved text goes back first, with the caret reset to 0. Only then does the label
        // become the cue look's text.
        SetText(kept, true);
        m_cueText = label;
        if (!m_cueText.IsEmpty())
            if (const RCPtr<LLook> cue = GetLook(kLookCue))
                cue->SetText(m_cueText);
        UpdateLooks();
    }
    return result;
}

QKRESULT LTextBox::Initialize()
{
    const QKRESULT result = LScrollView::Initialize();
    if (result < 0)
        return result;
    // Makes Paint shift the label text by the scroll offset, so the text scrolls with the caret.
    SetTextFollowsScroll(true);
    ComputeCaretRect();
    return result;
}

// --- Setting the text ---------------------------------------------------------------------------

std::u16string LTextBox::Text() const
{
    const WString& text = GetText();
    return std::u16string(text.GetString(), text.GetLength());
}

QKRESULT LTextBox::SetText(const WString& text, bool resetCaret)
{
    // Keeps the box referenced while the notification's receivers run.
    const RCPtr<LControl> self(this);
    if (LControl::SetText(text) != QK_OK)
        return QK_FALSE;
    // The scroll view's content: the text's size in look 0's font.
    SetClientExtent(TextWidth(Text()), LineHeight());
    if (ClearSelection())
        UpdateLooks();
    // An owner's shorter text must not leave the caret past the end.
    if (m_caret > Length())
    {
        m_caret = m_anchor = Length();
        ComputeCaretRect();
    }
    if (resetCaret)
        MoveCaret(0, true);
    ScrollCaretIntoView();
    if (!m_cueText.IsEmpty())
    {
        if (const RCPtr<LLook> cue = GetLook(kLookCue))
            cue->SetText(m_cueText);
        UpdateLooks();
    }
    // Sent only after the text was accepted; a refused text returns QK_FALSE without notifying.
    Send(kNidTextboxTextChange, ConstRCPtr<LRefCountedObject>(this));
    return QK_OK;
}

void LTextBox::SetMaxLength(std::int32_t n)
{
    // Negative values become 0, which every check here reads as no limit. A positive limit cuts an
    // over-long text to its first n characters and puts the caret at the end.
    m_maxLength = std::max(n, 0);
    if (m_maxLength > 0 && Length() > m_maxLength)
        if (SetText(GetText().Left(m_maxLength), false) == QK_OK)
            MoveCaret(Length(), true);
}

void LTextBox::SetAutoScroll(std::int32_t axis, bool on)
{
    (axis == 0 ? m_autoScrollX : m_autoScrollY) = on;
}

// --- Caret and selection ------------------------------------------------------------------------

QKRESULT LTextBox::MoveCaret(std::int32_t position, bool force)
{
    // Positions run from 0 to Length(), the place after the last character.
    if (position < 0 || position > Length())
        return QK_E_INVALIDARG;
    // Moving to the same place without force returns QK_FALSE; it only realigns the anchor when
    // nothing is selected.
    if (position == m_caret && !force)
    {
        if (m_selectionLength == 0)
            m_anchor = m_caret;
        return QK_FALSE;
    }
    m_caret = position;
    if (m_selectionLength == 0)
        m_anchor = m_caret;
    ComputeCaretRect();
    ScrollCaretIntoView();
    // A moved caret starts a fresh shown phase, so it is visible right after each move.
    m_caretVisible = true;
    m_nextBlink = LControlApp::GetTime() + kCaretShown;
    InvalidateWhole();
    return QK_OK;
}

bool LTextBox::ClearSelection()
{
    const bool had = m_selectionLength != 0;
    // The anchor is zeroed too, so callers that need it at the caret set it afterwards, as
    // OnLeftButtonDown and SelectWordAtCaret do.
    m_selectionStart = m_selectionLength = m_anchor = 0;
    return had;
}

void LTextBox::SetSelectionRange(std::int32_t start, std::int32_t length, std::int32_t anchor)
{
    const std::int32_t oldStart = m_selectionStart;
    const std::int32_t oldLength = m_selectionLength;
    m_selectionStart = start;
    // A negative length becomes 0. Looks are updated only when start or length change; a new
    // anchor alone does not repaint.
    m_selectionLength = std::max(length, 0);
    m_anchor = anchor;
    if (oldStart != m_selectionStart || oldLength != m_selectionLength)
        UpdateLooks();
}

// -1 as a clears the selection and (0, -1) selects all. Any other pair is the inclusive index of
// both ends, each below the length. Example: (5, 2) gives start 2, length 4. On empty text every
// other pair fails.
QKRESULT LTextBox::SetSelection(std::int32_t a, std::int32_t b)
{
    const std::int32_t length = Length();
    if (a == -1)
    {
        SetSelectionRange(0, 0, 0);
        return QK_OK;
    }
    if (a == 0 && b == -1)
    {
        SetSelectionRange(0, length, 0);
        return QK_OK;
    }
    if (a < 0 || b < 0 || a >= length || b >= length)
        return QK_E_INVALIDARG;
    const std::int32_t start = std::min(a, b);
    SetSelectionRange(start, std::abs(a - b) + 1, start);
    return QK_OK;
}

void LTextBox::ExtendSelection(std::int32_t position)
{
    position = std::clamp(position, 0, Length());
    const std::int32_t anchor = m_anchor;
    // The selection spans from the anchor to position. Example: anchor 4 and position 1 give start
    // 1, length 3. The caret moves without force, so the anchor stays unless nothing ends up
    // selected.
    SetSelectionRange(std::min(anchor, position), std::abs(position - anchor), anchor);
    MoveCaret(position, false);
}

std::int32_t LTextBox::NextWord(std::int32_t from) const
{
    const std::u16string text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = std::clamp(from, 0, length);
    // Skips whitespace, then a word, then whitespace, landing on the next word's start or the end.
    // Example: in "ab  cd" from 0 it returns 4.
    while (i < length && IsWhiteSpaceChar(text[i]))
        ++i;
    while (i < length && !IsWhiteSpaceChar(text[i]))
        ++i;
    while (i < length && IsWhiteSpaceChar(text[i]))
        ++i;
    return i;
}

std::int32_t LTextBox::PreviousWord(std::int32_t from) const
{
    const std::u16string text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    if (length == 0)
        return 0;
    // Starts one character left of from, skips whitespace backward, then the word, and returns
    // that word's first index. Example: in "ab  cd" from 6 it returns 4, and from 4 it returns 0.
    std::int32_t i = std::clamp(from > 0 ? from - 1 : 0, 0, length - 1);
    while (i > 0 && IsWhiteSpaceChar(text[i]))
        --i;
    while (i > 0 && !IsWhiteSpaceChar(text[i]))
        --i;
    return IsWhiteSpaceChar(text[i]) ? i + 1 : i;
}

void LTextBox::SelectWordAtCaret()
{
    ClearSelection();
    // Moves the caret to the word's start, then extends to the next word's start with trailing
    // whitespace trimmed. Example: in "ab  cd" with the caret at 1, the selection is "ab" (0 to
    // 2).
    MoveCaret(PreviousWord(m_caret), false);
    m_anchor = m_caret;
    const std::u16string text = Text();
    std::int32_t end = NextWord(m_caret);
    while (end > m_caret && IsWhiteSpaceChar(text[end - 1]))
        --end;
    ExtendSelection(end);
}

// --- Edits and the clipboard ------------------------------------------------------------------

bool LTextBox::Accepts(char16_t c) const
{
    // Tabs and unprintable characters are always refused. With a filter, m_filterAllows true
    // admits only listed characters, and false admits all but the listed ones.
    if (!IsPrintableChar(c) || c == u'\t')
        return false;
    if (m_filter.IsEmpty())
        return true;
    const std::u16string filter(m_filter.GetString(), m_filter.GetLength());
    const bool listed = filter.find(c) != std::u16string::npos;
    return listed == m_filterAllows;
}

void LTextBox::ApplyEdit(const std::u16string& text, std::int32_t caret)
{
    // The caret is clamped to the new text, because a shortened text can leave the requested place
    // past its end.
    if (SetText(WString(text.c_str()), false) == QK_OK)
        MoveCaret(std::clamp(caret, 0, Length()), true);
    // Typing over a selection clears it before the text is set: the highlight must go with it.
    UpdateLooks();
}

void LTextBox::TypeCharacter(char16_t c)
{
    if (m_readOnly)
        return;
    std::u16string text = Text();
    // The caret is clamped to the text, so the insert below never lands past its end.
    std::int32_t caret = std::min(m_caret, static_cast<std::int32_t>(text.size()));
    if (m_selectionLength > 0)
    {
        text.erase(static_cast<std::size_t>(m_selectionStart), static_cast<std::size_t>(m_selectionLength));
        caret = m_selectionStart;
        ClearSelection();
        m_caret = caret;
    }
    bool inserted = false;
    // At the length limit nothing is inserted, but a selection is still deleted. Example: limit 5,
    // text "abcde" with "b" selected, typing x gives "axcde".
    if (m_maxLength <= 0 || static_cast<std::int32_t>(text.size()) < m_maxLength)
    {
        text.insert(static_cast<std::size_t>(caret), 1, c);
        inserted = true;
    }
    ApplyEdit(text, caret + (inserted ? 1 : 0));
}

void LTextBox::DeleteRange(std::int32_t start, std::int32_t count)
{
    if (m_readOnly || count <= 0)
        return;
    std::u16string text = Text();
    // erase stops at the text's end, so a count running past it, such as the one Ctrl+Delete
    // passes, removes only what is there.
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    ApplyEdit(text, start);
}

QKRESULT LTextBox::ReplaceSelection(const std::u16string& replacement)
{
    const auto added = static_cast<std::int32_t>(replacement.size());
    // Fails when nothing is selected or the result would pass the limit. Example: limit 10, length
    // 8, selection 3 and a replacement of 4 give 9, which is allowed.
    if (m_selectionLength == 0 || (m_maxLength > 0 && Length() - m_selectionLength + added > m_maxLength))
        return QK_E_FAIL;
    std::u16string text = Text();
    const std::int32_t start = m_selectionStart;
    text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(m_selectionLength), replacement);
    ClearSelection();
    ApplyEdit(text, start + added);
    return QK_OK;
}

namespace
{

// The characters of the clipboard text that the box accepts.
template <class Accepts> std::u16string Filtered(const WString& text, Accepts accepts)
{
    std::u16string kept;
    for (std::uint32_t i = 0; i < text.GetLength(); ++i)
        if (accepts(text.GetString()[i]))
            kept.push_back(text.GetString()[i]);
    return kept;
}

} // namespace

bool LTextBox::PastableText(std::u16string& text) const
{
    if (m_readOnly || !IsEnabled(true))
        return false;
    // Only characters the box accepts are kept; if none remain, there is nothing to paste.
    text = Filtered(LControlClipboard::GetText(), [this](char16_t c) { return Accepts(c); });
    if (text.empty())
        return false;
    // The selection makes room.
    const auto added = static_cast<std::int32_t>(text.size());
    // The room check subtracts the selection, since a paste replaces it. Example: limit 10, length
    // 7, selection 2 and 5 pasted give 10, which is allowed.
    return m_maxLength <= 0 || Length() - m_selectionLength + added <= m_maxLength;
}

QKRESULT LTextBox::Paste()
{
    std::u16string text;
    if (!PastableText(text))
        return QK_E_FAIL;
    if (m_selectionLength > 0)
        return ReplaceSelection(text);
    std::u16string whole = Text();
    const std::int32_t caret = std::min(m_caret, Length());
    whole.insert(static_cast<std::size_t>(caret), text);
    ApplyEdit(whole, caret + static_cast<std::int32_t>(text.size()));
    return QK_OK;
}

bool LTextBox::HandleClipboardData(std::int32_t kind)
{
    if (!IsEnabled(true))
        return false;
    // Answers whether an edit is possible now, without doing it. Every kind other than copy, cut
    // and delete is treated as a paste.
    switch (kind)
    {
    case IClipboard::kCopy:
        return m_selectionLength > 0;
    case IClipboard::kDelete:
    case IClipboard::kCut:
        return m_selectionLength > 0 && !m_readOnly;
    default:
    {
        std::u16string text;
        return PastableText(text);
    }
    }
}

QKRESULT LTextBox::PerformEdit(std::int32_t kind)
{
    const RCPtr<LControl> self(this);
    if (!IsEnabled(true))
        return QK_E_FAIL;
    switch (kind)
    {
    case IClipboard::kDelete:
    case IClipboard::kCut:
        if (m_selectionLength == 0 || m_readOnly)
            return QK_E_FAIL;
        // A cut copies the selection to the clipboard before deleting it.
        if (kind == IClipboard::kCut)
            LControlClipboard::SetText(GetText().Mid(m_selectionStart, m_selectionLength));
        DeleteRange(m_selectionStart, m_selectionLength);
        return QK_OK;
    case IClipboard::kCopy:
        if (m_selectionLength == 0)
            return QK_E_FAIL;
        LControlClipboard::SetText(GetText().Mid(m_selectionStart, m_selectionLength));
        return QK_OK;
    case IClipboard::kPaste:
        return Paste();
    default:
        return QK_E_FAIL;
    }
}

void LTextBox::OnContextMenuPopup(IPopupMenuControl* popup)
{
    // The menu's commands go to the default notification centre's posting receiver, when both
    // exist.
    auto* menu = dynamic_cast<LPopupMenu*>(popup);
    const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter();
    if (menu && centre)
        if (const RCPtr<LNotificationReceiver> posting = centre->GetPostingReceiver())
            menu->SetCommandTarget(posting);
}

std::int32_t LTextBox::IsCommandEnabled(const LMenuDescriptor*, std::uint32_t, const WString& nid,
                                       LMenuItemState& state)
{
    // Returns 0 after setting the state for one of the four edit commands, and 1 for any other
    // nid.
    static const struct
    {
        const char16_t* nid;
        std::int32_t kind;
    } kEdits[] = {{kNidEditCopyReq, IClipboard::kCopy},
                  {kNidEditCutReq, IClipboard::kCut},
                  {kNidEditDeleteReq, IClipboard::kDelete},
                  {kNidEditPasteReq, IClipboard::kPaste}};
    for (const auto& edit : kEdits)
        if (nid.IsEqual(edit.nid))
        {
            state.Enabled = IsEditTarget() && LControlClipboard::CanPerformEdit(edit.kind);
            return 0;
        }
    return 1;
}

bool LTextBox::IsEditTarget()
{
    // The chosen item goes where Ctrl+V goes, to the focus control's command target; another
    // control may keep the focus while this menu is open (one whose text was refused).
    IRootWindow* root = GetRootWindowLink();
    LControl* focus = root ? root->GetFocusedControl() : nullptr;
    return focus && focus->GetCommandTarget().Get() == this;
}

QKRESULT LTextBox::RegisterNotifications()
{
    // The context menu is built from the framework string table; without one the box gets no menu.
    const QKRESULT result = LScrollView::RegisterNotifications();
    const LControlFactory* factory = LControlApp::GetControlFactory();
    const ConstRCPtr<LStringTable> strings = factory ? factory->GetFrameworkStringTable() : nullptr;
    if (!strings)
        return result;
    static const struct
    {
        const char16_t* label;
        const char16_t* nid;
    } kItems[] = {{u"EDIT_CUT", kNidEditCutReq},
                  {u"EDIT_COPY", kNidEditCopyReq},
                  {u"EDIT_PASTE", kNidEditPasteReq},
                  {u"EDIT_DELETE", kNidEditDeleteReq}};
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    std::uint32_t index = 0;
    for (const auto& item : kItems)
    {
        WString label;
        FindStringMapValue(*strings, item.label, label);
        menu->InsertItem(index++, label, WString(item.nid), true, false);
    }
    SetContextMenu(ConstRCPtr<LMenuDescriptor>(menu));
    return result;
}

// --- The key handler --------------------------------------------------------------------------

QKRESULT LTextBox::WantsKey(LKeyParam* key)
{
    if (!key)
        return QK_FALSE;
    const RCPtr<LControl> self(this);
    // A null key returns QK_FALSE; any other key returns HandleKey's 0 or 1.
    return HandleKey(static_cast<std::uint32_t>(key->Key.Code));
}

std::int32_t LTextBox::HandleKey(std::uint32_t code)
{
    const std::int32_t length = Length();
    // Single-line boxes answer 1 for every up and down key; multi-line boxes answer 0.
    const std::int32_t upDown = m_multiLine ? 0 : 1;
    switch (code)
    {
    // Ctrl+A selects all and answers 1.
    case Key('A', kCtrl):
        SetSelectionRange(0, length, 0);
        return 1;
    case Key(kVkLeft):
        ClearSelection();
        MoveCaret(m_caret > 0 ? m_caret - 1 : m_caret, false);
        UpdateLooks();
        return 0;
    case Key(kVkRight):
        ClearSelection();
        MoveCaret(m_caret < length ? m_caret + 1 : m_caret, false);
        UpdateLooks();
        return 0;
    case Key(kVkUp):
    case Key(kVkDown):
    case Key(kVkUp, kShift):
    case Key(kVkDown, kShift):
    case Key(kVkUp, kCtrl):
    case Key(kVkDown, kCtrl):
    case Key(kVkUp, kCtrl | kShift):
    case Key(kVkDown, kCtrl | kShift):
        return upDown;
    // If the caret is right of the anchor, the selection shrinks from the right; otherwise it
    // grows left. Example: anchor 3, caret 5, selection [3,5) becomes [3,4) with the caret at 4.
    case Key(kVkLeft, kShift):
        if (m_caret == 0)
            return 0;
        if (m_selectionLength > 0)
        {
            if (m_caret > m_anchor)
                SetSelectionRange(m_selectionStart, m_selectionLength - 1, m_anchor);
            else
                SetSelectionRange(m_selectionStart - 1, m_selectionLength + 1, m_anchor);
        }
        else
            SetSelectionRange(m_caret - 1, 1, m_caret);
        MoveCaret(m_caret - 1, false);
        return 0;
    case Key(kVkRight, kShift):
        if (m_caret >= length)
            return 0;
        if (m_selectionLength > 0)
        {
            // The mirror of Shift+Left: with the caret left of the anchor the selection shrinks
            // from the left, otherwise it grows right.
            if (m_caret < m_anchor)
                SetSelectionRange(m_selectionStart + 1, m_selectionLength - 1, m_anchor);
            else
                SetSelectionRange(m_selectionStart, m_selectionLength + 1, m_anchor);
        }
        else
            SetSelectionRange(m_caret, 1, m_caret);
        MoveCaret(m_caret + 1, false);
        return 0;
    case Key(kVkLeft, kCtrl):
        ClearSelection();
        MoveCaret(PreviousWord(m_caret), false);
        UpdateLooks();
        return 0;
    case Key(kVkRight, kCtrl):
        ClearSelection();
        MoveCaret(NextWord(m_caret), false);
        UpdateLooks();
        return 0;
    case Key(kVkLeft, kCtrl | kShift):
        ExtendSelection(PreviousWord(m_caret));
        return 0;
    case Key(kVkRight, kCtrl | kShift):
        ExtendSelection(NextWord(m_caret));
        return 0;
    case Key(kVkHome):
        ClearSelection();
        MoveCaret(0, false);
        UpdateLooks();
        return 0;
    case Key(kVkEnd):
        ClearSelection();
        MoveCaret(length, false);
        UpdateLooks();
        return 0;
    case Key(kVkHome, kShift):
        if (m_caret > 0)
        {
            // Selects from 0 up to the anchor. Example: anchor 4 gives start 0, length 4.
            // Shift+End selects from the anchor to the end.
            SetSelectionRange(0, m_anchor, m_anchor);
            MoveCaret(0, false);
        }
        return 0;
    case Key(kVkEnd, kShift):
        if (m_caret < length)
        {
            SetSelectionRange(m_anchor, length - m_anchor, m_anchor);
            MoveCaret(length, false);
        }
        return 0;
    // Backspace and Shift+Delete both delete the selection, or else the character before the
    // caret.
    case Key(kVkBack):
    case Key(kVkDelete, kShift):
        if (m_selectionLength > 0)
            DeleteRange(m_selectionStart, m_selectionLength);
        else if (m_caret > 0)
            DeleteRange(m_caret - 1, 1);
        return 0;
    case Key(kVkDelete):
        if (m_selectionLength > 0)
            DeleteRange(m_selectionStart, m_selectionLength);
        else if (m_caret < length)
            DeleteRange(m_caret, 1);
        return 0;
    case Key(kVkDelete, kCtrl):
        // Ctrl+Delete removes the selection, or else everything from the caret to the end.
        if (m_selectionLength > 0)
            DeleteRange(m_selectionStart, m_selectionLength);
        else
            DeleteRange(m_caret, length - m_caret);
        return 0;
    case Key(kVkEnter):
        // Enter answers 1 only when validation passes.
        return Validate()->Valid ? 1 : 0;
    default:
        break;
    }

    // A code with no virtual key carries a character. A printable non-tab character answers 0, and
    // is typed only if accepted. A backspace character answers 0 and any other character 1.
    const bool noKey = (code & KeyCode::kNoKey) != 0;
    const std::uint32_t virtualKey = (code & KeyCode::kVirtualKeyMask) >> 16;
    if (virtualKey == 0 && !noKey)
    {
        const auto c = static_cast<char16_t>(code & KeyCode::kCharacterMask);
        if (IsPrintableChar(c) && c != u'\t')
        {
            if (Accepts(c))
                TypeCharacter(c);
            return 0;
        }
        return c == kVkBack ? 0 : 1;
    }
    if (noKey || (code & KeyCode::kKeyEvent) == 0)
        return 0;
    // Among key events, space, digits and letters answer 0 unless combined with Ctrl, Alt or
    // Command. All other keys answer 1.
    const bool typing = virtualKey == kVkSpace || (virtualKey >= '0' && virtualKey <= '9') ||
                        (virtualKey >= 'A' && virtualKey <= 'Z');
    if (!typing)
        return 1;
    return (code & (KeyCode::kCtrl | KeyCode::kAlt | KeyCode::kCommand)) ? 1 : 0;
}

// --- The mouse ----------------------------------------------------------------------------------

std::int32_t LTextBox::CharacterAt(const PointD& point)
{
    const RectD area = TextArea();
    const PointD offset = GetScrollOffset();
    // The x is clamped to the text area, then moved into content coordinates by the scroll.
    const double x = std::clamp(point.x, area.x, area.x + area.width) + offset.x;
    const std::u16string text = Text();
    const auto length = static_cast<std::int32_t>(text.size());
    const double left0 = area.x + FirstLineOffset().x;
    if (length == 0 || x < left0)
        return 0;
    // Character i covers [left(i), left(i + 1)]; the widths grow with i, so bisect.
    std::int32_t low = 0;
    std::int32_t high = length - 1;
    while (low <= high)
    {
        const std::int32_t mid = (low + high) / 2;
        const double left = left0 + TextWidth(text.substr(0, static_cast<std::size_t>(mid)));
        const double right = left0 + TextWidth(text.substr(0, static_cast<std::size_t>(mid) + 1));
        if (x < left)
            high = mid - 1;
        else if (x > right)
            low = mid + 1;
        else
            return x >= left + (right - left) * 0.5 ? mid + 1 : mid;
    }
    return low >= length ? length : low;
}

void LTextBox::OnLeftButtonDown(const LMouseButtonParam* button)
{
    if (!button)
        return;
    const std::int32_t position = CharacterAt(PointD{double(button->X), double(button->Y)});
    // Shift extends from the existing anchor. A plain press moves the caret and makes it the new
    // anchor.
    if (button->Modifiers & kMouseShift)
    {
        ExtendSelection(position);
        return;
    }
    ClearSelection();
    MoveCaret(position, false);
    m_anchor = m_caret;
    UpdateLooks();
}

void LTextBox::OnLeftClick(const LMouseButtonParam* button)
{
    // The word is taken around the caret that OnLeftButtonDown placed at the press.
    if (button && (button->DoubleClick || (button->Modifiers & kMouseCtrl)))
        SelectWordAtCaret();
}

void LTextBox::OnMouseMove(const LPointWithModifiersParam* point)
{
    const ConditionFlags& flags = const_cast<LTextBox*>(this)->GetConditionFlags();
    // Acts only while the left button drags, or is down with the mouse captured.
    if (!point || !(flags.leftDrag || (flags.leftDown && flags.captured)))
        return;
    const RectD area = TextArea();
    const double x = point->X;
    ExtendSelection(CharacterAt(PointD{x, double(point->Y)}));
    if (!m_autoScrollX)
        return;
    const double right = area.x + area.width - kDragScrollZone;
    const double left = area.x + kDragScrollZone;
    if (x > right || x < left)
    {
        const double edge = x > right ? right : left;
        // Speed grows with depth into the zone, with the sign of the direction. Example: 5 past
        // the right limit gives (5+1)*5 = 30; 5 short of the left limit gives -20.
        StartInertia(0, (x - edge + 1.0) * kDragScrollFactor, ScrollLimit(), 0.0, nullptr);
    }
    else
        StopInertia(0);
}

// --- Scrolling -----------------------------------------------------------------------------------

double LTextBox::ScrollLimit() const
{
    const double visible = TextArea().width;
    const double content = GetClientExtentSize().first;
    // Example: content 300 and visible 200 give 103. Content that fits gives 0.
    return content > visible ? content - visible + kScrollMargin : 0.0;
}

QKRESULT LTextBox::SetScrollOffset(const PointD& offset)
{
    // Stops re-entry: ExtendSelection moves the caret, whose scroll-into-view would call back
    // here. ScrollCaretIntoView also returns early on this flag.
    if (m_inScrollUpdate)
        return QK_FALSE;
    const RCPtr<LControl> self(this);
    m_inScrollUpdate = true;
    const QKRESULT result = LScrollView::SetScrollOffset(offset);
    const double x = GetScrollOffset().x;
    // Inertia on the x axis stops once either end of the scroll range is reached.
    if (IsInertiaActive(0) && (x <= 0.0 || x >= ScrollLimit()))
        StopInertia(0);
    const ConditionFlags& flags = GetConditionFlags();
    IRootWindow* root = GetRootWindowLink();
    if (flags.leftDrag && root)
    {
        PointD origin;
        GetPositionInRoot(origin);
        const PointL cursor = root->GetCursorPosition();
        // While dragging, the selection follows the pointer, whose root position is moved into
        // this box's coordinates.
        ExtendSelection(CharacterAt(PointD{cursor.x - origin.x, cursor.y - origin.y}));
    }
    else
        UpdateLooks();
    m_inScrollUpdate = false;
    return result;
}

void LTextBox::ScrollCaretIntoView()
{
    // Skipped without x auto-scroll, during inertia, or inside a scroll update.
    if (!m_autoScrollX || IsInertiaActive(0) || m_inScrollUpdate)
        return;
    const RectD area = TextArea();
    const double s = GetScrollOffset().x;
    const PointD current = GetScrollOffset();
    // Without the focus the box shows its text from the first character, wherever the caret
    // was left: a new text or a cut one does not scroll it to the caret.
    if (!HasFocus())
    {
        if (s != 0.0)
            SetScrollOffset(PointD{0.0, current.y});
    }
    else if (m_caretRect.x - s < area.x)
        SetScrollOffset(PointD{std::max(0.0, m_caretRect.x - kScrollMargin), current.y});
    else if (m_caretRect.x + m_caretRect.width - s > area.x + area.width)
        SetScrollOffset(PointD{m_caretRect.x + m_caretRect.width + kScrollMargin - (area.x + area.width), current.y});
    ComputeCaretRect();
    UpdateLooks();
}

// --- Geometry ---------------------------------------------------------------------------------

RectD LTextBox::TextArea() const
{
    // The area is the normal look's text box at its text origin. Without font text it falls back
    // to that look's client rect.
    if (const RCPtr<LLook> look = GetLook(kLookNormal))
        if (const RCPtr<LFontText>& text = look->GetFontText())
        {
            const PointL origin = look->GetTextOrigin();
            return RectD{double(origin.x), double(origin.y), double(text->GetBoxWidth()),
                         double(text->GetBoxHeight())};
        }
    return GetLookClientRect(kLookNormal);
}

PointD LTextBox::FirstLineOffset() const
{
    if (const RCPtr<LLook> look = GetLook(kLookNormal))
        if (const RCPtr<LFontText>& text = look->GetFontText())
            if (text->GetLineCount() > 0)
            {
                const RectF line = text->GetLineRect(0);
                return PointD{line.x, line.y};
            }
    return PointD{0.0, 0.0};
}

double LTextBox::TextWidth(const std::u16string& text) const
{
    if (text.empty())
        return 0.0;
    const ConstRCPtr<LMeasurementRenderer> measuring = LRenderApp::GetMeasurementRenderer();
    if (!measuring)
        return 0.0;
    // A measured text comes back padded, as desktop string measuring pads it. Measured up to
    // a following reference character, whose own measure is then taken off, the padding
    // cancels: the caret and the highlight stand between the glyphs as they are drawn.
    const WString extended((text + u'|').c_str());
    // Clamped at 0. Example: if the extended text measures 57 and the reference alone 5, the width
    // is 52.
    return std::max(0.0, double(measuring->MeasureText(extended, GetFont()).width) -
                             double(measuring->MeasureText(WString(u"|"), GetFont()).width));
}

double LTextBox::LineHeight() const
{
    // Without a font the line height is 0, and so are the extent and caret heights.
    return GetFont() ? GetFont()->GetHeight() : 0.0;
}

void LTextBox::ComputeCaretRect()
{
    const RectD area = TextArea();
    const PointD line = FirstLineOffset();
    const std::u16string text = Text();
    const auto before = static_cast<std::size_t>(std::clamp(m_caret, 0, static_cast<std::int32_t>(text.size())));
    // A 1-wide caret one unit left of the glyph boundary, in content coordinates: the scroll is
    // not subtracted, and DrawOverlay subtracts it. Example: area x 4, line x 2 and a prefix of 30
    // give x 35.
    m_caretRect = RectD{area.x + line.x + TextWidth(text.substr(0, before)) - 1.0, area.y + line.y, 1.0, LineHeight()};
}

// --- Looks, focus, blinking and the caret's drawing ---------------------------------------------------

bool LTextBox::IsHover() const
{
    const ConditionFlags& flags = const_cast<LTextBox*>(this)->GetConditionFlags();
    return flags.pointerOver || flags.leftDrag;
}

void LTextBox::UpdateLooks()
{
    const bool hover = IsHover();
    // Regions are cleared first, so the highlight or cue from a previous state never lingers.
    // Cases are tried in order: disabled, focused with a selection, unfocused empty with a cue,
    // then plain focus and hover looks.
    ClearLookRegions();
    if (!IsEnabled(true))
    {
        SelectLook(kLookDisabled);
        return;
    }
    const RectD area = TextArea();
    if (HasFocus() && m_selectionLength > 0)
    {
        const std::u16string text = Text();
        // The text's left edge in view coordinates; the highlight's ends are cut to the text
        // area's width.
        const double origin = area.x + FirstLineOffset().x - GetScrollOffset().x;
        const double left = std::max(area.x, origin + TextWidth(text.substr(0, std::size_t(m_selectionStart))));
        const double right = std::min(
            area.x + area.width, origin + TextWidth(text.substr(0, std::size_t(m_selectionStart + m_selectionLength))));
        const double top = std::max(area.y, m_caretRect.y);
        const double bottom = std::min(area.y + area.height, m_caretRect.y + m_caretRect.height);
        const std::int32_t selection = hover ? kLookSelectionHover : kLookSelection;
        RectRegion region;
        if (right > left && bottom > top)
            region.AddRect(ToPixel(left), ToPixel(top), ToPixel(right), ToPixel(bottom));
        SelectLook(hover ? kLookFocusedHover : kLookFocused);
        // An empty region would let the highlight cover the whole box.
        if (!region.IsEmpty())
        {
            SetLookRegion(selection, region);
            SetLookOpacity(selection, 1.0f, false);
        }
        return;
    }
    if (!HasFocus() && GetText().IsEmpty() && !m_cueText.IsEmpty())
    {
        double width = 0.0;
        if (const RCPtr<LLook> cue = GetLook(kLookCue))
            if (const RCPtr<LFontText>& text = cue->GetFontText())
                if (text->GetLineCount() > 0)
                    width = text->GetLineRect(0).width;
        RectRegion region;
        // The cue region covers only the cue's first line width, across the area's full height.
        if (width > 0.0 && area.height > 0.0)
            region.AddRect(ToPixel(area.x), ToPixel(area.y), ToPixel(area.x + width), ToPixel(area.y + area.height));
        SelectLook(kLookCueBack);
        if (!region.IsEmpty())
        {
            SetLookRegion(kLookCue, region);
            SetLookOpacity(kLookCue, 1.0f, false);
        }
        return;
    }
    if (HasFocus())
        SelectLook(hover ? kLookFocusedHover : kLookFocused);
    else
        SelectLook(hover ? kLookHover : kLookNormal);
}

void LTextBox::SetIdleProcessing(bool on)
{
    // Changes only on a real switch, so begin and end idle animation calls stay paired.
    if (on == m_idleProcessing)
        return;
    m_idleProcessing = on;
    if (on)
        BeginIdleAnimation();
    else
        EndIdleAnimation();
}

void LTextBox::OnConditionsChanged(LConditionsParam* conditions)
{
    if (!conditions)
        return;
    const RCPtr<LControl> self(this);
    const std::uint32_t changed = conditions->GetChanged();
    const std::uint32_t now = conditions->NewConditions;
    IRootWindow* root = GetRootWindowLink();
    const PointL caretPoint{static_cast<std::int32_t>(m_caretRect.x - GetScrollOffset().x),
                            static_cast<std::int32_t>(m_caretRect.y)};
    // Gaining focus shows the caret in the root window, scrolls to it and starts the blink. Losing
    // focus hides the caret, stops the blink and scrolls back to 0.
    if (changed & kHasFocus)
    {
        if (now & kHasFocus)
        {
            if (root)
                root->SetTextCaret(this, true, caretPoint);
            ScrollCaretIntoView();
            UpdateLooks();
            m_caretVisible = true;
            m_nextBlink = LControlApp::GetTime() + kCaretShown;
            InvalidateWhole();
            SetIdleProcessing(true);
        }
        else
        {
            if (root)
                root->SetTextCaret(this, false, caretPoint);
            SetIdleProcessing(false);
            m_caretVisible = false;
            SetScrollOffset(PointD{0.0, 0.0});
            UpdateLooks();
            InvalidateWhole();
        }
    }
    else if ((changed & kPointerOver) && (now & kPointerOver))
        SetCursor(LControlApp::GetCursor(WString(u"UI_CURSOR_IBEAM")));
    // A drag that ends stops inertia on both axes, so auto-scroll from OnMouseMove does not run
    // on.
    const bool dragEnded = (changed & kLeftDrag) && !(now & kLeftDrag);
    if (dragEnded)
    {
        StopInertia(0);
        StopInertia(1);
    }
    if (dragEnded || (changed & (kPointerOver | kHover | kHasFocus | kEnabled)))
        UpdateLooks();
}

void LTextBox::OnTimer()
{
    if (!m_idleProcessing)
        return;
    const double now = LControlApp::GetTime();
    // Within the tolerance a blink counts as due, so an early timer tick does not skip a phase.
    if (now + kDueTolerance < m_nextBlink)
        return;
    m_caretVisible = !m_caretVisible;
    // Example: at time 10.0, turning visible sets the next blink to 10.5.
    m_nextBlink = now + (m_caretVisible ? kCaretShown : kCaretHidden);
    // A blink changes nothing but the caret's line: repainting the whole box (its looks, its
    // text, what lies behind it) several times a second is what keeps an idle window busy.
    const PointD offset = GetScrollOffset();
    // The caret's rect in view coordinates, grown by 1 on each side.
    Invalidate(RectD{m_caretRect.x - offset.x - 1.0, m_caretRect.y - offset.y - 1.0, m_caretRect.width + 2.0,
                     m_caretRect.height + 2.0},
               true);
}

QKRESULT LTextBox::DrawOverlay(LRenderer& renderer)
{
    if (!HasFocus() || !m_caretVisible)
        return QK_OK;
    const PointD offset = GetScrollOffset();
    const double x = m_caretRect.x - offset.x;
    const double top = m_caretRect.y - offset.y;
    const double bottom = top + m_caretRect.height;
    // The caret colour depends on the look colour under its middle: a mean of the three low bytes
    // below 129 gives white, otherwise black. Example: 0xFF202020 has mean 32 and gives white.
    const std::uint32_t under = GetLookColorAtPoint(PointD{x, top + m_caretRect.height * 0.5}, -1);
    const std::uint32_t sum = ((under >> 16) & 0xFF) + ((under >> 8) & 0xFF) + (under & 0xFF);
    ColorRGBA color;
    color.FromARGB(sum / 3.0 < 129.0 ? 0xFFFFFFFFu : 0xFF000000u);
    renderer.DrawLine(PointF{float(x), float(top)}, PointF{float(x), float(bottom)}, color, 1.0f);
    return QK_OK;
}

WString LTextBox::GetToolTipText() const
{
    // A single-line box whose text overflows shows its full text as the tooltip.
    if (!m_multiLine && const_cast<LTextBox*>(this)->IsTextOverflowing())
        return GetText();
    return LControl::GetToolTipText();
}

// --- Validation -----------------------------------------------------------------------------------

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    const RCPtr<LControl> self(this);
    // Receivers of the validating notification get the current text and may clear Valid or change
    // Text. A valid changed text is set with the caret kept where it is. Validated is sent only
    // when valid.
    RCPtr<LTextValidationParams> params(new LTextValidationParams(GetText(), GetText()));
    Send(kNidTextboxValidating, ConstRCPtr<LRefCountedObject>(params.Get()));
    if (params->Valid && !params->Text.IsEqual(GetText()))
        SetText(params->Text, false);
    if (params->Valid)
        Send(kNidTextboxValidated, ConstRCPtr<LRefCountedObject>(params.Get()));
    return params;
}

QKRESULT LTextBox::SetFocus(bool forward)
{
    // The box validates before giving up the focus, but the result is ignored: the focus moves
    // either way.
    if (HasFocus())
        Validate();
    return LControl::SetFocus(forward);
}

bool LTextBox::IsUITarget() const
{
    // Every call runs a full validation, so the validation notifications are sent each time.
    return const_cast<LTextBox*>(this)->Validate()->Valid;
}

} // namespace QK
