#include "Engine/PresetEditorCommon/MidiManager.h"

#include "DeviceControl/GeneratedCode/Engine/Inc/PresetEditorAppEngine.h"
#include "Engine/PresetEditorCommon/PresetSysEx.h"
#include "QKFramework/Notification/NotificationCenterManager.h"
#include "QKFramework/Notification/NotificationQueue.h"
#include "QKFramework/ObjectBase/Exception.h"
#include "QKFramework/Utilities/Debug/DebugLog.h"
#include "QKFramework/Utilities/Debug/StartupPhases.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <utility>

namespace QK
{

namespace
{

constexpr QKRESULT kPortsNotOpen = -1;
constexpr QKRESULT kNoReply = -3;

RCPtr<LRootModuleEngine> GetEngine()
{
    return RCPtr<LRootModuleEngine>::DynamicCast(GetRootModuleEngine());
}

using ArbiterClock = AnswerArbiter::Clock;

std::ostream& MidiLog()
{
    return DebugLog::Get().GetNarrowOutput() << "MIDI: ";
}

void LogWhenEchoChanged(bool echoedBefore, const AnswerArbiter& arbiter)
{
    if (!echoedBefore && arbiter.Echoes())
        MidiLog() << "the controller echoes the preset asked for in a dump's byte 7; while answers are owed, a "
                     "dump naming another preset is refused"
                  << std::endl;
    else if (echoedBefore && !arbiter.Echoes())
        MidiLog() << "byte 7 of the controller's dumps is no echo after all; answers are told by order alone"
                  << std::endl;
}

// Byte 7 of a dump, when it has one.
std::optional<std::uint8_t> DumpByte7(const signed char* bytes, std::uint32_t count)
{
    if (count <= 7)
        return std::nullopt;
    return static_cast<std::uint8_t>(bytes[7]);
}

} // namespace

// Pauses the checker for a scope when it is enabled, and enables it again at the end of the
// scope, also when an exception passes.
class LMidiManager::CheckerPause
{
public:
    explicit CheckerPause(LMidiManager& manager)
        : m_manager(manager), m_wasEnabled(manager.m_checkingEnabled.load())
    {
        if (m_wasEnabled)
            m_manager.PauseDeviceStatusChecker();
    }
    CheckerPause(const CheckerPause&) = delete;
    CheckerPause& operator=(const CheckerPause&) = delete;
    ~CheckerPause()
    {
        if (m_wasEnabled)
            m_manager.ResumeDeviceStatusChecker();
    }

private:
    LMidiManager& m_manager;
    const bool m_wasEnabled;
};

// One get's wait for its answer, from its request to its outcome: the preset-reply light red
// and the arbiter told that the get asks. Finish ends the wait and sets the dump the arbiter
// gives the get into the model, only then, when it is known what became of the request; it
// answers whether a dump was set. A scope left by an exception still ends the wait, taking
// nothing.
class LMidiManager::DumpWait
{
public:
    DumpWait(LMidiManager& manager, std::int32_t preset) : m_manager(manager)
    {
        MutexLock lock(m_manager.m_handlerLock);
        m_manager.m_presetReplyLight.SetRed();
        m_manager.m_heldValues.reset();
        m_manager.m_arbiter.StartGet(preset);
    }
    DumpWait(const DumpWait&) = delete;
    DumpWait& operator=(const DumpWait&) = delete;

    ~DumpWait()
    {
        if (!m_waiting)
            return;
        MutexLock lock(m_manager.m_handlerLock);
        End(MidiSendFate::NotSent);
    }

