/*
 * Builds the effects of one slot, keeps at most one of them current and routes them all to the
 * slot's output. The constructor hands each effect the same link and then creates the parameters.
 * A change of type arrives in OnValueChanged, which switches the atomic current pointer under the
 * program lock and then lets SelectEffect derive the enabled flags. Process and the note hooks
 * load that pointer once per call and test it for null. An output change runs through ApplyOutput
 * instead.
 */
#include "engine/effects/CEffectMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/params/CGuiPositionTracker.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/effects/CEffect.h"
#include "engine/effects/chorus/CChorus.h"
#include "engine/effects/echo/CEchoeStereoEffect.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/effects/reverb/CReverb.h"
#include "engine/modulation/lfo/CLfo.h"

#include <cmath>

namespace
{
constexpr const char* kContainerName = "Effect";
constexpr int kLabel = 10;
constexpr int kMenu = 1;

// Every type keeps its row, also those whose effect is not built in this configuration: programs store
// the value, and such a slot passes its input through until the effect exists.
const CValueTableRow kTypeTable[] = {{" --- ", "", CEffectMgr::kTypeNone},
                                     {"SEPARATOR", "", 0},
                                     {"Echoe", "", CEffectMgr::kTypeEcho},
                                     {"Phaser", "", CEffectMgr::kTypePhaser},
                                     {"Chorus", "", CEffectMgr::kTypeChorus},
                                     {"Reverb", "", CEffectMgr::kTypeReverb},
                                     {"Filter", "", CEffectMgr::kTypeFilter},
                                     {"Formant", "", CEffectMgr::kTypeFormant},
                                     VALUE_TABLE_END};
const CValueTableRow kDefaultOutputTable[] = {{"Default", "", 0}, VALUE_TABLE_END};
// "Window" is 1 while the effect's window is to be shown, so the menu offers the other action.
const CValueTableRow kWindowTable[] = {{"Open", "", 0}, {"Close", "", 1}, VALUE_TABLE_END};
const CLayoutRow kSlotDefaults[] = {{CEffectMgr::kTypeId, 0, 0, 0, 0.0f},
                                    {CEffectMgr::kOutputId, 0, 0, 0, 0.0f},
                                    {CEffectMgr::kWindowId, 0, 0, 0, 0.0f},
                                    LAYOUT_END_ALL};

// Turns a parameter value into an id by cutting toward zero, so 2.9 gives 2. NaN, infinities and
// magnitudes from 1e9 up give 0, because casting a float outside the range of int is undefined
// behaviour.
int Truncate(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f ? static_cast<int>(value) : 0;
}
} // namespace

// The rows step by 15 in the order type, window, output, so the window control sits between the
// other two although its id is the highest.
const CLayoutRow CEffectMgr::kSlotLayout[] = {{kTypeId, 0, 0, kLabel, 0.0f},
                                              {kTypeId, 47, 0, kMenu, 0.0f},
                                              {kWindowId, 0, 15, kLabel, 0.0f},
                                              {kWindowId, 47, 15, kMenu, 0.0f},
                                              {kOutputId, 0, 30, kLabel, 0.0f},
                                              {kOutputId, 47, 30, kMenu, 0.0f},
                                              LAYOUT_END_ALL};

CEffectMgr::CEffectMgr(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
                       const CModulationSourceList* pSources, const CValueTableRow* pOutputChoices)
    : CParamContainer(pEnv, containerId, kContainerName, pLayout),
      CSignalFlowComponent(pEnv, SFC_TYPE_VIA, "")
{
    m_pFileMgr = new CFileMgr(pEnv, MakeContainerId(containerId, kFileMgrChild), "");
    // The id lies past the slot's child range on purpose: it is what the global settings know it by.
    m_pPositionTracker = new CGuiPositionTracker(pEnv, containerId * 256 + kPositionTrackerChild);

    CEffectSlotLink link;
    link.pOwner = this;
    link.pEnv = pEnv;
    link.pInputBlock = GetInputBlock(0);
    link.pFileMgr = m_pFileMgr;
    link.pPositionTracker = m_pPositionTracker;
    m_pEcho = new CEchoeStereoEffect(link, MakeChildId(CEchoeStereoEffect::kChildIndex));
    AddEffect(m_pEcho, kTypeEcho);
    m_pPhaser = new CPhaser(link, MakeChildId(CPhaser::kChildIndex));
    AddEffect(m_pPhaser, kTypePhaser);
    m_pChorus = new CChorus(link, MakeChildId(CChorus::kChildIndex));
    AddEffect(m_pChorus, kTypeChorus);
    m_pReverb = new CReverb(link, MakeChildId(CReverb::kChildIndex));
    AddEffect(m_pReverb, kTypeReverb);
    // With a source list, the filter effect (child 3, type 4) and the formant filter (child 4, type 5) join
    // here.
    if (pSources != nullptr)
    {
        // Without a list both pointers stay null, so callers of GetFilter and GetFormant must
        // check them, and FindEffect returns null for types 4 and 5.
        m_pFilter =
            new CVcf(link, MakeChildId(CVcf::kEffectChildIndex), CVcf::kEffectLayout, pSources, pSources);
        AddEffect(m_pFilter, kTypeFilter);
        m_pFormant =
            new CFormant(link, MakeChildId(CFormant::kChildIndex), CFormant::kLayout, pSources, pSources);
        AddEffect(m_pFormant, kTypeFormant);
    }

    m_pType = new CParameter(this, PAR_STORE_PROGRAM, 0, kTypeId, "Type", 0.0f, kTypeTable);
    m_pOutput = new CParameter(this, PAR_STORE_PROGRAM, 0, kOutputId, "Output", 0.0f,
                               pOutputChoices != nullptr ? pOutputChoices : kDefaultOutputTable);
    m_pWindow = new CParameter(this, PAR_STORE_GLOBAL, 0, kWindowId, "Window", 0.0f, kWindowTable);
    // The current pointer is still null here, so this disables every effect that was just built.
    SelectEffect();
    SetDefaultsFromLayout(kSlotDefaults);
    // Registered last, once effects and parameters exist, because the note hooks may be called
    // from here on.
    pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
}

