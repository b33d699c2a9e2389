#include "engine/core/events/CMidiControllerEventDispatcher.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CScheduler.h"

#include <algorithm>

namespace
{
constexpr int kListCount = kMidiControllerCount + 1;

// Counts a Rebuild in progress, also when it returns early.
class RebuildingScope
{
public:
    explicit RebuildingScope(int& counter) : m_counter(counter) { ++m_counter; }
    ~RebuildingScope() { --m_counter; }
    RebuildingScope(const RebuildingScope&) = delete;
    RebuildingScope& operator=(const RebuildingScope&) = delete;

private:
    int& m_counter;
};
} // namespace

CMidiControllerEventDispatcher::CMidiControllerEventDispatcher(CModuleEnv* pEnv)
    : m_pEnv(pEnv), m_pLists(std::make_unique<CMidiControllableList[]>(kListCount))
{
    for (int number = 0; number < kMidiControllerCount; ++number)
        m_records[number].number = number;
    m_registrations.reserve(kMaxRegistrations);
    if (m_pEnv->GetScheduler() != nullptr)
        m_pEnv->GetScheduler()->AddSchedulable(this, kSchedRate10Ms);
    Rebuild();
}

// The registered objects are not touched: at teardown they may already be gone.
CMidiControllerEventDispatcher::~CMidiControllerEventDispatcher() = default;

int CMidiControllerEventDispatcher::ClampNumber(int number)
{
    return number >= 0 && number < kMidiControllerCount ? number : MIDI_CTL_ANY;
}

bool CMidiControllerEventDispatcher::Register(CMidiControllable* pObject, int number)
{
    if (pObject == nullptr)
        return false;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (std::find(m_registrations.begin(), m_registrations.end(), pObject) != m_registrations.end())
        return false;
    if (static_cast<int>(m_registrations.size()) >= kMaxRegistrations)
    {
        m_pEnv->LogF(false, "CMidiControllerEventDispatcher::Register() more than %d registrations, ignored",
                     kMaxRegistrations);
        return false;
    }
    pObject->SetRegisteredController(ClampNumber(number));
    m_registrations.push_back(pObject);
    // The newest registration belongs at the end of its list, which is where a refill would put it; the
    // lists are not refilled, so that a handler re-registering from inside a delivery leaves the walk of
    // the other listeners in step.
    m_pLists[ClampNumber(number)].Add(pObject);
    return AllRegistrationsListed();
}

void CMidiControllerEventDispatcher::Unregister(CMidiControllable* pObject)
{
    if (pObject == nullptr)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    const auto found = std::find(m_registrations.begin(), m_registrations.end(), pObject);
    if (found != m_registrations.end())
    {
        m_registrations.erase(found);
        const int number = ClampNumber(pObject->GetRegisteredController());
        CMidiControllableList& list = m_pLists[number];
        const bool freesAPlace =
            list.GetCount() >= CMidiControllableList::kCapacity && list.Contains(pObject);
        list.Remove(pObject);
        // A full list holds the first 128 registrations of its number, so the earliest one it refused now
        // fits at the end, where a refill would put it too.
        if (freesAPlace)
        {
            for (CMidiControllable* pWaiting : m_registrations)
            {
                if (ClampNumber(pWaiting->GetRegisteredController()) == number && !list.Contains(pWaiting))
                {
                    list.Add(pWaiting);
                    break;
                }
            }
        }
    }
    pObject->SetRegisteredController(kMidiControllerNone);
}

bool CMidiControllerEventDispatcher::Rebuild()
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    RebuildingScope scope(m_rebuilding);
    for (int i = 0; i < kListCount; ++i)
        m_pLists[i].Clear();
    // A full list refuses only the objects bound to its own number; the others still hear theirs.
    for (CMidiControllable* pObject : m_registrations)
        m_pLists[ClampNumber(pObject->GetRegisteredController())].Add(pObject);
    return AllRegistrationsListed();
}

bool CMidiControllerEventDispatcher::AllRegistrationsListed() const
{
    // Each registration sits in one list at most.
    int listed = 0;
    for (int i = 0; i < kListCount; ++i)
        listed += m_pLists[i].GetCount();
    return listed == static_cast<int>(m_registrations.size());
}

void CMidiControllerEventDispatcher::SetControllerValue(int number, float value)
{
    if (number < 0 || number >= kMidiControllerCount)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    Record& record = m_records[number];
    record.value = value;
    if (record.changed)
        return;
    record.changed = true;
    m_changed.Add(number);
}

void CMidiControllerEventDispatcher::Tick(int)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (m_rebuilding > 0)
        return;
    // Taken out of the list before delivery: values that the handlers set themselves (a program parameter
    // writing its virtual controller) are listed anew and heard at the next tick.
    const ChangedList changed = m_changed;
    m_changed.Clear();
    for (int number : changed)
    {
        Record& record = m_records[number];
        record.changed = false;
        Deliver(record);
    }
}

void CMidiControllerEventDispatcher::Deliver(const Record& record)
{
    // A learning handler moves itself from inside (it leaves the any list and joins its number's): the walk
    // keeps in step, so no listener is skipped because another one moved.
    for (CMidiControllableList* pList : {&m_pLists[record.number], &m_pLists[MIDI_CTL_ANY]})
        pList->ForEach([&record](CMidiControllable* pObject)
                       { pObject->OnController(record.number, record.value); });
}

float CMidiControllerEventDispatcher::GetControllerValue(int number) const
{
    return number >= 0 && number < kMidiControllerCount ? m_records[number].value : 0.0f;
}

bool CMidiControllerEventDispatcher::IsChanged(int number) const
{
    return number >= 0 && number < kMidiControllerCount && m_records[number].changed;
}

const CMidiControllableList* CMidiControllerEventDispatcher::GetList(int number) const
{
    return &m_pLists[ClampNumber(number)];
}
