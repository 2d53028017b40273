/*
 * Holds the shared part of the MIDI transport: a filter per receiver and the delivery of each
 * capture to the subscribers of the captured-data notification. Filters sit in an array guarded by
 * m_filterLock and are stored and handed out only as copies, so no caller shares the stored
 * object. DistributeFrom walks the notification client pool from its last registration down. It
 * skips subscribers whose filter refuses the bytes and builds one notification, only when someone
 * takes it, for all who do. The notification centre pointer has its own lock, apart from the
 * filters.
 */
#include "QKFramework/Midi/MidiCommInterface.h"

#include "QKFramework/Midi/MidiComm.h"
#include "QKFramework/Notification/Notification.h"

#include <algorithm>

namespace QK
{

// The concrete transport is LMidiComm; its result is handed out as the interface type.
RCPtr<LMidiCommInterface> LMidiCommInterface::Create()
{
    return RCPtr<LMidiCommInterface>(LMidiComm::Create());
}

// A transport that does not override this never reports a loss, so the status checker only
// announces changes it sees in a presence test.
bool LMidiCommInterface::TakeDeviceLoss(const WString&, bool)
{
    return false;
}

// Receivers are matched by pointer identity only. The copy is made while the lock is held, and an
// entry with no filter answers null.
ConstRCPtr<LIMidiFilter> LMidiCommInterface::GetFilter(const LNotificationReceiver* receiver) const
{
    MutexLock lock(m_filterLock);
    for (std::uint32_t i = 0; i < m_filters.GetCount(); ++i)
    {
        const MidiFilterEntry* entry = m_filters.GetAt(i);
        if (entry->receiver == receiver)
            return entry->filter ? ConstRCPtr<LIMidiFilter>::DynamicCast(entry->filter->CreateCopy())
                                 : nullptr;
    }
    return nullptr;
}

// At most one entry is kept per receiver: a matching entry is replaced or removed, else one is
// appended only for a non-null filter. Clearing a receiver that has no filter changes nothing and
// still answers QK_OK.
QKRESULT LMidiCommInterface::SetFilter(const LNotificationReceiver* receiver,
                                       const ConstRCPtr<LIMidiFilter>& filter)
{
    // The copy is made before the lock: a filter's copy may take time or throw.
    ConstRCPtr<LIMidiFilter> copy;
    if (filter)
        copy = ConstRCPtr<LIMidiFilter>::DynamicCast(filter->CreateCopy());

    MutexLock lock(m_filterLock);
    for (std::uint32_t i = 0; i < m_filters.GetCount(); ++i)
    {
        MidiFilterEntry* entry = m_filters.GetAt(i);
        if (entry->receiver != receiver)
            continue;
        if (copy)
            entry->filter = copy;
        else
            m_filters.RemoveRange(i, 1);
        return QK_OK;
    }
    if (copy)
        m_filters.Add(MidiFilterEntry{receiver, copy});
    return QK_OK;
}

QKRESULT LMidiCommInterface::Distribute(const ConstRCPtr<LMidiCaptureNotificationData>& capture)
{
    // The transport itself is the source subscribers see.
    return DistributeFrom(ConstRCPtr<LNotificationDistributor>(this), capture);
}

QKRESULT LMidiCommInterface::DistributeFrom(const ConstRCPtr<LNotificationDistributor>& source,
                                            const ConstRCPtr<LMidiCaptureNotificationData>& capture)
{
    const RCPtr<LNotificationClientPool> pool = FindClientPool(GetNotificationId(kNidMidiDataCaptured));
    // No pool or an empty one answers QK_FALSE (1) without building a notification.
    if (!pool || pool->GetCount() == 0)
        return QK_FALSE;

    ConstRCPtr<LNotification> notification;
    // Starting at the last registration and counting down gives the last subscribed first.
    std::int32_t index = static_cast<std::int32_t>(pool->GetCount()) - 1;
    while (index >= 0)
    {
        const ConstRCPtr<LNotificationRegisteredClientInfo> registration = pool->GetRegistration(index);
        if (!registration)
        {
            // Subscribers left while we walked: go on below the end of what remains.
            index = std::min(index, static_cast<std::int32_t>(pool->GetCount())) - 1;
            continue;
        }

        ConstRCPtr<LIMidiFilter> filter;
        {
            // Only the filter reference is copied out, so Filter and delivery run with the lock
            // released. The reference keeps that filter alive even if SetFilter replaces it
            // meanwhile.
            MutexLock lock(m_filterLock);
            for (std::uint32_t i = 0; i < m_filters.GetCount(); ++i)
            {
                const MidiFilterEntry* entry = m_filters.GetAt(i);
                if (entry->receiver == registration->GetReceiver().Get())
                {
                    filter = entry->filter;
                    break;
                }
            }
        }
        // A null capture bypasses the filter; a refusal only moves to the next lower subscriber.
        if (filter && capture && !filter->Filter(capture->GetBytes(), capture->GetCount()))
        {
            --index;
            continue;
        }

        // One notification is built at the first subscriber that takes the capture and shared by
        // the rest. A failure here answers QK_E_FAIL even if earlier subscribers already got it.
        if (!notification)
        {
            notification = LNotification::Create(kNidMidiDataCaptured, capture);
            if (!notification)
                return QK_E_FAIL;
        }
        // The next index comes from what DeliverAt answers, not from index itself.
        index = pool->DeliverAt(source, index, notification) - 1;
    }
    return QK_OK;
}

void LMidiCommInterface::SetNotificationCenter(const RCPtr<LNotificationCenter>& centre)
{
    MutexLock lock(m_centreLock);
    m_centre = centre;
}

// The RCPtr is copied under the lock, so the caller keeps the centre even if it is reset at once.
RCPtr<LNotificationCenter> LMidiCommInterface::GetNotificationCenter() const
{
    MutexLock lock(m_centreLock);
    return m_centre;
}

} // namespace QK