    // Under the handler lock no handler run is in progress, and none that starts later gives
    // anything to this get. Without an answer, one is owed, unless the request never left.
    bool Finish(MidiSendFate request)
    {
        MutexLock lock(m_manager.m_handlerLock);
        const bool echoed = m_manager.m_arbiter.Echoes();
        bool taken = false;
        if (End(request) != AnswerArbiter::Outcome::NoAnswer && m_manager.m_heldValues)
            taken = m_manager.SetDumpValues(*m_manager.m_heldValues);
        LogWhenEchoChanged(echoed, m_manager.m_arbiter);
        m_manager.m_heldValues.reset();
        return taken;
    }

private:
    AnswerArbiter::Outcome End(MidiSendFate request)
    {
        m_waiting = false;
        const AnswerArbiter::Outcome outcome = m_manager.m_arbiter.FinishGet(request, ArbiterClock::now());
        m_manager.FollowOwedAnswers();
        return outcome;
    }

    LMidiManager& m_manager;
    bool m_waiting = true;
};

RCPtr<LMidiManager> LMidiManager::Create(StartMode mode)
{
    RCPtr<LMidiManager> manager(new LMidiManager());
    manager->m_connectInBackground = mode == StartMode::ConnectInBackground;
    const QKRESULT initialized = manager->Initialize();
    if (Failed(initialized))
    {
        // A manager that cannot hear the controller's dumps (or has no transport or worker)
        // would fail every get while seeming to work: none is handed out.
        MidiLog() << "the MIDI manager could not be made: initialisation failed with " << FormatResultCode(initialized)
                  << std::endl;
        manager->ReleaseInternalReferences();
        return nullptr;
    }
    return manager;
}

LMidiManager::LMidiManager() = default;

LMidiManager::~LMidiManager()
{
    m_inputPort = nullptr;
    m_outputPort = nullptr;
    m_checker = nullptr;
    m_comm = nullptr;
}

QKRESULT LMidiManager::Initialize()
{
    m_handlers = LNotificationHandler<LMidiManager>::Create(this);
    m_comm = LMidiCommInterface::Create();
    if (!m_comm)
        return QK_E_FAIL;
    {
        // Every dump goes to the arbiter, whether a get waits or not: one that comes between
        // gets can be the late answer of one that timed out.
        MutexLock lock(m_handlerLock);
        FollowOwedAnswers();
        const QKRESULT listening =
            m_handlers->AddHandler(&LMidiManager::OnPresetDumpCaptured, m_comm, kNidMidiDataCaptured);
        if (Failed(listening))
            return listening;
    }

    if (const RCPtr<LRootModuleEngine> engine = GetEngine())
        SetParameterLayout(engine->GetFirstParamID(), LRootModuleEngine::kParamCount);
    else
        SetParameterLayout(0, LRootModuleEngine::kParamCount);

    m_checker = LMidiDeviceStatusChecker::Create(m_comm);

    m_wakeEvent = LEvent::Create();
    m_worker = LEventGatedThreader::Create(m_wakeEvent, ConstRCPtr<LThreadWorker>(this), nullptr, 0);
    if (!m_worker)
        return QK_E_FAIL;
    // The worker's reference to this manager is one of its own.
    AddInternalReferences(1);

    m_checkingEnabled = false;
    m_pauseRequested = false;
    m_receivingEnabled = true;

    {
        MutexLock lock(m_handlerLock);
        m_handlers->AddHandler(&LMidiManager::OnInputDeviceStatusChanged, GetDefaultNotificationCenter(),
                               kNidMidiInputDeviceConnectionStatusChanged);
        // A connection can be cut in one direction only (a patchbay, a session manager):
        // the output's news must reopen the ports as well.
        m_handlers->AddHandler(&LMidiManager::OnOutputDeviceStatusChanged, GetDefaultNotificationCenter(),
                               kNidMidiOutputDeviceConnectionStatusChanged);
        m_handlers->AddHandler(&LMidiManager::OnDeviceStatusCheckEnded, GetDefaultNotificationCenter(),
                               kNidMidiDeviceStatusCheckEnded);
    }
    if (m_connectInBackground)
    {
        // The worker connects once asked: by the first idle pass (the window is up by then),
        // or by an operation that needs the ports, which then waits for it.
        m_connection = Connection::Connecting;
        MutexLock lock(m_handlerLock);
        m_handlers->AddHandler(&LMidiManager::OnIdle, GetDefaultNotificationCenter(), kNidIdle);
        return QK_OK;
    }
    Connect();
    m_connection = Connection::Connected;
    return QK_OK;
}

void LMidiManager::Connect()
{
    // Reaches the MIDI system for the first time: lists the devices of both directions and
    // opens the controller's ports. No presence pass runs meanwhile: passes run on the
    // worker, which either is this thread or has not been started on anything yet.
    m_checker->SetInputDevices(GetDevicePortNames());
    m_checker->SetOutputDevices(GetDevicePortNames());
    OpenPorts();
}

void LMidiManager::RequestConnection()
{
    if (!m_connectRequested.exchange(true) && m_wakeEvent)
        m_wakeEvent->Set();
}

bool LMidiManager::AwaitConnection()
{
    if (m_connection.load() != Connection::Connecting)
        return true;
    RequestConnection();
    return WaitForGreen(m_connected, kConnectTimeoutMs);
}

void LMidiManager::SetGiveUpCheck(std::function<bool()> shouldGiveUp)
{
    m_shouldGiveUp = std::move(shouldGiveUp);
}

bool LMidiManager::WaitForGreen(const TrafficLight& light, std::uint32_t timeoutMs) const
{
    if (!m_shouldGiveUp)
        return light.Wait(timeoutMs) == kWaitSignalled;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (m_shouldGiveUp())
            return light.IsGreen();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return light.IsGreen();
        const auto slice = std::min<std::int64_t>(left.count(), kGiveUpCheckMs);
        if (light.Wait(static_cast<std::uint32_t>(slice)) == kWaitSignalled)
            return true;
    }
}

