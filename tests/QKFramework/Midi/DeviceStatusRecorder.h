// DeviceStatusRecorder: keeps the presence checker's news that the default centre delivers
// to it (on the thread that drains the centre), as "in Vedidu 1", "out Vedidu 0", ...: the
// direction, the device's name and the status (0 came, 1 went); and, when asked to, the end
// of each check that brought news, as "end".
#pragma once

#include "QKFramework/Midi/MidiDeviceStatusChecker.h"
#include "QKFramework/Notification/Notification.h"
#include "QKFramework/Notification/NotificationCenter.h"
#include "QKFramework/Notification/NotificationClient.h"

#include <string>
#include <vector>

namespace QK
{

class DeviceStatusRecorder : public LNotificationClient
{
public:
    // Subscribes to both directions' news on centre.
    void Listen(const RCPtr<LNotificationCenter>& centre)
    {
        Subscribe(centre, kNidMidiInputDeviceConnectionStatusChanged);
        Subscribe(centre, kNidMidiOutputDeviceConnectionStatusChanged);
    }

    // Listen, and the checks' ends too.
    void ListenWithCheckEnds(const RCPtr<LNotificationCenter>& centre)
    {
        Listen(centre);
        Subscribe(centre, kNidMidiDeviceStatusCheckEnded);
    }

    QKRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        if (notification->GetId() == GetNotificationId(kNidMidiDeviceStatusCheckEnded))
        {
            seen.push_back("end");
            return QK_OK;
        }
        const auto status = ConstRCPtr<LMidiDeviceConnectionStatusChangedNotification>::DynamicCast(
            notification->GetArgument());
        if (!status)
            return QK_OK;
        const bool input =
            notification->GetId() == GetNotificationId(kNidMidiInputDeviceConnectionStatusChanged);
        seen.push_back(std::string(input ? "in " : "out ") +
                       NString(status->GetDeviceName().GetString()).GetString() + " " +
                       std::to_string(status->GetStatus()));
        return QK_OK;
    }

    std::vector<std::string> seen;
};

} // namespace QK
