#pragma once
// The fall to silence that all notes off (controller 123) takes before its reset. Hosts send it at every stop
// of their transport; a reset at full level, reverb and echo tails included, would click each time. The MIDI
// input starts the fade and holds back the events after it while it runs; the output bus applies it to every
// tick it finishes, last of all; once a tick has ended in silence, the MIDI input resets every note listener
// (voices, effect tails), which ends the fade, and goes on with the events it held back.
//
// Owned by the MIDI input. Audio thread, inside the block's program lock; End also from a host thread that
// resets the notes under the lock (suspend, a program load).
class CAllNotesOffFade
{
public:
    // As long as a program change's fade: no click, and still at once to the ear.
    static constexpr float kFadeMs = 5.0f;

    // Starts the fall from full gain.
    void Start(float samplesPerMs);
    bool IsRunning() const { return m_running; }
    // The fall has reached silence: the reset may follow.
    bool IsSilent() const { return m_running && m_gain <= 0.0f; }
    // Back at full gain, no fade running.
    void End();

    // A finished tick: faded while the fall runs; remembered as silent or not.
    void Apply(float* left, float* right, int frames);
    // The last tick held nothing but zeros (as an instance starts): a reset then needs no fall.
    bool WasLastTickSilent() const { return m_lastTickSilent; }

private:
    bool m_running = false;
    float m_gain = 1.0f;
    float m_step = 0.0f;
    bool m_lastTickSilent = true;
};
