// LApplicationBase. Sections: construction; identity; services; windows; loop and exit;
// placement.
#include "QKFramework/Application/ApplicationBase.h"

#include "QKFramework/Application/AppNotifications.h"
#include "QKFramework/Application/Version.h"
#include "QKFramework/ControlBase/ControlDescriptor.h"
#include "QKFramework/ControlBase/Input/KeyCode.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "QKFramework/Notification/NotificationId.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Platform/Core/Resources.h"
#include "QKFramework/Platform/Window/SingleInstance.h"
#include "QKFramework/System/FileDialog.h"
#include "QKFramework/Utilities/Storage/ShellOpener.h"
#include "QKFramework/Utilities/Storage/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace QK
{

namespace
{

// Carries the framework's application services (cursors, fonts, folders, time, key state, message
// boxes) over to the IWindowSystem chosen at construction. It also builds the main and other root
// windows from control descriptors, runs the event loop and the orderly exit, and keeps the main
// window's placement in settings file 1. RunApplicationStartup must run before RunMainLoop: it
// names the main window class, subscribes to the exit request and binds Alt+F4 to it. The exit
// request ends the loop by posting close and quit. Shutdown then writes the settings once and
// drops the callbacks that point back at this object.
constexpr const char* kSource = "Application\\ApplicationBase";

// Steady-clock milliseconds cut to 32 bits, so the count wraps round; callers that subtract two
// readings as unsigned values still get the right gap across a wrap.
std::uint32_t SteadyMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// The desktop's font through the drawing layer's own answer.
struct DesktopFont final : DefaultRenderAppServices
{
};

} // namespace

// --- Construction --------------------------------------------------------------------------

LApplicationBase::LApplicationBase(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& applicationStrings,
                                   const WString& commandLine, std::uint32_t languageId, IWindowSystem* windowSystem)
    : LFrameworkApp(factory, applicationStrings, commandLine),
      m_windowSystem(windowSystem ? windowSystem : &GetPlatformWindowSystem()), m_settings(LIniFileManager::Create()),
      m_languageId(languageId), m_lastTimeMs(SteadyMilliseconds())
{
    // INI manager notices reach stderr through TellUser; the lambda holds this, so the destructor
    // must clear the sink before the object goes.
    m_settings->SetNoticeSink([this](const std::string& line) { TellUser(line); });
}

// Each callback handed out (notice sink, single-instance handler, file dialog pump) captures this,
// so each is cleared here to keep none of them calling into a destroyed object.
LApplicationBase::~LApplicationBase()
{
    m_settings->SetNoticeSink(nullptr);
    SetSingleInstance(nullptr);
    LFileDialog::SetWaitPump(nullptr);
}

// --- Identity ------------------------------------------------------------------------------

WString LApplicationBase::GetCompanyName() const
{
    // Each call reads the version block of the application instance afresh; nothing is cached.
    return Version(GetApplicationInstance()).GetValue(u"CompanyName");
}

WString LApplicationBase::GetProductName() const
{
    return Version(GetApplicationInstance()).GetValue(u"ProductName");
}

WString LApplicationBase::GetProductVersion() const
{
    return Version(GetApplicationInstance()).GetValue(u"ProductVersion");
}

// --- Services ------------------------------------------------------------------------------

std::intptr_t LApplicationBase::GetCursor(const WString& name) const
{
    // Name-to-id table; the ids are passed unchanged to the window system's GetSystemCursor.
    static constexpr struct
    {
        const char16_t* name;
        std::uint32_t id;
    } kCursors[] = {
        {u"UI_CURSOR_ARROW", 32512},     {u"UI_CURSOR_IBEAM", 32513},       {u"UI_CURSOR_WAIT", 32514},
        {u"UI_CURSOR_CROSS", 32515},     {u"UI_CURSOR_UP_ARROW", 32516},    {u"UI_CURSOR_SIZE_ALL", 32646},
        {u"UI_CURSOR_SIZE_NWSE", 32642}, {u"UI_CURSOR_SIZE_NESW", 32643},   {u"UI_CURSOR_SIZE_WE", 32644},
        {u"UI_CURSOR_SIZE_NS", 32645},   {u"UI_CURSOR_NO_DROP", 32648},     {u"UI_CURSOR_HAND", 32649},
        {u"UI_CURSOR_APP_STARTING", 32650}, {u"UI_CURSOR_HELP", 32651},
    };
    // A name found in no entry keeps this default, the same id as UI_CURSOR_ARROW, so an unknown
    // cursor name still gives a cursor.
    std::uint32_t id = 32512;
    for (const auto& cursor : kCursors)
        if (name.IsEqual(cursor.name))
            id = cursor.id;
    return m_windowSystem->GetSystemCursor(id);
}

QKRESULT LApplicationBase::GetSystemFont(WString& name, float& size, std::int32_t& style) const
{
    // The font comes from a default-constructed render services object, not from the window
    // system.
    return DesktopFont().GetSystemFont(name, size, style);
}

std::int32_t LApplicationBase::GetScreenResolution() const
{
    return m_windowSystem->GetScreenResolution();
}

RectL LApplicationBase::GetWorkArea() const
{
    return m_windowSystem->GetWorkArea();
}

WString LApplicationBase::GetFolder(std::int32_t pathId) const
{
    // Ids 0 to 4 only; 2 and 3 create any missing folders on the way, unlike LocateFolder.
    switch (pathId)
    {
    case 0:
        return GetSpecialFolder(SpecialFolder::Executable);
    case 1:
        // Id 1 is not a file system path but the literal "::".
        return WString(u"::");
    case 2:
        return ProductFolder(SpecialFolder::CommonAppData, true);
    case 3:
        return ProductFolder(SpecialFolder::LocalAppData, true);
    case 4:
        return GetSpecialFolder(SpecialFolder::Documents);
    default:
        // Any other id throws std::out_of_range, whereas LocateFolder answers an empty string.
        Throw<std::out_of_range>(QK_SITE("QK::MFCFrameworkApp<class LApplication>::GetFolder", kSource),
                                 "Unknown Path ID.");
    }
}

// Same ids as GetFolder, but nothing is created, so the answer may name a folder that does not
// exist yet.
WString LApplicationBase::LocateFolder(std::int32_t pathId) const
{
    switch (pathId)
    {
    case 0:
        return LocateSpecialFolder(SpecialFolder::Executable);
    case 1:
        return WString(u"::");
    case 2:
        return ProductFolder(SpecialFolder::CommonAppData, false);
    case 3:
        return ProductFolder(SpecialFolder::LocalAppData, false);
    case 4:
        return LocateSpecialFolder(SpecialFolder::Documents);
    default:
        return WString();
    }
}

// Appends the sanitized company and product names to the base folder, as in base + "/" + company +
// "/" + product. With make set, each level is created in turn, and any failure gives an empty
// string.
WString LApplicationBase::ProductFolder(SpecialFolder base, bool make) const
{
    WString folder = make ? GetSpecialFolder(base) : LocateSpecialFolder(base);
    // An empty base stays empty, so no relative folder is ever made.
    if (folder.IsEmpty())
        return folder;
    for (const WString& part : {SanitizeFileName(GetCompanyName()), SanitizeFileName(GetProductName())})
    {
        folder = folder + WString(u"/") + part;
        if (make && Failed(CreateFolderIfMissing(folder)))
            return WString();
    }
    return folder;
}

double LApplicationBase::GetElapsedSeconds()
{
    // The gap is taken in 32-bit unsigned arithmetic, so a wrap of the millisecond count between
    // two calls still adds the true time. Time is summed across calls, and the first call measures
    // from construction.
    const std::uint32_t now = SteadyMilliseconds();
    m_elapsedSeconds += static_cast<std::uint32_t>(now - m_lastTimeMs) / 1000.0;
    m_lastTimeMs = now;
    return m_elapsedSeconds;
}

std::uint32_t LApplicationBase::GetTimeMs() const
{
    return SteadyMilliseconds();
}

QKRESULT LApplicationBase::GetLocalTimeFields(LocalTimeFields& fields) const
{
    m_windowSystem->GetLocalTime(fields);
    return QK_OK;
}

QKRESULT LApplicationBase::QueryKeyState(std::uint32_t virtualKey, bool& down, bool& toggled) const
{
    down = m_windowSystem->IsKeyDown(virtualKey);
    toggled = m_windowSystem->IsKeyToggled(virtualKey);
    return QK_OK;
}

// Base icon: resource "ICON" named "2002" of the application instance.
std::span<const std::uint8_t> LApplicationBase::GetAppIcon() const
{
    return FindResourceData(GetApplicationInstance(), "ICON", "2002");
}

std::int32_t LApplicationBase::ShowMessage(const WString& text, const WString& caption, std::uint32_t flags)
{
    // An owner is looked for only while a main window exists: first the active root window's host,
    // then the first root window's. Otherwise the box has no owner.
    IWindowOSServices* owner = nullptr;
    if (m_mainWindow)
    {
        RCPtr<LRootWindow> window = GetActiveRootWindow();
        if (!window)
            window = GetFirstRootWindow();
        if (window)
            owner = window->GetHost();
    }
    return m_windowSystem->ShowMessageBox(owner, text, caption, flags);
}

PointL LApplicationBase::GetSystemCursorPos() const
{
    return m_windowSystem->GetCursorPos();
}

RCPtr<LControl> LApplicationBase::CreateControl(const WString& subControlName)
{
    // Null when there is no control factory.
    return GetControlFactory() ? GetControlFactory()->CreateRootControl(subControlName, nullptr) : nullptr;
}

std::int32_t LApplicationBase::ShowCursor(bool show)
{
    return m_windowSystem->ShowCursor(show);
}

QKRESULT LApplicationBase::SetCursorPos(std::int32_t x, std::int32_t y)
{
    return m_windowSystem->SetCursorPos(x, y);
}

// --- Windows -------------------------------------------------------------------------------

std::uint32_t LApplicationBase::GetResizeStyle(const LControlDescriptor& description)
{
    // Axis specs stay default when the descriptor has no layout.
    AxisSpec x;
    AxisSpec y;
    if (description.Layout)
        description.Layout->GetAxisSpecs(x, y);
    // Gives 0 (fixed size) when min equals max on both axes with a non-zero min, or when all four
    // bounds carry references. For example, min 800x600 and max 800x600 gives 0. Min 400x300 with
    // max 0 and no references gives a thick frame plus a maximize box. Min 400x300 with max
    // 1200x900 gives a thick frame only.
    const bool minimumZero = x.MinSize.Abs == 0.0 && y.MinSize.Abs == 0.0;
    const bool minimumDiffers = x.MinSize.Abs != x.MaxSize.Abs || y.MinSize.Abs != y.MaxSize.Abs;
    const bool allTied =
        x.MinSize.HasReference && y.MinSize.HasReference && x.MaxSize.HasReference && y.MaxSize.HasReference;
    if (!(minimumZero || minimumDiffers) || allTied)
        return 0;
    const bool noMaximum =
        x.MaxSize.Abs == 0.0 && y.MaxSize.Abs == 0.0 && !x.MaxSize.HasReference && !y.MaxSize.HasReference;
    return kStyleThickFrame | (noMaximum ? kStyleMaximizeBox : 0);
}

double LApplicationBase::MainWindowExtent(const AxisSpec& axis)
{
    // A main control that follows the window's client area has no size of its own to make
    // the window with: the window opens at the largest the control takes.
    if (axis.Size.Kind == 1 && axis.Size.Abs <= 0.0 && !axis.MaxSize.HasReference && axis.MaxSize.Abs > 0.0)
        return axis.MaxSize.Abs;
    return axis.Size.Abs;
}

RectL LApplicationBase::KeepInside(const RectL& rect, const RectL& area)
{
    // For example, rect 100,100 2000x900 in area 0,0 1920x1040: width becomes 1920 and x is
    // clamped into [0,0], so 0; y stays 100 within [0,140].
    RectL result = rect;
    // An area without size leaves the rect as given.
    if (area.width <= 0 || area.height <= 0)
        return result;
    result.width = std::min(result.width, area.width);
    result.height = std::min(result.height, area.height);
    result.x = std::clamp(result.x, area.x, area.x + area.width - result.width);
    result.y = std::clamp(result.y, area.y, area.y + area.height - result.height);
    return result;
}

QKRESULT LApplicationBase::CreateMainWindow(std::int32_t rendererKind)
{
    // The main control's descriptor is found by the name the subclass answers; a missing factory
    // or name throws rather than opening an empty window.
    const RCPtr<LControlDescriptor> description =
        GetControlFactory() ? GetControlFactory()->FindSubControlDescriptor(GetMainControlName()) : nullptr;
    if (!description)
        ThrowNullPointer(QK_SITE("QK::LApplicationBase<class LApplication>::CreateMainWindow", kSource),
                         "Invalid Control Name");

    HostWindowRequest request;
    request.className = GetMainWindowClassName();
    request.title = GetCompanyName();
    const std::uint32_t resize = GetResizeStyle(*description);
    // Caption, system menu and minimize box always; a frame and a maximize box only as
    // GetResizeStyle allows.
    request.style = resize ? (kStyleCaption | kStyleSysMenu | kStyleMinimizeBox | resize)
                           : (kStyleCaption | kStyleSysMenu | kStyleMinimizeBox);
    AxisSpec x;
    AxisSpec y;
    if (description->Layout)
        description->Layout->GetAxisSpecs(x, y);
    request.rect = {static_cast<std::int32_t>(x.Position.Abs), static_cast<std::int32_t>(y.Position.Abs),
                    static_cast<std::int32_t>(MainWindowExtent(x)), static_cast<std::int32_t>(MainWindowExtent(y))};

    m_mainWindow = m_windowSystem->CreateHostWindow(request);
    if (!m_mainWindow)
        return QK_E_FAIL;
    // The icon is set before Create so the window gets it from the start.
    m_mainWindow->SetIcon(GetAppIcon());
    // Create's result is returned after the placement below is applied, whether Create succeeded
    // or not.
    const QKRESULT result = m_mainWindow->Create(rendererKind);

    // The placement of the last run, then cut to the work area whether there was one or not:
    // a skin larger than the screen (1240 x 780 on a 768-pixel laptop, or the high-DPI skin on
    // a 1920 x 1080 screen) gives a window that fits, and the device view scrolls inside it.
    WindowPlacement placement;
    // The frame rect is the fallback when no placement was stored or the stored one is rejected.
    placement.rect = m_mainWindow->GetFrameRect();
    ReadMainWindowPlacement(placement);
    // The window never opens minimized, even if the last run ended that way.
    placement.minimized = false;
    placement.rect = ClampToDesktop(placement.rect, GetWorkArea());
    m_mainWindow->SetPlacement(placement);
    return result;
}

std::int32_t LApplicationBase::CreateRootWindow(const RCPtr<LControl>& control, bool topLevel, bool systemMenu,
                                                bool minimizeBox, bool maximizeBox, IHostWindow* parentWindow,
                                                const WString& subControlName)
{
    // Returns the index the new root window takes in GetRootWindows (the count before creation),
    // or QK_E_FAIL.
    static constexpr const char* kPlace = "QK::LApplicationBase<class LApplication>::CreateRootWindow";
    ConstRCPtr<LControlDescriptor> description;
    std::uint32_t resize = 0;
    // Only a window made for a parent or a top-level window needs a descriptor, for its resize
    // style; a dialog-style child keeps a fixed frame.
    if (parentWindow || topLevel)
    {
        if (control)
            description = control->GetControlDescriptor();
        else if (GetControlFactory())
        {
            description = GetControlFactory()->FindSubControlDescriptor(subControlName);
            if (!description)
                ThrowNullPointer(QK_SITE(kPlace, kSource), "Invalid Control Name");
        }
        if (!description)
            ThrowNullPointer(QK_SITE(kPlace, kSource), "Control descriptor is null");
        resize = GetResizeStyle(*description);
    }

    HostWindowRequest request;
    request.className = WString(kFrameworkWindowClassName);
    request.style = kStylePopup | kStyleCaption;
    if (systemMenu || minimizeBox || maximizeBox)
        request.style |= kStyleSysMenu;
    if (maximizeBox)
        request.style |= kStyleMaximizeBox;
    if (minimizeBox)
        request.style |= kStyleMinimizeBox;
    request.style |= resize;
    // Windows that are not top-level get a modal dialog frame and, below, the current root window
    // as owner.
    request.exStyle = topLevel ? 0 : kExStyleDialogModalFrame;

    RCPtr<LRootWindow> owner = GetActiveRootWindow();
    if (!owner)
        owner = GetFirstRootWindow();
    // A window for a parent takes its position and size from the descriptor and its title from the
    // LABEL string of the sub-control's string table. A window for a control takes the control's
    // bounds in screen coordinates, at least 1x1.
    if (parentWindow && description && description->Layout)
    {
        AxisSpec x;
        AxisSpec y;
        description->Layout->GetAxisSpecs(x, y);
        request.rect = {static_cast<std::int32_t>(x.Position.Abs), static_cast<std::int32_t>(y.Position.Abs),
                        static_cast<std::int32_t>(x.Size.Abs), static_cast<std::int32_t>(y.Size.Abs)};
        if (RCPtr<LStringTable> strings = GetControlFactory()->GetControlStringTable(nullptr, subControlName))
            FindStringMapValue(*strings, u"LABEL", request.title);
    }
    else if (control)
    {
        request.title = control->GetText();
        const RectD& bounds = control->GetBounds();
        PointL origin{static_cast<std::int32_t>(bounds.x), static_cast<std::int32_t>(bounds.y)};
        if (owner && owner->GetHost())
            owner->GetHost()->ClientToScreen(origin);
        request.rect = {origin.x, origin.y, std::max<std::int32_t>(1, static_cast<std::int32_t>(bounds.width)),
                        std::max<std::int32_t>(1, static_cast<std::int32_t>(bounds.height))};
    }
    if (!topLevel && owner)
        request.owner = owner->GetHost();
    // Kept inside the work area in the same way as KeepInside: width and height are cut to it
    // first, then the origin is moved in.
    request.rect = KeepInside(request.rect, GetWorkArea());

    const std::size_t before = GetRootWindows().size();
    IHostWindow* window = m_windowSystem->CreateHostWindow(request);
    if (!window)
        return QK_E_FAIL;
    window->SetIcon(GetAppIcon());
    // A window for a parent, or one with no root window to share with, gets its own renderer;
    // otherwise it attaches to the owner's renderer.
    if (parentWindow || !owner)
        window->Create(GetMainWindowRendererKind());
    else
        window->Attach(owner->GetRenderer());
    const RCPtr<LRootWindow> rootWindow = GetRootWindowOf(window);
    // Exactly one new root window must have appeared for this host; if not, the host is closed and
    // creation fails, so the index returned always matches the new window.
    if (GetRootWindows().size() != before + 1 || !rootWindow)
    {
        window->PostClose();
        return QK_E_FAIL;
    }
    if (parentWindow)
    {
        // A window made for a parent becomes the main window, gets its root control by name and is
        // shown at once.
        m_mainWindow = window;
        rootWindow->SetRootControl(subControlName);
        window->Show(5);
    }
    else
        rootWindow->SetRootControl(control);
    return static_cast<std::int32_t>(before);
}

std::int32_t LApplicationBase::CreateDialogRootWindow(const RCPtr<LControl>& control, bool systemMenu)
{
    const std::int32_t index = CreateRootWindow(control, false, systemMenu, false, false, nullptr, WString());
    // A failure code or an index past the list ends here without running a modal loop.
    if (index < 0 || static_cast<std::size_t>(index) >= GetRootWindows().size())
        return QK_E_FAIL;
    IWindowOSServices* host = GetRootWindows()[static_cast<std::size_t>(index)]->GetHost();
    // Blocks in the host's modal loop and returns what that loop returns.
    return host ? host->RunModalLoop() : QK_E_FAIL;
}

std::int32_t LApplicationBase::CreatePopupRootWindow(const RCPtr<LControl>& control, bool systemMenu,
                                                     bool minimizeBox, bool maximizeBox)
{
    return CreateRootWindow(control, true, systemMenu, minimizeBox, maximizeBox, nullptr, WString());
}

void LApplicationBase::OnHostWindowDestroyed(IHostWindow* window)
{
    // Forgets the main window once its host is gone, so later calls that test m_mainWindow skip
    // it.
    if (window == m_mainWindow)
        m_mainWindow = nullptr;
}

// --- Loop and exit -------------------------------------------------------------------------

QKRESULT LApplicationBase::RunApplicationStartup()
{
    // The class name is handed over before the base start-up, which may create windows under it.
    SetHostMainWindowClassName(GetMainWindowClassName());
    if (Failed(LFrameworkApp::RunApplicationStartup()))
        return QK_E_FAIL;
    Subscribe(GetDefaultNotificationCenter(), kNidAppExitReq);
    if (const RCPtr<LGlobalHotKeyManager>& hotKeys = GetHotKeyManager())
    {
        const KeyCode altF4 = KeyCode::Parse(WString(u"Alt+VKEY_F4"));
        // Alt+F4 becomes the exit request only when nothing is bound to that key yet, so an
        // existing binding for it is kept.
        if (KeyCode::FindBinding(hotKeys->GetBindingMap(), altF4).IsEmpty())
            hotKeys->AddBinding(altF4, WString(kNidAppExitReq));
    }
    // While a file dialog is open the windows keep painting, and what is done to them
    // meanwhile is dropped, as it is for windows that a modal dialog disables.
    LFileDialog::SetWaitPump([this] { m_windowSystem->PaintWithoutInput(); });
    return QK_OK;
}

void LApplicationBase::HandleNotification(const ConstRCPtr<LNotificationDistributor>& source,
                                          const ConstRCPtr<LNotification>& notification)
{
    // Anything other than the exit request goes to the base unchanged.
    if (!notification || !GetNotificationName(notification->GetId()).IsEqual(kNidAppExitReq))
    {
        LFrameworkApp::HandleNotification(source, notification);
        return;
    }
    // A refused exit is dropped here, and the base never sees it.
    if (!CanExit())
        return;
    // The base handles the request first; then the main window's close and the quit are posted,
    // and the quit ends RunMainLoop.
    LFrameworkApp::HandleNotification(source, notification);
    if (m_mainWindow)
        m_mainWindow->PostClose();
    m_windowSystem->PostQuit();
}

std::int32_t LApplicationBase::RunMainLoop()
{
    while (!m_windowSystem->IsQuitPosted())
    {
        // Dispatches pending events, waiting at most 33 units of the window system's wait for one.
        m_windowSystem->WaitAndDispatch(33);
        // OnIdle is called with a rising pass count until it reports no more work or a quit is
        // posted.
        for (std::int32_t count = 0; !m_windowSystem->IsQuitPosted() && OnIdle(count); ++count)
        {
        }
    }
    // What the last events left (the main window's close) is handled before the loop ends.
    m_windowSystem->WaitAndDispatch(0);
    return 0;
}

void LApplicationBase::WriteSettingsAtEnd()
{
    // Once: a file that cannot be written is named once.
    if (m_settingsWrittenAtEnd)
        return;
    // Set before the work, so a second call (Shutdown after an earlier call) does nothing.
    m_settingsWrittenAtEnd = true;
    // A run that ended by an error leaves the main window open; it closes here, on the
    // orderly way, and never from a destructor at the process's exit.
    if (m_mainWindow && !m_mainWindow->IsDestroyed())
        m_mainWindow->PostClose();
    WriteSettings();
}

QKRESULT LApplicationBase::Shutdown()
{
    // Settings are written first, while the main window and the settings manager still exist.
    WriteSettingsAtEnd();
    // The pump's lambda holds this, so it is removed before the base shuts down.
    LFileDialog::SetWaitPump(nullptr);
    // An opener still running tells nobody about its end any more.
    AbandonShellOpenings();
    LFrameworkApp::Shutdown();
    return QK_OK;
}

void LApplicationBase::UpdateWindowsNow()
{
    LFrameworkApp::UpdateWindowsNow();
    m_windowSystem->PaintWithoutInput();
}

bool LApplicationBase::ProcessIdle(bool firstPass)
{
    // The single-instance check is evaluated before the base call and only on the first pass. Idle
    // goes on while either the base or a handed-over command line reports work.
    const bool handedOver = firstPass && m_singleInstance && m_singleInstance->ProcessIdle();
    return LFrameworkApp::ProcessIdle(firstPass) || handedOver;
}

bool LApplicationBase::WriteSettings()
{
    std::vector<NString> failed;
    // Saves every open settings file; only on failure are the paths that could not be written
    // collected.
    if (!Failed(m_settings->SaveAllFiles(&failed)))
        return true;
    // Each failed path is named once on stderr, and the call answers false.
    for (const NString& path : failed)
        TellUser(std::string("the settings could not be written to \"") + path.GetString() + "\"");
    return false;
}

void LApplicationBase::WriteSettingsWithoutDisplay()
{
    // The window system answers the placement from what it last heard of the window.
    if (m_mainWindow && !m_mainWindow->IsDestroyed())
        SaveMainWindowPlacement(m_mainWindow->GetPlacement());
    // The placement is stored before the files are saved, so it goes out in the same write.
    WriteSettings();
}

void LApplicationBase::TellUser(const std::string& line) const
{
    // Printed as "<product name>: <line>" and flushed at once, so the line is not lost if the
    // process ends soon after.
    std::fprintf(stderr, "%s: %s\n", NString(GetProductName().GetString()).GetString(), line.c_str());
    std::fflush(stderr);
}

// --- Later instances -----------------------------------------------------------------------

void LApplicationBase::SetSingleInstance(SingleInstance* instance)
{
    // The old instance's handler is cleared first, so it no longer calls into this object; a null
    // argument just detaches.
    if (m_singleInstance)
        m_singleInstance->SetHandler(nullptr);
    m_singleInstance = instance;
    if (m_singleInstance)
        m_singleInstance->SetHandler([this](const WString& commandLine) { OnSecondInstance(commandLine); });
}

void LApplicationBase::OnSecondInstance(const WString& commandLine)
{
    // With no main window, a later instance's command line is dropped.
    if (!m_mainWindow)
        return;
    if (m_mainWindow->GetPlacement().minimized)
        m_mainWindow->Show(9);
    m_mainWindow->BringToTop();
    // A dialog open over the main window stays in front of it.
    const RCPtr<LRootWindow> active = GetActiveRootWindow();
    if (active && active->GetHost() && active->GetHost() != m_mainWindow)
        active->GetHost()->BringToTop();
    // The command line is handled only while the main window takes input; a disabled one is just
    // raised.
    if (m_mainWindow->IsEnabled())
        HandleSecondInstance(commandLine);
}

// --- Placement -----------------------------------------------------------------------------

std::int32_t LApplicationBase::GetPlacementSkin() const
{
    // The skin number placements are kept under; 0 without a control factory.
    return GetControlFactory() ? static_cast<std::int32_t>(GetControlFactory()->GetCurrentSkin()) : 0;
}

bool LApplicationBase::ReadMainWindowPlacement(WindowPlacement& placement)
{
    const IniFileHandle settings = GetSettings(1);
    IIniFileManager* manager = GetIniFileManager();
    // No stored placement unless the user settings file is open and holds WP.Width.
    if (!settings || !manager || !manager->KeyExists(settings, WString(u"WP.Width")))
        return false;
    std::int32_t values[5] = {};
    const char16_t* keys[5] = {u"WP.Left", u"WP.Top", u"WP.Width", u"WP.Height", u"WP.Maximized"};
    // Keys that are missing read as 0.
    for (int i = 0; i < 5; ++i)
        manager->GetInteger(settings, WString(keys[i]), 0, values[i]);
    // A stored width or height of 0 or less rejects the whole record, and the caller's placement
    // is left untouched.
    if (values[2] <= 0 || values[3] <= 0)
        return false;
    placement.rect.x = values[0];
    placement.rect.y = values[1];
    placement.maximized = values[4] != 0;
    // A size is kept for the skin it was made under: under the other skin every control is
    // twice or half as large, and the window keeps that skin's own size.
    std::int32_t skin = GetPlacementSkin();
    // A file without WP.Skin counts as made under the current skin, so its stored size is used.
    if (manager->KeyExists(settings, WString(u"WP.Skin")))
        manager->GetInteger(settings, WString(u"WP.Skin"), skin, skin);
    // For example, a record saved under skin 1 and read under skin 0 takes its position and
    // maximized state from the file but keeps the caller's width and height.
    if (skin == GetPlacementSkin())
    {
        placement.rect.width = values[2];
        placement.rect.height = values[3];
    }
    return true;
}

void LApplicationBase::SaveMainWindowPlacement(const WindowPlacement& placement)
{
    const IniFileHandle settings = GetSettings(1);
    IIniFileManager* manager = GetIniFileManager();
    // Nothing is stored while the user settings file cannot be opened.
    if (!settings || !manager)
        return;
    manager->SetInteger(settings, WString(u"WP.Left"), placement.rect.x);
    manager->SetInteger(settings, WString(u"WP.Top"), placement.rect.y);
    manager->SetInteger(settings, WString(u"WP.Width"), placement.rect.width);
    manager->SetInteger(settings, WString(u"WP.Height"), placement.rect.height);
    manager->SetInteger(settings, WString(u"WP.Maximized"), placement.maximized ? 1 : 0);
    manager->SetInteger(settings, WString(u"WP.Skin"), GetPlacementSkin());
    // The user settings file is saved at once, not left for the next WriteSettings.
    manager->SaveFile(settings);
}

RectL LApplicationBase::ClampToDesktop(const RectL& rect, const RectL& desktop)
{
    // Without a desktop to measure there is nothing to keep the window inside.
    if (desktop.width <= 0 || desktop.height <= 0)
        return rect;
    // A stored edge may lie anywhere in the 32-bit range, so the far edges are worked out in
    // 64 bits: an edge plus a size must not wrap round to a place on the desktop.
    const auto clampAxis = [](std::int32_t position, std::int32_t& size, std::int32_t start, std::int32_t extent)
    {
        // For example, x 2147483000 with width 1240 on a desktop at 0 with width 1366: the size
        // stays 1240 and the end is 1366. Place starts at 2147483000, and since 2147483000 + 1240
        // > 1366 it becomes max(0, 126) = 126.
        size = std::min(size, extent);
        const std::int64_t end = static_cast<std::int64_t>(start) + extent;
        std::int64_t place = std::max<std::int64_t>(position, start);
        // A window wider than the desktop was already cut to its width, so end - size is never
        // below start here.
        if (place + size > end)
            place = std::max<std::int64_t>(start, end - size);
        return static_cast<std::int32_t>(place);
    };
    RectL result = rect;
    result.x = clampAxis(rect.x, result.width, desktop.x, desktop.width);
    result.y = clampAxis(rect.y, result.height, desktop.y, desktop.height);
    return result;
}

} // namespace QK
