#pragma once

#include "engine/core/events/vmEventListener.h"

class CSampleRateInfo;

// Base of what depends on the sample rate (the environment's DSP tables, the output bus's high pass):
// registers with the sample-rate record for its lifetime and hands each new rate to OnSampleRateChanged. The
// record calls it on the thread that applies a new rate, which is the audio thread between blocks; tables
// are rebuilt in place there.
class vmSampleRateFollower : public vmEventListener
{
public:
    explicit vmSampleRateFollower(CSampleRateInfo& rateInfo);
    ~vmSampleRateFollower() override;

    vmSampleRateFollower(const vmSampleRateFollower&) = delete;
    vmSampleRateFollower& operator=(const vmSampleRateFollower&) = delete;

    // Answers 0 for every event, so that other listeners of the record hear it too.
    int OnEvent(int event, int value, void* sender) override;

protected:
    virtual void OnSampleRateChanged(const CSampleRateInfo& rateInfo) = 0;
    const CSampleRateInfo& GetSampleRateInfo() const { return m_rateInfo; }

private:
    CSampleRateInfo& m_rateInfo;
};
