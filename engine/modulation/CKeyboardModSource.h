#pragma once
// The keyboard as five modulation sources: the note number and the velocity of each voice's note (and of
// the last note on any voice, as the mono value), and the pitch-wheel position as Pitch, Pitch Up and
// Pitch Dn (mono only). Values are in 0..1. None of them goes out of use.
//
// Owned by the plug-in object; it owns one CKeyboardModSourceChannel per voice, which the voice drives with
// its notes. All calls come from the audio thread (MIDI dispatch and voice processing), except construction
// and CreateChannel while the instance is built.

#include "engine/core/events/CMidiControllable.h"
#include "engine/dsp/CVoiceChannels.h"
#include "engine/modulation/CModulationSource.h"

#include <memory>
#include <vector>

class CModuleEnv;
class CKeyboardModSource;

class CKeyboardModSourceChannel : public CVoiceKeyboardChannel
{
public:
    explicit CKeyboardModSourceChannel(CKeyboardModSource* pOwner) : m_pOwner(pOwner) {}

    // Note 24 gives 0 and note 114 gives 1 (clamped outside); velocity 127 gives 1.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    // With notes still held the values follow the newest held note; the mono values follow this channel.
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    void Reset() override;

    float GetNote() const { return m_note; }
    float GetVelocity() const { return m_velocity; }
    const float* GetNotePtr() const { return &m_note; }
    const float* GetVelocityPtr() const { return &m_velocity; }

private:
    void Set(int note, int velocity);

    CKeyboardModSource* m_pOwner;
    float m_note = 0.0f;
    float m_velocity = 0.0f;
};

class CKeyboardModSource : public CMidiControllable, public CVoiceChannelSource<CVoiceKeyboardChannel>
{
public:
    // Order of the sources ("Note", "Velo", "Pitch", "Pitch Up", "Pitch Dn").
    static constexpr int kNote = 0;
    static constexpr int kVelocity = 1;
    static constexpr int kPitch = 2;
    static constexpr int kPitchUp = 3;
    static constexpr int kPitchDown = 4;
    static constexpr int kSourceCount = 5;

    // Listens to the pitch wheel.
    explicit CKeyboardModSource(CModuleEnv* pEnv);
    ~CKeyboardModSource() override;

    // The channel of voice 0..15, which Note and Velo read from then on; null for other voices.
    CKeyboardModSourceChannel* CreateChannel(int voice);
    CVoiceKeyboardChannel* CreateVoiceChannel(int voice) override { return CreateChannel(voice); }

    // x: bend position 0..1, 0.5 at rest.
    void OnPitchBend(float x) override;

    CModulationSource* GetSource(int index);
    float GetMonoValue(int index) const;

private:
    friend class CKeyboardModSourceChannel;
    void SetMono(float note, float velocity);

    CModuleEnv* m_pEnv;
    CModulationSource m_sources[kSourceCount];
    float m_values[kSourceCount] = {0.0f, 0.0f, 0.5f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<CKeyboardModSourceChannel>> m_channels;
};
