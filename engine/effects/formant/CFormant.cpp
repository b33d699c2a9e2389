/*
 * Builds the formant effect around channels that do the audio work, either one channel for an
 * effect slot or one per voice. Init makes the parameters, then the units and the link between the
 * two vowels, and in a slot the channel too. Parameter changes, resets, settling and output
 * changes are then handed to every channel in turn. The channels are owned here, and
 * m_pEffectChannel merely points at the slot's one.
 */
#include "engine/effects/formant/CFormant.h"

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/params/vmFineLowCurve.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/effects/formant/CFormantChannel.h"

#include <cmath>
#include <cstdio>
#include <wx/thread.h>

namespace
{
constexpr int kLabel = 10;
constexpr int kGauge = 5;
constexpr int kLinkButton = 0;

const CValueTableRow kOffOnTable[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};

constexpr int kWindowPosition = 10;
constexpr int kWindowWidth = 175;
constexpr int kWindowHeight = 135;
} // namespace

void FormatVowel(float value, char* out)
{
    static const char kLetters[] = "AEIOU-";
    // Out of range (or NaN): the dash.
    const bool known = value >= 0.0f && value <= 1.0f;
    // The factor just below 5 cuts 0..1 into five nearly equal parts and keeps the top value in
    // range: 0.5 gives 2.49 and "I (50%)", 1.0 gives 4.99 and "U (100%)". A factor of 5 would turn
    // 1.0 into index 5, the dash.
    const int letter = known ? static_cast<int>(value * 4.99999f) : 5;
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%c (%1.0f%%)", kLetters[letter],
                  static_cast<double>(value) * 100.0);
}

using F = CFormant;

// Each parameter's label row and its unit's row carry the default; "Output" has no control.
const CLayoutRow CFormant::kLayout[] = {{F::kVowelLId, 0, 20, kLabel, 0.0f},
                                        {F::kVowelLId, 45, 20, kGauge, 0.0f},
                                        {F::kBuddyButtonRow, 5, 36, kLinkButton, 0.0f},
                                        {F::kVowelRId, 0, 45, kLabel, 0.0f},
                                        {F::kVowelRId, 45, 45, kGauge, 0.0f},
                                        {F::kGlideId, 0, 70, kLabel, 0.0f},
                                        {F::kGlideId, 45, 70, kGauge, 0.0f},
                                        {F::kDryWetId, 0, 95, kLabel, 1.0f},
                                        {F::kDryWetId, 45, 95, kGauge, 1.0f},
                                        LAYOUT_END_ALL};

CFormant::CFormant(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout,
                   const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2)
    : CEffect(slot, containerId, pLayout, kName, kWindowPosition, kWindowPosition, kWindowWidth,
              kWindowHeight, 0),
      CSignalFlowComponent(slot.pEnv, SFC_TYPE_NONE, ""), CModulationTargetMgr(slot.pEnv)
{
    Init(true, false, pLayout, pSourceList1, pSourceList2);
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    SetPanelInfo("KadeFormant", kHelpLinkKind, "/effects/kadeformant");
}

// The voice variant makes no channel of its own. CreateVoiceChannel adds them later, and
// ProcessEffect does nothing because there is no effect channel.
CFormant::CFormant(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
                   const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2)
    : CEffect(pEnv, containerId, kName, pLayout), CSignalFlowComponent(pEnv, SFC_TYPE_VIA, ""),
      CModulationTargetMgr(pEnv)
{
    Init(false, true, pLayout, pSourceList1, pSourceList2);
}

CFormant::~CFormant()
{
    // Before the units, whose targets they hold records of.
    for (auto& channel : m_channels)
        channel.reset();
    m_channelCount = 0;
    // It pointed at an object that the loop above has destroyed.
    m_pEffectChannel = nullptr;
}

void CFormant::Init(bool createChannel, bool polyphonic, const CLayoutRow* pLayout,
                    const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2)
{
    CParamContainer::Log("CFormant::Init() 1");
    // Comes first because CreateChannel reads it for the node kind, the input and the output
    // block.
    m_polyphonic = polyphonic;
    CreateParameters();
    CreateUnits(pSourceList1, pSourceList2);
    // Needs both vowel parameters, so it follows CreateParameters. The left vowel is passed first,
    // as the leading one.
    m_units.CreateLink(GetEnv(), MakeChildId(kBuddyChildIndex), kBuddyButtonRow, m_pVowelL, m_pVowelR);
    if (createChannel)
        m_pEffectChannel = CreateChannel(-1, true);
    // Follows the channel's creation, so that defaults reported through OnValueChanged find it in
    // place.
    SetDefaultsFromLayout(pLayout);
    SetActive(!polyphonic);
    CParamContainer::Log("CFormant::Init() ok");
}

