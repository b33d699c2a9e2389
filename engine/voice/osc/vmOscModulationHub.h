#pragma once

// The inputs an oscillator's engines read: frequency, pulse width, phase-distortion shape, hard-sync amount
// and FM. The oscillator channel writes them once per tick; every setter that changes a field moves the
// change counter, and each engine recomputes its rates only when the counter differs from the one it saw
// last.
//
// Owned by COscillator; written and read on the audio thread only.
struct vmOscModulationHub
{
    static constexpr int kModePwm = 1;
    static constexpr int kModeSync = 2;
    static constexpr int kModeFm = 4;

    int mode = kModePwm;
    float freqHz = 440.0f;
    // The duty of a pulse or triangle is (pulse width + 1) / 2.
    float pulseWidth = 0.0f;
    float shape = 0.5f;
    float syncAmount = 0.0f;
    float fmDepth = 0.0f;
    // One tick of the modulator's samples; null without FM.
    const float* pFmSource = nullptr;
    int changeCounter = 0;

    void SetMode(int value) { Set(mode, value); }
    void SetFrequency(float value) { Set(freqHz, value); }
    void SetPulseWidth(float value) { Set(pulseWidth, value); }
    void SetShape(float value) { Set(shape, value); }
    void SetSyncAmount(float value) { Set(syncAmount, value); }
    void SetFmDepth(float value) { Set(fmDepth, value); }
    void SetFmSource(const float* pValue) { Set(pFmSource, pValue); }

private:
    template <typename T> void Set(T& field, T value)
    {
        if (field == value)
            return;
        field = value;
        ++changeCounter;
    }
};