QKRESULT LMidiManager::OnIdle(const ConstRCPtr<LNotificationDistributor>&, const ConstRCPtr<LNotification>&)
{
    RequestConnection();
    return QK_FALSE;
}

QKRESULT LMidiManager::ReleaseInternalReferences()
{
    m_receivingEnabled = false;
    if (m_worker)
    {
        // The thread is joined here; its reference to this manager goes with it.
        m_checkingEnabled = false;
        AddInternalReferences(-1);
        m_worker = nullptr;
    }
    return LNotificationClient::ReleaseInternalReferences();
}

QKRESULT LMidiManager::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& source,
                                           const ConstRCPtr<LNotification>& notification)
{
    if (!m_receivingEnabled)
        return QK_OK;
    MutexLock lock(m_handlerLock);
    return m_handlers ? m_handlers->Dispatch(source, notification) : QK_OK;
}

QKRESULT LMidiManager::DetachFromDistributor(const ConstRCPtr<LNotificationDistributor>& source, NID id)
{
    {
        MutexLock lock(m_handlerLock);
        if (m_handlers)
            m_handlers->RemoveHandler(source, id);
    }
    return LNotificationClient::DetachFromDistributor(source, id);
}

std::uint32_t LMidiManager::Run(const ConstRCPtr<LRefCountedObject>&)
{
    m_passCount.fetch_add(1);
    {
        // Before any probe: a port let go of dead and still open would be opened again in
        // place by the probe, only to close here.
        std::vector<RCPtr<LRefCountedObject>> retired;
        {
            MutexLock lock(m_retiredLock);
            retired.swap(m_retired);
        }
    }
    if (m_connection.load() == Connection::Connecting && m_connectRequested.load())
    {
        Connect();
        m_connection = Connection::Connected;
        m_connected.SetGreen();
        NoteStartupPhase("midi-ready");
        // The idle passes have nothing more to start.
        const RCPtr<LNotificationCenter> centre = GetDefaultNotificationCenter();
        MutexLock lock(m_handlerLock);
        if (m_handlers->RemoveHandler(centre, kNidIdle))
            Unsubscribe(centre, kNidIdle);
    }
    // Decided under the pass lock: a pause waits for this pass, and a pass that starts
    // after a pause has begun sees it (pause requested, then checking disabled) and probes
    // nothing. A run woken by a set left over from before the pause finds it disabled too.
    MutexLock pass(m_passLock);
    if (m_checkingEnabled && !m_pauseRequested && m_checker)
        m_checker->CheckDevices();
    return 0;
}

