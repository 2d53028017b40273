// The window host on SDL2: SdlWindowSystem hands out SdlHostWindow objects, one SDL window
// each, waits for SDL's events and gives every event to the window it names; each window
// turns its events into the root window's input (Windows virtual keys, characters as UTF-16
// units, double clicks as kind 2, the wheel in steps of 120, dropped files) and paints what
// its root window left dirty, presenting only those rectangles.
//
// Without a window manager (Xvfb) nothing activates a window: a click in an inactive window
// activates it before it is delivered. A size the host set itself comes back from the X
// server as an event; that echo is ignored.
//
// The window manager is told the client sizes the root window's layout fills (the root
// window's size limits, as hints), so that a maximize or a border drag stops there. A size the
// window system gives the window anyway (a tiling window manager ignores hints) is taken as it
// is, never fought with a request for another: the layout takes what it can of it, scrolling
// where the window is smaller, and the root window paints what lies beyond.
//
// A modal dialog says so to the window manager, and a window it blocks that gets the focus
// anyway hands the focus on to it; the dialog never hands it back, and the window hands it on
// again only once the dialog has had it, so no two windows pass it back and forth.
//
// A window's root window comes from the application (IHostAppServices::CreateRootWindow) and
// is driven through IHostedRootWindow; the host knows nothing above it.
//
// Another X client may destroy a window under the program (`xdotool windowclose`): the main
// window's loss ends the program as a lost display does (DisplayConnection.h); any other
// window is closed as its close button closes it, even while it is disabled, since nobody
// could use it any more. The window system learns of it from the X server's DestroyNotify.
//
// Everything runs on the UI thread; the window system deletes destroyed windows after the
// event that destroyed them has been handled.
#pragma once

