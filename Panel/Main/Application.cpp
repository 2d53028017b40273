/*
 * The editor's application object names the framework's key store, screen-resolution variable and
 * MIDI backend when it is built, and answers the framework's questions about cursors, folders,
 * settings files and the icon. Start-up reads the hot keys, registers the skin's control classes,
 * makes and installs the root module engine, makes the MIDI manager and picks the skin by screen
 * resolution. The MIDI manager connects in the background and gives up its waits once the session
 * is asked to end. Every release of the manager pauses its checker, closes the ports and drops it,
 * then waits a bounded time for other holders of the transport to let go, so that the transport
 * ends on the calling thread. Shutdown releases the manager before the engine shuts down.
 */
#include "Panel/Main/Application.h"

#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "QKFramework/Controls/Graph.h"
#include "QKFramework/Controls/Label.h"
#include "QKFramework/Controls/Panel.h"
#include "QKFramework/Midi/MidiBackend.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Platform/Core/IniKeyStore.h"
#include "QKFramework/Platform/Core/Resources.h"
#include "QKFramework/Platform/Window/SessionEnd.h"
#include "QKFramework/Renderer/RenderApp.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"
#include "QKFramework/Utilities/Debug/StartupPhases.h"
#include "QKFramework/Utilities/Storage/Paths.h"
#include "UI/ArpeggiatorEditPanel.h"
#include "UI/DeviceView.h"
#include "UI/DriverCommon/MainControl.h"
#include "UI/EditKeyCurveDialog.h"
#include "UI/JoystickAxisPanel.h"
#include "UI/KeybedEditPanel.h"
#include "UI/KeyboardSoundsPanel.h"
#include "UI/KnobEditPanel.h"
#include "UI/MidiChannelsAndAftertouchPanel.h"
#include "UI/NameEditPanel.h"
#include "UI/PadEditPanel.h"
#include "UI/PresetEditorCommon/AboutDlg.h"
#include "UI/PresetEditorCommon/MidiNoteSelector.h"
#include "UI/PresetEditorCommon/VariantBufferSetterParameterPanel.h"
#include "UI/SkinNames.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace QK
{

namespace
{

constexpr const char* kSource = "Panel\\Main\\Application";
// A fixed line number of the error text, not __LINE__: see docs/CONTRACT.md.
constexpr ThrowSite kReinitializeSite{"LApplication::ReinitalizeMidiManager", kSource, 119};

// Process-wide and atomic, starting at 1; Set and GetMainWindowRendererKind write and read it for
// every application object alike, not per instance.
std::atomic<std::int32_t> g_mainWindowRendererKind{1};

// The drop cursors are images among the program's resources, drawn with the arrow's tip at
// their top left corner.
constexpr PointL kDropCursorHotSpot{0, 0};

// How long the exit waits for MIDI deliveries still under way before it lets go of the
// transport regardless. A delivery takes milliseconds; the wait stays well inside the limit on
// the whole end (kEndLimitMs), so that it still ends in order.
constexpr std::chrono::milliseconds kTransportReleaseWait{2000};
// Both waits are measured against the whole end's limit, so changing either constant must keep the
// transport wait under half of kEndLimitMs or the build fails.
static_assert(kTransportReleaseWait < std::chrono::milliseconds(kEndLimitMs) / 2);
// The shorter wait used when the display is gone (CloseConnectionsWithoutDisplay).
constexpr std::chrono::milliseconds kDisplayLostReleaseWait{250};

// One row of the registration table: a skin class name and the function that makes its control.
struct EditorControlClass
{
    const char16_t* name;
    LControlCreateFunction create;
};

// The editor's skin class names in registration order.
const EditorControlClass kEditorControlClasses[] = {
    {u"PresetEditor.MainControl", &CreateFrameworkControl<LMainControl>},
    {u"PresetEditor.DialogAbout", &CreateFrameworkControl<LAboutDlg>},
    {u"PresetEditor.MainControl.DeviceView", &CreateFrameworkControl<LDeviceView>},
    {u"PresetEditor.Knob", &CreateFrameworkControl<LKnobEditPanel>},
    {u"PresetEditor.Pad", &CreateFrameworkControl<LPadEditPanel>},
    {u"PresetEditor.MidiNoteSelector", &CreateFrameworkControl<LMidiNoteSelector>},
    {u"PresetEditor.MainControl.DeviceView.ControllerBody", &CreateFrameworkControl<LLabel>},
    {u"PresetEditor.ProgramBankPanel", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.PadBank", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.KnobBank", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.PresetName", &CreateFrameworkControl<LProgramNamePanel>},
    {u"PresetEditor.NameEditPanel", &CreateFrameworkControl<LNameEditPanel>},
    {u"PresetEditor.FavoriteBankPanel", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.FavoriteBankPanel.FavoritePanel", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.Arpeggiator", &CreateFrameworkControl<LArpeggiatorEditPanel>},
    {u"PresetEditor.Keyboard", &CreateFrameworkControl<LKeybedEditPanel>},
    {u"PresetEditor.Joystick", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.Joystick.Axis", &CreateFrameworkControl<LJoystickAxisPanel>},
    {u"PresetEditor.MultiLookLabel.JoystickDirection", &CreateFrameworkControl<LLabel>},
    {u"PresetEditor.ParameterControl.JoystickType", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.CCValuePanel", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.MinValuePanel", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.MaxValuePanel", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.ArpMode", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Octave", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.ArpOnOff", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.ClockSource", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.ArpLatch", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Swing", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Tempo", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.TempoTaps", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.TimeDivision", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.InternalSounds.KeybedSound", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.PadSound", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.KeyboardTranspose", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.KeyboardOctave", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.OnOff.Swing", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.MidiChannel", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.MidiNote", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Filter", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Attack", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Reverb", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.EQLow", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Resonance", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Release", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.Chorus", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.EQHigh", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.ParameterControl.GlobalPadAftertouchType", &CreateFrameworkControl<LVariantBufferSetterParameterPanel>},
    {u"PresetEditor.KnobsControls", &CreateFrameworkControl<LPanel>},
    {u"PresetEditor.KeySoundParameters", &CreateFrameworkControl<LKeyboardSoundsPanel>},
    {u"PresetEditor.MidiChannels", &CreateFrameworkControl<LMidiChannelsAndAftertouchPanel>},
    {u"Framework.Graph", &CreateFrameworkControl<LGraph>},
    {u"PresetEditor.DialogEditKeyCurve", &CreateFrameworkControl<LEditKeyCurveDlg>},
};

} // namespace

LApplication::LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& applicationStrings,
                           const WString& commandLine, std::uint32_t languageId, IWindowSystem* windowSystem)
    : LApplicationBase(factory, applicationStrings, commandLine, languageId, windowSystem)
{
    // The names are set as soon as the base object exists, before start-up runs.
    NameFrameworkServices();
}

// The company name, made fit for a file name, names the key store folder; the product name,
// narrowed to NString, names the MIDI backend's settings.
void LApplication::NameFrameworkServices() const
{
    const NString company(SanitizeFileName(GetCompanyName()).GetString());
    SetKeyStoreNames({company.GetString(), kKeyStoreFolderVariable});
    LRenderApp::SetScreenResolutionVariable(kScreenResolutionVariable);
    SetMidiBackendSettings({NString(GetProductName().GetString()).GetString(), kMidiApiVariable});
}

// The manager is dropped before the engine, through whose root module engine it reads and sets the
// model's values.
LApplication::~LApplication()
{
    m_midiManager = nullptr;
    m_engine = nullptr;
}

// Null when no application exists or the running one is not an LApplication.
LApplication* GetEditorApplication()
{
    return dynamic_cast<LApplication*>(LFrameworkApp::GetApplication());
}

// The two drop cursors come from image resources of type "CURSOR", looked up by their resource
// number written as decimal text; six other names answer 0, meaning no cursor of their own, and
// any other name goes to the base. For example "UI_CURSOR_MAG" gives 0, while
// "UI_CURSOR_DROP_COPY" loads kDropCopyCursor with its hot spot at the top left.
std::intptr_t LApplication::GetCursor(const WString& name) const
{
    const std::uint32_t resource = name.IsEqual(u"UI_CURSOR_DROP_MOVE")   ? kDropMoveCursor
                                   : name.IsEqual(u"UI_CURSOR_DROP_COPY") ? kDropCopyCursor
                                                                          : 0;
    if (resource != 0)
        return GetWindowSystem().GetImageCursor(
            resource, FindResourceData(GetApplicationInstance(), "CURSOR", std::to_string(resource)),
            kDropCursorHotSpot);
    for (const char16_t* none : {u"UI_CURSOR_SPLIT_V", u"UI_CURSOR_SPLIT_H", u"UI_CURSOR_ROTATE", u"UI_CURSOR_MAG",
                                 u"UI_CURSOR_MAG_PLUS", u"UI_CURSOR_MAG_MINUS"})
        if (name.IsEqual(none))
            return 0;
    return LApplicationBase::GetCursor(name);
}

WString LApplication::GetFolder(std::int32_t pathId) const
{
    // Path ids 5 and 6 both resolve to the folder of id 4; GetFolder(6) answers the base's folder
    // 4, and every other id passes through unchanged.
    return LApplicationBase::GetFolder(pathId == 5 || pathId == 6 ? 4 : pathId);
}

// A handle already held is answered at once, so each file is opened at most once. With a folder
// but no ini manager the handle stays 0 without a word.
IniFileHandle LApplication::OpenSettingsFile(SettingsFile& file, std::int32_t pathId, const char16_t* fileName)
{
    if (file.handle != 0)
        return file.handle;
    IIniFileManager* settings = GetIniFileManager();
    const WString folder = GetFolder(pathId);
    // Without its folder the file would land at the top of the file system.
    if (settings && !folder.IsEmpty())
        settings->OpenFile(folder + WString(u"/") + WString(fileName), GetVersionString(), GetProductName(),
                           file.handle);
    else if (folder.IsEmpty() && !file.toldNoFolder)
    {
        // Later calls try again (the folder may be made meanwhile) but say nothing more.
        file.toldNoFolder = true;
        // An empty answer means no folder could be found at all, which picks the first of the two
        // messages below.
        const WString where = LocateFolder(pathId);
        // A byte of a folder name that is not UTF-8 shows as U+FFFD: its escape would go out as
        // the ill-formed UTF-8 of a lone surrogate.
        const std::string shown = NString(ToDisplayPath(where).GetString()).GetString();
        TellUser(where.IsEmpty() ? std::string("no folder for the settings could be found; they will not be kept")
                                 : "the settings folder \"" + shown +
                                       "\" could not be made; the settings will not be kept");
    }
    return file.handle;
}

// 0 is the application settings in folder 2, 1 the user settings in folder 3; any other number
// answers 0 and opens nothing.
IniFileHandle LApplication::GetSettings(std::int32_t file)
{
    switch (file)
    {
    case 0:
        return OpenSettingsFile(m_applicationSettings, 2, u"AppSettings.ini");
    case 1:
        return OpenSettingsFile(m_userSettings, 3, u"UserSettings.ini");
    default:
        return 0;
    }
}

void LApplication::SetMainWindowRendererKind(std::int32_t kind)
{
    g_mainWindowRendererKind = kind;
}

std::int32_t LApplication::GetMainWindowRendererKind() const
{
    return g_mainWindowRendererKind;
}

// On a high-DPI screen the "2002_2X" icon resource is preferred; when it is absent or empty the
// base's icon is used.
std::span<const std::uint8_t> LApplication::GetAppIcon() const
{
    if (m_highDpi)
    {
        const std::span<const std::uint8_t> large = FindResourceData(GetApplicationInstance(), "ICON", "2002_2X");
        if (!large.empty())
            return large;
    }
    return LApplicationBase::GetAppIcon();
}

RCPtr<LRootModuleEngine> LApplication::CreateAppEngine()
{
    return LPresetEditorAppEngine::Create();
}

RCPtr<LMidiManager> LApplication::CreateMidiManager()
{
    // The MIDI system is reached off the UI thread, while the window comes up; a get or send
    // asked for before it is there waits for it. Once a signal has asked the program to end,
    // nothing waits for the controller any more.
    RCPtr<LMidiManager> manager = LMidiManager::Create(LMidiManager::StartMode::ConnectInBackground);
    // Create answers null when initialisation fails, and then no give-up check is set; the caller
    // decides what a null manager means.
    if (manager)
        manager->SetGiveUpCheck(&IsSessionEndRequested);
    return manager;
}

// Nothing is registered without a control factory; classes are registered in the table's order.
void LApplication::RegisterEditorControlClasses()
{
    const RCPtr<LControlFactory>& factory = GetControlFactory();
    if (!factory)
        return;
    for (const EditorControlClass& entry : kEditorControlClasses)
        factory->RegisterControlClass(WString(entry.name), entry.create);
}

// The old manager is released first, waiting for its transport's holders, before the new one is
// made. A null manager throws. Checking is resumed here because a new manager starts with it
// disabled.
void LApplication::ReinitalizeMidiManager()
{
    ReleaseMidiManager();
    m_midiManager = CreateMidiManager();
    if (!m_midiManager)
        ThrowNullPointer(kReinitializeSite, "Cannot Create Midi Manager");
    m_midiManager->ResumeDeviceStatusChecker();
}

// A failed base start-up or hot-key read (QK_E_FAIL when there is no hot-key manager) ends
// start-up early with that result. The engine is installed as root module engine before the
// manager is made, since the manager reaches the model through it. ReinitalizeMidiManager may
// throw.
QKRESULT LApplication::RunApplicationStartup()
{
    const QKRESULT base = LApplicationBase::RunApplicationStartup();
    if (Failed(base))
        return base;
    const QKRESULT result = GetHotKeyManager()
                                ? GetHotKeyManager()->ReadBindings(GetApplicationStringTable().Get(), WString(u"GHK_WIN"))
                                : QK_E_FAIL;
    if (Failed(result))
        return result;
    RegisterEditorControlClasses();

    m_engine = CreateAppEngine();
    if (m_engine)
    {
        m_engine->Initialize(0);
        SetRootModuleEngine(m_engine);
    }
    ReinitalizeMidiManager();

    const RCPtr<LControlFactory>& factory = GetControlFactory();
    // A skin is set only when the factory holds exactly the expected number of skins; otherwise
    // the current one stays and m_highDpi keeps its value.
    if (factory && factory->GetSkinCount() == SkinNames::kSkinCount)
    {
        // This also chooses the high-DPI icon in GetAppIcon.
        m_highDpi = LRenderApp::GetScreenResolution() >= kHighDpiThreshold;
        SetSkin(static_cast<std::int32_t>(m_highDpi ? SkinNames::kHighDpiSkin : SkinNames::kStandardSkin));
    }
    // The skin is chosen and its font made.
    NoteStartupPhase("fonts");
    return result;
}

// The full wait, for an ordinary exit or re-creation.
bool LApplication::ReleaseMidiManager()
{
    return ReleaseMidiManager(kTransportReleaseWait);
}

void LApplication::CloseConnectionsWithoutDisplay()
{
    ReleaseMidiManager(kDisplayLostReleaseWait);
}

// True when there was no manager, no transport, or no other holder of the transport by the
// deadline; false means something else still held it when the wait ran out.
bool LApplication::ReleaseMidiManager(std::chrono::milliseconds wait)
{
    if (!m_midiManager)
        return true;
    // The transport is held here so that its end comes on this thread: a capture worker
    // that dropped the last reference would end it there, and a process leaving meanwhile
    // would pull the worker's state from under it.
    RCPtr<LMidiCommInterface> transport = m_midiManager->GetMidiCommInterface();
    // Pausing first waits for a presence pass under way to end and stops later passes, so no probe
    // opens a port while the ports are being closed.
    m_midiManager->PauseDeviceStatusChecker();
    m_midiManager->CloseMidiPorts();
    m_midiManager = nullptr;
    if (!transport)
        return true;

    // The local transport reference counts as one, so anything above one beyond the internal
    // references is held elsewhere. For example, a count of 3 with 1 internal gives 2, which is
    // more than 1: still held.
    const auto othersHold = [&transport] {
        return transport->GetRefCount() - transport->GetInternalRefCount() > 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Polls every 5 ms until the deadline; with the 2000 ms wait that is at most about 400 polls.
    while (othersHold() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool alone = !othersHold();
    if (!alone)
        DebugLog::Get().GetNarrowOutput() << "shutdown: the MIDI transport is still held elsewhere" << std::endl;
    // When the transport is alone this drops its last reference, so it ends here on this thread
    // rather than on a capture worker.
    transport = nullptr;
    return alone;
}

// The manager is released before the engine's OnShutdown and before the root module engine is
// cleared, since the manager works through that engine; the base shuts down last.
QKRESULT LApplication::Shutdown()
{
    ReleaseMidiManager();
    if (m_engine)
        m_engine->OnShutdown();
    SetRootModuleEngine(nullptr);
    m_engine = nullptr;
    return LApplicationBase::Shutdown();
}

} // namespace QK
