// Each of the host's parameters changes what the plug-in renders, under the conditions it needs to be heard:
// its module in use, a note held, a second note to glide to, its effect in a slot. Two instances get the same
// calls; for each index the second one alone gets a new value through setParameter, and their renders of
// the same phrase must then differ, where just before they were alike.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/chorus/CChorus.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/effects/phaser/CPhaser.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/CProgramParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/modulation/vmModulationChoices.h"
#include "engine/voice/osc/CVco.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr int kBlock = 256;
constexpr int kPhraseFrames = 8192;
constexpr int kSecondNoteFrame = 3072;
constexpr int kQuietFrames = 8192;
constexpr int kFirstNote = 52;
constexpr int kSecondNote = 71;
constexpr float kModeBipolar = 0.0f; // the units' " ~ "
constexpr float kModeUp = 2.0f;      // " + "
// The routing choices (the ids of the routing tables' entries).
constexpr float kOscToFilter1 = 0.0f;
constexpr float kOscToFilter2 = 8.0f;
constexpr float kOscToEffect[] = {2.0f, 3.0f, 7.0f};
constexpr float kOscToOutput = 4.0f;
constexpr float kFilterToOutput = 3.0f;
constexpr float kEffectToOutput[] = {1.0f, 0.0f, 0.0f};

void Set(CParamContainer& module, int id, float value)
{
    module.FindParameter(id)->SetValue(value);
}

// The unit of a parameter driven by one source, up from the parameter's value or around it.
void Drive(CModulationUnit& unit, int sourceId, float mode)
{
    unit.SetParameterValue(CModulationUnit::kSource1Id, static_cast<float>(sourceId));
    unit.SetParameterValue(CModulationUnit::kModeId, mode);
    unit.SetParameterValue(CModulationUnit::kAmountId, 1.0f);
}

// The sound every case starts from: oscillator 1 plays a saw into the output, gated by a short ADSR 1;
// nothing else sounds, modulates or sits in a slot.
void PrepareBase(CPlugIn& plugIn)
{
    CAdsr& adsr = *plugIn.GetAdsr(0);
    Set(adsr, CAdsr::kAttackId, adsr.FindParameter(CAdsr::kAttackId)->GetMinimum());
    Set(adsr, CAdsr::kDecayId, adsr.FindParameter(CAdsr::kDecayId)->GetMinimum());
    Set(adsr, CAdsr::kSustainId, adsr.FindParameter(CAdsr::kSustainId)->GetMaximum());
    Set(adsr, CAdsr::kReleaseId, adsr.FindParameter(CAdsr::kReleaseId)->GetMinimum());
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco& osc = *plugIn.GetOscillator(i);
        Set(osc, CVco::kOnOffId, i == 0 ? 1.0f : 0.0f);
        Set(osc, CVco::kWaveId, static_cast<float>(CVco::kWaveSaw));
        Set(osc, CVco::kOutputId, kOscToOutput);
        Set(osc, CVco::kAdsrId, 0.0f);
        Set(osc, CVco::kModTypeId, static_cast<float>(CVco::kModPwm));
        Set(osc, CVco::kMixTypeId, static_cast<float>(CVco::kMixNone));
        Set(osc, CVco::kShaperId, 0.0f);
        Set(osc, CVco::kGainId, 0.5f);
        for (int target : {CVco::kGainId, CVco::kTuneId})
            osc.GetUnit(target)->SetParameterValue(CModulationUnit::kSource1Id, 0.0f);
    }
    for (int i = 0; i < 2; ++i)
    {
        Set(*plugIn.GetFilter(i), CVcf::kTypeId, static_cast<float>(CVcf::kTypeOff));
        Set(*plugIn.GetFilter(i), CVcf::kOutputId, kFilterToOutput);
    }
    for (int i = 0; i < 3; ++i)
    {
        Set(*plugIn.GetEffectSlot(i), CEffectMgr::kTypeId, static_cast<float>(CEffectMgr::kTypeNone));
        Set(*plugIn.GetEffectSlot(i), CEffectMgr::kOutputId, kEffectToOutput[i]);
    }
}

// What a case needs besides the base, by the module its parameter belongs to.
using Prepare = std::function<void(CPlugIn&)>;

// An LFO driving oscillator 1's Tune as a square, so that PWM shapes it. Its own phase is the one state a
// case leaves behind in the second instance (a new pulse width or rate moves it on at another pace): synced
// to the tempo, it starts again at every note, except in the Rate's case, which runs free at its Rate (and
// comes last).
void PrepareLfo(CLfo& lfo, int id)
{
    Set(lfo, CLfo::kWaveId, static_cast<float>(CLfo::kWaveSquare));
    Set(lfo, CLfo::kRateId, 8.0f);
    Set(lfo, CLfo::kSyncId, id == CLfo::kRateId ? 0.0f : 1.0f);
}

