#pragma once

#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/services/vmFixedList.h"

#include <wx/thread.h>

class CSampleRateInfo;

// The tick scheduler of an instance: six lists of CSchedulable objects, ticked every 1, 2, 5, 10, 50 and
// 100 ticks of about a millisecond (the tick size comes from the sample-rate record, whose change event it
// follows). Owned by the environment; the audio block calls Advance after every rendered tick.
//
// Threads: Advance runs on the audio thread, which holds the environment's program lock for the whole
// block. Changes from other threads (a GUI control starting a display, a module being built or destroyed)
// take that same lock through SetGuardLock, so they wait for the block's end. Changes requested from
// inside a Tick are queued and applied when the tick ends.
//
// Capacity is fixed (no allocation while ticking): an object added to a full list, or a change requested
// while 512 are already queued in one tick, is dropped and counted in GetDroppedCount.
class CScheduler : public vmEventListener
{
public:
    static constexpr int kMaxPerList = 512;
    static constexpr int kMaxDeferred = 512;

    explicit CScheduler(CSampleRateInfo& rateInfo);
    ~CScheduler() override;

    CScheduler(const CScheduler&) = delete;
    CScheduler& operator=(const CScheduler&) = delete;

    // Moves the object into the list of rateCode (kSchedRateNone: out of every list). An object sits in at
    // most one list, so it always leaves its old one; removeFromOldList is accepted for callers that state
    // the object is new. Returns false when the code is not 0..6, or the change was dropped because a list
    // or the deferred queue is full (the object is then left as it was, or unscheduled for a full list).
    bool AddSchedulable(CSchedulable* pObject, int rateCode, bool removeFromOldList = true);

    // Takes the object out of its list (after the tick when called from inside one). False when dropped.
    bool RemoveSchedulable(CSchedulable* pObject);

    // Counts the frames just rendered; once a tick's worth has come, ticks the lists that are due, in the
    // order 1..6. Frames beyond the tick length are dropped.
    void Advance(int frames);

    // Lock taken by every scheduling change and by Advance. The environment passes its program lock, which
    // the audio thread holds for the whole block, so that a change made on another thread waits for the
    // block's end instead of racing the tick. Without one, callers keep to one thread.
    void SetGuardLock(wxCriticalSection* pLock) { m_pGuardLock = pLock; }

    // kEventSampleRateChanged recomputes the intervals and the tick length. Always returns 0.
    int OnEvent(int event, int value, void* sender) override;

    // Interval in samples of a rate code: 0, s, 2s, 5s, 10s, 50s, 100s for s samples per tick; 0 for an
    // invalid code.
    int GetInterval(int rateCode) const;
    int GetTickLength() const { return m_tickLength; }
    int GetListCount(int rateCode) const;
    bool IsTicking() const { return m_ticking; }
    int GetDroppedCount() const;

private:
    friend class CSchedulable;

    // A schedulable's position in its list is kept in the object, so that it leaves in one step.
    using List = vmFixedList<CSchedulable*, kMaxPerList>;

    void UpdateIntervals();
    void TickList(int rateCode);
    bool Defer(CSchedulable* pObject);
    void ApplyDeferred();
    bool Append(CSchedulable* pObject, int rateCode);
    void RemoveFromList(CSchedulable* pObject);
    // Called by a dying schedulable: it leaves its list and the deferred queue at once.
    void Forget(CSchedulable* pObject);
    static void Detach(CSchedulable* pObject);

    CSampleRateInfo& m_rateInfo;
    wxCriticalSection* m_pGuardLock = nullptr;
    int m_intervals[kSchedRateCount] = {};
    bool m_ticking = false;
    int m_tickLength = 0;
    int m_elapsed = 0;
    // Ticks since lists 2..6 last ran.
    int m_counters[kSchedRateCount] = {};
    List m_lists[kSchedRateCount];
    vmFixedList<CSchedulable*, kMaxDeferred> m_deferred;
};
