#pragma once
// The tempo that spline envelopes and step sequencers run at: the synchronizer's tempo in force, or, when
// that is no usable number (zero, negative, not finite), its tempo setting, else 120 bpm. Any thread.

#include "engine/core/events/CSynchronizer.h"

#include <cmath>

inline double ModulationTempo(const CSynchronizer* pSync)
{
    if (pSync == nullptr)
        return CSynchronizer::kDefaultTempo;
    const double tempo = pSync->GetEffectiveTempo();
    if (std::isfinite(tempo) && tempo > 0.0)
        return tempo;
    const double setting = pSync->GetTempoSetting();
    return std::isfinite(setting) && setting > CSynchronizer::kFollowHostTempo ? setting
                                                                               : CSynchronizer::kDefaultTempo;
}
