/*
 * Holds an editor view's settings and keeps zoom, scroll and grid usable whether they come from a
 * setter or a stored record. ReadData decodes into a local copy and replaces the shared values in
 * one assignment, while readers take a copy of the whole set. The grid fields change together in
 * ApplyGridMode, so the step matches the divisions.
 */
#include "engine/modulation/envelope/CEnvelopeViewState.h"

#include "engine/modulation/envelope/CEnvelopePlayback.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMaxScroll = static_cast<float>(CEnvelopePlayback::kTableSize);

float ClampOrDefault(float value, float low, float high, float fallback)
{
    // std::clamp would let NaN through, and an infinite value also takes the fallback instead of
    // the nearer limit.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

float ClampZoom(float zoom)
{
    return ClampOrDefault(zoom, CEnvelopeViewState::kMinZoom, CEnvelopeViewState::kMaxZoom,
                          CEnvelopeViewState::kDefaultZoom);
}

float ClampScroll(float scroll)
{
    return ClampOrDefault(scroll, 0.0f, kMaxScroll, 0.0f);
}
} // namespace

void CEnvelopeViewState::WriteData()
{
    // One copy under the lock keeps the written fields from mixing two states.
    const Values values = GetValues();
    WriteFloat(values.zoom);
    WriteFloat(values.scroll);
    WriteInt(values.lastX);
    WriteInt(values.gridOn ? 1 : 0);
    WriteFloat(values.gridStep);
    WriteInt(values.divisions);
    WriteFloat(values.snap ? 1.0f : 0.0f);
}

void CEnvelopeViewState::ReadData(int version)
{
    if (version < 1)
        return;
    Values read;
    read.zoom = ClampZoom(ReadFloat());
    read.scroll = ClampScroll(ReadFloat());
    read.lastX = ReadInt();
    const std::int32_t gridFlag = ReadInt();
    ReadFloat(); // the step follows from the divisions; a stored one could be zero or negative
    const std::int32_t divisions = ReadInt();
    const float snap = version >= 2 ? ReadFloat() : -1.0f;
    // Tested after the last field and before anything is applied, so a short record changes
    // nothing.
    if (WasReadShort())
        return;
    // A set flag with 0 stored divisions becomes mode 1, so the grid stays on.
    ApplyGridMode(read, gridFlag != 0 ? std::clamp<std::int32_t>(divisions, 1, kMaxDivisions) : 0);
    std::lock_guard<std::mutex> lock(m_lock);
    // Version 1 stored no snap: the current setting stays.
    read.snap = snap < 0.0f ? m_values.snap : snap >= 0.5f;
    m_values = read;
}

void CEnvelopeViewState::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values = Values{};
}

CEnvelopeViewState::Values CEnvelopeViewState::GetValues() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values;
}

int CEnvelopeViewState::GetGridMode() const
{
    const Values values = GetValues();
    return values.gridOn ? values.divisions : 0;
}

void CEnvelopeViewState::ApplyGridMode(Values& values, int mode)
{
    mode = std::clamp(mode, 0, kMaxDivisions);
    values.gridOn = mode > 0;
    // Mode 0 still counts as one division: the step is then 1000, while mode 4 gives 250.
    values.divisions = std::max(mode, 1);
    values.gridStep = kUnitsPerBeat / static_cast<float>(values.divisions);
}

void CEnvelopeViewState::SetGridMode(int mode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    ApplyGridMode(m_values, mode);
}

void CEnvelopeViewState::SetZoom(float zoom)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values.zoom = ClampZoom(zoom);
}

void CEnvelopeViewState::SetScroll(float scroll)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values.scroll = ClampScroll(scroll);
}

void CEnvelopeViewState::SetSnap(bool snap)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values.snap = snap;
}

void CEnvelopeViewState::SetLastX(int x)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values.lastX = x;
}
