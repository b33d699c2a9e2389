#pragma once

class CScheduler;

// Rate codes of the scheduler's lists: the list a CSchedulable is in and how often it is ticked.
constexpr int kSchedRateNone = 0;  // not scheduled
constexpr int kSchedRate1Ms = 1;   // every tick
constexpr int kSchedRate2Ms = 2;   // every 2 ticks
constexpr int kSchedRate5Ms = 3;   // every 5 ticks
constexpr int kSchedRate10Ms = 4;  // every 10 ticks
constexpr int kSchedRate50Ms = 5;  // every 50 ticks
constexpr int kSchedRate100Ms = 6; // every 100 ticks
constexpr int kSchedRateCount = 7;

// Nominal interval in milliseconds of a rate code (1, 2, 5, 10, 50, 100); 1000000000 for any other code,
// so that "no rate" reads as "never".
int SchedulerRateToMs(int rateCode);

// An object run at control rate by a CScheduler, in one of its six lists. Owned by whatever module uses it;
// scheduled through CScheduler::AddSchedulable and RemoveSchedulable. Tick is called on the audio thread,
// inside the block's program lock. Destroying a schedulable takes it out of its scheduler, also from
// inside a tick; one destroyed on another thread while blocks run is removed first (RemoveSchedulable),
// because its derived part is gone before this base leaves the list.
class CSchedulable
{
public:
    CSchedulable() = default;
    virtual ~CSchedulable();

    // A copy would not be in the scheduler's list, while its fields would say so.
    CSchedulable(const CSchedulable&) = delete;
    CSchedulable& operator=(const CSchedulable&) = delete;

    // rateCode is the code of the list being ticked.
    virtual void Tick(int rateCode) = 0;

    // The scheduler's interval in samples for this object's rate code (codes above 6 take code 6's);
    // 0 when the object is not scheduled.
    int GetInterval() const;
    int GetIntervalMs() const { return SchedulerRateToMs(m_rateCode); }

    int GetRateCode() const { return m_rateCode; }
    CScheduler* GetScheduler() const { return m_pScheduler; }
    // Code of the list the object sits in (kSchedRateNone: none) and its position there (-1: none).
    int GetListCode() const { return m_listCode; }
    int GetListPosition() const { return m_position; }

private:
    friend class CScheduler;

    int m_rateCode = kSchedRateNone;
    // Set while the object is in one of the scheduler's lists or waits in its deferred list; null otherwise,
    // so that a schedulable never points at a scheduler that no longer knows it.
    CScheduler* m_pScheduler = nullptr;
    int m_listCode = kSchedRateNone;
    int m_position = -1;
};
