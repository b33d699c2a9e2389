/*
 * Builds a stereo filter module and passes its settings on to the channels that do the filtering.
 * Init creates the parameters first, then the modulation units and the cutoff link that point at
 * them, and for the effect variant one channel as well. A synth filter starts without channels and
 * gains one with each successful CreateVoiceChannel call. Every channel is started from the
 * current parameter values, and from then on OnValueChanged forwards changes to it, except
 * "Output", which routes the whole module. Audio passes through ProcessEffect only in the effect
 * variant.
 */
#include "engine/effects/filter/CVcf.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/voice/filter/CVcfChannelStereo.h"

#include <wx/thread.h>

namespace
{
const CValueTableRow kTypeTable[] = {{"Off", "", CVcf::kTypeOff},
                                     {"SEPARATOR", "", 0},
                                     {"B12 LP", "Butterworth 12dB Low Pass", CVcf::kTypeLowPass12},
                                     {"B12 HP", "Butterworth 12dB High Pass", CVcf::kTypeHighPass12},
                                     {"B12 BP", "Butterworth 12dB Band Pass", CVcf::kTypeBandPass12},
                                     {"B12 BS", "Butterworth 12dB Band Stop", CVcf::kTypeBandStop12},
                                     {"SEPARATOR", "", 0},
                                     {"B24 LP", "Butterworth 24dB Low Pass", CVcf::kTypeLowPass24},
                                     {"B24 HP", "Butterworth 24dB High Pass", CVcf::kTypeHighPass24},
                                     {"B24 BP", "Butterworth 24dB Band Pass", CVcf::kTypeBandPass24},
                                     {"B24 BS", "Butterworth 24dB Band Stop", CVcf::kTypeBandStop24},
                                     // Early programs stored "Off" as 1.
                                     {"MAP_TO", "0", 1},
                                     VALUE_TABLE_END};

const CValueTableRow kOrderTable[] = {{"12db", "", 0}, {"24db", "", 1}, VALUE_TABLE_END};
const CValueTableRow kOffOnTable[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};

// Container index of the link button of the two cutoffs.
constexpr int kBuddyContainerIndex = 20;
// Fixed units live under the container id of the filter plus 10.
constexpr int kUnitParentOffset = 10;

constexpr int kEffectWindowX = 10;
constexpr int kEffectWindowY = 10;
constexpr int kEffectWindowWidth = 175;
constexpr int kEffectWindowHeight = 210;
} // namespace

// Rows: id, x, y, control kind (1 option menu, 5 gauge, 10 label, 13 hyperlink, 0 link button), default.
const CLayoutRow CVcf::kFilter1Layout[] = {
    {2000, 45, -3, 13, 0.0f}, {1, 0, 20, 10, 0.0f},      {4, 0, 35, 10, 1.0f},    {5, 0, 75, 10, 0.2f},
    {8, 0, 100, 10, 0.15f},   {128, 0, 125, 10, 0.2f},   {256, 0, 150, 10, 0.4f}, {512, 0, 175, 10, 0.1f},
    {1024, 0, 200, 10, 2.0f}, {1, 107, 20, 1, 0.0f},     {4, 45, 35, 5, 0.6f},    {997, 123, 63, 0, 1.0f},
    {5, 45, 75, 5, 0.6f},     {8, 45, 100, 5, 0.15f},    {128, 45, 125, 5, 0.2f}, {256, 45, 150, 5, 0.4f},
    {512, 45, 175, 5, 0.1f},  {1024, 107, 200, 1, 1.0f}, LAYOUT_END_LISTED};

// The same panel without the label column of filter 1, so the controls move 45 to the left: gauges
// from x 45 to 0, menus from 107 to 62, the link button from 123 to 78. The y positions are equal,
// which keeps the rows of the two filters in line; move a row in both tables or in neither.
const CLayoutRow CVcf::kFilter2Layout[] = {
    {2000, 0, -3, 13, 0.0f}, {1, 62, 20, 1, 0.0f},     {4, 0, 35, 5, 0.6f},    {997, 78, 63, 0, 1.0f},
    {5, 0, 75, 5, 0.6f},     {8, 0, 100, 5, 0.15f},    {128, 0, 125, 5, 0.2f}, {256, 0, 150, 5, 0.4f},
    {512, 0, 175, 5, 0.1f},  {1024, 62, 200, 1, 1.0f}, LAYOUT_END_LISTED};

