#pragma once
// The programs of the factory bank, defined in code. Each sets the parameters that differ from their
// defaults; as modules join the instrument, their settings join these definitions.

#include <string>

class CPlugIn;

namespace bankgen
{
constexpr int kProgramCount = 32;

// Sets the parameters of factory program index on the instance and returns its name.
std::string ApplyFactoryProgram(CPlugIn& plugIn, int index);
} // namespace bankgen
