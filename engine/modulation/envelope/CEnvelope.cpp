/*
 * Builds an envelope's parameters and ties them to one playback record, which the mono channel and
 * the voice channels share and read while they play. Notes and ticks that arrive here go to the
 * mono channel; voice channels are handed out by CreateChannel and are not ticked here. A changed
 * curve reaches the players as a newly rendered table, a changed tempo as a new time step, and the
 * in-use state as the record's active flag. Construction runs in a fixed order: parameters, then
 * the description that writes to them, then the first rendering.
 */
#include "engine/modulation/envelope/CEnvelope.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/vmModulationTempo.h"

#include <cmath>

namespace
{
constexpr int kHelpLinkKind = 13;
constexpr int kValueLabelKind = 11;
constexpr int kGaugeKind = 5;
constexpr int kHelpLinkRow = 2000;
constexpr float kMaxTime = static_cast<float>(CEnvelopePlayback::kTableLength);
} // namespace

const CLayoutRow CEnvelope::kLayout[] = {{kHelpLinkRow, 0, 0, kHelpLinkKind, 0.0f},
                                         {kSenseId, 1, 30, kValueLabelKind, 1.0f},
                                         {kSenseId, 0, 45, kGaugeKind, 1.0f},
                                         LAYOUT_END_LISTED};

CEnvelope::CEnvelope(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
                     bool mono)
    : CParamContainer(pEnv, containerId, name, pLayout), CModulationSource(pEnv, true), CGuiModel(kVersion),
      m_pEnv(pEnv), m_mono(mono)
{
    struct TimeParameter
    {
        int id;
        const char* name;
        // Where the new parameter's pointer goes: a field of the playback record, through which
        // the channels and the description reach it.
        CParameter** ppTarget;
    };
    const TimeParameter times[] = {{kLoopStartId, "Loop Start", &m_playback.pLoopStart},
                                   {kRelStartId, "Rel Start", &m_playback.pRelStart},
                                   {kEnvEndId, "Env End", &m_playback.pEnvEnd}};
    for (const TimeParameter& time : times)
    {
        *time.ppTarget = new CParameter(this, PAR_STORE_PROGRAM, 0, time.id, time.name, 0.0f, FormatFloat);
        (*time.ppTarget)->SetRange(0.0f, kMaxTime);
    }
    m_playback.pSmoothing =
        new CParameter(this, PAR_STORE_PROGRAM, 0, kSmoothingId, "Smoothing", 0.01f, FormatFloat);
    m_playback.pSmoothing->SetRange(0.0f, 1000.0f);
    m_playback.pSense = new CParameter(this, PAR_STORE_PROGRAM, 0, kSenseId, "Sense", 1.0f, FormatPercent);
    // The four time and smoothing values have no layout row but belong to the program.
    if (GetManager() != nullptr)
    {
        for (CParameter* pParameter :
             {m_playback.pLoopStart, m_playback.pRelStart, m_playback.pEnvEnd, m_playback.pSmoothing})
            GetManager()->RegisterParameter(pParameter);
    }

    // The description keeps the record's address and sets the record's parameters when it resets
    // and renders, so they have to exist before the calls at the end of this constructor.
    m_pDesc = std::make_unique<CEnvelopeDescSpline>(pEnv, &m_playback);
    new CParameter(this, PAR_STORE_PROGRAM, 0, kCurveId, "", m_pDesc.get());
    new CParameter(this, PAR_STORE_PROGRAM, 0, kModelId, "", static_cast<CGuiModel*>(this));
    SetDefaultsFromLayout(pLayout);

    m_channels.reserve(kMaxChannels);
    if (mono)
    {
        m_pMono = std::make_unique<CEnvelopeChannel>(&m_playback, pEnv->GetSync());
        PublishMono(m_pMono->GetOutputPtr());
        pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
    }
    pEnv->GetScheduler()->AddSchedulable(this, kSchedRate1Ms, true);
    pEnv->GetSync()->GetEvents().AddListener(this, -1);
    // Reset puts in the default points and loop times but renders nothing; RenderTable then fills
    // the table and derives Env End, which is 3501 for the last default point at 3500.
    m_pDesc->Reset();
    m_pDesc->RenderTable(nullptr);
}

CEnvelope::~CEnvelope()
{
    // Events, ticks and notes are disconnected before the parameters and channels that their
    // handlers use go away. Notes were registered for a mono envelope alone, hence the test on
    // m_mono.
    m_pEnv->GetSync()->GetEvents().RemoveListener(this);
    m_pEnv->GetScheduler()->RemoveSchedulable(this);
    if (m_mono)
        m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
    // The parameters point at the curve and at this model: they go before the members they point at.
    DeleteParameters();
}

