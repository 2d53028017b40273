// LFrameworkShell. Sections: command line; the sequence; start-up; run; splash.
#include "QKFramework/Application/FrameworkShell.h"

#include "QKFramework/Application/SplashScreen.h"
#include "QKFramework/Application/Version.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Platform/Core/CLocaleScope.h"
#include "QKFramework/Platform/Core/LanguageIds.h"
#include "QKFramework/Platform/Core/ProcessSignals.h"
#include "QKFramework/Platform/Core/Resources.h"
#include "QKFramework/Platform/Render/FontMatcher.h"
#include "QKFramework/Platform/Window/DisplayConnection.h"
#include "QKFramework/Platform/Window/SessionEnd.h"
#include "QKFramework/Platform/Window/SingleInstance.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"
#include "QKFramework/Utilities/Debug/StartupPhases.h"
#include "QKFramework/Utilities/Graphics/Bitmap.h"
#include "QKFramework/Utilities/Storage/Paths.h"
#include "QKFramework/Utilities/Storage/StringArray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <type_traits>

namespace QK
{

namespace
{

constexpr const char* kSource = "Application\\FrameworkShell";

// Runs work on a thread of its own, or, without a thread to spare, when its result is asked
// for. The work reads and writes numbers in the "C" locale: SDL's video start switches the
// process's locale for a moment while it opens the input method.
template <class Work> std::future<std::invoke_result_t<Work>> RunAside(Work work)
{
    const auto inCLocale = [work]
    {
        const CLocaleScope locale;
        return work();
    };
    try
    {
        return std::async(std::launch::async, inCLocale);
    }
    catch (const std::system_error&)
    {
        return std::async(std::launch::deferred, inCLocale);
    }
}

} // namespace

// --- Command line --------------------------------------------------------------------------

WString LFrameworkShell::BuildCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i)
    {
        const std::string argument = argv[i] ? argv[i] : "";
        if (i > 0)
            line += ' ';
        if (argument.find_first_of(" \t\"") == std::string::npos && !argument.empty())
        {
            line += argument;
            continue;
        }
        line += '"';
        for (char c : argument)
        {
            if (c == '"')
                line += '\\';
            line += c;
        }
        line += '"';
    }
    return WString(line.c_str());
}

// --- The sequence --------------------------------------------------------------------------

LFrameworkShell::LFrameworkShell() = default;

LFrameworkShell::~LFrameworkShell()
{
    CloseSplashScreen();
}

WString LFrameworkShell::GetProductName() const
{
    return Version(GetApplicationInstance()).GetValue(u"ProductName");
}

int LFrameworkShell::FrameworkWinMain(int argc, const char* const* argv, std::int32_t languageId,
                                      const WString& splashImageName)
{
    NoteStartupPhase("libraries");
    // A write to a pipe or socket whose reader has gone fails where it happens.
    IgnoreBrokenPipes();
    // SIGTERM, SIGINT and SIGHUP end the run as the window's close button does. They are taken
    // on a thread of their own, and blocked here before any other thread starts, so that every
    // thread started later leaves them to it.
    const SessionEndSignals sessionEnd(GetProgramNameOrNone());
    // The display's loss ends it as well, with what it holds written, and the status 1; so does
    // the main window's destruction by another client.
    const DisplayLossExit displayLoss([this](DisplayLoss why) { OnDisplayLost(why); });
    m_commandLine = BuildCommandLine(argc, argv);
    m_languageId = languageId == -1 ? GetUserLanguageId() : static_cast<std::uint32_t>(languageId) & 0xFFFF;
    m_splashImageName = splashImageName;
    // The skins and the font configuration load on threads of their own while the display
    // opens: InitApplication takes the skins, and a font lookup that comes before the
    // configuration is ready waits for it.
    SetApplicationInstance(nullptr);
    StartLoadingSkinSources();
    const std::future<void> fonts = RunAside(&LoadFontConfiguration);
    GetWindowSystem().Open();

    int status = 0;
    if (!InitApplication())
        status = m_firstInstance ? 1 : 0;
    else if (!InitInstance())
    {
        ExitInstance();
        status = 1;
    }
    else
        status = Run();

    // A later instance, or a start that ended early, does not leave its splash behind.
    CloseSplashScreen();
    m_factory = nullptr;
    m_stringTable = nullptr;
    return status;
}