// The slot's own window holds labels and controls, but no row 1024 and no hyperlink row. The link
// button's row carries 0 here, where both synth layouts carry 1.
const CLayoutRow CVcf::kEffectLayout[] = {
    {1, 0, 20, 10, 0.0f},    {1, 107, 20, 1, 0.0f},   {4, 0, 45, 10, 0.5f},    {4, 45, 45, 5, 0.5f},
    {997, 5, 61, 0, 0.0f},   {5, 0, 70, 10, 0.5f},    {5, 45, 70, 5, 0.5f},    {8, 0, 95, 10, 0.2f},
    {8, 45, 95, 5, 0.2f},    {128, 0, 120, 10, 0.0f}, {128, 45, 120, 5, 0.0f}, {256, 0, 145, 10, 0.0f},
    {256, 45, 145, 5, 0.0f}, {512, 0, 170, 10, 0.0f}, {512, 45, 170, 5, 0.0f}, LAYOUT_END_LISTED};

// No channel is made here. Until the voices ask for theirs, the channel loops in this class run
// over nothing and parameter values simply wait in the parameters.
CVcf::CVcf(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
           const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
           const CValueTableRow* pOutputChoices)
    : CEffect(pEnv, containerId, "Filter", pLayout), CSignalFlowComponent(pEnv, SFC_TYPE_VIA, ""),
      CModulationTargetMgr(pEnv)
{
    Init(false, true, pLayout, pSourceList1, pSourceList2, pOutputChoices);
    // The synth filters sit in the main window's filter panel, without a bar of their own.
    SetCopyPasteBar(false);
}

// The effect variant is a signal flow component of type NONE, and its one channel exists before
// the constructor ends. The container joins the parameter set only after Init, when its parameters
// are in place.
CVcf::CVcf(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout,
           const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2)
    : CEffect(slot, containerId, pLayout, "Filter", kEffectWindowX, kEffectWindowY, kEffectWindowWidth,
              kEffectWindowHeight, 0),
      CSignalFlowComponent(slot.pEnv, SFC_TYPE_NONE, ""), CModulationTargetMgr(slot.pEnv)
{
    Init(true, false, pLayout, pSourceList1, pSourceList2, nullptr);
    GetParameterSet().AddParamContainer(kOwnGroup, this);
    SetPanelInfo("KadeFilter", kHelpLinkKind, "/effects/kadefilter");
}

CVcf::~CVcf()
{
    // The array owns every channel, including the effect's. m_pEffectChannel is a second pointer
    // to one of these entries, so it is cleared and not deleted. Deleting here, in the destructor
    // body, means the channels go while the parameters' base classes and the unit set are still
    // alive.
    for (int i = 0; i < m_channelCount; ++i)
        delete m_pChannels[i];
    m_channelCount = 0;
    m_pEffectChannel = nullptr;
}

void CVcf::Init(bool createChannel, bool polyphonic, const CLayoutRow* pLayout,
                const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2,
                const CValueTableRow* pOutputChoices)
{
    CParamContainer::Log("CVcf::Init() 1");
    // Must be set before any channel is made, because CreateChannel reads it to choose the node
    // kind and the input block.
    m_polyphonic = polyphonic;
    CreateParameters(pOutputChoices);
    CreateUnits(pSourceList1, pSourceList2);
    // The link gets the two cutoff parameters themselves, so CreateParameters has to run first.
    // The order of the arguments matters too: "Cutoff L" leads and "Cutoff R" follows.
    m_units.CreateLink(GetEnv(), MakeChildId(kBuddyContainerIndex), kBuddyButtonRow, m_pCutoffL, m_pCutoffR);
    m_channelCount = 0;
    // Voice -1 means that the channel belongs to no voice. It comes before the layout defaults are
    // set, so changes reported to OnValueChanged at that point already have a channel to go to.
    if (createChannel)
        m_pEffectChannel = CreateChannel(-1, true);
    SetDefaultsFromLayout(pLayout);
    SetActive(!polyphonic);
    CParamContainer::Log("CVcf::Init() ok");
}

