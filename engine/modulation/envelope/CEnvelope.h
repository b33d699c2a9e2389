#pragma once
// A freely drawn envelope as a modulation source: points on a time axis in beats (1000 units per beat),
// sampled into a table that per-voice players and one mono player (driven by MIDI notes) run through with
// the tempo. Loop Start and Rel Start mark the section repeated while a note is held; the note-off jumps to
// Rel Start and plays to Env End. Switched off while no active modulation unit reads it.
//
// Parameters (stored with programs, not automatable): 1 "Loop Start", 2 "Rel Start", 3 "Env End" (units),
// 4 "Smoothing" (level per tick), 6 "Sense" (velocity), 100 the curve (CEnvelopeDescSpline), 101 the
// envelope itself with its editor views' state (CGuiModel). Stream of 101 (version 1): int32 0, floats
// Loop Start, Rel Start, Env End, Smoothing, the curve as a child, then the model part.
//
// Created by CEnvelopeMgr while the instance is built; deleted by the container manager. Notes, ticks and
// the channels run on the audio thread; parameter changes and the rendering of the table on host or GUI
// threads (the table is published by a pointer swap under the program lock).

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/envelope/CEnvelopeChannel.h"
#include "engine/modulation/envelope/CEnvelopeDescSpline.h"
#include "engine/modulation/envelope/CEnvelopePlayback.h"
#include "engine/modulation/envelope/CGuiModel.h"

#include <memory>
#include <vector>

class CEnvelope : public CParamContainer,
                  public CMidiControllable,
                  public CSchedulable,
                  public CModulationSource,
                  public CGuiModel,
                  public CVoiceChannelSource<CVoiceEnvelopeChannel>,
                  public vmEventListener
{
public:
    static constexpr int kLoopStartId = 1;
    static constexpr int kRelStartId = 2;
    static constexpr int kEnvEndId = 3;
    static constexpr int kSmoothingId = 4;
    static constexpr int kSenseId = 6;
    static constexpr int kCurveId = 100;
    static constexpr int kModelId = 101;
    static constexpr int kMaxChannels = 16;
    static const CLayoutRow kLayout[];

    // mono: the envelope also plays one channel from the MIDI notes (set for all five).
    CEnvelope(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout, const std::string& name,
              bool mono);
    ~CEnvelope() override;

    // The channel of the next voice (null beyond 16); makes the source polyphonic.
    CEnvelopeChannel* CreateChannel();
    CVoiceEnvelopeChannel* CreateVoiceChannel(int /*voice*/) override { return CreateChannel(); }

    void OnValueChanged(int id, float value) override;

    // The mono channel.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source) override;
    bool AllNotesOff() override;
    void Tick(int rateCode) override;

    // Tempo changes move the time step of every channel.
    int OnEvent(int event, int value, void* sender) override;

    void WriteData() override;
    void ReadData(int version) override;
    void Reset() override;

    CEnvelopeDescSpline& GetCurve() { return *m_pDesc; }
    const CEnvelopePlayback& GetPlayback() const { return m_playback; }
    CEnvelopeChannel* GetMonoChannel() const { return m_pMono.get(); }
    CEnvelopeChannel* GetChannel(int index) const;
    // Renders the table from the curve (after edits; parameter changes do it themselves).
    void RenderTable() { m_pDesc->RenderTable(nullptr); }

protected:
    void OnInUseChanged(bool inUse) override;

private:
    void UpdateTimeStep();

    CModuleEnv* m_pEnv;
    CEnvelopePlayback m_playback;
    std::unique_ptr<CEnvelopeDescSpline> m_pDesc;
    std::unique_ptr<CEnvelopeChannel> m_pMono;
    std::vector<std::unique_ptr<CEnvelopeChannel>> m_channels;
    bool m_mono;
};