std::string LFrameworkShell::GetProgramName() const
{
    return NString((m_application ? m_application->GetProductName() : GetProductName()).GetString()).GetString();
}

std::string LFrameworkShell::GetProgramNameOrNone() const
{
    try
    {
        return GetProgramName();
    }
    catch (...)
    {
        return std::string();
    }
}

void LFrameworkShell::OnDisplayLost(DisplayLoss why)
{
    if (m_application)
        m_application->WriteSettingsWithoutDisplay();
    std::fprintf(stderr, "%s: %s\n", GetProgramName().c_str(), DescribeDisplayLoss(why));
    std::fflush(stderr);
    // The process ends right after this; what is closed now may wait on a server that no longer
    // answers.
    LimitProcessEnd(1, GetProgramName());
    if (m_application)
        m_application->CloseConnectionsWithoutDisplay();
}

void LFrameworkShell::ShowStartupError()
{
    CloseSplashScreen();
    // Without a display the box's text goes to stderr; this line says first which display
    // it was and why it could not be had.
    const std::string displayFailure = GetWindowSystem().GetDisplayFailure();
    if (!displayFailure.empty())
        std::fprintf(stderr, "%s: %s\n", GetProgramName().c_str(), displayFailure.c_str());
    WString text(kDefaultStartupError);
    WString caption(kDefaultStartupCaption);
    if (m_stringTable)
    {
        FindStringMapValue(*m_stringTable, u"STARTUP_ERROR", text);
        FindStringMapValue(*m_stringTable, u"STARTUP_ERROR_CAPTION", caption);
    }
    GetWindowSystem().ShowMessageBox(nullptr, text, caption, 0x10);
}

// --- Start-up ------------------------------------------------------------------------------

bool LFrameworkShell::InitApplication()
{
    try
    {
        SetApplicationInstance(nullptr);
        ShowSplashScreen();
        if (!m_skinSources.valid())
            StartLoadingSkinSources();
        LoadedSkinSources loaded = m_skinSources.get();
        m_factory = std::move(loaded.factory);
        CheckResult(loaded.result, QK_SITE("QK::MFCFrameworkApp<class LApplication>::InitApplication", kSource));
        NoteStartupPhase("skins");

        m_stringTable = m_factory->GetMergedStringTable();
        SetHostMainWindowClassName(GetMainWindowClassName());
        m_firstInstance = CheckSingleInstance();
        return m_firstInstance;
    }
    catch (...)
    {
        m_firstInstance = true;
        ShowStartupError();
        return false;
    }
}

void LFrameworkShell::StartLoadingSkinSources()
{
    try
    {
        m_skinSources = RunAside(
            [productName = GetProductName(), folder = GetSkinFolder(), languageId = m_languageId]
            {
                LoadedSkinSources loaded;
                loaded.factory = RCPtr<LControlFactory>(new LControlFactory(productName));
                loaded.result = loaded.factory->LoadSkinSources(folder, languageId);
                return loaded;
            });
    }
    catch (...)
    {
        // A program without its name (no version block) fails where the load is taken.
        std::promise<LoadedSkinSources> failed;
        failed.set_exception(std::current_exception());
        m_skinSources = failed.get_future();
    }
}

bool LFrameworkShell::CheckSingleInstance()
{
    const std::string windowClass = NString(GetMainWindowClassName().GetString()).GetString();
    auto instance = std::make_unique<SingleInstance>(windowClass + "Prevent", GetRuntimeFolderName());
    // Else a further start would open a window of its own without a word: at this start, or
    // once a later check cannot make the runtime files again.
    instance->SetProblemHandler(
        [this](const std::string& problem)
        {
            std::fprintf(stderr, "%s: single instance is off: %s\n", GetProgramName().c_str(), problem.c_str());
            std::fflush(stderr);
        });
    const SingleInstance::Role role = instance->Claim(NString(m_commandLine.GetString()).GetString());
    if (role == SingleInstance::Role::Second)
        return false;
    if (role == SingleInstance::Role::First)
        m_singleInstance = std::move(instance);
    return true;
}