void CVcf::CreateParameters(const CValueTableRow* pOutputChoices)
{
    m_pType = new CParameter(this, PAR_STORE_PROGRAM, 0, kTypeId, "Type", 0.0f, kTypeTable);
    m_pOrder = new CParameter(this, PAR_STORE_PROGRAM, 0, kOrderId, "Order", 0.0f, kOrderTable);
    m_pCutoffL = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kCutoffLId, "Cutoff L", 0.5f,
                                FormatCutoffHz);
    m_pCutoffR = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kCutoffRId, "Cutoff R", 0.5f,
                                FormatCutoffHz);
    m_pWidth =
        new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kWidthId, "Width", 0.2f, FormatPercent);
    m_pInvert = new CParameter(this, PAR_STORE_PROGRAM, 0, kInvertId, "Invert", 0.0f, FormatOnOff);
    m_pResonance = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kResonanceId, "Resonan.",
                                  0.0f, FormatPercent);
    m_pSense =
        new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kSenseId, "Sense", 0.0f, FormatPercent);
    m_pSaturation = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, kSaturationId, "Saturat.",
                                   0.0f, FormatPercent);
    // The synth filters can bring their own list of destinations. The effect passes null and gets
    // the plain off/on list.
    m_pOutput = new CParameter(this, PAR_STORE_PROGRAM, 0, kOutputId, "Output", 0.0f,
                               pOutputChoices != nullptr ? pOutputChoices : kOffOnTable);
    // The default of 0.2 given above lies inside this range; a new default has to as well. The
    // layouts' values for the width have to fit it too.
    m_pWidth->SetRange(0.15f, 0.5f);
}

void CVcf::CreateUnits(const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2)
{
    // Creation order and the container index of each unit; programs store units under these ids.
    const int parentId = GetId() + kUnitParentOffset;
    // The container indexes do not follow the array order: "Cutoff R" stands second but has index
    // 5, and "Width" stands third with index 1. For filter 131 the parent id is 141, so "Cutoff R"
    // gets MakeContainerId(141, 5). Renumbering to make the table look regular would separate the
    // units from what existing programs stored for them.
    const CFixedUnitSet::UnitTarget units[kUnitCount] = {
        {m_pCutoffL, MakeContainerId(parentId, 0)}, {m_pCutoffR, MakeContainerId(parentId, 5)},
        {m_pWidth, MakeContainerId(parentId, 1)},   {m_pResonance, MakeContainerId(parentId, 2)},
        {m_pSense, MakeContainerId(parentId, 3)},   {m_pSaturation, MakeContainerId(parentId, 4)}};
    m_units.CreateUnits(this, units, kUnitCount, pSourceList1, pSourceList2);
}

CVcfChannelStereo* CVcf::GetFilterChannel(int index) const
{
    return index >= 0 && index < m_channelCount ? m_pChannels[index] : nullptr;
}

