// The formant filter in its polyphonic mode, as the voices' filter: the voices make one channel each, a
// source's voice reaches the same voice's channel through the signal flow, and each channel filters with its
// own voice's values of the vowel units.

#include "engine/effects/formant/CFormant.h"

#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/signal/CSignalFlowComponent.h"
#include "engine/effects/formant/CFormantChannel.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/CPolySynthChannel.h"
#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/EffectTestSupport.h"
#include "support/EngineTestSupport.h"

#include "FormantTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
// A vowel value of note / 127: A for note 13 (0.10), U for note 114 (0.90).
constexpr int kNoteForA = 13;
constexpr int kNoteForU = 114;
constexpr int kNotesSourceId = 1;
constexpr float kModeUp = 2.0f; // the units' " + "

// A modulation source with one value per voice: the voice's note / 127, set by its notes.
class NoteValues : public CModulationSource, public CVoiceChannelSource<CVoiceKeyboardChannel>
{
public:
    explicit NoteValues(CAEEnv* pEnv) : CModulationSource(pEnv, false)
    {
        for (int voice = 0; voice < kMaxVoices; ++voice)
            PublishVoice(voice, &m_values[voice]);
    }
    CVoiceKeyboardChannel* CreateVoiceChannel(int voice) override
    {
        m_channels.push_back(std::make_unique<Channel>(m_values[voice]));
        return m_channels.back().get();
    }

private:
    class Channel : public CVoiceKeyboardChannel
    {
    public:
        explicit Channel(float& value) : m_value(value) {}
        void NoteOn(int note, int, bool, int) override { m_value = static_cast<float>(note) / 127.0f; }
        void NoteOff(int, bool, int, int, int) override {}
        void Reset() override {}

    private:
        float& m_value;
    };

    float m_values[kMaxVoices] = {};
    std::vector<std::unique_ptr<Channel>> m_channels;
};

// An oscillator module of the voices whose channels add independent noise into one side of what their
// output leads to: the left side for the voice named left, the right side for the voice named right.
class SidedNoise : public CSignalFlowComponent, public CVoiceOscillatorModule
{
public:
    explicit SidedNoise(CAEEnv* pEnv)
        : CSignalFlowComponent(pEnv, SFC_TYPE_SOURCE, "Noise"),
          m_container(pEnv, -1, "Noise", g_layoutAllParameters)
    {
        m_pOnOff = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, kParamOnOff, "On/Off", 1.0f);
        m_pAdsr = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, kParamAdsr, "ADSR", -1.0f);
        m_pAdsr->SetRange(-1.0f, 4.0f);
    }
    CVoiceOscillatorChannel* CreateVoiceChannel(int voice) override
    {
        m_channels.push_back(std::make_unique<Channel>(GetEnv(), this, voice, *this));
        return m_channels.back().get();
    }
    CParameter* GetAdsrParameter() override { return m_pAdsr; }
    CParameter* GetOnOffParameter() override { return m_pOnOff; }
    CModuleEnv* GetEnv() const { return m_container.GetEnv(); }

    int left = -1;
    int right = -1;

private:
    class Channel : public CSignalFlowComponentChannel, public CVoiceOscillatorChannel
    {
    public:
        Channel(CModuleEnv* pEnv, CSignalFlowComponent* pParent, int voice, const SidedNoise& module)
            : CSignalFlowComponentChannel(pEnv, pParent, kKindVoice), m_voice(voice), m_module(module),
              m_state(2463534242u + 977u * static_cast<std::uint32_t>(voice))
        {
        }
        void NoteOn(float, float, bool) override {}
        void Glide(float, float) override {}
        void Clear() override {}
        void SetWheelActive(bool) override {}
        void SetAmplitudeAdsr(CVoiceAdsrChannel*) override {}
        void SetNextChannel(CVoiceOscillatorChannel*) override {}
        void Process() override
        {
            vmSampleBlock& out = *GetOutputBlock();
            float* side = m_voice == m_module.left    ? out.GetLeft()
                          : m_voice == m_module.right ? out.GetRight()
                                                      : nullptr;
            for (int i = 0; side != nullptr && i < out.GetSamplesPerTick(); ++i)
                side[i] += effecttest::NextNoise(m_state);
        }

    private:
        int m_voice;
        const SidedNoise& m_module;
        std::uint32_t m_state;
    };

    CParamContainer m_container;
    CParameter* m_pOnOff;
    CParameter* m_pAdsr;
    std::vector<std::unique_ptr<Channel>> m_channels;
};

// Sixteen voices with the noise as their oscillator and a polyphonic formant as their filter, whose output
// is captured; both vowels follow each voice's note.
class FormantVoices
{
public:
    FormantVoices()
    {
        testsupport::ApplySampleRate(*m_pEnv, kRate);
        m_sources.Add(" --- ", nullptr, 0);
        m_sources.Add("Note", &m_notes, kNotesSourceId);
        m_pFormant = new CFormant(m_pEnv.get(), 1000, CFormant::kLayout, &m_sources, nullptr);
        m_modules.pKeyboard = &m_notes;
        m_modules.oscillators.Add(&m_noise);
        m_modules.filters.Add(m_pFormant);
        m_pSynth = std::make_unique<CPolySynth>(m_pEnv.get(), -1, m_modules);
        // The routing, once the voices have made their channels: each noise voice into the same formant
        // voice.
        m_toFormant.Add(0, m_pFormant, 0, 1.0f);
        m_noise.SetOutputTargets(&m_toFormant);
        m_noise.SetOutputById(0);
        m_toCapture.Add(0, &m_capture, 0, 1.0f);
        m_pFormant->CSignalFlowComponent::SetOutputTargets(&m_toCapture);
        m_pFormant->CSignalFlowComponent::SetOutputById(0);
        for (int unit : {0, 1}) // "Vowel L" and "Vowel R" up by the note value, from A
        {
            CModulationUnit& vowel = *m_pFormant->GetUnit(unit);
            vowel.SetParameterValue(CModulationUnit::kSource1Id, static_cast<float>(kNotesSourceId));
            vowel.SetParameterValue(CModulationUnit::kModeId, kModeUp);
            vowel.SetParameterValue(CModulationUnit::kAmountId, 1.0f);
        }
    }

