/*
 * Keeps one value that leaves by two paths: modulation reads it in place through a published
 * address, and each change is also sent to the MIDI dispatcher under the current controller
 * number. Both the value and that number are changed through the container's parameters, whose
 * changes arrive in OnValueChanged.
 */
#include "engine/instance/CProgramParameter.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiControllerEventDispatcher.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/params/CParameter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The note editor and the value gauge; "Midi Ctl" has no row and is therefore not stored.
const CLayoutRow kLayout[] = {{CProgramParameter::kNoteId, 0, 0, 9, 0.0f},
                              {CProgramParameter::kValueId, 130, 3, 5, 0.0f},
                              LAYOUT_END_LISTED};
} // namespace

CProgramParameter::CProgramParameter(CModuleEnv* pEnv, int id)
    : CParamContainer(pEnv, id, "", kLayout), m_modulationSource(pEnv, false)
{
    // The address is published once, so later writes to m_value show up without publishing again.
    m_modulationSource.PublishMono(&m_value);
    auto* value = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kValueId, "Param.", 0.0f,
                                 FormatPercent);
    value->SetRange(0.0f, 1.0f);
    m_pControllerParameter = new CParameter(this, PAR_STORE_PROGRAM, 0, kControllerId, "Midi Ctl",
                                            static_cast<float>(kDefaultController), FormatInt);
    m_pControllerParameter->SetIntegerRange(0.0f, static_cast<float>(PAR_MIDI_MAX_CONTROLLER));
    new CParameter(this, PAR_STORE_PROGRAM, 0, kNoteId, "Note", std::string("..."));
}

void CProgramParameter::OnValueChanged(int id, float value)
{
    if (id == kValueId)
    {
        // Stored before the MIDI lookup, so modulation gets the value even when there is no
        // environment or MIDI listener.
        WriteSourceValue(&m_value, value);
        CMidiEventListener* midi = GetEnv() != nullptr ? GetEnv()->GetMidi() : nullptr;
        if (midi != nullptr)
            midi->GetControllerDispatcher()->SetControllerValue(m_controller, value);
    }
    else if (id == kControllerId && std::isfinite(value))
    {
        // Clamping precedes the cast, and the isfinite test keeps out NaN, whose conversion to int
        // is undefined. Only the number changes here: the new controller receives a value at the
        // next change of "Param.".
        m_controller = static_cast<int>(std::clamp(value, 0.0f, static_cast<float>(PAR_MIDI_MAX_CONTROLLER)));
    }
}

void CProgramParameter::SetController(int number)
{
    // Zero lies within the parameter's own range but is refused here.
    if (number >= 1 && number <= PAR_MIDI_MAX_CONTROLLER)
        m_pControllerParameter->SetValue(static_cast<float>(number), PAR_MIDI_KEEP, true, true);
}
