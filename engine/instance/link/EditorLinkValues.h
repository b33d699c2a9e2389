#pragma once
// What both ends of the editor link share beyond the record format: the engine identity an instance shows in
// its Hello, and the Values record (ack, then container id, parameter id, value and flags per parameter).

#include "engine/instance/link/EditorLinkFormat.h"

#include <cstdint>
#include <vector>

class CAEEnv;
class CEditorLinkWriter;
class CParameterSlotTable;
struct EditorLinkRecord;

namespace editorlink
{
// Flags of one value.
constexpr std::uint8_t kMarksProgramChanged = 1;

struct SlotValue
{
    int slot;
    float value;
    std::uint8_t flags;
};

EngineIdentity IdentityOf(CAEEnv& env, const CParameterSlotTable& slots);

// One Values record with the given slots' values; nothing when there are none.
void WriteValues(CEditorLinkWriter& writer, std::uint32_t ack, const CParameterSlotTable& slots,
                 const std::vector<SlotValue>& values);
// The values of a checked Values record whose ids name a slot, and how many name none; ack as the record had
// it.
std::vector<SlotValue> ReadValues(const EditorLinkRecord& record, const CParameterSlotTable& slots,
                                  std::uint32_t& ack, int& unknown);
} // namespace editorlink