QKRESULT LMidiManager::PauseDeviceStatusChecker()
{
    if (!m_checkingEnabled)
        return QK_FALSE;
    m_worker->SetTimeout(kInfinite);
    m_pauseRequested = true;
    // Taking the pass lock is the checker's acknowledgement: the pass under way, if any, has
    // ended. Both flags change while it is held, so a pass that starts next sees them
    // either before the pause (pause requested) or after it (checking disabled), never
    // "enabled" from before and "not paused" from after.
    MutexLock pass(m_passLock);
    m_checkingEnabled = false;
    m_pauseRequested = false;
    return QK_OK;
}

QKRESULT LMidiManager::ResumeDeviceStatusChecker()
{
    if (m_checkingEnabled)
        return QK_FALSE;
    if (!m_worker)
        return QK_E_FAIL;
    m_checkingEnabled = true;
    m_worker->SetTimeout(kCheckIntervalMs);
    m_wakeEvent->Set();
    return QK_OK;
}

StringArray LMidiManager::GetDevicePortNames()
{
    StringArray names;
    names.Add(WString(u"Vedidu"));
    return names;
}

Array<signed char> LMidiManager::BuildGetPresetRequest(std::int32_t preset)
{
    return PresetSysEx::BuildGetPresetRequest(preset);
}

Array<signed char> LMidiManager::BuildSendPresetHeader(std::int32_t preset)
{
    return PresetSysEx::BuildSendPresetHeader(preset);
}

bool LMidiManager::IsDeviceReply(const Array<signed char>& bytes)
{
    return PresetSysEx::IsDeviceReply(bytes.GetBuffer(), bytes.GetCount());
}

QKRESULT LMidiManager::SendSysEx(const Array<signed char>& bytes, LMidiRenderPort* port, MidiSendFate* fate)
{
    if (fate)
        *fate = MidiSendFate::NotSent;
    if (!port || !m_comm)
        return kPortsNotOpen;
    Array<signed char> message;
    const QKRESULT framed = PresetSysEx::FrameSysEx(bytes, message);
    if (Failed(framed))
        return framed;
    CheckerPause pause(*this);
    return m_comm->SendByteArray(port, message, fate);
}

QKRESULT LMidiManager::SendPresetToDevice(std::int32_t preset)
{
    if (!AwaitConnection() || !m_outputPort || !ArePortsAlive())
        return kPortsNotOpen;
    const RCPtr<LRootModuleEngine> engine = GetEngine();
    if (!engine)
        return QK_E_FAIL;
    Array<ParamValue> current;
    engine->FillParamValues(m_firstParamId, m_paramCount, current, -1);
    Array<Variant> values;
    for (std::uint32_t i = 0; i < current.GetCount(); ++i)
        values.Add(current.GetAt(i)->value);

    Array<signed char> body;
    const QKRESULT built = PresetSysEx::BuildSendPresetBody(preset, values, body);
    if (built != QK_OK)
        return built;
    return SendSysEx(body, m_outputPort.Get());
}

QKRESULT LMidiManager::GetPresetFromMidiDevice(std::int32_t preset)
{
    if (!AreMidiPortsOpen() || !ArePortsAlive())
        return kPortsNotOpen;
    if (preset < 0 || preset > PresetSysEx::kLastPreset)
        return QK_E_INVALIDARG;
    if (!AwaitOwedAnswers())
        return kNoReply;

    CheckerPause pause(*this);
    const Array<signed char> request = BuildGetPresetRequest(preset);
    DumpWait wait(*this, preset);
    // A send whose time ran out while under way fails the get as one that could not send,
    // but its request may still reach the controller, and then its answer is owed.
    MidiSendFate fate = MidiSendFate::NotSent;
    SendSysEx(request, m_outputPort.Get(), &fate);
    const bool sent = fate == MidiSendFate::Sent;
    if (sent && !m_presetReplyLight.IsGreen())
        WaitForGreen(m_presetReplyLight, kReplyTimeoutMs);
    // A dump the arbiter took while the wait ran out is still taken.
    if (wait.Finish(fate))
        return QK_OK;
    return sent ? kNoReply : kPortsNotOpen;
}

