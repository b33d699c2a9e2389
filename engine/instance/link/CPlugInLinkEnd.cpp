#include "engine/instance/link/CPlugInLinkEnd.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/EditorLinkValues.h"

CPlugInLinkEnd::CPlugInLinkEnd(CAEEnv& plugIn)
    : m_plugIn(plugIn), m_slots(*plugIn.GetParamContainerMgr()),
      m_identity(editorlink::IdentityOf(plugIn, m_slots)),
      m_sent(static_cast<std::size_t>(m_slots.GetSlotCount()), 0.0f)
{
}

float CPlugInLinkEnd::ValueAsItWillBe(int slot) const
{
    const CParameter* parameter = m_slots.ParameterAt(slot);
    float value = 0.0f;
    return m_plugIn.PeekParameterFromEditor(parameter, value) ? value : parameter->GetValue();
}

void CPlugInLinkEnd::TakeSnapshot()
{
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
        m_sent[static_cast<std::size_t>(slot)] = ValueAsItWillBe(slot);
}

bool CPlugInLinkEnd::SendFullState(CEditorLinkWriter& writer, const editorlink::HostTime& time)
{
    return SendFullState(writer, editorlink::CaptureFullState(m_plugIn, time, m_handled));
}

bool CPlugInLinkEnd::SendFullState(CEditorLinkWriter& writer, editorlink::FullState state)
{
    state.ack = m_handled;
    if (!editorlink::WriteFullState(writer, state))
        return false;
    std::vector<editorlink::SlotValue> values;
    values.reserve(m_sent.size());
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const float value = ValueAsItWillBe(slot);
        values.push_back({slot, value, 0});
        m_sent[static_cast<std::size_t>(slot)] = value;
    }
    editorlink::WriteValues(writer, m_handled, m_slots, values);
    return true;
}

void CPlugInLinkEnd::OnRecord(const EditorLinkRecord& record)
{
    if (record.kind == editorlink::EKind::kValues)
    {
        std::uint32_t ack = 0;
        for (const editorlink::SlotValue& value : editorlink::ReadValues(record, m_slots, ack, m_unknown))
            m_plugIn.SetParameterFromEditor(m_slots.ParameterAt(value.slot), value.value);
    }
    // The snapshot stays as it was: the next poll confirms what the plug-in really holds now.
    m_handled = record.sequence;
}

void CPlugInLinkEnd::Poll(CEditorLinkWriter& writer)
{
    const std::uint32_t ack = m_handled;
    std::vector<editorlink::SlotValue> changed;
    for (int slot = 0; slot < m_slots.GetSlotCount(); ++slot)
    {
        const float value = ValueAsItWillBe(slot);
        float& sent = m_sent[static_cast<std::size_t>(slot)];
        if (value != sent)
        {
            changed.push_back({slot, value, 0});
            sent = value;
        }
    }
    editorlink::WriteValues(writer, ack, m_slots, changed);
}
