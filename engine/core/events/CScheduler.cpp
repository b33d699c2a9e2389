#include "engine/core/events/CScheduler.h"

#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"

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
    m_rateInfo.RemoveListener(this);
    // Objects that outlive the scheduler must not call back into it from their destructors.
    for (List& list : m_lists)
    {
        for (int i = 0; i < list.count; ++i)
        {
            if (list.pEntries[i] != nullptr)
                Detach(list.pEntries[i]);
        }
    }
    for (int i = 0; i < m_deferredCount; ++i)
    {
        if (m_pDeferred[i] != nullptr)
            Detach(m_pDeferred[i]);
    }
}

void CScheduler::UpdateIntervals()
{
    const int samplesPerTick = m_rateInfo.GetSamplesPerTick();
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
    return IsValidCode(rateCode) ? m_lists[rateCode].count : 0;
}

void CScheduler::Advance(int frames)
{
    GuardScope guard(m_pGuardLock);
    // A handler that advances the clock from inside a tick would run the lists re-entrantly.
    if (frames <= 0 || m_ticking)
        return;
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
    for (int code = kSchedRate5Ms; code < kSchedRateCount; ++code)
    {
        if (m_counters[code] < kRunsOfPrevious[code])
            break;
        TickList(code);
        m_counters[code] = 0;
        if (code + 1 < kSchedRateCount)
            ++m_counters[code + 1];
    }
    m_ticking = false;

    for (List& list : m_lists)
    {
        if (list.hasGaps)
            CloseGaps(list);
    }
    ApplyDeferred();
}

void CScheduler::TickList(int rateCode)
{
    // Walked by index: an entry nulled by a destructor during the walk is skipped, and the count does not
    // change while ticking (every other change is deferred).
    const List& list = m_lists[rateCode];
    for (int i = 0; i < list.count; ++i)
    {
        CSchedulable* pObject = list.pEntries[i];
        if (pObject != nullptr)
            pObject->Tick(rateCode);
    }
}

bool CScheduler::Defer(CSchedulable* pObject)
{
    if (m_deferredCount >= kMaxDeferred)
    {
        ++m_droppedCount;
        return false;
    }
    m_pDeferred[m_deferredCount++] = pObject;
    return true;
}

void CScheduler::ApplyDeferred()
{
    // Each queued object goes to the list of its latest requested code.
    for (int i = 0; i < m_deferredCount; ++i)
    {
        CSchedulable* pObject = m_pDeferred[i];
        m_pDeferred[i] = nullptr;
        if (pObject != nullptr)
            AddSchedulable(pObject, pObject->m_rateCode, true);
    }
    m_deferredCount = 0;
}

bool CScheduler::AddSchedulable(CSchedulable* pObject, int rateCode, bool)
{
    GuardScope guard(m_pGuardLock);
    if (pObject == nullptr || !IsValidCode(rateCode))
        return false;
    if (pObject->m_pScheduler != nullptr && pObject->m_pScheduler != this)
        pObject->m_pScheduler->Forget(pObject);

    if (m_ticking)
    {
        if (!Defer(pObject))
            return false;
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
        ++m_droppedCount;
        Detach(pObject);
        return false;
    }
    pObject->m_pScheduler = this;
    pObject->m_rateCode = rateCode;
    return true;
}

bool CScheduler::RemoveSchedulable(CSchedulable* pObject)
{
    GuardScope guard(m_pGuardLock);
    if (pObject == nullptr)
        return false;
    if (pObject->m_pScheduler != this)
        return true;
    if (m_ticking)
    {
        if (!Defer(pObject))
            return false;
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
    if (list.count >= kMaxPerList)
        return false;
    list.pEntries[list.count] = pObject;
    pObject->m_listCode = rateCode;
    pObject->m_position = list.count;
    ++list.count;
    list.pEntries[list.count] = nullptr;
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
    if (position < 0 || position >= list.count || list.pEntries[position] != pObject)
        return;
    // Entries behind it move down one place, up to and including the closing null slot.
    for (int i = position; i < list.count; ++i)
    {
        list.pEntries[i] = list.pEntries[i + 1];
        if (list.pEntries[i] != nullptr)
            list.pEntries[i]->m_position = i;
    }
    --list.count;
}

void CScheduler::CloseGaps(List& list)
{
    int kept = 0;
    for (int i = 0; i < list.count; ++i)
    {
        CSchedulable* pObject = list.pEntries[i];
        if (pObject == nullptr)
            continue;
        list.pEntries[kept] = pObject;
        pObject->m_position = kept;
        ++kept;
    }
    for (int i = kept; i <= list.count; ++i)
        list.pEntries[i] = nullptr;
    list.count = kept;
    list.hasGaps = false;
}

void CScheduler::Forget(CSchedulable* pObject)
{
    GuardScope guard(m_pGuardLock);
    for (int i = 0; i < m_deferredCount; ++i)
    {
        if (m_pDeferred[i] == pObject)
            m_pDeferred[i] = nullptr;
    }
    if (m_ticking && pObject->m_listCode != kSchedRateNone)
    {
        // The list is being walked: leave a gap instead of moving the entries under the walk.
        List& list = m_lists[pObject->m_listCode];
        const int position = pObject->m_position;
        if (position >= 0 && position < list.count && list.pEntries[position] == pObject)
        {
            list.pEntries[position] = nullptr;
            list.hasGaps = true;
        }
    }
    else
    {
        RemoveFromList(pObject);
    }
    Detach(pObject);
}

void CScheduler::Detach(CSchedulable* pObject)
{
    pObject->m_pScheduler = nullptr;
    pObject->m_listCode = kSchedRateNone;
    pObject->m_position = -1;
    pObject->m_rateCode = kSchedRateNone;
}
