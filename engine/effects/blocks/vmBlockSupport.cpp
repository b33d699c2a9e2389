/*
 * Falls back to the scalar layout when the environment or its CPU detector is null.
 */
#include "engine/effects/blocks/vmBlockSupport.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/services/vmCpuDetector.h"

bool UsesFourLaneLayout(CModuleEnv* pEnv)
{
    return pEnv != nullptr && pEnv->GetCpuDetector() != nullptr && pEnv->GetCpuDetector()->HasSse();
}
