#pragma once
// What a voice plugs in: the per-voice channel of every module that plays per voice, seen through the few
// operations the voice calls on it, and the modules that create those channels. The oscillator, filter,
// ADSR, spline-envelope, sequencer, keyboard and random-source modules implement them; a voice keeps at
// most a fixed number of each, so its lists never grow on the audio thread.
//
// Threads: channels are created on the host's thread while the plug-in builds its voices; every other call
// comes from the audio thread, or under the environment's program lock (all-notes-off, re-wiring).

#include "engine/core/services/vmFixedList.h"

class CParameter;

// Told when a voice's gating envelope has ended (the voice hears it from its ADSR channels, the manager
// from its voices). Audio thread.
class CChannelStateListener
{
public:
    virtual ~CChannelStateListener() = default;
    virtual void OnChannelStateChanged() = 0;
};

// Told by a filter channel when its fade-out has reached silence. Audio thread.
class CVcfFadeOutListener
{
public:
    virtual ~CVcfFadeOutListener() = default;
    virtual void OnFadeOut() = 0;
};

// A list of at most N pointers, filled while the voices are built. A full list refuses further entries and
// counts them.
template <typename T, int N> class vmFixedPtrList
{
public:
    static constexpr int kCapacity = N;

    bool Add(T* pItem) { return pItem != nullptr && m_items.Add(pItem); }
    int GetCount() const { return m_items.GetCount(); }
    int GetRefusedCount() const { return m_items.GetDroppedCount(); }
    T* Get(int index) const { return index >= 0 && index < m_items.GetCount() ? m_items[index] : nullptr; }
    T* const* begin() const { return m_items.begin(); }
    T* const* end() const { return m_items.end(); }

private:
    vmFixedList<T*, N> m_items;
};

class CVoiceAdsrChannel;

// Oscillator channel: plays the voice's note and adds its tick into the target its module's output selects.
class CVoiceOscillatorChannel
{
public:
    virtual ~CVoiceOscillatorChannel() = default;
    // voiceWasFree: the voice was silent, so the oscillator starts afresh instead of gliding on.
    virtual void NoteOn(float freqHz, float previousFreqHz, bool voiceWasFree) = 0;
    // Legato: from the released key's frequency to the key still held.
    virtual void Glide(float newFreqHz, float oldFreqHz) = 0;
    // Ramps the gain to 0 and restarts from there at the next note.
    virtual void Clear() = 0;
    // Whether the pitch wheel bends this voice.
    virtual void SetWheelActive(bool active) = 0;
    // The ADSR whose level envelopes the oscillator; null for none (the level is not enveloped).
    virtual void SetAmplitudeAdsr(CVoiceAdsrChannel* pAdsr) = 0;
    // The same oscillator's channel of the next voice (null after the last).
    virtual void SetNextChannel(CVoiceOscillatorChannel* pNext) = 0;
    virtual void Process() = 0;
};

// Filter channel: filters what the voice's oscillators add into its input block.
class CVoiceFilterChannel
{
public:
    virtual ~CVoiceFilterChannel() = default;
    virtual void NoteOn(int note, int velocity, bool firstNote, int source) = 0;
    // Who hears that a fade-out has reached silence.
    virtual void SetFadeOutListener(CVcfFadeOutListener* pListener) = 0;
    // Fades out and then calls the listener (at once when the channel is inactive).
    virtual void StartFadeOut() = 0;
    // Forgets the sound it was filtering, fading or not, without a report: the voice is being reset.
    virtual void Silence() = 0;
    virtual void ClearInput() = 0;
    virtual void Process() = 0;
    // The ticks of the same filter of several voices, pFilters[0] (this channel) first and the others in
    // turn, or together where the channel can do so with the same result.
    virtual void ProcessGroup(CVoiceFilterChannel* const* pFilters, int count)
    {
        for (int i = 0; i < count; ++i)
            pFilters[i]->Process();
    }
};

