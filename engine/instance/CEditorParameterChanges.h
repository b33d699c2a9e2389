#pragma once
// The editor's changes of parameters while blocks render, handed to the audio thread without a lock, as the
// host's automation is (CHostParameterChanges): per stored parameter the newest value the editor set, and
// the newest MIDI request (start or end learning, drop the controller), and whether any of the values posted
// since the last drain marks the program changed. The block applies them at its start
// under the program lock it holds, so that no parameter's listener takes that lock on the editor's thread
// while a block waits for it.
//
// Made once every parameter of the instance is registered; a parameter is known by its storage class and
// index. Threads: Post and Peek on the editor's thread (any thread will do); Drain from one thread at a time
// (the audio thread at a block's start, or a thread that holds the engine). No call locks or allocates.

#include "engine/core/env/CModuleEnv.h"
#include "engine/instance/CHostParameterChanges.h"
#include "engine/instance/link/CParameterSlotTable.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CParamContainerMgr;
class CParameter;

class CEditorParameterChanges
{
public:
    using EMidiRequest = CModuleEnv::EMidiRequest;

    explicit CEditorParameterChanges(const CParamContainerMgr& mgr);

    // False for a parameter without a slot (not stored with programs or the global settings): nothing posted.
    // markDirty: the value marks the program changed when it is applied (an editor process may store one
    // that does not).
    bool PostValue(const CParameter& parameter, float value, bool markDirty = true);
    bool PostMidiRequest(const CParameter& parameter, EMidiRequest request);
    // The value waiting for the parameter, if one waits.
    bool PeekValue(const CParameter& parameter, float& value) const;
    bool HasWaiting() const { return m_values.HasWaiting() || m_midiRequests.HasWaiting(); }

    // Hands every waiting value to applyValue(parameter, value, markDirty), then every MIDI request to
    // applyMidi(parameter, request), and forgets them.
    template <typename ApplyValue, typename ApplyMidi>
    void Drain(ApplyValue&& applyValue, ApplyMidi&& applyMidi)
    {
        m_values.Drain(
            [&](int slot, float value)
            {
                const bool markDirty = TakeMark(slot);
                if (CParameter* parameter = m_slots.ParameterAt(slot))
                    applyValue(*parameter, value, markDirty);
            });
        m_midiRequests.Drain(
            [&](int slot, float request)
            {
                if (CParameter* parameter = m_slots.ParameterAt(slot))
                    applyMidi(*parameter, static_cast<EMidiRequest>(static_cast<int>(request)));
            });
    }

private:
    static constexpr int kBitsPerWord = 64;
    // Clears the slot's mark; whether it was set.
    bool TakeMark(int slot);

    CParameterSlotTable m_slots;
    CHostParameterChanges m_values;
    CHostParameterChanges m_midiRequests;
    // A bit per slot: a value posted since the last drain marks the program changed. Set before the value is
    // posted, so that a drain which sees the value sees its mark (or a newer one).
    std::unique_ptr<std::atomic<std::uint64_t>[]> m_marks;
};
