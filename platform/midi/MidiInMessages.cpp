#include "platform/midi/MidiInMessages.h"

namespace
{
constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSysExEnd = 0xF7;

// The bytes a short message of this status takes, the status included.
std::size_t ShortMessageLength(unsigned char status)
{
    if (status < 0xC0 || (status >= 0xE0 && status < 0xF0))
        return 3; // note off and on, poly pressure, controller, pitch bend
    if (status < 0xE0)
        return 2; // program change, channel pressure
    switch (status)
    {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    default:
        return 1; // tune request, real-time messages and the undefined ones
    }
}
} // namespace

MidiInMessage ClassifyMidiBytes(const unsigned char* bytes, std::size_t size)
{
    if (bytes == nullptr || size == 0 || bytes[0] < 0x80)
        return MidiInMessage::Error;
    if (bytes[0] == kSysExStart || bytes[0] == kSysExEnd)
        return MidiInMessage::LongData;
    if (size != ShortMessageLength(bytes[0]))
        return MidiInMessage::Error;
    for (std::size_t i = 1; i < size; ++i)
        if (bytes[i] >= 0x80)
            return MidiInMessage::Error;
    return MidiInMessage::Data;
}

void DeliverMidiBytes(MidiInProc proc, void* instance, const unsigned char* bytes, std::size_t size,
                      std::uint32_t timeMs)
{
    const MidiInMessage kind = ClassifyMidiBytes(bytes, size);
    if (kind != MidiInMessage::Data)
    {
        proc(instance, kind, static_cast<std::uint32_t>(size), timeMs);
        return;
    }
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < size; ++i)
        packed |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    proc(instance, MidiInMessage::Data, packed, timeMs);
}
