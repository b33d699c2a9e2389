/*
 * Turns a waveform code into ticks of samples by passing each tick to the engine that plays the
 * code. Control runs from a recorded request, through UpdateWaveform at the head of Render, to a
 * table lookup that sets the state codes and bounds and asks the engines to start afresh. The
 * engines are built with this object as their common input record, so what the channel writes into
 * the hub is there for whichever engine renders next.
 */
#include "engine/voice/osc/COscillator.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/dsp/osc/CConversionTableMgr.h"

namespace
{
struct WaveformRow
{
    int code;
    int risingState;
    int fallingState;
    float min;
};

// State codes and lower bound per waveform; codes not listed take the last row. The oscillator channel plays
// 0, 2, 6, 7 (and 101); the other rows serve the LFO.
const WaveformRow kWaveforms[] = {{0, 4, 5, -1.0f},   {2, 6, 7, 0.0f},     {3, 8, 9, 0.0f},  {4, 4, 5, -1.0f},
                                  {5, 10, 11, -1.0f}, {6, 4, 5, -1.0f},    {7, 4, 5, -1.0f}, {8, 2, 3, -1.0f},
                                  {9, 4, 5, -1.0f},   {101, 12, 13, 0.0f}, {-1, 4, 5, -1.0f}};

// The row with code -1 ends the table and doubles as the fallback, so it has to stay last. Code 1,
// for example, is not listed and gets rising state 4, falling state 5 and minimum -1.
const WaveformRow& FindWaveform(int code)
{
    for (const WaveformRow& row : kWaveforms)
    {
        if (row.code == code)
            return row;
    }
    return kWaveforms[sizeof kWaveforms / sizeof kWaveforms[0] - 1];
}

const CConversionTable& SineTable(CModuleEnv* pEnv)
{
    return *pEnv->GetConversionTable(CConversionTableMgr::kTri2Sine);
}
} // namespace

// Members are built in the order the header declares them: the engines read m_rateInfo and the
// noise reader comes from m_pNoise, so both must stay declared ahead of their users.
COscillator::COscillator(CModuleEnv* pEnv, int noiseIndex)
    : vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_rateInfo(pEnv->GetSampleRateInfo()),
      m_pNoise(pEnv->GetNoise()), m_noiseReader(m_pNoise->GetReader(noiseIndex)),
      m_sine(m_rateInfo, *pEnv->GetPwmCoeffTable(), *this),
      m_square(m_rateInfo, *pEnv->GetBandlimitedImpulseTableMgr(), *this),
      m_saw(m_rateInfo, *pEnv->GetBandlimitedImpulseTableMgr(), *this),
      m_phaseDistortion(m_rateInfo, *pEnv->GetPwmCoeffTable(), *pEnv->GetSquarePhaseDistortionCoeffTable(),
                        SineTable(pEnv), *this),
      m_custom(m_rateInfo, *pEnv->GetPwmCoeffTable(), *this), m_waveDesc(m_rateInfo, *this)
{
}

void COscillator::RequestWaveform(int code)
{
    m_requestedWaveform = code;
    m_requestPending = true;
}

// When several requests arrive between two ticks, the last one wins. A request for the wave
// already playing is dropped, so its phase runs on undisturbed. A new oscillator starts with a
// pending square and a current code of kNone, which differ, so the first Render sets up the
// square.
bool COscillator::UpdateWaveform()
{
    if (!m_requestPending)
        return false;
    m_requestPending = false;
    if (m_requestedWaveform == m_waveform)
        return false;
    SetWaveform(m_requestedWaveform);
    return true;
}

void COscillator::SetWaveform(int code)
{
    const WaveformRow& row = FindWaveform(code);
    m_waveform = code;
    m_risingState = row.risingState;
    m_fallingState = row.fallingState;
    m_min = row.min;
    m_max = 1.0f;
    m_state = m_risingState;
    RequestEngineResets();
}

void COscillator::RequestEngineResets()
{
    m_sine.RequestReset();
    m_square.RequestReset();
    m_saw.RequestReset();
    m_phaseDistortion.RequestReset();
    m_custom.RequestReset();
    m_waveDesc.RequestResync();
}

// A pending waveform request is left standing; the next Render still applies it.
void COscillator::Restart()
{
    m_state = m_risingState;
    RequestEngineResets();
}

void COscillator::OnSampleRateChanged(const CSampleRateInfo&)
{
    m_sine.OnRateChanged();
    m_square.OnRateChanged();
    m_saw.OnRateChanged();
    m_phaseDistortion.OnRateChanged();
    m_custom.OnRateChanged();
    m_waveDesc.OnRateChanged();
}

void COscillator::Render(float* out, float* pDc)
{
    UpdateWaveform();
    *pDc = 0.0f;
    const int frames = m_rateInfo.GetSamplesPerTick();
    switch (m_waveform)
    {
    case kSquare:
        *pDc = m_square.Render(out);
        break;
    case kNoise:
        // The noise reader is not among the engines that are reset, so Restart does not move its
        // position in the noise.
        m_pNoise->Fetch(m_noiseReader, out, frames);
        break;
    case kSaw:
        m_saw.Render(out);
        break;
    case kPhaseDistortion:
        m_phaseDistortion.Render(out, frames);
        break;
    case kCustom:
        // Hard sync has an engine of its own for custom waves; it needs no dc correction.
        if (mode == vmOscModulationHub::kModeSync)
            m_waveDesc.Render(out, frames);
        else
            m_custom.Render(out, frames, pDc);
        break;
    // Codes without a case of their own land here too, such as 9 or the unlisted 1.
    default:
        // The sine and the LFO's shapes.
        m_sine.Render(out, frames);
        break;
    }
}
