#pragma once
// One channel of the formant effect: two CFilterFormant sections and the cross-fade between them. The
// section that sounds ("to") runs alone until a new vowel is asked for; then the sections swap roles, the
// new "to" takes the new vowel's table, starts from the state the last 11 inputs give it, and the output
// fades from the old section to the new one in steps of 5 ticks, int(Glide / 5 + 1) of them.
//
// Owned by a CFormantChannel. Process, RequestVowel, SetGlideMs and Tick (from the scheduler's every-5-ticks
// list) run on the audio thread; Reset runs under the environment's program lock, so it never overlaps
// them. Glide in ms.

#include "engine/core/events/CSchedulable.h"
#include "engine/effects/formant/CFilterFormant.h"

class CScheduler;

class CFilterFormantMorphable : public CSchedulable
{
public:
    static constexpr float kMaxGlideMs = 500.0f;

    // Joins the scheduler's every-5-ticks list.
    explicit CFilterFormantMorphable(CScheduler* pScheduler);
    ~CFilterFormantMorphable() override;

    // One sample.
    float Process(float x)
    {
        m_inputs.Advance();
        m_inputs.Window()[CFilterFormantHistory::kWindow - 1] = x;
        m_fadePosition += m_fadeIncrement;
        if (m_fadePosition >= 1.0f)
            return m_pTo->Process(x);
        const float from = m_pFrom->Process(x);
        const float to = m_pTo->Process(x);
        return to * m_fadePosition + from * (1.0f - m_fadePosition);
    }

    // Taken up at the next 5-tick step once a running fade has ended; brought into 0..4.
    void RequestVowel(int vowel);
    // For fades that start from now on; brought into 0..500 (a NaN gives 0).
    void SetGlideMs(float glideMs);

    void Tick(int rateCode) override;
    // Back to vowel A without a fade, silent history.
    void Reset();
    // Sounds this vowel (brought into 0..4) from now on, ending any fade, and keeps the history.
    void JumpToVowel(int vowel);

    int GetCurrentVowel() const { return m_currentVowel; }
    int GetRequestedVowel() const { return m_requestedVowel; }
    // The vowel whose section sounds now (the target of a running fade).
    int GetSoundingVowel() const { return m_pTo->GetVowel(); }
    bool IsFading() const { return m_fadePosition < 1.0f; }
    // Steps of the running fade still to start (0 while none runs).
    int GetStepsRemaining() const { return m_ticksRemaining > 0 ? m_ticksRemaining : 0; }

private:
    void StartFade();

    CFilterFormantHistory m_inputs;
    CFilterFormant m_sectionA;
    CFilterFormant m_sectionB;
    CFilterFormant* m_pFrom = &m_sectionA;
    CFilterFormant* m_pTo = &m_sectionB;
    int m_previousVowel = 0;
    int m_currentVowel = 0;
    int m_requestedVowel = 0;
    float m_glideMs = 0.0f;
    int m_ticksRemaining = 0;
    float m_step = 0.0f;
    float m_fadePosition = 1.0f;
    float m_fadeTarget = 1.0f;
    float m_fadeIncrement = 0.0f;
};