CEffectMgr::~CEffectMgr()
{
    // The kind has to match the one used for registering. The effects are left alone, as this
    // class does not own them.
    GetEnv()->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
}

// Type ids must be unique within the slot, since FindEffect returns the first match. The output
// given here is only a starting value that ApplyOutput replaces.
void CEffectMgr::AddEffect(CEffect* pEffect, int typeId)
{
    pEffect->SetTypeId(typeId);
    pEffect->SetOutputSlot(GetOutputSlot());
    pEffect->SetOutputBlock(GetOutputBlock());
    m_effects.push_back(pEffect);
}

void CEffectMgr::ConnectOutputs(const COutputTargetList* pList)
{
    // The table must be set first, because ApplyOutput looks the "Output" value up in it.
    SetOutputTargets(pList);
    ApplyOutput();
}

void CEffectMgr::ApplyOutput()
{
    SetOutputById(Truncate(m_pOutput->GetValue()));
    // Every effect of the slot writes where the slot does, the selected one or not, found or not.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    // Slot and block belong together, so the lock keeps a tick from running while only some
    // effects have the new pair.
    for (CEffect* effect : m_effects)
    {
        effect->SetOutputSlot(GetOutputSlot());
        effect->SetOutputBlock(GetOutputBlock());
    }
}

void CEffectMgr::ClearInputBlocks()
{
    GetInputBlock(0)->Clear();
    GetInputBlock(1)->Clear();
}

void CEffectMgr::Process()
{
    if (!IsActive())
        return;
    CEffect* effect = GetCurrentEffect();
    // The pass-through adds to the output block instead of overwriting it, so what others have
    // already mixed there stays.
    if (effect != nullptr)
        effect->ProcessEffect();
    else
        GetOutputBlock()->Add(*GetInputBlock(0));
}

void CEffectMgr::OnValueChanged(int id, float value)
{
    switch (id)
    {
    case kTypeId:
    {
        // A type without a built effect gives null, just as type 0 does. Going from 0 to 4 in a
        // slot without a filter therefore compares null with null and changes nothing.
        CEffect* effect = FindEffect(Truncate(value));
        if (effect == GetCurrentEffect())
            break;
        {
            // The lock covers just the two stores. It is released before SelectEffect, which may
            // allocate or free an effect's memory and would otherwise hold up the audio thread.
            wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
            m_pCurrent.store(effect, std::memory_order_release);
            // Taken from the effect found, not from the parameter, so it reads kTypeNone while
            // "Type" holds the id of an effect that is not built.
            m_currentType.store(effect != nullptr ? effect->GetTypeId() : kTypeNone,
                                std::memory_order_release);
        }
        SelectEffect();
        UpdateEffectWindows();
        break;
    }
    case kOutputId:
        // ApplyOutput reads the parameter itself, not the value passed in, so m_pOutput must
        // already hold the new value.
        ApplyOutput();
        break;
    case kWindowId:
        UpdateEffectWindows();
        break;
    default:
        break;
    }
}

CEffect* CEffectMgr::FindEffect(int typeId) const
{
    if (typeId == kTypeNone)
        return nullptr;
    for (CEffect* effect : m_effects)
    {
        if (effect->GetTypeId() == typeId)
            return effect;
    }
    return nullptr;
}

// Works each flag out afresh from the current pointer and the active state, so both must be up to
// date before the call. With the slot off, even the current effect is disabled.
void CEffectMgr::SelectEffect()
{
    const CEffect* current = GetCurrentEffect();
    const bool on = IsActive();
    for (CEffect* effect : m_effects)
        effect->SetEnabled(on && effect == current);
}

void CEffectMgr::UpdateEffectWindows()
{
    // The effect windows open and close with the editor's window managers; without an open editor there is
    // nothing to do.
    if (!GetEnv()->IsEditorOpen())
        return;
}

void CEffectMgr::OnEffectWindowClosed(bool closedByUser)
{
    // A close that did not come from the user leaves "Window" as it is, so the stored choice
    // survives.
    if (closedByUser)
        m_pWindow->SetValue(0.0f, PAR_MIDI_KEEP, true, true);
}

void CEffectMgr::OnActiveChanged(bool active)
{
    CParamContainer::SetEnabled(active);
    SelectEffect();
    UpdateEffectWindows();
}

void CEffectMgr::NoteOn(int note, int velocity, bool firstNote, int source)
{
    CEffect* effect = GetCurrentEffect();
    if (IsActive() && effect != nullptr)
        effect->NoteOn(note, velocity, firstNote, source);
}

void CEffectMgr::NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source)
{
    CEffect* effect = GetCurrentEffect();
    if (IsActive() && effect != nullptr)
        effect->NoteOff(note, notesStillHeld, lastHeldNote, lastHeldVelocity, source);
}

bool CEffectMgr::AllNotesOff()
{
    CEffect* effect = GetCurrentEffect();
    if (IsActive() && effect != nullptr)
        return effect->AllNotesOff();
    return true;
}

void CEffectMgr::SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pWaves, int count)
{
    m_pPhaser->GetLfo().SetCustomWaves(pRows, pWaves, count);
}