Prepare PrepareFor(CPlugIn& plugIn, const CParameter& parameter)
{
    using namespace vmModulationIds;
    const CParamContainer* module = parameter.GetContainer();
    const int id = parameter.GetId();
    for (int i = 0; i < CPlugIn::kProgramParameterCount; ++i)
        if (module == static_cast<const CParamContainer*>(plugIn.GetProgramParameter(i)))
            return [i](CPlugIn& p)
            { Drive(*p.GetOscillator(0)->GetUnit(CVco::kGainId), kFirstProgramParameter + i, kModeUp); };
    for (int i = 0; i < kLfoCount; ++i)
        if (module == plugIn.GetLfo(i))
            return [i, id](CPlugIn& p)
            {
                PrepareLfo(*p.GetLfo(i), id);
                Drive(*p.GetOscillator(0)->GetUnit(CVco::kTuneId), kLfo[i], kModeBipolar);
            };
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
        if (module == plugIn.GetOscillator(i))
            return [i, id](CPlugIn& p)
            {
                CVco& osc = *p.GetOscillator(i);
                Set(*p.GetOscillator(0), CVco::kOnOffId, 0.0f);
                Set(osc, CVco::kOnOffId, 1.0f);
                if (id == CVco::kModDepthId)
                    Set(osc, CVco::kWaveId, static_cast<float>(CVco::kWaveSquare));
                // The second oscillator of a voice is heard as the modulator of a sine's FM.
                if (id == CVco::kHalfs2Id || id == CVco::kTune2Id)
                {
                    Set(osc, CVco::kWaveId, static_cast<float>(CVco::kWaveSine));
                    Set(osc, CVco::kModTypeId, static_cast<float>(CVco::kModFm));
                    Set(osc, CVco::kModDepthId, 0.5f);
                }
                if (id == CVco::kMixDepthId)
                    Set(osc, CVco::kMixTypeId, static_cast<float>(CVco::kMixMix));
            };
    for (int i = 0; i < 2; ++i)
        if (module == plugIn.GetFilter(i))
            return [i](CPlugIn& p)
            {
                Set(*p.GetOscillator(0), CVco::kOutputId, i == 0 ? kOscToFilter1 : kOscToFilter2);
                Set(*p.GetFilter(i), CVcf::kTypeId, static_cast<float>(CVcf::kTypeBandPass12));
            };
    for (int i = 0; i < 3; ++i)
    {
        CEffectMgr& slot = *plugIn.GetEffectSlot(i);
        const auto toSlot = [i](CPlugIn& p, int type)
        {
            Set(*p.GetOscillator(0), CVco::kOutputId, kOscToEffect[i]);
            Set(*p.GetEffectSlot(i), CEffectMgr::kTypeId, static_cast<float>(type));
        };
        if (module == &slot.GetPhaser()->GetLfo())
            return [i, id, toSlot](CPlugIn& p)
            {
                toSlot(p, CEffectMgr::kTypePhaser);
                PrepareLfo(p.GetEffectSlot(i)->GetPhaser()->GetLfo(), id);
            };
        if (module == slot.GetChorus()->GetLfo())
            return [toSlot](CPlugIn& p) { toSlot(p, CEffectMgr::kTypeChorus); };
        if (module == slot.GetFilter())
            return [i, toSlot](CPlugIn& p)
            {
                toSlot(p, CEffectMgr::kTypeFilter);
                Set(*p.GetEffectSlot(i)->GetFilter(), CVcf::kTypeId,
                    static_cast<float>(CVcf::kTypeBandPass12));
            };
    }
    return nullptr;
}

// The indices in host order, except that an LFO's Rate comes after the LFO's other parameters: a new rate
// leaves the second instance's LFO at another phase for good, which nothing after the Rate's case may hear.
std::vector<int> CaseOrder(const CParamContainerMgr& mgr)
{
    std::vector<int> order;
    for (int index = 0; index < mgr.GetAutomatableCount(); ++index)
        order.push_back(index);
    const auto rateLast = [&](int a, int b)
    {
        const CParameter* pA = mgr.GetAutomatableParameter(a);
        const CParameter* pB = mgr.GetAutomatableParameter(b);
        const auto isLfoRate = [](const CParameter* p)
        { return dynamic_cast<const CLfo*>(p->GetContainer()) != nullptr && p->GetId() == CLfo::kRateId; };
        if (pA->GetContainer() != pB->GetContainer())
            return a < b;
        return !isLfoRate(pA) && isLfoRate(pB);
    };
    std::stable_sort(order.begin(), order.end(), rateLast);
    return order;
}

