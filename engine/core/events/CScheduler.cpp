/*
 * Divides rendered audio frames into ticks and calls the objects of each rate list when its turn
 * comes. Advance collects frames until a tick is full, runs the lists that are due and then
 * applies the changes requested meanwhile. The objects carry their own scheduler, list code and
 * position, so Append, RemoveFromList and Detach must keep these fields in line with the lists.
 * m_rateCode is the requested list and m_listCode the one the object sits in; they can differ
 * while a change waits for the end of a tick.
 */
#include "engine/core/events/CScheduler.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/services/vmCriticalSectionScope.h"

namespace
{
// Ticks per run of each list, by rate code.
constexpr int kTicksPerRun[kSchedRateCount] = {0, 1, 2, 5, 10, 50, 100};

bool IsValidCode(int rateCode)
{
    return rateCode >= kSchedRateNone && rateCode < kSchedRateCount;
}
} // namespace

CScheduler::CScheduler(CSampleRateInfo& rateInfo) : m_rateInfo(rateInfo)
{
    UpdateIntervals();
    m_rateInfo.AddListener(this, -1);
}

CScheduler::~CScheduler()
{
    // Unsubscribes first, so that no sample-rate event reaches the scheduler while it is being
    // taken down.
    m_rateInfo.RemoveListener(this);
    // Objects that outlive the scheduler must not call back into it from their destructors.
    for (List& list : m_lists)
    {
        for (CSchedulable* pObject : list)
            Detach(pObject);
    }
    for (CSchedulable* pObject : m_deferred)
        Detach(pObject);
}

void CScheduler::UpdateIntervals()
{
    const int samplesPerTick = m_rateInfo.GetSamplesPerTick();
    // With 44 samples per tick the intervals become 0, 44, 88, 220, 440, 2200 and 4400. m_elapsed
    // is kept, so a tick already begun is measured against the new length.
    for (int code = 0; code < kSchedRateCount; ++code)
        m_intervals[code] = kTicksPerRun[code] * samplesPerTick;
    m_tickLength = samplesPerTick;
}

int CScheduler::OnEvent(int event, int, void*)
{
    if (event == kEventSampleRateChanged)
        UpdateIntervals();
    return 0;
}

int CScheduler::GetInterval(int rateCode) const
{
    return IsValidCode(rateCode) ? m_intervals[rateCode] : 0;
}

int CScheduler::GetListCount(int rateCode) const
{
    return IsValidCode(rateCode) ? m_lists[rateCode].GetCount() : 0;
}

int CScheduler::GetDroppedCount() const
{
    int dropped = m_deferred.GetDroppedCount();
    for (const List& list : m_lists)
        dropped += list.GetDroppedCount();
    return dropped;
}

void CScheduler::Advance(int frames)
{
    const vmCriticalSectionScope guard(m_pGuardLock);
    // A handler that advances the clock from inside a tick would run the lists re-entrantly.
    if (frames <= 0 || m_ticking)
        return;
    // With a tick length of 44 and 30 elapsed, 10 frames only raise the count to 40; 10 more
    // complete the tick, and the 6 left over are dropped by the reset to 0.
    if (frames < m_tickLength - m_elapsed)
    {
        m_elapsed += frames;
        return;
    }

    m_ticking = true;
    TickList(kSchedRate1Ms);
    ++m_counters[kSchedRate2Ms];
    ++m_counters[kSchedRate5Ms];
    m_elapsed = 0;
    if (m_counters[kSchedRate2Ms] > 1)
    {
        TickList(kSchedRate2Ms);
        m_counters[kSchedRate2Ms] = 0;
    }
    // Lists 3..6 form a chain: each runs when the previous one has run 5, 2, 5 and 2 times.
    static constexpr int kRunsOfPrevious[kSchedRateCount] = {0, 0, 0, 5, 2, 5, 2};
    // On the 10th tick list 3 runs for the second time, which raises the counter of list 4 to 2,
    // so that one runs too; list 5 then stands at 1 of 5 and ends the loop.
    for (int code = kSchedRate5Ms; code < kSchedRateCount; ++code)
    {
        if (m_counters[code] < kRunsOfPrevious[code])
            break;
        TickList(code);
        m_counters[code] = 0;
        if (code + 1 < kSchedRateCount)
            ++m_counters[code + 1];
    }
    // Cleared before ApplyDeferred, because AddSchedulable would otherwise queue the changes
    // again.
    m_ticking = false;
    ApplyDeferred();
}

