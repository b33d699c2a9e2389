#include "engine/effects/blocks/vmBlockSupport.h"

#include "engine/core/instance/CAEEnv.h"
#include "engine/core/services/vmCpuDetector.h"

bool UsesFourLaneLayout(CAEEnv* pEnv)
{
    return pEnv != nullptr && pEnv->GetCpuDetector() != nullptr && pEnv->GetCpuDetector()->HasSse();
}
