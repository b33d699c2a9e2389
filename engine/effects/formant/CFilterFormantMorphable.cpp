/*
 * Decides when and how fast one channel moves from vowel to vowel. Setters only note the wish;
 * Tick picks it up, starts a fade through StartFade and sets the increment that Process adds per
 * sample.
 */
#include "engine/effects/formant/CFilterFormantMorphable.h"

#include "engine/core/events/CScheduler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Steps of 5 ticks per ms of Glide.
constexpr float kStepsPerMs = 0.2f;
} // namespace

// Without a scheduler no Tick comes, so requested vowels are not taken up and only JumpToVowel
// changes the sound.
CFilterFormantMorphable::CFilterFormantMorphable(CScheduler* pScheduler)
{
    Reset();
    if (pScheduler != nullptr)
        pScheduler->AddSchedulable(this, kSchedRate5Ms, false);
}

CFilterFormantMorphable::~CFilterFormantMorphable()
{
    // Out of the list before this object's parts go, not when the base class leaves.
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
}

void CFilterFormantMorphable::RequestVowel(int vowel)
{
    m_requestedVowel = std::clamp(vowel, 0, CFilterFormant::kVowelCount - 1);
}

void CFilterFormantMorphable::SetGlideMs(float glideMs)
{
    // NaN is tested first because std::clamp would let it through.
    m_glideMs = std::isnan(glideMs) ? 0.0f : std::clamp(glideMs, 0.0f, kMaxGlideMs);
}

void CFilterFormantMorphable::Tick(int /*rateCode*/)
{
    // The position ramps linearly through the samples of each step.
    const float interval = static_cast<float>(std::max(1, GetInterval()));
    // With a Glide of 12 ms a fade has int(3.4) = 3 steps. The next two ticks set the position to
    // exactly 1/3 and 2/3, which removes rounding drift, and the third ends the fade.
    if (--m_ticksRemaining > 0)
    {
        m_fadePosition = m_fadeTarget;
        m_fadeTarget += m_step;
        m_fadeIncrement = m_step / interval;
        return;
    }
    m_fadePosition = 1.0f;
    m_fadeIncrement = 0.0f;
    m_previousVowel = m_currentVowel;
    m_currentVowel = m_requestedVowel;
    // A request made during a fade differs here and starts the next fade in this same tick.
    if (m_previousVowel == m_requestedVowel)
    {
        m_ticksRemaining = 0;
        return;
    }
    StartFade();
    m_fadeIncrement = m_step / interval;
}

void CFilterFormantMorphable::StartFade()
{
    // The section that was sounding fades out; the other one takes over on the new vowel.
    std::swap(m_pFrom, m_pTo);
    m_pTo->SetVowel(m_requestedVowel);
    // This section was idle outside fades, so its history is old. Priming needs the new table,
    // hence after SetVowel.
    m_pTo->Prime(m_inputs.Window());
    m_ticksRemaining = static_cast<int>(m_glideMs * kStepsPerMs + 1.0f);
    m_step = 1.0f / static_cast<float>(m_ticksRemaining);
    m_fadePosition = 0.0f;
    m_fadeTarget = m_step;
}

void CFilterFormantMorphable::JumpToVowel(int vowel)
{
    m_requestedVowel = std::clamp(vowel, 0, CFilterFormant::kVowelCount - 1);
    m_previousVowel = m_requestedVowel;
    m_currentVowel = m_requestedVowel;
    // A section already on this vowel keeps its running history.
    if (m_pTo->GetVowel() != m_requestedVowel)
    {
        m_pTo->SetVowel(m_requestedVowel);
        m_pTo->Prime(m_inputs.Window());
    }
    m_ticksRemaining = 0;
    m_step = 0.0f;
    m_fadePosition = 1.0f;
    m_fadeTarget = 1.0f;
    m_fadeIncrement = 0.0f;
}

void CFilterFormantMorphable::Reset()
{
    m_inputs.Init();
    m_sectionA.Clear();
    m_sectionB.Clear();
    m_pFrom = &m_sectionA;
    m_pTo = &m_sectionB;
    m_sectionA.SetVowel(0);
    m_sectionB.SetVowel(0);
    m_previousVowel = 0;
    m_currentVowel = 0;
    m_requestedVowel = 0;
    m_glideMs = 0.0f;
    m_ticksRemaining = 0;
    m_step = 0.0f;
    m_fadePosition = 1.0f;
    m_fadeTarget = 1.0f;
    m_fadeIncrement = 0.0f;
}
