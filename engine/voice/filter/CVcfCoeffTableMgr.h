#pragma once

#include "engine/dsp/filter/vmFilterCoeffsButterworth.h"

class CModuleEnv;

// The environment's holder of the Butterworth tables that every filter channel of the instance shares.
// Created by the environment when the first filter channel asks for it (host thread, while the instance is
// built) and deleted with the environment's services.
class CVcfCoeffTableMgr
{
public:
    CVcfCoeffTableMgr(CModuleEnv* pEnv, CSampleRateInfo& rateInfo) : m_tables(rateInfo), m_pEnv(pEnv) {}

    const vmFilterCoeffsButterworth& GetTables() const { return m_tables; }
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    vmFilterCoeffsButterworth m_tables;
    CModuleEnv* m_pEnv;
};