bool LMidiManager::AwaitOwedAnswers()
{
    for (;;)
    {
        ArbiterClock::time_point until;
        {
            MutexLock lock(m_handlerLock);
            const std::optional<ArbiterClock::time_point> wait = m_arbiter.MustWaitUntil(ArbiterClock::now());
            if (!wait)
                return true;
            until = *wait;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - ArbiterClock::now()).count();
        WaitForGreen(m_noAnswerOwedLight, static_cast<std::uint32_t>(std::max<std::int64_t>(left, 1)));
        if (m_shouldGiveUp && m_shouldGiveUp())
            return false;
    }
}

QKRESULT LMidiManager::OnPresetDumpCaptured(const ConstRCPtr<LNotificationDistributor>& source,
                                            const ConstRCPtr<LNotification>& notification)
{
    if (!notification || source.Get() != static_cast<const LNotificationDistributor*>(m_comm.Get()))
        return QK_FALSE;
    const auto capture = ConstRCPtr<LMidiCaptureNotificationData>::DynamicCast(notification->GetArgument());
    if (!capture || !PresetSysEx::IsDeviceReply(capture->GetBytes(), capture->GetCount()))
        return QK_FALSE;
    const std::optional<std::uint8_t> byte7 = DumpByte7(capture->GetBytes(), capture->GetCount());
    // Cutting the dump reads the capture alone. The arbiter is asked and the model set under
    // the handler lock, taken here (ReceiveNotification, which dispatches this handler,
    // holds it already; it is recursive).
    Array<Variant> values;
    const bool usable = PresetSysEx::CutPresetDump(capture->GetBytes(), capture->GetCount(), values) == QK_OK &&
                        values.GetCount() == m_paramCount;

    MutexLock lock(m_handlerLock);
    const bool echoed = m_arbiter.Echoes();
    switch (m_arbiter.Arrived(byte7))
    {
    case AnswerArbiter::Verdict::Unsolicited:
        break;
    case AnswerArbiter::Verdict::SetAsideLate:
        MidiLog() << "a preset dump was set aside as the late answer to an earlier get that timed out" << std::endl;
        FollowOwedAnswers();
        break;
    case AnswerArbiter::Verdict::RefusedByByte7:
        MidiLog() << "a preset dump naming preset " << static_cast<int>(*byte7)
                  << " was set aside, with any held before it: the controller echoes the preset, and the get waits "
                     "for another"
                  << std::endl;
        m_heldValues.reset();
        break;
    case AnswerArbiter::Verdict::Hold:
        MidiLog() << "a preset dump is held: it answers the waiting get unless another comes after it" << std::endl;
        m_heldValues.reset();
        if (usable)
            m_heldValues = std::move(values);
        break;
    case AnswerArbiter::Verdict::Take:
        m_heldValues.reset();
        if (usable)
            m_heldValues = std::move(values);
        m_presetReplyLight.SetGreen();
        break;
    }
    LogWhenEchoChanged(echoed, m_arbiter);
    return QK_FALSE;
}

void LMidiManager::FollowOwedAnswers()
{
    if (m_arbiter.Owed() > 0)
        m_noAnswerOwedLight.SetRed();
    else
        m_noAnswerOwedLight.SetGreen();
}