#include "QKFramework/Platform/Render/MessageService.h"
#include "QKFramework/Platform/Render/Sdl/SdlHandles.h"
#include "QKFramework/Platform/Window/HostedRootWindow.h"
#include "QKFramework/Platform/Window/SdlNativeWindow.h"
#include "QKFramework/Platform/Window/SdlInputTranslation.h"
#include "QKFramework/Platform/Window/WindowSystem.h"
#include "QKFramework/Renderer/RenderContextInfo.h"
#include "QKFramework/Utilities/Graphics/RectRegion.h"
#include "QKFramework/Utilities/Storage/StringArray.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace QK
{

class SdlWindowSystem;

class SdlHostWindow final : public IHostWindow
{
public:
    SdlHostWindow(SdlWindowSystem& system, const HostWindowRequest& request, SDL_Window* window);
    ~SdlHostWindow();

    // --- IHostWindow -----------------------------------------------------------------------
    QKRESULT Create(std::int32_t rendererKind) override;
    QKRESULT Attach(const RCPtr<LRenderer>& renderer) override;
    IHostedRootWindow* GetRootWindow() const override { return m_root.Get(); }
    RectL GetFrameRect() override;
    QKRESULT MoveWindow(const RectL& rect) override;
    WindowPlacement GetPlacement() override;
    void SetPlacement(const WindowPlacement& placement) override;
    bool IsEnabled() override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    void SetIcon(std::span<const std::uint8_t> png) override;
    void RequestSystemClose() override;
    void PostClose() override;
    bool IsDestroyed() const override { return m_destroyed; }

    // --- IWindowOSServices -----------------------------------------------------------------
    // An empty title (a root control without a text) gives the window the title it was made
    // with.
    QKRESULT SetTitle(const WString& title) override;
    QKRESULT InvalidateAll() override;
    QKRESULT InvalidateRect(const RectL& rect) override;
    QKRESULT GetClientRect(RectL& rect) override;
    QKRESULT ScreenToClient(PointL& point) override;
    QKRESULT ClientToScreen(PointL& point) override;
    QKRESULT SetWindowRect(const RectL& rect) override;
    bool Show(std::int32_t command) override;
    QKRESULT Redraw() override;
    QKRESULT BringToTop() override;
    QKRESULT SetTopMost(bool topMost) override;
    QKRESULT EndModal(std::int32_t result) override;
    std::int32_t RunModalLoop() override;
    bool IsInModalLoop() override { return m_inModalLoop; }
    bool IsActive() override;
    bool HasFocus() override { return IsActive(); }
    QKRESULT SetFocus() override;
    std::intptr_t SetCursor(std::intptr_t cursor) override;
    PointL GetCursorPosition() override;
    std::uint32_t GetMouseButtonState() override;
    std::uintptr_t GetHWND() override { return m_id; }
    QKRESULT SetTextCaret(bool, const PointL&) override { return QK_OK; }

    // --- Events and painting ---------------------------------------------------------------
    void HandleEvent(const SDL_Event& event);
    // Paints what is waiting; true when anything was painted.
    bool PaintIfNeeded();
    // Destroys the SDL window (saving the main window's placement first).
    void Destroy();
    // The application's main window: the one whose close ends the program.
    bool IsMainWindow() const;
    // Another client destroyed the X window: closed as by its close button, enabled or not.
    void CloseDestroyedWindow();
    std::uint32_t GetId() const noexcept { return m_id; }
    SDL_Window* GetSdlWindow() const noexcept { return m_window.Get(); }
    // The window's X window (0 when it has none, on another display server).
    std::uintptr_t GetXWindow() const;
    // Asks the X server for the frame the window manager put round the window.
    void ReadFrameExtents();
    // What the window's surface shows, as 0xAARRGGBB pixels.
    bool ReadSurface(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height) const;

private:
    void OnWindowEvent(const SDL_WindowEvent& event);
    void OnKey(const SDL_KeyboardEvent& event);
    void OnText(const SDL_TextInputEvent& event);
    void OnButton(const SDL_MouseButtonEvent& event);
    void OnMove(const SDL_MouseMotionEvent& event);
    void OnWheel(const SDL_MouseWheelEvent& event);
    void OnSized(std::int32_t width, std::int32_t height);
    // Raises the window, asks for the keyboard focus and makes it the application's active
    // window.
    void Activate();
    // Makes it the application's active window (the window system has given it the focus).
    void BecomeActive();
    // Makes the (hidden) SDL window again, able to hold an OpenGL context.
    bool RemakeForOpenGL();
    // Notes where the window is while it is neither maximized nor minimized: the place a
    // maximized window is restored to, which its placement keeps.
    void NoteNormalPlacement();
    // The placement kept when the window closes: GetPlacement's, with the place of a window
    // neither maximized nor minimized read from the X server. Not for a display that is gone.
    WindowPlacement ReadClosingPlacement();
    // Tells the window manager the client sizes the layout fills, when they changed since it
    // was last told (a resizable window only: SDL holds any other at its size).
    void TellSizeLimits();
    // The dialog running modally for this window, the innermost one where dialogs are nested;
    // null when none is.
    SdlHostWindow* FindModalDialog() const;
    // This window, blocked by a modal dialog, was given the focus: hands it on to the dialog
    // (true), unless it did so before and the dialog has not had the focus since.
    bool HandFocusToModalDialog();
    void ConstrainClientSize(std::int32_t& width, std::int32_t& height);
    // Gives the client area a size the layout allows (ApplyClientSize: that size as it is).
    void SetClientSize(std::int32_t width, std::int32_t height);
    void ApplyClientSize(std::int32_t width, std::int32_t height);
    void DeliverCharacter(char16_t character, std::uint16_t mod);
    void ReleaseCapture();
    // Tells the window manager whose dialog the window is (or that it is nobody's).
    void TieToOwner();
    // Gives a window placed before it was shown the client size and the place that keep it
    // inside the work area, frame and all; shown: it is on the screen already. False without a
    // frame or a work area (nothing to fit).
    bool FitPlacedFrame(const FrameExtents& frame, bool shown);
    // Fits a window just framed where it was placed, unless it was fitted before it was shown
    // for the frame it has, and waits for SDL to hear where it is.
    void KeepFrameInside();

    SdlWindowSystem& m_system;
    UniqueHandle<SdlWindowTraits> m_window;
    const WString m_madeTitle;
    std::uint32_t m_id;
    IWindowOSServices* m_owner;
    bool m_isMainClass;
    RCPtr<IHostedRootWindow> m_root;
    RCPtr<LRenderer> m_renderer;
    RCPtr<LRenderContextInfo> m_context;
    RectRegion m_update;
    PointL m_lastPoint{0, 0};
    std::uint32_t m_buttonBits = 0;
    std::uint32_t m_pressCount = 0;
    WheelAccumulator m_wheel;
    bool m_captured = false;
    // The last mouse event was inside the client area and no leave has come since.
    bool m_pointerInside = false;
    bool m_inModalLoop = false;
    bool m_modalDone = false;
    std::int32_t m_modalResult = 0;
    bool m_enabled = true;
    bool m_destroyed = false;
    // Another client destroyed the X window: nothing is painted into it, and it is closed once.
    bool m_xWindowGone = false;
    // The main window has presented a frame while shown.
    bool m_framePresented = false;
    // The whole window waits to be painted (InvalidateAll since the last paint).
    bool m_wholeUpdatePending = false;
    // The window's surface holds a whole picture at the current size, painted while shown.
    bool m_surfaceWhole = false;
    // The size this host asked for last; its echo from the window system is not a resize.
    std::int32_t m_echoWidth = -1;
    std::int32_t m_echoHeight = -1;
    // A size the window system gave is being handed to the root window: the layout's wish for
    // another size is not passed on.
    bool m_takingSize = false;
    // The size limits the window manager was told last (smallest, then largest).
    std::optional<std::pair<LongPair, LongPair>> m_toldLimits;
    // The focus was handed on to the modal dialog of this id, which has not had it since.
    std::uint32_t m_focusHandedTo = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    // The window manager's frame round the window, as last read.
    FrameExtents m_frame;
    // Where the frame of a window placed before it was shown was put (the client area's size
    // beside it); whether it is still to be kept inside the work area once shown.
    RectL m_placedFrame{0, 0, 0, 0};
    bool m_keepFrameInside = false;
    // Where that frame was asked to go, with the client size the layout gave the window then.
    RectL m_wantedPlacement{0, 0, 0, 0};
    // The frame the window manager said beforehand it would draw, which the placed window was
    // fitted to.
    std::optional<FrameExtents> m_fittedFrame;
    // The frame rectangle (as GetFrameRect) the window had when last neither maximized nor
    // minimized, or was placed at.
    std::optional<RectL> m_normalPlacement;
    StringArray m_droppedFiles;
};

class SdlWindowSystem final : public IWindowSystem
{
public:
    SdlWindowSystem();
    ~SdlWindowSystem();

    // False (with the reason) when there is no display or SDL's video cannot start.
    bool StartVideo(std::string* error = nullptr);
    void Open() override;
    std::string GetDisplayFailure() const override { return m_displayFailure; }

    IHostWindow* CreateHostWindow(const HostWindowRequest& request) override;
    void WaitAndDispatch(std::uint32_t timeoutMs) override;
    void PaintWithoutInput() override;
    bool HasPendingEvents() override;
    void PostQuit() override { m_quit = true; }
    bool IsQuitPosted() const override { return m_quit; }
    RectL GetWorkArea() const override;
    RectL GetDesktopRect() const override;
    PointL GetCursorPos() const override;
    QKRESULT SetCursorPos(std::int32_t x, std::int32_t y) override;
    bool IsKeyDown(std::uint32_t virtualKey) const override;
    bool IsKeyToggled(std::uint32_t virtualKey) const override;
    void GetLocalTime(LocalTimeFields& fields) const override;
    std::int32_t ShowCursor(bool show) override;
    std::intptr_t GetSystemCursor(std::uint32_t id) override;
    std::intptr_t GetImageCursor(std::uint32_t id, std::span<const std::uint8_t> png, PointL hotSpot) override;
    // SDL's horizontal DPI of the first display (video is started for it); 0 when unknown.
    std::int32_t GetScreenResolution() override;
    // The desktop's box (a test's message service instead, when one is installed): owner is
    // disabled while it shows, every window keeps painting, and input that arrives for them
    // meanwhile is dropped. Without a display the text goes to stderr.
    std::int32_t ShowMessageBox(IWindowOSServices* owner, const WString& text, const WString& caption,
                                std::uint32_t flags) override;

    // Handles one event: its window's, or the process's.
    void Dispatch(const SDL_Event& event);
    // Paints every window with something waiting.
    void PaintAll();
    // Deletes the windows destroyed since the last call.
    void DeleteDestroyed();
    // Destroys and deletes every window (the end of the process).
    void DestroyAll();
    SdlHostWindow* FindWindow(std::uint32_t id) const;
    // Answers the X windows that other clients destroyed since the last call: the main
    // window's loss ends the program here; the others are closed unless closeLater, when they
    // wait for the next call.
    void HandleDestroyedWindows(bool closeLater);
    // Reads again the frames that the window manager changed since the last call.
    void ReadChangedFrames();
    const std::vector<std::unique_ptr<SdlHostWindow>>& GetWindows() const noexcept { return m_windows; }

    std::uint32_t GetActiveWindowId() const noexcept { return m_activeWindow; }
    void SetActiveWindowId(std::uint32_t id) noexcept { m_activeWindow = id; }
    std::intptr_t GetLastCursor() const noexcept { return m_lastCursor; }
    void SetLastCursor(std::intptr_t cursor) noexcept { m_lastCursor = cursor; }
    // Clears the quit flag (a test that runs the loop more than once).
    void ResetQuit() noexcept { m_quit = false; }

private:
    // The desktop's box as the message service of the layers below, owned by the active
    // window (else the first).
    class DesktopBox final : public IMessageService
    {
    public:
        explicit DesktopBox(SdlWindowSystem& system) : m_system(system) {}
        void ShowMessage(const WString& caption, const WString& text, std::uint32_t icon) override;

    private:
        SdlWindowSystem& m_system;
    };

    void ShowDesktopBox(SdlHostWindow* owner, const WString& caption, const WString& text, std::uint32_t icon);
    // SDL's event filter: takes the X server's events (SDL_SYSWMEVENT) out of the queue and
    // notes the windows destroyed. Runs wherever an event is pushed.
    static int SDLCALL FilterEvent(void* system, SDL_Event* event);

    std::vector<std::unique_ptr<SdlHostWindow>> m_windows;
    std::map<std::uint32_t, SDL_Cursor*> m_cursors;
    std::uint32_t m_activeWindow = 0;
    std::intptr_t m_lastCursor = 0;
    std::int32_t m_cursorCount = 0;
    bool m_quit = false;
    bool m_videoStarted = false;
    // Why video could not start, for the person (the first failure's).
    std::string m_displayFailure;
    // X windows destroyed (DestroyNotify) and not yet answered; the UI thread's, as SDL
    // reads the X server's events on it.
    std::vector<std::uintptr_t> m_destroyedXWindows;
    // X windows whose frame the window manager changed (_NET_FRAME_EXTENTS), not yet read.
    std::vector<std::uintptr_t> m_reframedXWindows;
    DesktopBox m_desktopBox{*this};
};

// The platform's window system as its own type (tests read its windows' surfaces).
SdlWindowSystem& GetSdlWindowSystem();

} // namespace QK