// Returns null at the limit of 16 without touching the existing channels, so a caller has to be
// ready for it. The new channel stays owned by this object; the returned pointer is for use only.
CVcfChannelStereo* CVcf::CreateChannel(int voice, bool first)
{
    if (m_channelCount >= kMaxChannels)
        return nullptr;
    using Node = CSignalFlowComponentChannel;
    // The argument first counts only for a polyphonic module. The effect passes true and still
    // gets kKindNone, while CreateVoiceChannel passes false and gets kKindVoice. Only the effect's
    // channel is handed an input block here; a voice's channel gets null.
    const int kind = !m_polyphonic ? Node::kKindNone : (first ? Node::kKindMono : Node::kKindVoice);
    auto* pChannel = new CVcfChannelStereo(GetEnv(), this, this, voice, kind,
                                           m_polyphonic ? nullptr : CEffect::GetInputBlock());
    // A channel built after the parameters got their values starts from them, not from zero.
    for (int i = 0; i < GetParameterCount(); ++i)
    {
        const CParameter* pParameter = GetParameter(i);
        pChannel->OnValueChanged(pParameter->GetId(), pParameter->GetValue());
    }
    pChannel->COutputMgrStereo::SetOutputSlot(CSignalFlowComponentChannel::GetOutputSlot());
    pChannel->COutputMgrStereo::SetOutputBlock(CSignalFlowComponentChannel::GetOutputBlock());
    m_pChannels[m_channelCount++] = pChannel;
    return pChannel;
}

CVoiceFilterChannel* CVcf::CreateVoiceChannel(int voice)
{
    return CreateChannel(voice, false);
}

void CVcf::SetOutputTargetList(const COutputTargetList* pList)
{
    CSignalFlowComponent::SetOutputTargets(pList);
    // The output was last set without this table, so the stored choice has to be applied again.
    // The float value is cut to an integer id.
    SetOutputById(static_cast<int>(m_pOutput->GetValue()));
}

void CVcf::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    // The unit set is asked first and reports whether it took the row. Only rows it declines go to
    // the base class, so no control is made twice.
    if (!m_units.CreateControl(pWindow, id, x, y, kind))
        CEffect::CreateControl(pWindow, id, x, y, kind);
}

void CVcf::OnValueChanged(int id, float value)
{
    // The output belongs to the module and not to a single channel, so the change stops here. Any
    // other id goes to all channels present; with none yet, nothing is lost, since CreateChannel
    // reads the values from the parameters.
    if (id == kOutputId)
    {
        SetOutputById(static_cast<int>(value));
        return;
    }
    for (int i = 0; i < m_channelCount; ++i)
        m_pChannels[i]->OnValueChanged(id, value);
}

void CVcf::Reset()
{
    // Held across the whole loop, so code that takes the same lock sees either all channels reset
    // or none.
    wxCriticalSectionLocker lock(GetEnv()->GetProgramLock());
    for (int i = 0; i < m_channelCount; ++i)
        m_pChannels[i]->Reset();
    // The effect's channel never fades out, so a plain channel reset would leave the ringing of a resonant
    // setting to come back when the effect is selected again or the plug-in resumes.
    if (m_pEffectChannel != nullptr)
        m_pEffectChannel->Clear();
}

void CVcf::SetEnabled(bool enabled)
{
    CEffect::SetEnabled(enabled);
    SetActive(enabled);
}

void CVcf::NoteOn(int note, int velocity, bool firstNote, int source)
{
    // A synth filter has no effect channel, so notes arriving by this path do nothing there. The
    // voice channels are not reached from here.
    if (m_pEffectChannel != nullptr)
        m_pEffectChannel->NoteOn(note, velocity, firstNote, source);
}

void CVcf::ProcessEffect()
{
    if (m_pEffectChannel != nullptr)
        m_pEffectChannel->Process();
}

void CVcf::SetOutputBlock(vmSampleBlock* pBlock)
{
    // Both base classes have an output block setter of their own, and each channel has a third
    // through COutputMgrStereo. All of them must be told, or part of the module would go on using
    // the previous block.
    CEffect::SetOutputBlock(pBlock);
    CSignalFlowComponent::SetOutputBlock(pBlock);
    for (int i = 0; i < m_channelCount; ++i)
        m_pChannels[i]->COutputMgrStereo::SetOutputBlock(pBlock);
}

void CVcf::OnActiveChanged(bool active)
{
    // The qualified call is needed: a plain SetEnabled would reach this class's own override,
    // which calls SetActive again. The units are switched together with the parameters they
    // modulate.
    CParamContainer::SetEnabled(active);
    m_units.SetEnabled(active);
}