struct Stereo
{
    std::vector<float> left = std::vector<float>(kPhraseFrames);
    std::vector<float> right = std::vector<float>(kPhraseFrames);
};

// Two instances that receive the same calls.
class Twins
{
public:
    Twins()
    {
        for (auto& plugIn : m_plugIns)
        {
            plugIn = testsupport::MakePlugIn(false);
            testsupport::ApplySampleRate(*plugIn, kRate);
            plugIn->resume();
        }
    }
    CPlugIn& A() { return *m_plugIns[0]; }
    CPlugIn& B() { return *m_plugIns[1]; }
    void Both(const std::function<void(CPlugIn&)>& call)
    {
        call(A());
        call(B());
    }

    // All notes released, the voices and effects silent again and every parameter at its value.
    void Quiet()
    {
        Both(
            [this](CPlugIn& p)
            {
                Send(p, 0xB0, 123, 0);
                for (int done = 0; done < kQuietFrames; done += kBlock)
                    Render(p, nullptr, done, kBlock);
                p.suspend();
                p.resume();
            });
    }

    // The phrase: the first note, the second beside it, both held; the largest difference of the two
    // renders against the largest level of the first.
    double PlayPhraseAndCompare()
    {
        Both(
            [this](CPlugIn& p)
            {
                Stereo& out = &p == &A() ? m_outA : m_outB;
                Send(p, 0x90, kFirstNote, 100);
                for (int done = 0; done < kPhraseFrames; done += kBlock)
                {
                    if (done == kSecondNoteFrame)
                        Send(p, 0x90, kSecondNote, 100);
                    Render(p, &out, done, kBlock);
                }
            });
        double difference = 0.0;
        double level = 0.0;
        for (int i = 0; i < kPhraseFrames; ++i)
        {
            difference = std::max({difference, std::fabs(double(m_outA.left[i]) - m_outB.left[i]),
                                   std::fabs(double(m_outA.right[i]) - m_outB.right[i])});
            level = std::max({level, std::fabs(double(m_outA.left[i])), std::fabs(double(m_outA.right[i]))});
        }
        return level > 0.0 ? difference / level : -1.0;
    }

private:
    static void Send(CPlugIn& p, int status, int data1, int data2)
    {
        miditest::HostEvents events;
        events.Midi(0, status, data1, data2);
        p.processEvents(events.Get());
    }
    static void Render(CPlugIn& p, Stereo* pOut, int at, int frames)
    {
        static std::vector<float> scratch(2 * kBlock);
        float* outputs[2] = {pOut != nullptr ? pOut->left.data() + at : scratch.data(),
                             pOut != nullptr ? pOut->right.data() + at : scratch.data() + kBlock};
        p.processReplacing(nullptr, outputs, frames);
    }

    std::unique_ptr<CPlugIn> m_plugIns[2];
    Stereo m_outA;
    Stereo m_outB;
};
} // namespace

TEST(CPlugInHostParameters, EachOfTheHostsParametersChangesTheSoundWhereItIsInUse)
{
    Twins twins;
    const CParamContainerMgr& mgr = *twins.A().GetParamContainerMgr();
    const int count = twins.A().GetDescriptor().m_numParams;
    ASSERT_EQ(count, mgr.GetAutomatableCount());
    for (int index : CaseOrder(mgr))
    {
        const CParameter& parameter = *mgr.GetAutomatableParameter(index);
        const std::string what = "index " + std::to_string(index) + ": container " +
                                 std::to_string(parameter.GetContainer()->GetId()) + ", " +
                                 parameter.GetName();
        SCOPED_TRACE(what);
        const Prepare prepare = PrepareFor(twins.A(), parameter);
        ASSERT_TRUE(prepare != nullptr);
        twins.Both(PrepareBase);
        twins.Both(prepare);
        twins.Quiet();
        const double alike = twins.PlayPhraseAndCompare();
        twins.Quiet();
        const float value = twins.B().getParameter(index);
        twins.B().setParameter(index, value < 0.5f ? value + 0.4f : value - 0.4f);
        const double changed = twins.PlayPhraseAndCompare();
        EXPECT_LT(alike, 1e-6);
        EXPECT_GT(changed, 1e-2);
        // Back to the first's value for the next index.
        CParameter* inB = twins.B().GetParamContainerMgr()->GetAutomatableParameter(index);
        inB->SetValue(parameter.GetValue());
    }
}
