#pragma once
// Shared pieces of the modulation tests: a source with settable values, a small module with four
// modulation targets that goes out of use like an LFO, and the source and target choice lists over them.

#include "engine/core/events/CSchedulable.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CModulationSourceList.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/CModulationSource.h"
#include "engine/modulation/CModulationTarget.h"
#include "engine/modulation/CModulationTargetMgr.h"

#include <memory>
#include <vector>

namespace modtest
{

// Publishes a mono value and, once MakePolyphonic ran, one value per voice.
class ValueSource : public CModulationSource
{
public:
    explicit ValueSource(CAEEnv* pEnv = nullptr, bool registered = false)
        : CModulationSource(pEnv, registered)
    {
        PublishMono(&mono);
    }
    void MakePolyphonic()
    {
        for (int v = 0; v < kMaxVoices; ++v)
            PublishVoice(v, &voices[v]);
    }

    float mono = 0.0f;
    float voices[kMaxVoices] = {};
    std::vector<bool> inUseChanges;

protected:
    void OnInUseChanged(bool inUse) override { inUseChanges.push_back(inUse); }
};

// An LFO-like module: its output is a registered source, four of its parameters are targets, it owns an
// output channel (voice -1) plus any voice channels asked for, and it ticks only while in use.
class FakeLfo : public CParamContainer,
                public CModulationSource,
                public CModulationTargetMgr,
                public CSchedulable
{
public:
    static constexpr int kRate = 1;
    static constexpr int kPwm = 4;
    static constexpr int kGlide = 17;
    static constexpr int kStepRate = 18;

    FakeLfo(CAEEnv* pEnv, int containerId, int voiceChannels = 0)
        : CParamContainer(pEnv, containerId, "FakeLfo", g_layoutAllParameters), CModulationSource(pEnv, true),
          CModulationTargetMgr(pEnv, this)
    {
        AddTarget(MakeParameter(kRate, "Rate", 1.0f, 20.0f));
        AddTarget(MakeParameter(kPwm, "PWM", 0.5f, 1.0f));
        AddTarget(MakeParameter(kStepRate, "Step Rate", 0.0f, 40.0f));
        AddTarget(MakeParameter(kGlide, "Glide", 0.0f, 250.0f));
        MakeParameter(2, "Wave", 0.0f, 10.0f); // not a target
        channels.push_back(std::make_unique<CModulationTargetMgrChannel>(this, -1, kKindVoice));
        for (int v = 0; v < voiceChannels; ++v)
            channels.push_back(std::make_unique<CModulationTargetMgrChannel>(this, v, kKindVoice));
        PublishMono(&output);
        pEnv->GetScheduler()->AddSchedulable(this, kSchedRate1Ms, true);
    }
    ~FakeLfo() override
    {
        if (GetScheduler() != nullptr)
            GetScheduler()->RemoveSchedulable(this);
        channels.clear();
    }

    void Tick(int) override
    {
        if (active)
            ++work;
    }

    CModulationTarget* Record(int id, int channel = 0) const { return channels[channel]->FindTarget(id); }

    float output = 0.5f;
    bool active = true;
    int work = 0;
    std::vector<std::unique_ptr<CModulationTargetMgrChannel>> channels;

protected:
    void OnInUseChanged(bool inUse) override
    {
        CParamContainer::SetEnabled(inUse);
        CModulationTargetMgr::SetEnabled(inUse);
        active = inUse;
    }

private:
    CParameter* MakeParameter(int id, const char* name, float value, float maximum)
    {
        auto* pParameter = new CParameter(this, PAR_STORE_PROGRAM, 0, id, name, value);
        pParameter->SetRange(0.0f, maximum);
        return pParameter;
    }
};

// A module that is always in use (a filter, say) with one target, "Cutoff", and voice channels.
class FakeModule : public CParamContainer, public CModulationTargetMgr
{
public:
    static constexpr int kCutoff = 3;

    FakeModule(CAEEnv* pEnv, int containerId, int voiceChannels)
        : CParamContainer(pEnv, containerId, "FakeModule", g_layoutAllParameters), CModulationTargetMgr(pEnv)
    {
        cutoff = new CParameter(this, PAR_STORE_PROGRAM, 0, kCutoff, "Cutoff", 0.5f);
        // The owner's unit declares the target; channels come later, with the voices.
        m_voiceChannels = voiceChannels;
    }
    ~FakeModule() override { channels.clear(); }

    void CreateChannels()
    {
        for (int v = 0; v < m_voiceChannels; ++v)
            channels.push_back(std::make_unique<CModulationTargetMgrChannel>(this, v, kKindVoice));
    }
    CModulationTarget* Record(int voice) const { return channels[voice]->FindTarget(kCutoff); }

    CParameter* cutoff;
    std::vector<std::unique_ptr<CModulationTargetMgrChannel>> channels;

private:
    int m_voiceChannels;
};

} // namespace modtest
