// The generator's own instance starts without a factory bank: it is building it.
#include "engine/core/programs/vmFactoryBank.h"

vmFactoryBank GetFactoryBank()
{
    return vmFactoryBank{nullptr, 0};
}
