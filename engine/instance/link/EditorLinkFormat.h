#pragma once
// The records the plug-in and its editor process exchange over their socket. A record is a 12-byte header,
// little-endian and read field by field (u16 kind, u16 flags, which is 0 in this version, u32 length of the
// payload, u32 sequence), then the payload. Each direction numbers its records from 1 up by one, so a lost or
// repeated record shows. Each side's first record is Hello; a side that meets anything it does not expect
// ends the link.
//
// A payload is a row of fields, described per kind by a layout string the reader checks every record against
// before anyone uses a byte of it:
//   b u8                 B u8 0 or 1            m u8 flags, only bit 0 (the change marks the program changed)
//   h i16                i i32                  u u32              x u64
//   f f32, finite        d f64, finite
//   t bytes: u32 count, then that many bytes (texts are the bytes the engine holds, not checked as UTF-8)
//   p program index i32 in 0 .. program count - 1
//   H host parameter index i32 in 0 .. host parameter count - 1
//   n note u8 < 128      v velocity u8 <= 127   r MIDI request u8: 1 toggle learn, 2 unbind
//   c MIDI controller i32: 0 .. 135, PAR_MIDI_NONE or PAR_MIDI_LEARN
//   [..] u32 count, then count groups of the bracketed fixed-size fields; count <= the engine's slot count
// The payload must end exactly where its layout ends.

#include "engine/core/programs/CZipChunk.h"

#include <cstdint>