CEnvelopeChannel* CEnvelope::CreateChannel()
{
    if (static_cast<int>(m_channels.size()) >= kMaxChannels)
        return nullptr;
    // Each channel is a heap object of its own, so its published output address holds when the
    // vector changes; its index is also the voice number.
    m_channels.push_back(std::make_unique<CEnvelopeChannel>(&m_playback, m_pEnv->GetSync()));
    CEnvelopeChannel* pChannel = m_channels.back().get();
    PublishVoice(static_cast<int>(m_channels.size()) - 1, pChannel->GetOutputPtr());
    return pChannel;
}

CEnvelopeChannel* CEnvelope::GetChannel(int index) const
{
    return index >= 0 && index < static_cast<int>(m_channels.size())
               ? m_channels[static_cast<std::size_t>(index)].get()
               : nullptr;
}

void CEnvelope::OnValueChanged(int id, float /*value*/)
{
    switch (id)
    {
    case kCurveId:
    case kModelId:
        // Both carry the curve: a program load sets both and each renders what it read.
        m_pDesc->RenderTable(nullptr);
        NotifyViews();
        break;
    default:
        break; // the channels read the other parameters live
    }
}

void CEnvelope::NoteOn(int note, int velocity, bool firstNote, int source)
{
    // Without a mono channel the call does nothing. firstNote becomes the channel's
    // restartFromZero, so a note played while another is held starts from the present level.
    if (m_pMono != nullptr)
        m_pMono->NoteOn(note, velocity, firstNote, source);
}

void CEnvelope::NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source)
{
    if (m_pMono != nullptr)
        m_pMono->NoteOff(note, notesStillHeld, lastHeldNote, lastHeldVelocity, source);
}

bool CEnvelope::AllNotesOff()
{
    if (m_pMono != nullptr)
        m_pMono->AllNotesOff();
    return true;
}

void CEnvelope::Tick(int /*rateCode*/)
{
    if (m_pMono != nullptr)
        m_pMono->Tick();
}

void CEnvelope::UpdateTimeStep()
{
    // Table units per 1 ms tick: with 1000 units to a beat, a tempo of 120 runs 2000 units a
    // second, and 120 / 60 = 2 per tick. Relaxed order is enough because no other data depends on
    // when this number is seen.
    m_playback.timeStep.store(static_cast<float>(ModulationTempo(m_pEnv->GetSync()) / 60.0),
                              std::memory_order_relaxed);
}

int CEnvelope::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (event != kEventTempoChanged)
        return 0;
    UpdateTimeStep();
    return 1;
}

void CEnvelope::OnInUseChanged(bool inUse)
{
    SetEnabled(inUse);
    // With the flag cleared a channel's Tick returns at once, leaving its output as it was, and a
    // note that arrives resets the channel instead of starting it.
    m_playback.active.store(inUse, std::memory_order_relaxed);
    SetModelEnabled(inUse);
}

void CEnvelope::WriteData()
{
    // ReadData skips this integer, yet it has to be written: the fields carry no tags and are
    // found by their order alone.
    WriteInt(0);
    WriteFloat(m_playback.pLoopStart->GetValue());
    WriteFloat(m_playback.pRelStart->GetValue());
    WriteFloat(m_playback.pEnvEnd->GetValue());
    WriteFloat(m_playback.pSmoothing->GetValue());
    WriteChild(*m_pDesc);
    WriteModelData();
}

void CEnvelope::ReadData(int version)
{
    if (version < 1)
        return;
    ReadInt();
    float values[4];
    for (float& value : values)
        value = ReadFloat();
    // The curve and the view bytes are read aside: a record that turns out damaged changes nothing.
    CEnvelopeDescSpline curve(m_pEnv, nullptr);
    ReadChild(curve);
    ModelPart model;
    if (WasReadShort() || !ReadModelPart(model))
        return;
    // Same order as the floats in WriteData. The next RenderTable derives Env End again from the
    // last point and lowers Rel Start and Loop Start where they lie beyond it.
    CParameter* const targets[4] = {m_playback.pLoopStart, m_playback.pRelStart, m_playback.pEnvEnd,
                                    m_playback.pSmoothing};
    for (int i = 0; i < 4; ++i)
    {
        // A value that is no number keeps the current one rather than becoming the default.
        if (std::isfinite(values[i]))
            targets[i]->SetValue(values[i], PAR_MIDI_KEEP, false, false);
    }
    // A curve of another version leaves the points as they are.
    if (curve.GetVersionRead() == CEnvelopeDescSpline::kVersion)
        m_pDesc->TakePoints(curve);
    ApplyModelPart(model);
}

void CEnvelope::Reset()
{
    m_pDesc->Reset();
    CGuiModel::Reset();
}
