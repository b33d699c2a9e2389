/*
 * Defaults for tempo followers: no gate time, and a rate that is ignored.
 */
#include "engine/core/events/CSyncable.h"

double CSyncable::GetSyncDuration()
{
    return 0.0;
}

void CSyncable::SetSyncRate(float) {}
