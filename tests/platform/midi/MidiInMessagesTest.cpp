// How every MIDI back end tells the messages it receives apart: short ones reach the host packed, long and
// broken ones only by their kind and length.

#include "platform/midi/MidiInMessages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Keeps the last message and counts the calls. The count is what shows a message delivered twice
// or not at all, since the fields would look the same after a second identical call.
struct Delivered
{
    // Starts as Error, so an error row passes only together with the check that calls is 1.
    MidiInMessage kind = MidiInMessage::Error;
    std::uint32_t param1 = 0;
    std::uint32_t timeMs = 0;
    int calls = 0;

    static void Proc(void* instance, MidiInMessage message, std::uint32_t param1, std::uint32_t param2)
    {
        auto* self = static_cast<Delivered*>(instance);
        self->kind = message;
        self->param1 = param1;
        self->timeMs = param2;
        ++self->calls;
    }
};
} // namespace

TEST(MidiInMessages, EachMessageIsDeliveredOnceByItsKind)
{
    constexpr MidiInMessage kData = MidiInMessage::Data;
    constexpr MidiInMessage kLong = MidiInMessage::LongData;
    constexpr MidiInMessage kError = MidiInMessage::Error;
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        MidiInMessage kind;
        // Note on with 60 and 100 packs as 0x90 | 0x3C << 8 | 0x64 << 16 = 0x643C90; the six-byte
        // system exclusive gives 6.
        std::uint32_t param1; // packed for a short message, else the length
    };
    // The status byte decides the length a short message must have: 0xC0 takes one data byte, so
    // two bytes pass and three are an error. Data bytes stay below 0x80, which is why a second
    // 0x90 is refused.
    const Case cases[] = {
        {"note on", {0x90, 60, 100}, kData, 0x643C90},
        {"pitch bend", {0xE3, 0x00, 0x40}, kData, 0x4000E3},
        {"program change", {0xC0, 5}, kData, 0x05C0},
        {"song position", {0xF2, 1, 2}, kData, 0x0201F2},
        {"time code", {0xF1, 0x23}, kData, 0x23F1},
        {"clock", {0xF8}, kData, 0xF8},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, kLong, 6},
        {"short system exclusive", {0xF0, 0xF7}, kLong, 2},
        {"end of a split system exclusive", {0xF7}, kLong, 1},
        {"nothing", {}, kError, 0},
        {"running status", {60, 100}, kError, 2},
        {"note on without velocity", {0x90, 60}, kError, 2},
        {"program change with a byte too many", {0xC0, 5, 6}, kError, 3},
        {"four bytes", {0x90, 60, 100, 1}, kError, 4},
        {"status among the data", {0x90, 0x90, 0x40}, kError, 3},
        {"clock with data", {0xF8, 1}, kError, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Delivered delivered;
        // A fresh Delivered per row keeps one row's result out of the next. The empty row passes a
        // length of 0, and its data pointer may be null.
        DeliverMidiBytes(&Delivered::Proc, &delivered, c.bytes.data(), c.bytes.size(), 42);
        EXPECT_EQ(delivered.calls, 1);
        EXPECT_EQ(delivered.kind, c.kind);
        EXPECT_EQ(delivered.param1, c.param1);
        EXPECT_EQ(delivered.timeMs, 42u);
    }
}