namespace editorlink
{
// 'VMEL' as the first bytes of a Hello.
constexpr std::uint32_t kMagic = 0x4C454D56u;
constexpr std::uint32_t kProtocolVersion = 1;
constexpr int kHeaderSize = 12;

// A chunk is at most what the archive reader accepts, a module's stream what one archive entry holds; 64
// bytes leave room for the fields around them.
constexpr std::uint32_t kMaxChunkBytes = static_cast<std::uint32_t>(CZipChunk::kMaxTotalSize) + 64;
constexpr std::uint32_t kMaxStreamBytes = static_cast<std::uint32_t>(CZipChunk::kMaxEntrySize) + 64;
constexpr std::uint32_t kMaxTextBytes = 64 * 1024;

enum class EKind : std::uint16_t
{
    kHello = 1,
    kFullState = 2,
    kOpenEditor = 3,
    kCloseEditor = 4,
    kQuit = 5,
    kHostKey = 6,
    kValues = 7,
    kText = 8,
    kMidiState = 9,
    kProgram = 10,
    kProgramName = 11,
    kBank = 12,
    kChunk = 13,
    kModuleLoad = 14,
    kModuleStream = 15,
    kMidiRequest = 16,
    kBeginEdit = 17,
    kAutomate = 18,
    kEndEdit = 19,
    kNote = 20,
    kRecorder = 21,
    kRecorderState = 22,
    kHostTime = 23,
    kUiMessage = 24,
    kOpened = 25,
    kOpenFailed = 26,
    kKeyAnswer = 27
};
constexpr int kKindCount = 28; // kinds run from 1 to kKindCount - 1

// Who sends a kind.
enum EDirection : std::uint8_t
{
    kToEditor = 1, // plug-in to editor process
    kToPlugIn = 2, // editor process to plug-in
    kBothWays = kToEditor | kToPlugIn
};

struct KindInfo
{
    const char* name;
    std::uint8_t directions;
    const char* layout;
    // What the variable fields ('t') may hold together; the bracketed groups are bounded by the slot count.
    std::uint32_t maxVariableBytes;
};

// The kinds' descriptions, indexed by kind; row 0 is no kind.
// clang-format off
constexpr KindInfo kKinds[kKindCount] = {
    {nullptr, 0, nullptr, 0},
    // magic, protocol version, plug-in version, slot count, layout hash, process id
    {"Hello", kBothWays, "uuuuuu", 0},
    // current program; host time as HostTime; ack; bank chunk; global settings stream
    {"FullState", kToEditor, "pfdiiuutt", kMaxChunkBytes + kMaxStreamBytes},
    // X window id, knob mode
    {"OpenEditor", kToEditor, "xu", 0},
    {"CloseEditor", kToEditor, "", 0},
    {"Quit", kToEditor, "", 0},
    // down, character, virtual key, modifier, request id
    {"HostKey", kToEditor, "Bibbu", 0},
    // ack, then (container id, parameter id, value, flags) per slot
    {"Values", kBothWays, "u[iifm]", 0},
    // ack, container id, parameter id, flags, text
    {"Text", kBothWays, "uiimt", kMaxTextBytes},
    // (container id, parameter id, controller) per slot
    {"MidiState", kToEditor, "[iic]", 0},
    // index, program changed, preset chunk (empty from the editor)
    {"Program", kBothWays, "pBt", kMaxChunkBytes},
    {"ProgramName", kBothWays, "pt", kMaxTextBytes},
    // current program, bank chunk
    {"Bank", kToEditor, "pt", kMaxChunkBytes},
    // is a preset, chunk
    {"Chunk", kToPlugIn, "Bt", kMaxChunkBytes},
    // Reserved: no side sends it in this version, and the plug-in ignores it. A module data file or paste in
    // the editor reaches the plug-in as the Values, Text and ModuleStream records of what it stored, which
    // carry every change it makes and mark the program changed as the load did.
    {"ModuleLoad", kToPlugIn, "t", kMaxStreamBytes},
    // container id, parameter id, flags, the object's stream
    {"ModuleStream", kToPlugIn, "iimt", kMaxStreamBytes},
    {"MidiRequest", kToPlugIn, "iir", 0},
    {"BeginEdit", kToPlugIn, "H", 0},
    {"Automate", kToPlugIn, "Hf", 0},
    {"EndEdit", kToPlugIn, "H", 0},
    // on, note, velocity
    {"Note", kToPlugIn, "Bnv", 0},
    // start, wait for sound, path (empty to stop)
    {"Recorder", kToPlugIn, "BBt", kMaxTextBytes},
    {"RecorderState", kToEditor, "B", 0},
    // sample rate, tempo, time signature numerator and denominator, flags
    {"HostTime", kToEditor, "fdiiu", 0},
    // style, caption, message
    {"UiMessage", kToEditor, "itt", 2 * kMaxTextBytes},
    // top, left, bottom, right
    {"Opened", kToPlugIn, "hhhh", 0},
    // reason
    {"OpenFailed", kToPlugIn, "t", kMaxTextBytes},
    // request id, consumed
    {"KeyAnswer", kToPlugIn, "uB", 0},
};
// clang-format on

// Bytes of one field of a layout; 0 for the variable ones ('t', '[').
constexpr std::uint32_t FieldSize(char field)
{
    switch (field)
    {
    case 'b':
    case 'B':
    case 'm':
    case 'n':
    case 'v':
    case 'r':
        return 1;
    case 'h':
        return 2;
    case 'i':
    case 'u':
    case 'f':
    case 'p':
    case 'H':
    case 'c':
        return 4;
    case 'd':
    case 'x':
        return 8;
    default:
        return 0;
    }
}

// What both ends must share: an editor process whose engine differs from the plug-in's cannot mirror it (a
// plug-in file replaced on disk while a host still runs the old one).
struct EngineIdentity
{
    std::uint32_t plugInVersion = 0;
    std::uint32_t slotCount = 0;
    std::uint32_t layoutHash = 0;
    std::int32_t programCount = 0;
    std::int32_t hostParameterCount = 0;
};
} // namespace editorlink

#include <string>

namespace editorlink
{
// The description of a kind number; null for no kind.
const KindInfo* FindKind(std::uint16_t kind);
// The longest payload the kind may have with this engine: what the reader refuses before it keeps a byte.
std::uint64_t MaxPayload(const KindInfo& info, const EngineIdentity& engine);
// Checks a whole payload against the kind's layout; false with what failed in what.
bool CheckPayload(const KindInfo& info, const std::uint8_t* payload, std::uint32_t length,
                  const EngineIdentity& engine, std::string& what);
} // namespace editorlink
