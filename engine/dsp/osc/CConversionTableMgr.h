#pragma once

#include <memory>

// A lookup table of kSize values that turns one shape into another (the triangle-to-sine table of the
// phase-distortion engine). Read-only after construction, from any thread.
class CConversionTable
{
public:
    static constexpr int kSize = 8193;

    virtual ~CConversionTable() = default;

    const float* GetValues() const { return m_values; }
    float operator[](int index) const { return m_values[index]; }

protected:
    CConversionTable() = default;

    float m_values[kSize] = {};
};

// sin((i / 8192 - 0.5) pi) for i = 0..8192: a rising triangle phase read through it becomes a sine.
class CConversionTableTri2Sine : public CConversionTable
{
public:
    CConversionTableTri2Sine();
};

// The environment's conversion tables by index (0: triangle to sine). Every table the manager knows is built
// in its constructor, so that a lookup never allocates; a lookup of any thread answers the same table each
// time. Owned by the environment.
class CConversionTableMgr
{
public:
    static constexpr int kSlots = 10;
    static constexpr int kTri2Sine = 0;

    CConversionTableMgr();

    // The table at index, or null for an index outside 0..kSlots-1 or a slot that holds no table.
    const CConversionTable* GetTable(int index) const;

private:
    static std::unique_ptr<CConversionTable> MakeTable(int index);

    std::unique_ptr<CConversionTable> m_tables[kSlots];
};
