/*
 * Builds the identity an instance shows its peer and carries parameter values across the link.
 * Slots are local to each side's table: the writer turns a slot into container and parameter ids,
 * and the reader looks those ids up in its own table to get a slot again.
 */
#include "engine/instance/link/EditorLinkValues.h"

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CParameterSlotTable.h"

namespace editorlink
{
EngineIdentity IdentityOf(CAEEnv& env, const CParameterSlotTable& slots)
{
    EngineIdentity engine;
    engine.plugInVersion = static_cast<std::uint32_t>(env.GetVersion());
    engine.slotCount = static_cast<std::uint32_t>(slots.GetSlotCount());
    engine.layoutHash = slots.GetLayoutHash();
    engine.programCount = env.GetProgramMgr()->GetProgramCount();
    engine.hostParameterCount = env.GetEffectRecord().numParams;
    return engine;
}

void WriteValues(CEditorLinkWriter& writer, std::uint32_t ack, const CParameterSlotTable& slots,
                 const std::vector<SlotValue>& values)
{
    // With no values the ack is not sent either.
    if (values.empty())
        return;
    writer.Begin(EKind::kValues);
    writer.PutU32(ack);
    // The count leads the groups of 13 bytes each (two ids, a float, a flags byte). Three values
    // give 4 + 4 + 39 = 47 bytes of payload.
    writer.PutU32(static_cast<std::uint32_t>(values.size()));
    for (const SlotValue& value : values)
    {
        const CParameter* parameter = slots.ParameterAt(value.slot);
        writer.PutI32(parameter->GetContainer()->GetId());
        writer.PutI32(parameter->GetId());
        writer.PutF32(value.value);
        writer.PutU8(value.flags);
    }
    writer.End();
}

std::vector<SlotValue> ReadValues(const EditorLinkRecord& record, const CParameterSlotTable& slots,
                                  std::uint32_t& ack, int& unknown)
{
    CEditorLinkPayload in(record.payload);
    ack = in.U32();
    const std::uint32_t count = in.U32();
    std::vector<SlotValue> values;
    // The count can size the vector because the record has been checked: it is at most the
    // engine's slot count.
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::int32_t containerId = in.I32();
        const std::int32_t parameterId = in.I32();
        const float value = in.F32();
        const std::uint8_t flags = in.U8();
        // All four fields are taken before the lookup, so an unknown pair still moves the payload
        // on to the next group.
        const int slot = slots.FindSlot(containerId, parameterId);
        if (slot < 0)
            ++unknown;
        else
            values.push_back({slot, value, flags});
    }
    return values;
}
} // namespace editorlink
