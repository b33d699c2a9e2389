#include "engine/instance/link/CMirrorLinkEnd.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/EditorLinkValues.h"

#include <algorithm>

CMirrorLinkEnd::CMirrorLinkEnd(CAEEnv& mirror)
    : m_mirror(mirror), m_slots(*mirror.GetParamContainerMgr()),
      m_identity(editorlink::IdentityOf(mirror, m_slots)),
      m_marked(static_cast<std::size_t>(m_slots.GetSlotCount()), false),
      m_flags(static_cast<std::size_t>(m_slots.GetSlotCount()), 0),
      m_sentIn(static_cast<std::size_t>(m_slots.GetSlotCount()), 0)
{
    m_mirror.SetMirrorSink(this);
}

CMirrorLinkEnd::~CMirrorLinkEnd()
{
    m_mirror.SetMirrorSink(nullptr);
}

void CMirrorLinkEnd::OnValueStored(const CParameter& parameter, bool markDirty)
{
    const int slot = m_slots.SlotOf(parameter);
    if (m_applyingRemote || slot < 0)
        return;
    m_marked[static_cast<std::size_t>(slot)] = true;
    if (markDirty)
        m_flags[static_cast<std::size_t>(slot)] |= editorlink::kMarksProgramChanged;
}

void CMirrorLinkEnd::Flush(CEditorLinkWriter& writer)
{
    std::vector<editorlink::SlotValue> values;
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const auto at = static_cast<std::size_t>(slot);
        if (!m_marked[at])
            continue;
        values.push_back({slot, m_slots.ParameterAt(slot)->GetValue(), m_flags[at]});
        m_marked[at] = false;
        m_flags[at] = 0;
        m_sentIn[at] = writer.GetLastSequence() + 1;
    }
    editorlink::WriteValues(writer, 0, m_slots, values);
}

void CMirrorLinkEnd::OnRecord(const EditorLinkRecord& record)
{
    if (record.kind == editorlink::EKind::kFullState)
    {
        m_applyingRemote = true;
        if (!editorlink::ApplyFullState(record, m_mirror, m_hostTime))
            m_mirror.Log(
                "CMirrorLinkEnd::OnRecord() FullState: its bank could not be read, the mirror keeps its own");
        m_applyingRemote = false;
        // What the mirror holds now is what the plug-in has: nothing of it goes back.
        std::fill(m_marked.begin(), m_marked.end(), false);
        std::fill(m_flags.begin(), m_flags.end(), 0);
        std::fill(m_sentIn.begin(), m_sentIn.end(), 0);
        return;
    }
    if (record.kind == editorlink::EKind::kHostTime)
    {
        CEditorLinkPayload in(record.payload);
        m_hostTime = editorlink::TakeHostTime(in);
        m_mirror.setSampleRate(m_hostTime.sampleRate);
        return;
    }
    if (record.kind != editorlink::EKind::kValues)
        return;
    std::uint32_t ack = 0;
    int unknown = 0;
    const std::vector<editorlink::SlotValue> values = editorlink::ReadValues(record, m_slots, ack, unknown);
    m_applyingRemote = true;
    for (const editorlink::SlotValue& value : values)
    {
        CParameter* parameter = m_slots.ParameterAt(value.slot);
        // An echo of an edit older than one still on its way, or no change at all: the control stays.
        if (m_sentIn[static_cast<std::size_t>(value.slot)] > ack || parameter->GetValue() == value.value)
            continue;
        parameter->SetValue(value.value, PAR_MIDI_KEEP, false, false);
    }
    m_applyingRemote = false;
}
