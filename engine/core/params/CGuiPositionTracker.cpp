/*
 * Stores a window position as two parameters, so that saving and loading it is left to the
 * parameter code. The layout table has no rows but marks every parameter as stored, which keeps
 * both coordinates without giving them controls.
 */
#include "engine/core/params/CGuiPositionTracker.h"

#include "engine/core/params/CParameter.h"

CGuiPositionTracker::CGuiPositionTracker(CModuleEnv* pEnv, int id)
    : CParamContainer(pEnv, id, "PosTrack", g_layoutAllParameters), m_pX(MakeCoordinate(0)),
      m_pY(MakeCoordinate(1))
{
}

CParameter* CGuiPositionTracker::MakeCoordinate(int id)
{
    auto* coordinate =
        new CParameter(this, PAR_STORE_GLOBAL, 0, id, "", static_cast<float>(kDefaultPosition));
    // GetPosition relies on this range when it converts the values to int.
    coordinate->SetIntegerRange(kMinPosition, kMaxPosition);
    return coordinate;
}

void CGuiPositionTracker::GetPosition(int& x, int& y) const
{
    // The values are whole numbers within -2000..2000, so the conversion is exact and safe.
    x = static_cast<int>(m_pX->GetCurrentValue());
    y = static_cast<int>(m_pY->GetCurrentValue());
}

void CGuiPositionTracker::SetPosition(int x, int y)
{
    m_pX->SetValue(static_cast<float>(x), PAR_MIDI_KEEP, true, true);
    m_pY->SetValue(static_cast<float>(y), PAR_MIDI_KEEP, true, true);
}
