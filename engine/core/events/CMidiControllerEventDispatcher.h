#pragma once

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CMidiControllableList.h"
#include "engine/core/events/CSchedulable.h"
#include "engine/core/services/vmFixedList.h"

#include <memory>
#include <vector>

class CModuleEnv;

// Hands controller values to the objects bound to each controller number (parameters). Owned by the MIDI
// input, CMidiEventListener. Values are coalesced: SetControllerValue only stores a value and marks
// its record, and Tick (every 10 ticks, scheduler list 4) calls OnController once per changed controller
// with its last value, first the listeners of that number, then those that hear every controller.
//
// Threads: the MIDI dispatch (audio thread) and the program parameters (host and GUI threads) set values;
// parameters register and unregister from the GUI thread and, while learning, from inside Tick. Every
// operation runs under the environment's program lock (recursive), which the audio thread holds for the
// whole block, so a change from another thread waits for the block's end instead of racing the tick.
class CMidiControllerEventDispatcher : public CSchedulable
{
public:
    // Objects that may be bound to controllers at one time; more registrations are refused.
    static constexpr int kMaxRegistrations = 4096;

    explicit CMidiControllerEventDispatcher(CModuleEnv* pEnv);
    ~CMidiControllerEventDispatcher() override;

    // Binds the object to controller number 0..135, or to every controller (MIDI_CTL_ANY; any other number
    // is taken as MIDI_CTL_ANY). An object already registered stays as it is and false is returned;
    // otherwise the number is stored in the object and the result is that of Rebuild (false while any list
    // is too full for its registrations). Register and Unregister change only the list concerned, so that a
    // handler may rebind itself or others from inside a delivery without disturbing its walk.
    bool Register(CMidiControllable* pObject, int number);
    // Takes the object's binding away and sets its number to kMidiControllerNone.
    void Unregister(CMidiControllable* pObject);
    // Refills every list from the registrations, in registration order. Returns false when a list was full;
    // the objects that did not fit are left out of that list only. Called from inside a delivery, it ends
    // that delivery's walk: the listeners hear the next value.
    bool Rebuild();

    // Stores value (0..1) for controller number 0..135 (others are ignored) and marks it changed; the
    // listeners hear it at the next Tick.
    void SetControllerValue(int number, float value);

    void Tick(int rateCode) override;

    float GetControllerValue(int number) const;
    bool IsChanged(int number) const;
    int GetChangedCount() const { return m_changed.GetCount(); }
    int GetRegistrationCount() const { return static_cast<int>(m_registrations.size()); }
    // Listeners of number 0..135, or of MIDI_CTL_ANY.
    const CMidiControllableList* GetList(int number) const;

private:
    struct Record
    {
        int number = 0;
        float value = 0.0f;
        bool changed = false;
    };

    // Records changed since the last tick, by number, in the order of their first change (each once).
    using ChangedList = vmFixedList<int, kMidiControllerCount>;

    static int ClampNumber(int number);
    void Deliver(const Record& record);
    bool AllRegistrationsListed() const;

    CModuleEnv* m_pEnv;
    Record m_records[kMidiControllerCount];
    ChangedList m_changed;
    // Reserved to kMaxRegistrations at construction, so registering never allocates.
    std::vector<CMidiControllable*> m_registrations;
    // Slot lists 0..135 and the any list (MIDI_CTL_ANY).
    std::unique_ptr<CMidiControllableList[]> m_pLists;
    int m_rebuilding = 0;
};
