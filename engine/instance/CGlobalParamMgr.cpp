/*
 * Makes the instrument-wide parameters once, in the constructor, and from then on only routes:
 * value changes go on to the dispatcher, and layout rows go to one of two editor panels. A row
 * finds its panel through PanelOf by its parameter id, which is why rows of different panels may
 * share the same x and y. The panels have to be set before the controls are built; without them
 * the rows build nothing, while value changes are still passed on.
 */
#include "engine/instance/CGlobalParamMgr.h"

#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"

namespace
{
// Control kinds of the editor: option menu, value gauge, label.
constexpr int kMenu = 1;
constexpr int kGauge = 5;
constexpr int kLabel = 12;

// Labels at x 0 and their controls at x 80, in the panels "ParGeneral" (Pitch, Tempo) and "ParProgSpec".
// The description has no control here; the program window shows it. Every parameter is stored.
const CLayoutRow kLayout[] = {{CGlobalParamMgr::kPitchId, 0, 0, kLabel, 0.0f},
                              {CGlobalParamMgr::kPitchId, 80, 0, kGauge, 0.0f},
                              {CGlobalParamMgr::kTempoId, 0, 15, kLabel, 0.0f},
                              {CGlobalParamMgr::kTempoId, 80, 16, kGauge, 0.0f},
                              {CGlobalParamMgr::kVoicesId, 0, 0, kLabel, 0.0f},
                              {CGlobalParamMgr::kVoicesId, 80, 0, kMenu, 0.0f},
                              {CGlobalParamMgr::kDetuneId, 0, 15, kLabel, 0.0f},
                              {CGlobalParamMgr::kDetuneId, 80, 15, kGauge, 0.0f},
                              {CGlobalParamMgr::kWheelRangeId, 0, 30, kLabel, 0.0f},
                              {CGlobalParamMgr::kWheelRangeId, 80, 30, kMenu, 0.0f},
                              {CGlobalParamMgr::kWheelModeId, 0, 45, kLabel, 0.0f},
                              {CGlobalParamMgr::kWheelModeId, 80, 45, kMenu, 0.0f},
                              {CGlobalParamMgr::kTuneRangeId, 0, 60, kLabel, 0.0f},
                              {CGlobalParamMgr::kTuneRangeId, 80, 60, kMenu, 0.0f},
                              {CGlobalParamMgr::kGainId, 0, 90, kLabel, 0.0f},
                              {CGlobalParamMgr::kGainId, 80, 90, kGauge, 0.0f},
                              {CGlobalParamMgr::kHighPassId, 0, 105, kLabel, 0.0f},
                              {CGlobalParamMgr::kHighPassId, 80, 105, kGauge, 0.0f},
                              LAYOUT_END_ALL};

// The stored value is the voice count minus one, so the default 7 reads as "8".
const CValueTableRow kVoices[] = {
    {"1", "", 0},   {"2", "", 1},   {"3", "", 2},   {"4", "", 3},   {"5", "", 4},   {"6", "", 5},
    {"7", "", 6},   {"8", "", 7},   {"9", "", 8},   {"10", "", 9},  {"11", "", 10}, {"12", "", 11},
    {"13", "", 12}, {"14", "", 13}, {"15", "", 14}, {"16", "", 15}, VALUE_TABLE_END};

// Wheel ranges 0..12 semitones, stored as the range minus one.
const CValueTableRow kWheelRange[] = {{"0", "", -1},  {"1", "", 0},   {"2", "", 1},  {"3", "", 2},
                                      {"4", "", 3},   {"5", "", 4},   {"6", "", 5},  {"7", "", 6},
                                      {"8", "", 7},   {"9", "", 8},   {"10", "", 9}, {"11", "", 10},
                                      {"12", "", 11}, VALUE_TABLE_END};

const CValueTableRow kWheelMode[] = {{"any", "", 0}, {"note on", "", 1}, {"last", "", 2}, VALUE_TABLE_END};

// Unlike the voice and wheel range tables, this one stores the shown number itself, without an
// offset.
const CValueTableRow kTuneRange[] = {
    {"1", "", 1},   {"2", "", 2},   {"3", "", 3},   {"4", "", 4},   {"5", "", 5},
    {"6", "", 6},   {"7", "", 7},   {"8", "", 8},   {"9", "", 9},   {"10", "", 10},
    {"11", "", 11}, {"12", "", 12}, {"13", "", 13}, {"14", "", 14}, {"15", "", 15},
    {"16", "", 16}, {"17", "", 17}, {"18", "", 18}, {"19", "", 19}, {"20", "", 20},
    {"21", "", 21}, {"22", "", 22}, {"23", "", 23}, {"24", "", 24}, VALUE_TABLE_END};

} // namespace