void CScheduler::TickList(int rateCode)
{
    // Only a destructor changes the list while it is ticked (every other change is deferred); the walk
    // keeps in step with it.
    m_lists[rateCode].ForEach([rateCode](CSchedulable* pObject) { pObject->Tick(rateCode); });
}

bool CScheduler::Defer(CSchedulable* pObject)
{
    return m_deferred.Add(pObject);
}

void CScheduler::ApplyDeferred()
{
    // Each queued object goes to the list of its latest requested code.
    m_deferred.ForEach([this](CSchedulable* pObject) { AddSchedulable(pObject, pObject->m_rateCode, true); });
    m_deferred.Clear();
}

bool CScheduler::AddSchedulable(CSchedulable* pObject, int rateCode, bool)
{
    const vmCriticalSectionScope guard(m_pGuardLock);
    if (pObject == nullptr || !IsValidCode(rateCode))
        return false;
    if (pObject->m_pScheduler != nullptr && pObject->m_pScheduler != this)
        pObject->m_pScheduler->Forget(pObject);

    if (m_ticking)
    {
        if (!Defer(pObject))
            return false;
        // m_listCode still names the old list, which RemoveFromList needs when the change is
        // applied.
        pObject->m_pScheduler = this;
        pObject->m_rateCode = rateCode;
        return true;
    }

    if (rateCode == kSchedRateNone)
    {
        RemoveFromList(pObject);
        Detach(pObject);
        return true;
    }
    if (pObject->m_pScheduler == this && pObject->m_listCode == rateCode)
    {
        pObject->m_rateCode = rateCode;
        return true;
    }
    RemoveFromList(pObject);
    if (!Append(pObject, rateCode))
    {
        // The object has left its old list by now, so it ends up in none.
        Detach(pObject);
        return false;
    }
    pObject->m_pScheduler = this;
    pObject->m_rateCode = rateCode;
    return true;
}

bool CScheduler::RemoveSchedulable(CSchedulable* pObject)
{
    const vmCriticalSectionScope guard(m_pGuardLock);
    if (pObject == nullptr)
        return false;
    if (pObject->m_pScheduler != this)
        return true;
    if (m_ticking)
    {
        if (!Defer(pObject))
            return false;
        // The object stays in its list until the tick ends, so it may still be ticked in this one.
        pObject->m_rateCode = kSchedRateNone;
        return true;
    }
    RemoveFromList(pObject);
    Detach(pObject);
    return true;
}

bool CScheduler::Append(CSchedulable* pObject, int rateCode)
{
    List& list = m_lists[rateCode];
    if (!list.Add(pObject))
        return false;
    pObject->m_listCode = rateCode;
    pObject->m_position = list.GetCount() - 1;
    return true;
}

void CScheduler::RemoveFromList(CSchedulable* pObject)
{
    if (pObject->m_pScheduler != this || pObject->m_listCode == kSchedRateNone)
        return;
    List& list = m_lists[pObject->m_listCode];
    const int position = pObject->m_position;
    pObject->m_listCode = kSchedRateNone;
    pObject->m_position = -1;
    // The entry is removed only if the stored position really holds this object, so that a stale
    // one cannot take out another.
    if (position < 0 || position >= list.GetCount() || list[position] != pObject)
        return;
    // Entries behind it move down one place.
    list.RemoveAt(position);
    // Removing place 1 of 4 moves entries 2 and 3 to 1 and 2; their stored positions must follow.
    for (int i = position; i < list.GetCount(); ++i)
        list[i]->m_position = i;
}

void CScheduler::Forget(CSchedulable* pObject)
{
    const vmCriticalSectionScope guard(m_pGuardLock);
    // Also from inside a tick: the walk of its list keeps in step.
    m_deferred.Remove(pObject);
    // Comes before Detach, which clears the scheduler and list code that RemoveFromList needs to
    // find the entry.
    RemoveFromList(pObject);
    Detach(pObject);
}

void CScheduler::Detach(CSchedulable* pObject)
{
    pObject->m_pScheduler = nullptr;
    pObject->m_listCode = kSchedRateNone;
    pObject->m_position = -1;
    pObject->m_rateCode = kSchedRateNone;
}