// ADSR channel: an envelope started by the voice's notes; a gating one tells its state listener when its
// release has ended.
class CVoiceAdsrChannel
{
public:
    virtual ~CVoiceAdsrChannel() = default;
    virtual void NoteOn(int note, int velocity, bool firstNote, int source) = 0;
    virtual void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) = 0;
    virtual void AllNotesOff() = 0;
    virtual void SetStateListener(CChannelStateListener* pListener) = 0;
    virtual CChannelStateListener* GetStateListener() const = 0;
    virtual void Step() = 0;
    // The envelope's level 0..1 for this tick (ramped from tick to tick), which an oscillator it gates
    // multiplies its gain by.
    virtual float GetOutput() const = 0;
};

// Spline-envelope channel.
class CVoiceEnvelopeChannel
{
public:
    virtual ~CVoiceEnvelopeChannel() = default;
    virtual void NoteOn(int note, int velocity, bool voiceWasFree, int source) = 0;
    virtual void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) = 0;
    virtual void AllNotesOff() = 0;
    virtual void Tick() = 0;
};

// Sequence player of one step sequencer for this voice.
class CVoiceSequencePlayer
{
public:
    virtual ~CVoiceSequencePlayer() = default;
    // velocity 0..1.
    virtual void NoteOn(float velocity) = 0;
    virtual void NoteOff(bool notesStillHeld) = 0;
    virtual void Reset() = 0;
    virtual void Tick() = 0;
};

// The keyboard source's values (note, velocity) for this voice.
class CVoiceKeyboardChannel
{
public:
    virtual ~CVoiceKeyboardChannel() = default;
    virtual void NoteOn(int note, int velocity, bool firstNote, int source) = 0;
    virtual void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source) = 0;
    virtual void Reset() = 0;
};

// A random source's value for this voice, drawn anew at each note.
class CVoiceRandomChannel
{
public:
    virtual ~CVoiceRandomChannel() = default;
    virtual void Next() = 0;
    virtual void Reset() = 0;
};

// A module that creates one channel per voice; the module owns the channels it creates. Null when it has
// no channel for that voice (a module holds at most 16).
template <typename TChannel> class CVoiceChannelSource
{
public:
    virtual ~CVoiceChannelSource() = default;
    virtual TChannel* CreateVoiceChannel(int voice) = 0;
};

// An oscillator module also tells the voices which ADSR gates it and whether it is on.
class CVoiceOscillatorModule : public CVoiceChannelSource<CVoiceOscillatorChannel>
{
public:
    // Parameter ids that re-wire the voices when they change.
    static constexpr int kParamOnOff = 13;
    static constexpr int kParamAdsr = 15;

    // "ADSR": -1 for none, 0..4 for ADSR 1..5.
    virtual CParameter* GetAdsrParameter() = 0;
    // "On/Off": on above 0.5.
    virtual CParameter* GetOnOffParameter() = 0;
};

// The modules the voices take their channels from, in the plug-in's order. Any list may be empty.
struct CPolySynthModules
{
    static constexpr int kMaxOscillators = 3;
    static constexpr int kMaxFilters = 2;
    static constexpr int kMaxSequencers = 5;
    static constexpr int kMaxAdsrs = 5;
    static constexpr int kMaxEnvelopes = 5;
    static constexpr int kMaxRandomSources = 5;

    CVoiceChannelSource<CVoiceKeyboardChannel>* pKeyboard = nullptr;
    vmFixedPtrList<CVoiceOscillatorModule, kMaxOscillators> oscillators;
    vmFixedPtrList<CVoiceChannelSource<CVoiceFilterChannel>, kMaxFilters> filters;
    vmFixedPtrList<CVoiceChannelSource<CVoiceSequencePlayer>, kMaxSequencers> sequencers;
    vmFixedPtrList<CVoiceChannelSource<CVoiceAdsrChannel>, kMaxAdsrs> adsrs;
    vmFixedPtrList<CVoiceChannelSource<CVoiceEnvelopeChannel>, kMaxEnvelopes> envelopes;
    vmFixedPtrList<CVoiceChannelSource<CVoiceRandomChannel>, kMaxRandomSources> randomSources;
};