// Gives null once kMaxChannels exist, which CreateVoiceChannel passes on to its caller. The
// pointer returned otherwise is not the caller's to delete.
CFormantChannel* CFormant::CreateChannel(int voice, bool first)
{
    if (m_channelCount >= kMaxChannels)
        return nullptr;
    using Node = CSignalFlowComponentChannel;
    // Only a polyphonic module looks at first. The slot's channel is made with true and is still
    // kKindNone.
    const int kind = !m_polyphonic ? Node::kKindNone : (first ? Node::kKindMono : Node::kKindVoice);
    auto channel = std::make_unique<CFormantChannel>(this, voice, kind,
                                                     m_polyphonic ? nullptr : CEffect::GetInputBlock());
    // A channel made after the parameters got their values starts from them, not from its targets' zeros.
    for (int i = 0; i < GetParameterCount(); ++i)
        channel->OnValueChanged(GetParameter(i)->GetId(), GetParameter(i)->GetValue());
    channel->COutputMgrStereo::SetOutputSlot(CSignalFlowComponentChannel::GetOutputSlot());
    // SetOutputBlock reaches only the channels present when it is called, so a new one has to
    // fetch the block already in force. In a slot that is the block of the CEffect base, for
    // voices that of the signal flow.
    channel->COutputMgrStereo::SetOutputBlock(m_polyphonic ? CSignalFlowComponentChannel::GetOutputBlock()
                                                           : CEffect::GetOutputBlock());
    // The count goes up only after the channel is stored, so the loops below it never meet an
    // empty entry.
    m_channels[m_channelCount] = std::move(channel);
    return m_channels[m_channelCount++].get();
}

CVoiceFilterChannel* CFormant::CreateVoiceChannel(int voice)
{
    return CreateChannel(voice, false);
}

CFormantChannel* CFormant::GetChannel(int index) const
{
    return index >= 0 && index < m_channelCount ? m_channels[index].get() : nullptr;
}

void CFormant::CreateParameters()
{
    m_pVowelL = new CParameter(this, PAR_STORE_PROGRAM, 0, kVowelLId, "Vowel L", 0.0f, FormatVowel);
    m_pVowelR = new CParameter(this, PAR_STORE_PROGRAM, 0, kVowelRId, "Vowel R", 0.0f, FormatVowel);
    m_pGlide = new CParameter(this, PAR_STORE_PROGRAM, 0, kGlideId, "Glide", 0.0f, FormatMs);
    m_pDryWet = new CParameter(this, PAR_STORE_PROGRAM, 0, kDryWetId, "Dry/Wet", 1.0f, FormatPercent);
    // Nothing listens to it: a slot routes its effects itself.
    new CParameter(this, PAR_STORE_PROGRAM, 0, kOutputId, "Output", 0.0f, kOffOnTable);
    m_pGlide->SetRange(0.0f, kMaxGlideMs);
    m_pGlide->SetCurve(kFineLowCurve);
}

void CFormant::CreateUnits(const CModulationSourceList* pSourceList1,
                           const CModulationSourceList* pSourceList2)
{
    // The position in this list selects the entry of kUnitChildIndex: "Vowel R" at 1 takes
    // kUnitChildIndex[1]. Reordering one list without the other would give the units each other's
    // ids.
    CParameter* const targets[kUnitCount] = {m_pVowelL, m_pVowelR, m_pGlide, m_pDryWet};
    CFixedUnitSet::UnitTarget units[kUnitCount];
    for (int i = 0; i < kUnitCount; ++i)
        units[i] = {targets[i], MakeChildId(kUnitChildIndex[i])};
    m_units.CreateUnits(this, units, kUnitCount, pSourceList1, pSourceList2);
}

void CFormant::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    // Rows of modulated parameters are taken by the unit set, which returns true for them; the
    // base class builds the remaining ones.
    if (!m_units.CreateControl(pWindow, id, x, y, kind))
        CEffect::CreateControl(pWindow, id, x, y, kind);
}

void CFormant::OnValueChanged(int id, float value)
{
    // Does nothing while no channel exists, for example when defaults are set in the voice
    // variant. CreateChannel later replays every parameter value into the new channel.
    for (int i = 0; i < m_channelCount; ++i)
        m_channels[i]->OnValueChanged(id, value);
}

void CFormant::Reset()
{
    // The channels' fade state and histories are also used by the audio thread, so they may be
    // cleared only under this lock.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    for (int i = 0; i < m_channelCount; ++i)
        m_channels[i]->Reset();
}

void CFormant::OnSmoothingSettled()
{
    // Same lock as in Reset, since settling also changes channels that may be rendering at that
    // time.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    for (int i = 0; i < m_channelCount; ++i)
        m_channels[i]->Settle();
}

void CFormant::SetEnabled(bool enabled)
{
    // The effect base is switched first and the signal flow state second. The two are separate, so
    // calling only one would leave the module half switched.
    CEffect::SetEnabled(enabled);
    SetActive(enabled);
}

void CFormant::ProcessEffect()
{
    if (m_pEffectChannel != nullptr)
        m_pEffectChannel->Process();
}

void CFormant::SetOutputBlock(vmSampleBlock* pBlock)
{
    // Both bases and every channel hold their own output setting, so a new block has to be given
    // to each of them.
    CEffect::SetOutputBlock(pBlock);
    CSignalFlowComponent::SetOutputBlock(pBlock);
    for (int i = 0; i < m_channelCount; ++i)
        m_channels[i]->COutputMgrStereo::SetOutputBlock(pBlock);
}

void CFormant::OnActiveChanged(bool active)
{
    // Names the base class on purpose: an unqualified call would land in SetEnabled above and lead
    // back into SetActive.
    CParamContainer::SetEnabled(active);
    m_units.SetEnabled(active);
}
