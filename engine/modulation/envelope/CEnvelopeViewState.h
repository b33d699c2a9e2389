#pragma once
// What an envelope editor view keeps of itself between openings: zoom (time units per pixel), scroll (time
// at the left edge), the pointer x of a pan in progress, the grid (on or off, step in time units, lines per
// beat) and whether points snap to it. The envelope's model (CGuiModel) stores these bytes with the program,
// so the values read back come from files and hosts and are never trusted: reading clamps zoom to 1..50,
// scroll to the table, divisions to 1..8 and derives the grid step from the divisions, so a damaged record
// can neither divide by zero nor make the grid loop endless.
//
// Stream (version 2): float zoom, float scroll, int32 last x, int32 grid flag, float grid step, int32
// divisions, float snap (0 off, 1 on). Version 1 has no snap field. A short record leaves the state as it
// was.
//
// Owned by the envelope editor's control. The editor reads and edits it on the GUI thread while a host
// thread may load or save a program through the model: every access takes the state's own lock.

#include "engine/core/programs/CStreamable.h"

#include <mutex>

class CEnvelopeViewState : public CStreamable
{
public:
    static constexpr int kVersion = 2;
    static constexpr float kMinZoom = 1.0f;
    static constexpr float kMaxZoom = 50.0f;
    static constexpr float kDefaultZoom = 20.0f;
    static constexpr int kMaxDivisions = 8;
    static constexpr int kDefaultGridMode = 4;
    // Grid mode 0 ("None") still keeps a step of one beat, so the grid always has a usable step.
    static constexpr float kUnitsPerBeat = 1000.0f;

    struct Values
    {
        float zoom = kDefaultZoom;
        float scroll = 0.0f;
        int lastX = 0;
        bool gridOn = true;
        float gridStep = kUnitsPerBeat / kDefaultGridMode;
        int divisions = kDefaultGridMode;
        bool snap = true;
    };

    CEnvelopeViewState() : CStreamable(kVersion) {}

    void WriteData() override;
    void ReadData(int version) override;
    void Reset() override;

    Values GetValues() const;
    // 0 for no grid, else the grid lines per beat (1..8).
    int GetGridMode() const;
    void SetGridMode(int mode);
    void SetZoom(float zoom);
    void SetScroll(float scroll);
    void SetSnap(bool snap);
    void SetLastX(int x);

    float GetZoom() const { return GetValues().zoom; }
    float GetScroll() const { return GetValues().scroll; }
    bool IsGridOn() const { return GetValues().gridOn; }
    float GetGridStep() const { return GetValues().gridStep; }
    int GetDivisions() const { return GetValues().divisions; }
    bool IsSnapOn() const { return GetValues().snap; }
    int GetLastX() const { return GetValues().lastX; }

private:
    static void ApplyGridMode(Values& values, int mode);

    mutable std::mutex m_lock;
    Values m_values;
};
