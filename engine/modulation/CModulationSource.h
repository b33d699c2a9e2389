#pragma once
// Anything that publishes a modulation value: once for the whole instrument (the mono output) and, where it
// runs per voice, once per voice. Values are by convention in 0..1. Until a value is published every output
// reads a constant zero, and a voice index out of range always reads that zero.
//
// The ADSR, LFO and envelope modules register with the environment's CModulationSourceStateMgr, which
// switches them out of use (OnInUseChanged) while no active modulation unit reads them; the keyboard,
// random, program-parameter and oscillator sources do not register and are always in use.
//
// Outputs are published while the instance is built (host thread) and read through float pointers by the
// audio thread without locks. The in-use flag is written by whichever thread runs the source-state pass
// (host, GUI, or the audio thread for automation) and read by the audio thread.

#include <atomic>

class CModuleEnv;
class CModulationSourceStateMgr;

// A source value that the audio thread reads while another thread may write it (a program parameter set by
// the host): both sides use these relaxed atomic accesses, so the float pointer interface stays as it is.
inline float ReadSourceValue(const float* pValue)
{
    float value;
    __atomic_load(pValue, &value, __ATOMIC_RELAXED);
    return value;
}

inline void WriteSourceValue(float* pValue, float value)
{
    __atomic_store(pValue, &value, __ATOMIC_RELAXED);
}

class CModulationSource
{
public:
    static constexpr int kMaxVoices = 16;

    // registerWithStateMgr: the source joins the environment's source-state manager.
    CModulationSource(CModuleEnv* pEnv, bool registerWithStateMgr);
    virtual ~CModulationSource();

    CModulationSource(const CModulationSource&) = delete;
    CModulationSource& operator=(const CModulationSource&) = delete;

    // The value of a voice (0..15); the mono value for a source that has no voice outputs; the constant zero
    // for any other index.
    const float* GetOutput(int voice) const;
    const float* GetMonoOutput() const { return m_pMonoOutput; }
    bool IsPolyphonic() const { return m_polyphonic; }

    // Calls OnInUseChanged only when the flag changes.
    void SetInUse(bool inUse);
    bool IsInUse() const { return m_inUse.load(std::memory_order_relaxed); }

    // Publishing, while the instance is built: the source keeps the value alive as long as it exists.
    void PublishMono(const float* pValue);
    // Voice 0..15 (other indexes are ignored); makes the source polyphonic.
    void PublishVoice(int voice, const float* pValue);

protected:
    // The module switches its processing and its parameters on or off.
    virtual void OnInUseChanged(bool /*inUse*/) {}

private:
    friend class CModulationSourceStateMgr;

    bool m_polyphonic = false;
    const float* m_pMonoOutput;
    const float* m_pVoiceOutputs[kMaxVoices];
    const float m_zero = 0.0f;
    std::atomic<bool> m_inUse{true};
    // Kept by the state manager while the source is registered.
    CModulationSourceStateMgr* m_pStateMgr = nullptr;
    int m_stateIndex = -1;
};
