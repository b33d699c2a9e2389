#pragma once
// The time information the standalone host gives the engine (audioMasterGetTime): a fixed tempo of 120 and
// 4/4, the transport stopped, positions advanced by the audio thread after every block. It follows the
// driver's rate: computed for 44100 Hz, the song position would run 8.8 % fast at 48 kHz.
//
// Written and read on the audio thread only (the engine asks for it inside processReplacing), except Reset,
// which the main thread calls before the audio thread starts.

#include "platform/vst/VstAbi.h"

struct CHostTimeInfo
{
    static constexpr double kTempo = 120.0;

    vst::VstTimeInfo info{};
    double quarterNotesPerSample = 0.0;

    CHostTimeInfo() { Reset(); }

    void Reset()
    {
        info = vst::VstTimeInfo{};
        info.tempo = kTempo;
        info.timeSigNumerator = 4;
        info.timeSigDenominator = 4;
        info.flags = vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstTimeSigValid;
        SetSampleRate(44100.0);
    }
    void SetSampleRate(double rateHz)
    {
        info.sampleRate = rateHz;
        quarterNotesPerSample = info.tempo / 60.0 / rateHz;
    }
    void Rewind()
    {
        info.samplePos = 0.0;
        info.nanoSeconds = 0.0;
        info.ppqPos = 0.0;
        info.barStartPos = 0.0;
    }
    void Advance(long frames)
    {
        info.samplePos += static_cast<double>(frames);
        info.ppqPos += static_cast<double>(frames) * quarterNotesPerSample;
    }
};
