#pragma once
// One player of a spline envelope: a voice's channel, or the envelope's mono channel driven by MIDI notes.
// It runs through the table with the tempo: to Loop Start, then around the loop (or holding at Rel Start)
// while the note is held, and from Rel Start to Env End after the note-off. A retriggered or released
// envelope falls from its previous level at Smoothing per tick instead of jumping.
//
// Owned by its CEnvelope. Audio thread (notes, ticks), or under the program lock (all notes off).

#include "engine/dsp/CVoiceChannels.h"

struct CEnvelopePlayback;
class CSynchronizer;

class CEnvelopeChannel : public CVoiceEnvelopeChannel
{
public:
    enum EState
    {
        kIdle = 0,
        kAttack = 1, // running to Loop Start
        kLoop = 2,
        kRelease = 3
    };

    CEnvelopeChannel(CEnvelopePlayback* pPlayback, CSynchronizer* pSync);

    // restartFromZero: the voice was silent (or, for the mono channel, no other note was held).
    void NoteOn(int note, int velocity, bool restartFromZero, int source) override;
    void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) override;
    void AllNotesOff() override;
    void Tick() override;

    const float* GetOutputPtr() const { return &m_output; }
    float GetOutput() const { return m_output; }
    int GetState() const { return m_state; }
    float GetTime() const { return m_time; }
    float GetVelocityLevel() const { return m_velocityLevel; }

private:
    void TickLoop();
    void TickIdle();
    // Output := the table at the current time, scaled by the velocity, then the smoothing rule.
    void OutputFromTable();
    void ApplySmoothing();
    void StartSmoothingFromOutput();

    float m_output = 0.0f;
    float m_smoothingLevel = -1.0f;
    int m_state = kIdle;
    float m_time = 0.0f;
    float m_velocityLevel = 1.0f;
    CEnvelopePlayback* m_pPlayback;
    CSynchronizer* m_pSync;
};
