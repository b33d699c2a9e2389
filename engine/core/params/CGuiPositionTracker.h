#pragma once
// A window position kept in the global settings file: a small container (named "PosTrack") with two integer
// parameters, x (id 0) and y (id 1), both -2000..2000 and 20 at first. Owned by the window manager whose
// window it places (its id is a child id of the manager's container). GUI thread.

#include "engine/core/params/CParamContainer.h"

class CParameter;

class CGuiPositionTracker : public CParamContainer
{
public:
    static constexpr int kDefaultPosition = 20;
    static constexpr float kMinPosition = -2000.0f;
    static constexpr float kMaxPosition = 2000.0f;

    CGuiPositionTracker(CModuleEnv* pEnv, int id);
    ~CGuiPositionTracker() override = default;

    void GetPosition(int& x, int& y) const;
    void SetPosition(int x, int y);

private:
    CParameter* MakeCoordinate(int id);

    CParameter* m_pX;
    CParameter* m_pY;
};
