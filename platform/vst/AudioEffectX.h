#pragma once
// The VST 2.x extension of AudioEffect: dispatcher opcodes 25..79 (events, pins, plug-in information, MIDI
// programs, speaker arrangements, offline processing), the synth and tail flags, and the host calls for
// MIDI, time information, display refresh and edit gestures. Like its base it knows nothing of the
// synthesizer; the defaults answer "not supported".
//
// Ownership and threads as AudioEffect. getTimeInfo is called on the audio thread; the rest on the host's
// GUI thread.

#include "platform/vst/AudioEffect.h"

// Records of the format that only pass through this layer by pointer; their layout lives with the code that
// fills or reads them.
namespace vst
{
struct VstAudioFile;
struct VstOfflineTask;
struct VstParameterProperties;
struct VstPatchChunkInfo;
struct VstSpeakerArrangement;
struct VstVariableIo;
struct MidiProgramName;
struct MidiProgramCategory;
struct MidiKeyName;
} // namespace vst

class AudioEffectX : public AudioEffect
{
public:
    static constexpr vst::int32 kVstVersion = 2400;

    AudioEffectX(vst::audioMasterCallback hostCallback, vst::int32 numPrograms, vst::int32 numParams);

    // Opcodes 25..79; the rest go to AudioEffect::dispatcher.
    vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                           float opt) override;

    // Offline processing (not supported).
    virtual bool offlineNotify(vst::VstAudioFile* /*files*/, vst::int32 /*numFiles*/, bool /*start*/)
    {
        return false;
    }
    virtual bool offlinePrepare(vst::VstOfflineTask* /*tasks*/, vst::int32 /*count*/) { return false; }
    virtual bool offlineRun(vst::VstOfflineTask* /*tasks*/, vst::int32 /*count*/) { return false; }

    // Host's transport and tempo for the current block, or null when the host gives none (or there is no
    // host). filter is a mask of VstTimeInfoFlags naming the fields wanted.
    virtual vst::VstTimeInfo* getTimeInfo(vst::int32 filter);
    // Events for the next processReplacing call; answers 1 when they were taken.
    virtual vst::int32 processEvents(vst::VstEvents* /*events*/) { return 0; }

    // Parameters and programs.
    virtual bool canParameterBeAutomated(vst::int32 /*index*/) { return true; }
    virtual bool string2parameter(vst::int32 /*index*/, char* /*text*/) { return false; }
    virtual bool getParameterProperties(vst::int32 /*index*/, vst::VstParameterProperties* /*properties*/)
    {
        return false;
    }
    // Tell the host the user grabs and lets go of a parameter's control; true when the host took it.
    virtual bool beginEdit(vst::int32 index);
    virtual bool endEdit(vst::int32 index);
    virtual bool getProgramNameIndexed(vst::int32 /*category*/, vst::int32 /*index*/, char* /*text*/)
    {
        return false;
    }
    virtual bool beginSetProgram() { return false; }
    virtual bool endSetProgram() { return false; }
    virtual vst::int32 beginLoadBank(vst::VstPatchChunkInfo* /*info*/) { return 0; }
    virtual vst::int32 beginLoadProgram(vst::VstPatchChunkInfo* /*info*/) { return 0; }

    // Connections and configuration.
    virtual bool getInputProperties(vst::int32 /*index*/, vst::VstPinProperties* /*properties*/)
    {
        return false;
    }
    virtual bool getOutputProperties(vst::int32 /*index*/, vst::VstPinProperties* /*properties*/)
    {
        return false;
    }
    virtual bool setSpeakerArrangement(vst::VstSpeakerArrangement* /*pluginInput*/,
                                       vst::VstSpeakerArrangement* /*pluginOutput*/)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(vst::VstSpeakerArrangement** pluginInput,
                                       vst::VstSpeakerArrangement** pluginOutput);
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setPanLaw(vst::int32 /*type*/, float /*value*/) { return false; }
    virtual bool setProcessPrecision(vst::int32 /*precision*/) { return false; }
    virtual vst::int32 getNumMidiInputChannels() { return 0; }
    virtual vst::int32 getNumMidiOutputChannels() { return 0; }

    // Processing.
    virtual vst::int32 getGetTailSize() { return 0; }
    virtual bool processVariableIo(vst::VstVariableIo* /*varIo*/) { return false; }
    virtual void setBlockSizeAndSampleRate(vst::int32 blockSize, float sampleRate)
    {
        m_blockSize = blockSize;
        m_sampleRate = sampleRate;
    }
    virtual vst::int32 startProcess() { return 0; }
    virtual vst::int32 stopProcess() { return 0; }
    virtual vst::int32 setTotalSampleToProcess(vst::int32 value) { return value; }

    // Record flags: each sets its bit when state is true and clears it otherwise.
    virtual void isSynth(bool state = true) { SetFlag(vst::effFlagsIsSynth, state); }
    virtual void noTail(bool state = true) { SetFlag(vst::effFlagsNoSoundInStop, state); }

    // Plug-in information. The string getters write into host buffers of the kVstMax...Len sizes.
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual vst::int32 getVendorVersion() { return 0; }
    virtual vst::intptr vendorSpecific(vst::int32 /*index*/, vst::intptr /*value*/, void* /*ptr*/,
                                       float /*opt*/)
    {
        return 0;
    }
    // 1 = can, -1 = cannot, 0 = don't know.
    virtual vst::int32 canDo(char* /*text*/) { return 0; }
    virtual vst::int32 getVstVersion() { return kVstVersion; }
    // Synth when the synth flag is set, otherwise unknown.
    virtual vst::VstPlugCategory getPlugCategory();

    // MIDI programs and key names, per MIDI channel.
    virtual vst::int32 getMidiProgramName(vst::int32 /*channel*/, vst::MidiProgramName* /*name*/)
    {
        return 0;
    }
    virtual vst::int32 getCurrentMidiProgram(vst::int32 /*channel*/, vst::MidiProgramName* /*current*/)
    {
        return -1;
    }
    virtual vst::int32 getMidiProgramCategory(vst::int32 /*channel*/, vst::MidiProgramCategory* /*category*/)
    {
        return 0;
    }
    virtual bool hasMidiProgramsChanged(vst::int32 /*channel*/) { return false; }
    virtual bool getMidiKeyName(vst::int32 /*channel*/, vst::MidiKeyName* /*keyName*/) { return false; }

    // Asks the host to re-read names, values and the program list; true when the host did.
    virtual bool updateDisplay();
    virtual vst::int32 getNextShellPlugin(char* /*name*/) { return 0; }

    // Asks the host for MIDI when this is a synth or says it receives MIDI events.
    void resume() override;
    // Deprecated in the format, but hosts still expect it before they send MIDI.
    virtual void wantEvents(vst::int32 filter = 1);
    virtual void wantAsyncOperation(bool state = true) { SetFlag(vst::effFlagsExtIsAsync, state); }
    virtual void hasExternalBuffer(bool state = true) { SetFlag(vst::effFlagsExtHasBuffer, state); }
};
