#pragma once
// A random value drawn at each note, as a modulation source: one value per voice (drawn when that voice
// starts a note) and a mono value (drawn at every MIDI note on). The values come from the environment's
// shared noise buffer, each channel reading its own stretch of it, so they are about uniform in 0..1 and
// independent between voices, sources and notes. Never goes out of use.
//
// The plug-in object creates five (source numbers 141..145) and deletes them; each owns its per-voice
// channels, which the voices drive. All calls come from the audio thread (MIDI dispatch and voice
// processing), except construction and CreateChannel while the instance is built.

#include "engine/core/events/CMidiControllable.h"
#include "engine/dsp/CNoise.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/CModulationSource.h"

#include <memory>
#include <vector>

class CModuleEnv;

class vmRandomModSourceChannel : public CVoiceRandomChannel
{
public:
    // startIndex picks where in the noise buffer the channel starts (its low 8 bits count, in ticks).
    vmRandomModSourceChannel(CNoise* pNoise, int startIndex);

    // Draws a new value.
    void Next() override;
    void Reset() override { m_value = 0.0f; }

    float GetValue() const { return m_value; }
    const float* GetValuePtr() const { return &m_value; }
    const CNoiseReader& GetReader() const { return m_reader; }

private:
    float m_value = 0.0f;
    CNoiseReader m_reader;
    CNoise* m_pNoise;
};

class vmRandomModSource : public CModulationSource,
                          public CMidiControllable,
                          public CVoiceChannelSource<CVoiceRandomChannel>
{
public:
    // Start indexes in the noise buffer: number x 111 plus the voice, number x 111 + 111 for the mono value.
    static constexpr int kStartSpacing = 111;

    // number: the source number 141..145. Listens to the MIDI notes.
    vmRandomModSource(CModuleEnv* pEnv, int number);
    ~vmRandomModSource() override;

    // The channel of voice 0..15, which the source reads from then on; null for other voices.
    vmRandomModSourceChannel* CreateChannel(int voice);
    CVoiceRandomChannel* CreateVoiceChannel(int voice) override { return CreateChannel(voice); }

    // Every MIDI note on draws the mono value; all notes off clears it.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    bool AllNotesOff() override;

    int GetNumber() const { return m_number; }
    const vmRandomModSourceChannel& GetMonoState() const { return m_mono; }

private:
    CModuleEnv* m_pEnv;
    int m_number;
    vmRandomModSourceChannel m_mono;
    std::vector<std::unique_ptr<vmRandomModSourceChannel>> m_channels;
};
