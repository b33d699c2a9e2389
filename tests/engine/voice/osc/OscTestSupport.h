#pragma once
// An instance whose oscillators play straight into the output bus, and the rendering of notes through the
// plug-in's block loop, for the tests that measure the oscillators' sound.

#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/CChannelMgr.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/osc/CVco.h"
#include "engine/voice/vmOutputBus.h"

#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <memory>
#include <vector>

namespace osctest
{

struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;
};

class OscPlugIn
{
public:
    // Oscillator 1 on, straight to "Output", not enveloped, in tune without detune; oscillators 2 and 3 off.
    explicit OscPlugIn(float rateHz = 44100.0f) : m_plugIn(testsupport::MakePlugIn(false))
    {
        testsupport::ApplySampleRate(*m_plugIn, rateHz);
        m_plugIn->resume();
        Global(CGlobalParamMgr::kDetuneId, 0.0f);
        // "Pitch" is a global setting that an earlier instance of the test process may have saved.
        Global(CGlobalParamMgr::kPitchId, 1.0f);
        for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
        {
            Set(i, CVco::kOnOffId, i == 0 ? 1.0f : 0.0f);
            Set(i, CVco::kOutputId, static_cast<float>(CVco::kOutputBus));
            Set(i, CVco::kAdsrId, -1.0f);
        }
    }

    CPlugIn& PlugIn() { return *m_plugIn; }
    CVco& Osc(int index) { return *m_plugIn->GetOscillator(index); }
    float Rate() { return m_plugIn->GetSampleRateInfo().GetSampleRate(); }

    void Set(int osc, int id, float value) { Osc(osc).SetParameterValue(id, value); }
    void Global(int id, float value) { m_plugIn->GetGlobalParams()->SetParameterValue(id, value); }

    void NoteOn(int note, int velocity = 100) { Send(0x90, note, velocity); }
    void NoteOff(int note) { Send(0x80, note, 0); }

    // Renders frames through processReplacing in host blocks of 512.
    Stereo Render(int frames)
    {
        Stereo out;
        out.left.resize(static_cast<std::size_t>(frames));
        out.right.resize(static_cast<std::size_t>(frames));
        for (int done = 0; done < frames;)
        {
            const int block = std::min(512, frames - done);
            float* outputs[2] = {out.left.data() + done, out.right.data() + done};
            m_plugIn->processReplacing(nullptr, outputs, block);
            done += block;
        }
        return out;
    }
    std::vector<float> RenderLeft(int frames) { return Render(frames).left; }

    // Renders ticks of the voices alone into the bus block, ahead of master gain and high pass.
    Stereo RenderVoices(int ticks)
    {
        if (m_eventsPending)
            Flush();
        Stereo out;
        vmSampleBlock& bus = m_plugIn->GetOutputBus()->GetBusBlock();
        for (int t = 0; t < ticks; ++t)
        {
            m_plugIn->GetOutputBus()->ClearInput();
            m_plugIn->GetPolySynth()->ProcessVoices();
            out.left.insert(out.left.end(), bus.GetLeft(), bus.GetLeft() + bus.GetSamplesPerTick());
            out.right.insert(out.right.end(), bus.GetRight(), bus.GetRight() + bus.GetSamplesPerTick());
        }
        return out;
    }

    // Lets queued MIDI events reach the voices (one tick through the block loop).
    void Flush()
    {
        m_eventsPending = false;
        Render(m_plugIn->GetSampleRateInfo().GetSamplesPerTick() + 1);
    }

private:
    void Send(int status, int data1, int data2)
    {
        miditest::HostEvents events;
        events.Midi(0, status, data1, data2);
        m_plugIn->processEvents(events.Get());
        m_eventsPending = true;
    }

    std::unique_ptr<CPlugIn> m_plugIn;
    bool m_eventsPending = false;
};

} // namespace osctest