bool LFrameworkShell::InitInstance()
{
    DebugLog::Get().ApplyCommandLine(m_commandLine);
    ReleaseStartupPhases();
    return true;
}

// --- Run -----------------------------------------------------------------------------------

int LFrameworkShell::Run()
{
    int status = 0;
    try
    {
        static constexpr const char* kPlace = "QK::MFCFrameworkApp<class LApplication>::Run";
        m_application = CreateApplication(m_factory, m_stringTable, m_commandLine, m_languageId);
        m_application->SetSingleInstance(m_singleInstance.get());
        m_application->PreInitialize(m_commandLine);
        const QKRESULT started = m_application->RunApplicationStartup();
        if (Failed(started) && LFrameworkApp::IsQuietStartupCode(started))
            CloseSplashScreen();
        else
        {
            CheckResult(started, QK_SITE(kPlace, kSource));
            // The skin is chosen: its largest images decode while the window and its controls
            // are made.
            m_factory->StartDecodingLargeImages();
            m_application->PostInitialize(m_commandLine);
            CheckResult(m_application->CreateMainWindow(m_application->GetMainWindowRendererKind()),
                        QK_SITE(kPlace, kSource));
            IHostWindow* mainWindow = m_application->GetMainWindow();
            const RCPtr<LRootWindow> rootWindow = m_application->GetRootWindowOf(mainWindow);
            if (!rootWindow)
                ThrowNullPointer(QK_SITE(kPlace, kSource), "Main Window");
            CheckResult(rootWindow->SetRootControl(m_application->GetMainControlName()), QK_SITE(kPlace, kSource));
            NoteStartupPhase("control-tree");
            mainWindow->Show(5);
            NoteStartupPhase("window-mapped");
            CloseSplashScreen();
            m_application->Run();
        }
    }
    catch (...)
    {
        // Whatever leaves the start-up or the loop ends the process with the error box
        // rather than without a word.
        ShowStartupError();
        status = 1;
    }

    if (m_application)
    {
        const auto step = [](const auto& run)
        {
            try
            {
                run();
            }
            catch (const std::exception& error)
            {
                DebugLog::Get().GetNarrowOutput() << "shutdown: " << error.what() << std::endl;
            }
        };
        // What the program holds is written before anything of the end can wait on another
        // program: the rest lets go of what it shares with others (the MIDI system's clients),
        // and a server that no longer answers must neither keep the process nor cost the
        // settings.
        step([this] { m_application->WriteSettingsAtEnd(); });
        if (m_limitEnd)
            LimitProcessEnd(status, GetProgramNameOrNone());
        step([this] { m_application->Shutdown(); });
        m_application->SetSingleInstance(nullptr);
        m_application = nullptr;
    }
    return status;
}

std::int32_t LFrameworkShell::OnIdle(std::int32_t idleCount)
{
    return m_application && m_application->OnIdle(idleCount) ? 1 : 0;
}

// --- Splash --------------------------------------------------------------------------------

WString LFrameworkShell::GetSplashImagePath() const
{
    const WString folder = GetSkinFolder();
    if (IsResourceSourceName(folder))
    {
        const WString path = folder + m_splashImageName;
        const std::string name = NString(GetResourceName(path).GetString()).GetString();
        return FindResourceData(GetApplicationInstance(), "GDIPLUS", name).empty() ? WString() : path;
    }
    const WString path = folder + WString(u"/") + m_splashImageName;
    return FileExists(path) ? path : WString();
}

void LFrameworkShell::ShowSplashScreen()
{
    const WString path = GetSplashImagePath();
    if (path.IsEmpty())
        return;
    const ConstRCPtr<LBitmap> image = LBitmap::LoadBitmap(path);
    if (m_splash)
        return;
    m_splash = std::make_unique<LSplashScreen>();
    m_splash->Init();
    m_splash->SetImage(image);
    m_splash->Start();
    m_splash->SetProgressRange(0, 100, 8);
}

void LFrameworkShell::CloseSplashScreen()
{
    if (!m_splash)
        return;
    m_splash->SetProgress(100);
    m_splash->Stop();
    m_splash = nullptr;
}

} // namespace QK