CGlobalParamMgr::CGlobalParamMgr(CModuleEnv* pEnv, int id, CParamContainer* pDispatcher)
    : CParamContainer(pEnv, id, "Global Params", kLayout), m_pDispatcher(pDispatcher)
{
    auto* pitch = new CParameter(this, PAR_STORE_GLOBAL, 0, kPitchId, "Pitch", 1.0f, FormatPercent);
    pitch->SetRange(0.5f, 2.0f);
    // The lower half of the knob covers 50% to 87.5%, the upper half 87.5% to 200%.
    pitch->SetCurve(kFineLowCurve);
    // Made as a float and switched to whole beats per minute; 59 follows the host's tempo.
    auto* tempo = new CParameter(this, PAR_STORE_GLOBAL, 0, kTempoId, "Tempo", 59.0f, FormatTempo);
    // The default is the bottom of the range, so following the host sits one step below 60, the
    // slowest fixed tempo.
    tempo->SetIntegerRange(59.0f, 180.0f);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kVoicesId, "Voices", 7.0f, kVoices);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kDetuneId, "Detune", 0.33f, FormatPercent);
    // The default 1 reads as "2", two semitones, while the same 1 in the tune range below reads as
    // "1".
    new CParameter(this, PAR_STORE_PROGRAM, 0, kWheelRangeId, "Wheel Range", 1.0f, kWheelRange);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kWheelModeId, "Wheel Mode", 0.0f, kWheelMode);
    // Holds text instead of a number; the pointer is kept because GetDescriptionParameter hands it
    // out.
    m_pDescription =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kDescriptionId, "Description", std::string("..."));
    new CParameter(this, PAR_STORE_PROGRAM, 0, kTuneRangeId, "Tune Range", 1.0f, kTuneRange);
    auto* gain = new CParameter(this, PAR_STORE_PROGRAM, 0, kGainId, "Gain", 1.0f, FormatPercent);
    gain->SetRange(0.25f, 4.0f);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kHighPassId, "Hi Pass", 0.0f, FormatCutoffHz);
    // Child 1 of container 173 has the id 173 x 256 + 1 = 44289, which goes with the window's
    // place in the settings file.
    m_pPositionTracker = new CGuiPositionTracker(pEnv, MakeChildId(1));
}

CGlobalParamMgr::~CGlobalParamMgr() = default;

// A parameter needs a case here as well as its layout rows: an id that is not listed yields None,
// and CreateControl then drops its rows without a message. The description takes that way.
CGlobalParamMgr::EPanel CGlobalParamMgr::PanelOf(int id)
{
    switch (id)
    {
    case kPitchId:
    case kTempoId:
        return EPanel::General;
    case kVoicesId:
    case kDetuneId:
    case kWheelRangeId:
    case kTuneRangeId:
    case kWheelModeId:
    case kGainId:
    case kHighPassId:
        return EPanel::ProgramSpecific;
    default:
        return EPanel::None;
    }
}

// Keeps the pointers without owning the windows. DestroyGui passes two nulls, so that no later row
// is built into a window that is gone.
void CGlobalParamMgr::SetPanels(CGuiWindow* pGeneral, CGuiWindow* pProgramSpecific)
{
    m_pGeneralPanel = pGeneral;
    m_pProgramPanel = pProgramSpecific;
}

// The window passed in is ignored, as the id alone decides. The Pitch and Voices labels both lie
// at 0, 0 but do not collide, since one goes to the general panel and the other to the program
// panel.
void CGlobalParamMgr::CreateControl(CGuiWindow* /*pWindow*/, int id, int x, int y, int kind)
{
    const EPanel panel = PanelOf(id);
    CGuiWindow* target = panel == EPanel::General           ? m_pGeneralPanel
                         : panel == EPanel::ProgramSpecific ? m_pProgramPanel
                                                            : nullptr;
    if (target != nullptr)
        CParamContainer::CreateControl(target, id, x, y, kind);
}

// The dispatcher gets the bare parameter id, for example 20 for Pitch, with nothing that names
// this container. Without a dispatcher the change ends here.
void CGlobalParamMgr::OnValueChanged(int id, float value)
{
    if (m_pDispatcher != nullptr)
        m_pDispatcher->OnValueChanged(id, value);
}
