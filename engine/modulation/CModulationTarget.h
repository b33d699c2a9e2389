#pragma once
// One modulated parameter in one channel of a module: it combines the two sources a modulation unit chose,
// scales the result by the unit's amount and mode around the parameter's own (base) value, and caches it.
// The owning channel creates and owns it (CModulationTargetMgrChannel); the unit writes its settings, the
// module writes the base value, and the module's audio code reads GetValue.
//
// Threads: GetValue runs on the audio thread; the setters run on whichever thread sets a parameter (host,
// GUI, or the audio thread for automation and MIDI controllers), without locks. Every field they write is
// one word and atomic; each setter marks the record dirty after its fields (release), and GetValue clears the
// mark (acquire) before it reads them, so a read that overlaps a change is recomputed at the next read.

#include <atomic>

class CModulationSource;
class CParameter;

class CModulationTarget
{
public:
    // How the two inputs a and b are combined.
    static constexpr int kCombineSource1 = 0; // a
    static constexpr int kCombineSource2 = 1; // b
    static constexpr int kCombineVca = 2;     // a*b + (1-b)/2: b scales a around the middle
    static constexpr int kCombineAverage = 3; // (a+b)/2
    static constexpr int kCombineProduct = 4; // a*b
    static constexpr int kCombineMax = 5;
    static constexpr int kCombineMin = 6;

    // How the combined value moves the base value.
    static constexpr int kModeBipolar = 0; // 0.5 leaves the base, 0 and 1 reach the range's ends
    static constexpr int kModeUp = 1;      // towards the maximum
    static constexpr int kModeDown = 2;    // towards the minimum

    // pParameter: the target (not owned; its range bounds the result). voice: -1 for a mono channel.
    CModulationTarget(CParameter* pParameter, int voice);

    CModulationTarget(const CModulationTarget&) = delete;
    CModulationTarget& operator=(const CModulationTarget&) = delete;

    // The modulated value; the base while no unit drives the record. A result outside the parameter's range
    // is clamped to it, and a NaN (a broken source) gives the base. The unmodulated case is inline: most
    // targets are read every tick by every voice with no unit driving them.
    float GetValue() { return IsActive() ? GetModulatedValue() : GetBase(); }

    void SetActive(bool active);
    // A null source leaves that input at the last value it read.
    void SetSource1(const CModulationSource* pSource);
    void SetSource2(const CModulationSource* pSource);
    // Points the inputs at the sources the combination uses; an ignored source never causes a recompute.
    void UpdateInputs();
    void SetShape(bool invert1, bool invert2, int combination, int mode);
    void SetAmount(float amount);
    void SetBase(float base);

    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    int GetVoice() const { return m_voice; }
    CParameter* GetParameter() const { return m_pParameter; }
    float GetBase() const { return m_base.load(std::memory_order_relaxed); }
    float GetAmount() const { return m_amount.load(std::memory_order_relaxed); }
    int GetCombination() const { return m_combination.load(std::memory_order_relaxed); }
    int GetMode() const { return m_mode.load(std::memory_order_relaxed); }
    bool GetInvert1() const { return m_invert1.load(std::memory_order_relaxed); }
    bool GetInvert2() const { return m_invert2.load(std::memory_order_relaxed); }
    const float* GetSource1() const { return m_pSource1.load(std::memory_order_relaxed); }
    const float* GetSource2() const { return m_pSource2.load(std::memory_order_relaxed); }
    // Number of times GetValue computed a new result (a cached read does not count).
    unsigned GetComputeCount() const { return m_computeCount; }

private:
    float GetModulatedValue();
    const float* SourcePointer(const CModulationSource* pSource, const float* pCache) const;
    void MarkDirty() { m_dirty.store(true, std::memory_order_release); }
    float Combine(float a, float b) const;
    float Scale(float r, float base) const;

    const int m_voice;
    std::atomic<const float*> m_pSource1;
    std::atomic<const float*> m_pSource2;
    std::atomic<const float*> m_pInput1;
    std::atomic<const float*> m_pInput2;
    // Audio thread only (the inputs may point here).
    float m_cachedInput1 = 0.0f;
    float m_cachedInput2 = 0.0f;
    CParameter* const m_pParameter;
    std::atomic<float> m_base{0.0f};
    const float m_min;
    const float m_max;
    float m_result = 0.0f;
    std::atomic<bool> m_dirty{true};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_invert1{false};
    std::atomic<bool> m_invert2{false};
    std::atomic<int> m_combination{kCombineSource1};
    std::atomic<float> m_amount{0.0f};
    std::atomic<int> m_mode{kModeUp};
    unsigned m_computeCount = 0;
};
