#pragma once
// The programs of the factory bank, defined in code (FactoryPrograms.cpp) with the vocabulary of
// FactoryPatch.h. Each starts from the same plain state and sets what it uses; as modules join the
// instrument, programs take them up.

#include <string>

class CPlugIn;

namespace bankgen
{
constexpr int kProgramCount = 32;

// Sets the parameters of factory program index on the instance and returns its name.
std::string ApplyFactoryProgram(CPlugIn& plugIn, int index);
} // namespace bankgen
