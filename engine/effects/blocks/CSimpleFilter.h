#pragma once
// A chain of up to four first-order sections with a gain, the echo's thinning and damping filters. Per
// section with state s: s = k1 s + k0 x; x = (k2 x + s) gain. With k2 = 0 a section is the one-pole low
// pass s; with k2 = -1 and gain 1 it gives s - x, the negated high pass. Built as a pass-through (k0 = 1,
// k1 = 0, k2 = 0, one section, gain 1).
//
// Owned by its effect. The owner sets the coefficients (under the program lock when not on the audio
// thread); Process runs on the audio thread; Suspend clears the states (a plug-in suspend, or the owner's
// reset).

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/CSuspendResumeListener.h"
#include "engine/effects/blocks/vmBlockSupport.h"

class CSimpleFilter : public CSuspendResumeListener
{
public:
    static constexpr int kMaxSections = 4;

    // pEnv null: not registered for suspend and resume (a filter inside another object's reset).
    explicit CSimpleFilter(CModuleEnv* pEnv);
    ~CSimpleFilter() override;

    CSimpleFilter(const CSimpleFilter&) = delete;
    CSimpleFilter& operator=(const CSimpleFilter&) = delete;

    float Process(float x)
    {
        for (int i = 0; i < m_sections; ++i)
        {
            // Tiny states are flushed so a decaying tail never turns denormal; loud ones pass.
            m_state[i] = FlushTiny(m_state[i] * m_k1 + m_k0 * x);
            x = (m_k2 * x + m_state[i]) * m_gain;
        }
        return x;
    }

    void Suspend() override;
    void Resume() override {}

    void SetCoefficients(float k0, float k1, float k2)
    {
        m_k0 = k0;
        m_k1 = k1;
        m_k2 = k2;
    }
    // 1..4 (clamped).
    void SetSections(int sections);
    void SetGain(float gain) { m_gain = gain; }
    float GetK0() const { return m_k0; }
    float GetK1() const { return m_k1; }
    float GetState(int section) const { return m_state[section]; }

private:
    CModuleEnv* m_pEnv;
    float m_state[kMaxSections] = {};
    float m_k0 = 1.0f;
    float m_k1 = 0.0f;
    float m_k2 = 0.0f;
    int m_sections = 1;
    float m_gain = 1.0f;
};
