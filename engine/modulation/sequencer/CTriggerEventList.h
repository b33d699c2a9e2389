#pragma once
// A step sequence compiled into timed events: note-ons with their velocity, note-offs, and a last event
// that ends the sequence or jumps back to its start. Times in ms from the start of the sequence.
//
// The list is shared by all trigger senders of one sequencer. It has two copies: the compiler writes the
// back copy and publishes it by a pointer swap under the program lock, so a sender (audio thread) always
// reads a whole list.

#include "engine/core/services/vmPublishedTable.h"

#include <atomic>
#include <cstdint>

struct CTriggerEvent
{
    enum EKind
    {
        kEnd = 0,
        kNoteOn = 1,
        kNoteOff = 2,
        kJump = 3
    };

    std::int32_t kind = kEnd;
    float timeMs = 0.0f;
    float value = 0.0f;      // velocity 0..1 (note on), 0 (note off), jump length in ms (jump)
    std::int32_t index = -1; // jump target; -1 otherwise
};

struct CTriggerEventBlock
{
    static constexpr int kCapacity = 1024;
    CTriggerEvent events[kCapacity];
    int count = 0;
    // The data's "Sense", written by the compiler.
    float sensitivity = 1.0f;
};

using CTriggerEventList = vmPublishedTable<CTriggerEventBlock>;