    ~FormantVoices()
    {
        // Before the sources its units read.
        m_pSynth.reset();
        delete m_pFormant;
    }

    // The voice that took the note.
    int Press(int note)
    {
        m_pEnv->GetMidi()->SendNoteOn(note, 100);
        m_pEnv->GetMidi()->MergeQueuedEvents();
        m_pEnv->GetMidi()->DispatchEvents(0);
        return static_cast<CPolySynthChannel*>(m_pSynth->GetChannelMgr().GetLastChannel())->GetVoice();
    }

    // What the formant's voices add into the capture, tick by tick until output is full, the scheduler
    // running as in the block loop.
    void Render(effecttest::Stereo& output)
    {
        const int n = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
        vmSampleBlock& captured = *m_capture.GetInputBlock(0);
        for (int tick = 0; (tick + 1) * n <= output.Frames(); ++tick)
        {
            captured.Clear();
            {
                wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
                m_pSynth->ProcessVoices();
            }
            std::copy(captured.GetLeft(), captured.GetLeft() + n, output.left.begin() + tick * n);
            std::copy(captured.GetRight(), captured.GetRight() + n, output.right.begin() + tick * n);
            m_pEnv->GetScheduler()->Advance(n);
        }
    }

    CFormant& Formant() { return *m_pFormant; }
    SidedNoise& Noise() { return m_noise; }

private:
    std::unique_ptr<testsupport::CTestEnv> m_pEnv = enginetest::MakeInstance(false);
    NoteValues m_notes{m_pEnv.get()};
    CModulationSourceList m_sources;
    SidedNoise m_noise{m_pEnv.get()};
    CSignalFlowComponent m_capture{m_pEnv.get(), SFC_TYPE_DRAIN, ""};
    COutputTargetList m_toFormant;
    COutputTargetList m_toCapture;
    CFormant* m_pFormant = nullptr;
    CPolySynthModules m_modules;
    std::unique_ptr<CPolySynth> m_pSynth;
};

// Where the strongest band of a side lies, against white noise's flat spectrum.
double StrongestBandHz(const std::vector<float>& side)
{
    constexpr int kFft = 8192;
    const std::vector<double> power = audiotest::WelchPowerSpectrum(side, kFft);
    std::vector<double> db(power.size());
    for (std::size_t bin = 0; bin < power.size(); ++bin)
        db[bin] = 10.0 * std::log10(power[bin] + 1e-30);
    return formanttest::StrongestBandHz(db, kFft, kRate);
}
} // namespace

TEST(FormantVoices, EachVoiceFiltersItsOwnInputWithItsOwnVowels)
{
    FormantVoices rig;
    CFormant& formant = rig.Formant();
    EXPECT_TRUE(formant.IsPolyphonic());
    EXPECT_EQ(formant.GetEffectChannel(), nullptr);
    EXPECT_EQ(formant.GetChannelCount(), CFormant::kMaxChannels);
    for (int voice = 0; voice < CFormant::kMaxChannels; ++voice)
    {
        const CFormantChannel* channel = formant.GetChannel(voice);
        EXPECT_TRUE(channel != nullptr && channel->GetVoice() == voice) << voice;
    }
    EXPECT_EQ(formant.CreateChannel(16, false), nullptr); // sixteen at most

    // Voice a sings A into the left side, voice u sings U into the right; a voice's other side hears nothing.
    rig.Noise().left = rig.Press(kNoteForA);
    rig.Noise().right = rig.Press(kNoteForU);
    ASSERT_NE(rig.Noise().left, rig.Noise().right);
    EXPECT_TRUE(formant.IsActive()); // reached by the voices' source
    effecttest::Stereo out(static_cast<int>(kRate) / 10);
    rig.Render(out); // the vowels' first 5-tick step fades to them
    out = effecttest::Stereo(static_cast<int>(kRate));
    {
        // The channels were all made with the voices: rendering allocates nothing.
        testsupport::AllocationCounter allocations;
        rig.Render(out);
        EXPECT_EQ(allocations.GetCount(), 0);
    }
    EXPECT_NEAR(StrongestBandHz(out.left) / formanttest::kStrongestFormantHz[0], 1.0, 0.03);
    EXPECT_NEAR(StrongestBandHz(out.right) / formanttest::kStrongestFormantHz[4], 1.0, 0.03);
    const CFormantChannel* a = formant.GetChannel(rig.Noise().left);
    const CFormantChannel* u = formant.GetChannel(rig.Noise().right);
    EXPECT_TRUE(a != nullptr && a->GetLeftFilter().GetSoundingVowel() == 0);
    EXPECT_TRUE(u != nullptr && u->GetRightFilter().GetSoundingVowel() == 4);
}
