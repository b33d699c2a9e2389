#pragma once
// The time information the standalone host gives the engine (audioMasterGetTime): a fixed tempo of 120 and
// 4/4, the transport stopped, positions advanced by the audio thread after every block. It follows the
// driver's rate: computed for 44100 Hz, the song position would run 8.8 % fast at 48 kHz.
//
// Written and read on the audio thread only (the engine asks for it inside processReplacing), except Reset,
// which the main thread calls before the audio thread starts.
//
// The audio system owns the one whose positions run; it makes it current while it exists, so that the engine
// proxy's host callback answers with it without knowing the audio system.

#include "platform/vst/VstAbi.h"

#include <atomic>

struct CHostTimeInfo
{
    static constexpr double kTempo = 120.0;

    vst::VstTimeInfo info{};
    double quarterNotesPerSample = 0.0;

    CHostTimeInfo() { Reset(); }

    // Main thread, when the audio system is made and deleted; read on any thread (the audio thread's host
    // calls). Null while there is no audio system.
    static void SetCurrent(CHostTimeInfo* timeInfo) { s_pCurrent.store(timeInfo); }
    static CHostTimeInfo* Current() { return s_pCurrent.load(); }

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

private:
    static inline std::atomic<CHostTimeInfo*> s_pCurrent{nullptr};
};
