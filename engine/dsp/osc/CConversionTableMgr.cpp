/*
 * Fills a sine table and hands it out by slot number. The manager's constructor runs the factory
 * once for each slot, so later lookups only read pointers, which the manager keeps owning.
 */
#include "engine/dsp/osc/CConversionTableMgr.h"

#include <cmath>

namespace
{
// The value of pi the table was always built with.
constexpr double kTablePi = 3.14159265359;
} // namespace

CConversionTableTri2Sine::CConversionTableTri2Sine()
{
    constexpr double kLastIndex = kSize - 1;
    // kLastIndex is a double, so the division keeps its fraction: i = 4096 gives sin(0) = 0.
    for (int i = 0; i < kSize; ++i)
        m_values[i] = static_cast<float>(std::sin((i / kLastIndex - 0.5) * kTablePi));
}

CConversionTableMgr::CConversionTableMgr()
{
    for (int index = 0; index < kSlots; ++index)
        m_tables[index] = MakeTable(index);
}

std::unique_ptr<CConversionTable> CConversionTableMgr::MakeTable(int index)
{
    if (index == kTri2Sine)
        return std::make_unique<CConversionTableTri2Sine>();
    return nullptr;
}

const CConversionTable* CConversionTableMgr::GetTable(int index) const
{
    if (index < 0 || index >= kSlots)
        return nullptr;
    return m_tables[index].get();
}
