/*
 * Records what voices do to their channels without producing any sound. A module hands out a
 * channel each time it is asked and keeps it, so a test can give the module to the voice manager
 * and later look up the same channel by voice number. Note events become log text, while render
 * counts, wheel state and oscillator links stay in public fields that tests read directly. Control
 * also flows back: ending a release or a fade by hand calls the listener set on that channel. The
 * log is held by reference, so it must outlive modules and channels.
 */
#pragma once
// Stand-ins for the modules that plug into the voices: each per-voice channel writes what the voice asks
// of it into a shared log ("v3 adsr0 on 60"), so tests can follow notes through the voice manager. The
// ADSR and filter channels can be told to end their release or fade-out as the real ones would.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/dsp/CVoiceChannels.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace voicetest
{

using Log = std::vector<std::string>;

class FakeChannelBase
{
public:
    FakeChannelBase(Log& log, int voice, const char* kind, int index) : m_log(log), m_voice(voice)
    {
        // The prefix is built once and ends in a space: voice 3, "adsr", 0 gives "v3 adsr0 ".
        // Tests compare whole entries, so a change here breaks their expected strings.
        std::snprintf(m_name, sizeof(m_name), "v%d %s%d ", voice, kind, index);
    }
    int GetVoice() const { return m_voice; }

protected:
    // Takes printf arguments, so the format must match their types. Text beyond 95 characters is
    // cut off.
    template <typename... Args> void Write(const char* format, Args... args)
    {
        char text[96];
        std::snprintf(text, sizeof(text), format, args...);
        m_log.push_back(m_name + std::string(text));
    }

private:
    Log& m_log;
    int m_voice;
    char m_name[32];
};

class FakeAdsrChannel : public CVoiceAdsrChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void NoteOn(int note, int, bool, int) override { Write("on %d", note); }
    void NoteOff(int note, bool held, int, int, int) override
    {
        Write("off %d%s", note, held ? " held" : "");
    }
    void AllNotesOff() override { Write("alloff"); }
    void SetStateListener(CChannelStateListener* pListener) override { m_pListener = pListener; }
    CChannelStateListener* GetStateListener() const override { return m_pListener; }
    float GetOutput() const override { return 0.0f; }
    // Steps are counted, not logged, so rendering adds no entries to a log that tests compare as a
    // whole.
    void Step() override
    {
        ++m_steps;
        if (m_endAtNextStep)
        {
            // Cleared before the report, so one request ends one release and a further Step does
            // not report again.
            m_endAtNextStep = false;
            EndRelease();
        }
    }
    // The release has reached zero.
    void EndRelease()
    {
        // An ADSR that gates no oscillator has no listener, and ending its release then does
        // nothing.
        if (m_pListener != nullptr)
            m_pListener->OnChannelStateChanged();
    }
    int m_steps = 0;
    // The release ends inside the next Step, as it does while the voice renders.
    bool m_endAtNextStep = false;

private:
    CChannelStateListener* m_pListener = nullptr;
};

class FakeFilterChannel : public CVoiceFilterChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void NoteOn(int note, int, bool, int) override { Write("on %d", note); }
    void SetFadeOutListener(CVcfFadeOutListener* pListener) override { m_pListener = pListener; }
    // Normally the fade stays open until the test calls EndFade, which leaves room to check that
    // the voice still renders or to start a new note first. With m_silentAlready the listener is
    // called before this returns.
    void StartFadeOut() override
    {
        Write("fade");
        m_fading = true;
        if (m_silentAlready)
            EndFade();
    }
    // Drops a running fade without telling the listener, unlike EndFade.
    void Silence() override
    {
        Write("silence");
        m_fading = false;
    }
    void ClearInput() override {}
    void Process() override { ++m_ticks; }
    // The fade-out has reached silence.
    void EndFade()
    {
        // The flag falls before the listener runs, so the callback already sees the fade as over.
        // A listener must have been set. The report is sent even when no fade is running, and
        // NoteOn leaves the flag alone, so a test can deliver a late report to a voice that has
        // taken a new note.
        m_fading = false;
        m_pListener->OnFadeOut();
    }
    bool m_fading = false;
    // Reports the fade-out at once, as a filter that is not in use does.
    bool m_silentAlready = false;
    int m_ticks = 0;

private:
    CVcfFadeOutListener* m_pListener = nullptr;
};

class FakeOscillatorChannel : public CVoiceOscillatorChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void NoteOn(float freqHz, float, bool wasFree) override
    {
        // Frequencies are rounded to whole hertz: note 60 at 261.63 Hz is logged as "on 262".
        Write("on %.0f%s", freqHz, wasFree ? " fresh" : " sounding");
    }
    // The log names the old frequency first, the reverse of the parameter order: Glide(262, 330)
    // writes "glide 330>262".
    void Glide(float newFreqHz, float oldFreqHz) override { Write("glide %.0f>%.0f", oldFreqHz, newFreqHz); }
    void Clear() override { Write("clear"); }
    void SetWheelActive(bool active) override { m_wheel = active; }
    void SetAmplitudeAdsr(CVoiceAdsrChannel* pAdsr) override { m_pAdsr = pAdsr; }
    void SetNextChannel(CVoiceOscillatorChannel* pNext) override { m_pNext = pNext; }
    void Process() override { ++m_ticks; }
    bool m_wheel = false;
    CVoiceAdsrChannel* m_pAdsr = nullptr;
    CVoiceOscillatorChannel* m_pNext = nullptr;
    int m_ticks = 0;
};