bool LMidiManager::SetDumpValues(const Array<Variant>& values)
{
    const RCPtr<LRootModuleEngine> engine = GetEngine();
    if (!engine)
        return false;
    const std::int32_t first = m_firstParamId;
    for (std::uint32_t i = 0; i < values.GetCount(); ++i)
        engine->SetParamValue(ParamDescriptor(first + static_cast<std::int32_t>(i)), *values.GetAt(i));
    return true;
}

QKRESULT LMidiManager::OnInputDeviceStatusChanged(const ConstRCPtr<LNotificationDistributor>&,
                                                  const ConstRCPtr<LNotification>& notification)
{
    ReopenPortsOn(notification);
    return QK_FALSE;
}

QKRESULT LMidiManager::OnOutputDeviceStatusChanged(const ConstRCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>& notification)
{
    ReopenPortsOn(notification);
    return QK_FALSE;
}

QKRESULT LMidiManager::OnDeviceStatusCheckEnded(const ConstRCPtr<LNotificationDistributor>&,
                                                const ConstRCPtr<LNotification>&)
{
    if (m_reopenDue.exchange(false))
        ReopenPorts();
    return QK_FALSE;
}

void LMidiManager::ReopenPortsOn(const ConstRCPtr<LNotification>& notification)
{
    if (notification &&
        ConstRCPtr<LMidiDeviceConnectionStatusChangedNotification>::DynamicCast(notification->GetArgument()))
        m_reopenDue = true;
}

void LMidiManager::ReopenPorts()
{
    // Nothing was opened before the connection was made.
    if (m_connection.load() == Connection::Connecting || !m_checker)
        return;
    ForgetAnswers();
    const StringArray names = GetDevicePortNames();
    FollowChecks(names, m_inputPort, m_inputPortName, &LMidiDeviceStatusChecker::TakeFoundInput,
                 &LMidiDeviceStatusChecker::IsInputConnected);
    FollowChecks(names, m_outputPort, m_outputPortName, &LMidiDeviceStatusChecker::TakeFoundOutput,
                 &LMidiDeviceStatusChecker::IsOutputConnected);
}

template <class Port>
void LMidiManager::FollowChecks(const StringArray& names, RCPtr<Port>& held, WString& heldName,
                                RCPtr<Port> (LMidiDeviceStatusChecker::*takeFound)(const WString&),
                                bool (LMidiDeviceStatusChecker::*isConnected)(const WString&) const)
{
    // Nothing here asks the MIDI system: the checker's answers are its passes'.
    if (held && !((*m_checker).*isConnected)(heldName))
        RetirePort(std::exchange(held, nullptr));
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const WString& name = *names.GetAt(i);
        RCPtr<Port> found = ((*m_checker).*takeFound)(name);
        if (found && !held && ((*m_checker).*isConnected)(name))
        {
            held = std::move(found);
            heldName = name;
        }
        // Not taken: the port held already, or one whose device went since.
        RetirePort(std::move(found));
    }
}

void LMidiManager::RetirePort(RCPtr<LRefCountedObject> port)
{
    if (!port)
        return;
    {
        MutexLock lock(m_retiredLock);
        m_retired.push_back(std::move(port));
    }
    if (m_wakeEvent)
        m_wakeEvent->Set();
}

QKRESULT LMidiManager::SendNonPresetParameterToDevice(const WString&, const Variant&)
{
    return AreMidiPortsOpen() ? QK_E_NOTIMPL : kPortsNotOpen;
}

QKRESULT LMidiManager::RequestNonPresetParameterFromDevice(const WString&, Variant&)
{
    return AreMidiPortsOpen() ? QK_E_NOTIMPL : QK_E_FAIL;
}

QKRESULT LMidiManager::SendMidiMessage(const Array<signed char>& bytes)
{
    if (!AwaitConnection())
        return kPortsNotOpen;
    const bool present = m_checker && m_checker->CheckOutputDevices();
    if (!present || !m_outputPort || !m_comm)
        return kPortsNotOpen;
    return m_comm->SendByteArray(m_outputPort.Get(), bytes);
}

