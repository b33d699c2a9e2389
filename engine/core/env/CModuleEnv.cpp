#include "engine/core/env/CModuleEnv.h"

// Out of line, so that the interface's vtable and type information have one home.
CModuleEnv::~CModuleEnv() = default;

void CModuleEnv::LogF(bool flush, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(flush, format, args);
    va_end(args);
}