class FakeEnvelopeChannel : public CVoiceEnvelopeChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void NoteOn(int note, int, bool wasFree, int) override
    {
        Write("on %d%s", note, wasFree ? " fresh" : "");
    }
    void NoteOff(int note, bool, int, int, int) override { Write("off %d", note); }
    void AllNotesOff() override { Write("alloff"); }
    void Tick() override {}
};

class FakeSequencePlayer : public CVoiceSequencePlayer, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    // Velocity arrives as a fraction: MIDI velocity 100 is 100 / 127, logged as "on 0.787".
    void NoteOn(float velocity) override { Write("on %.3f", velocity); }
    void NoteOff(bool held) override { Write("off%s", held ? " held" : ""); }
    void Reset() override { Write("reset"); }
    void Tick() override {}
};

class FakeKeyboardChannel : public CVoiceKeyboardChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void NoteOn(int note, int velocity, bool, int) override { Write("on %d %d", note, velocity); }
    void NoteOff(int note, bool held, int heldNote, int, int) override
    {
        // Note 64 released with 60 still held writes "off 64 held 60"; the last number is written
        // even when held is false.
        Write("off %d%s %d", note, held ? " held" : "", heldNote);
    }
    void Reset() override { Write("reset"); }
};

class FakeRandomChannel : public CVoiceRandomChannel, public FakeChannelBase
{
public:
    using FakeChannelBase::FakeChannelBase;
    void Next() override { Write("next"); }
    void Reset() override { Write("reset"); }
};

// A module of one kind: creates and owns one fake channel per voice.
template <typename TInterface, typename TFake, typename TBase = CVoiceChannelSource<TInterface>>
class FakeModule : public TBase
{
public:
    FakeModule(Log& log, const char* kind, int index) : m_log(log), m_kind(kind), m_index(index) {}
    TInterface* CreateVoiceChannel(int voice) override
    {
        // The fakes inherit the constructor of FakeChannelBase, which fixes this argument list.
        // Each channel has its own allocation, so the returned pointer stays valid as the vector
        // grows, until the module is destroyed.
        m_channels.push_back(std::make_unique<TFake>(m_log, voice, m_kind, m_index));
        return m_channels.back().get();
    }
    // Looks up by order of creation, so voices must be created as 0, 1, 2 and so on. If voice 0 is
    // requested again, the new channel goes to the end and this still returns the first one. An
    // index past the end throws.
    TFake& Channel(int voice) { return *m_channels.at(voice); }

private:
    Log& m_log;
    const char* m_kind;
    int m_index;
    std::vector<std::unique_ptr<TFake>> m_channels;
};

// An oscillator module with its "On/Off" and "ADSR" parameters (ADSR -1 = none, 0..4).
class FakeOscillatorModule
    : public FakeModule<CVoiceOscillatorChannel, FakeOscillatorChannel, CVoiceOscillatorModule>
{
public:
    // adsr and on are starting values: 0 and 1 give an oscillator that is on and gated by the
    // first ADSR.
    FakeOscillatorModule(CAEEnv* pEnv, Log& log, int index, float adsr, float on)
        : FakeModule(log, "osc", index), m_container(pEnv, -1, "Osc", g_layoutAllParameters)
    {
        m_pOnOff = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, kParamOnOff, "On/Off", on);
        m_pAdsr = new CParameter(&m_container, PAR_STORE_PROGRAM, 0, kParamAdsr, "ADSR", adsr);
        m_pAdsr->SetRange(-1.0f, 4.0f);
    }
    CParameter* GetAdsrParameter() override { return m_pAdsr; }
    CParameter* GetOnOffParameter() override { return m_pOnOff; }

private:
    CParamContainer m_container;
    CParameter* m_pOnOff;
    CParameter* m_pAdsr;
};

using FakeAdsrModule = FakeModule<CVoiceAdsrChannel, FakeAdsrChannel>;
using FakeFilterModule = FakeModule<CVoiceFilterChannel, FakeFilterChannel>;
using FakeEnvelopeModule = FakeModule<CVoiceEnvelopeChannel, FakeEnvelopeChannel>;
using FakeSequencerModule = FakeModule<CVoiceSequencePlayer, FakeSequencePlayer>;
using FakeKeyboardModule = FakeModule<CVoiceKeyboardChannel, FakeKeyboardChannel>;
using FakeRandomModule = FakeModule<CVoiceRandomChannel, FakeRandomChannel>;

} // namespace voicetest
