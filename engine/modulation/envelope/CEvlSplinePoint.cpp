#include "engine/modulation/envelope/CEvlSplinePoint.h"

void CEvlSplinePoint::WriteData()
{
    WriteInt(m_kind);
    WriteFloat(m_time);
    WriteFloat(m_level);
}

void CEvlSplinePoint::ReadData(int version)
{
    // Points of another version carry no kind: they are corners.
    m_kind = version == kVersion ? ReadInt() : kCorner;
    m_time = ReadFloat();
    m_level = ReadFloat();
}

void CEvlSplinePoint::Reset()
{
    m_kind = kCorner;
    m_time = 0.0f;
    m_level = 0.0f;
}