bool LMidiManager::IsDeviceFirmwareVersionUseable()
{
    if (!AreMidiPortsOpen())
        return false;
    // Only an identity reply may answer this; no get waits, so a dump that comes meanwhile
    // cannot overwrite the model.
    m_identityReplyLight.SetRed();
    if (SendIdentityRequest() < 0)
        return false;
    return WaitForGreen(m_identityReplyLight, kReplyTimeoutMs);
}

bool LMidiManager::AreMidiPortsOpen()
{
    return AwaitConnection() && ArePortsHeld();
}

bool LMidiManager::ArePortsHeld() const
{
    return m_inputPort && m_outputPort;
}

bool LMidiManager::ArePortsAlive()
{
    if (!ArePortsHeld())
        return false;
    const bool inputAlive = m_inputPort->IsAlive();
    const bool outputAlive = m_outputPort->IsAlive();
    if (inputAlive && outputAlive)
        return true;
    // Their device or the MIDI system went, or a connection was cut: nothing sent through
    // them would arrive. The dead ones are let go of; the presence checker's next pass
    // announces them, and its news opens them again once the controller is back, beside the
    // live one kept here.
    if (!inputAlive)
        RetirePort(std::exchange(m_inputPort, nullptr));
    if (!outputAlive)
        RetirePort(std::exchange(m_outputPort, nullptr));
    ForgetAnswers();
    return false;
}

QKRESULT LMidiManager::OpenMidiPorts()
{
    if (!AwaitConnection())
        return QK_E_FAIL;
    if (ArePortsHeld())
        return QK_FALSE;
    CheckerPause pause(*this);
    return OpenPorts();
}

QKRESULT LMidiManager::OpenPorts()
{
    if (ArePortsHeld())
        return QK_FALSE;
    if (!m_comm)
        return QK_E_FAIL;
    const StringArray names = GetDevicePortNames();
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const WString& name = *names.GetAt(i);
        if (m_comm->OpenCapturePort(name, m_inputPort) == QK_OK && m_inputPort)
        {
            m_inputPortName = name;
            break;
        }
    }
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const WString& name = *names.GetAt(i);
        if (m_comm->OpenRenderPort(name, m_outputPort) == QK_OK && m_outputPort)
        {
            m_outputPortName = name;
            break;
        }
    }
    return ArePortsHeld() ? QK_OK : QK_E_FAIL;
}

QKRESULT LMidiManager::CloseMidiPorts()
{
    // Nothing was opened before a connection was asked for, and closing is no reason to ask.
    if (m_connection.load() == Connection::Connecting && !m_connectRequested.load())
        return QK_OK;
    if (!AwaitConnection())
        return QK_OK;
    CheckerPause pause(*this);
    m_inputPort = nullptr;
    m_outputPort = nullptr;
    ForgetAnswers();
    return QK_OK;
}

void LMidiManager::ForgetAnswers()
{
    // Answers owed by the controller that was there are not coming, and the next one may
    // fill byte 7 otherwise.
    MutexLock lock(m_handlerLock);
    m_arbiter.Forget();
    FollowOwedAnswers();
}

RCPtr<LMidiCommInterface> LMidiManager::GetMidiCommInterface() const
{
    return m_comm;
}

WString LMidiManager::GetInputPortName()
{
    return AreMidiPortsOpen() ? m_inputPortName : WString();
}

WString LMidiManager::GetOutputPortName()
{
    return AreMidiPortsOpen() ? m_outputPortName : WString();
}

std::uint32_t LMidiManager::SetParameterLayout(std::int32_t first, std::uint32_t count)
{
    m_firstParamId = first;
    m_paramCount = count;
    return count;
}

QKRESULT LMidiManager::SendIdentityRequest()
{
    if (!AwaitConnection())
        return kPortsNotOpen;
    return SendSysEx(PresetSysEx::BuildIdentityRequest(), m_outputPort.Get());
}

} // namespace QK
