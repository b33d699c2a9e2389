#pragma once
// Base of a VST 2.4 effect object. It owns the AEffect record the host holds, turns the host's calls on that
// record (dispatcher opcodes 0..24 and the processing and parameter function pointers) into virtual
// operations, and wraps the few audio-master calls the plug-in makes. Nothing here knows the synthesizer.
//
// Ownership: created by the plug-in's entry point and handed to the host as its record; the host ends it
// with effClose, on which the dispatcher trampoline deletes the instance. Owns the editor set with setEditor.
// Threads: the dispatcher and the parameter calls arrive on the host's GUI thread (some hosts use others),
// processReplacing on its audio thread. The base holds no lock; derived classes guard their shared state.
// Units: sample rate in Hz, block size and frames in samples, parameter values normalised to 0..1.

#include "platform/vst/VstAbi.h"

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(vst::audioMasterCallback hostCallback, vst::int32 numPrograms, vst::int32 numParams);
    // Deletes the editor when one is set.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete; // the record points back at its instance
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Opcodes 0..24; every other opcode answers 0.
    virtual vst::intptr dispatcher(vst::int32 opcode, vst::int32 index, vst::intptr value, void* ptr,
                                   float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float sampleRate) { m_sampleRate = sampleRate; }
    virtual void setBlockSize(vst::int32 blockSize) { m_blockSize = blockSize; }

    virtual void processReplacing(float** inputs, float** outputs, vst::int32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/,
                                        vst::int32 /*sampleFrames*/)
    {
    }

    virtual void setParameter(vst::int32 /*index*/, float /*value*/) {}
    virtual float getParameter(vst::int32 /*index*/) { return 0.0f; }
    // Sets the parameter through setParameter, then tells the host the user changed it.
    virtual void setParameterAutomated(vst::int32 index, float value);

    virtual vst::int32 getProgram() { return m_curProgram; }
    virtual void setProgram(vst::int32 program) { m_curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}
    // The text getters write into host buffers of kVstMaxProgNameLen / kVstMaxParamStrLen bytes.
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(vst::int32 index, char* label);
    virtual void getParameterDisplay(vst::int32 index, char* text);
    virtual void getParameterName(vst::int32 index, char* text);

    // Returns the chunk size in bytes and points *data at the chunk, which stays owned by the effect.
    virtual vst::int32 getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual vst::int32 setChunk(void* /*data*/, vst::int32 /*byteSize*/, bool /*isPreset*/ = false)
    {
        return 0;
    }

    // Stores into the record the host reads.
    virtual void setUniqueID(vst::int32 id) { m_effect.uniqueID = id; }
    virtual void setNumInputs(vst::int32 inputs) { m_effect.numInputs = inputs; }
    virtual void setNumOutputs(vst::int32 outputs) { m_effect.numOutputs = outputs; }
    virtual void setInitialDelay(vst::int32 delay) { m_effect.initialDelay = delay; }

    // Record flags: each sets its bit when state is true and clears it otherwise.
    virtual void canProcessReplacing(bool state = true) { SetFlag(vst::effFlagsCanReplacing, state); }
    virtual void canDoubleReplacing(bool state = true) { SetFlag(vst::effFlagsCanDoubleReplacing, state); }
    virtual void programsAreChunks(bool state = true) { SetFlag(vst::effFlagsProgramChunks, state); }

    // Host's VST version (2400 for 2.4); 1 when the host does not say, 0 without a host.
    virtual vst::int32 getMasterVersion();

    virtual float getSampleRate() { return m_sampleRate; }
    virtual vst::int32 getBlockSize() { return m_blockSize; }

    // Takes ownership of editor (a previously set editor is not deleted) and sets the record's editor flag.
    virtual void setEditor(AEffEditor* editor);
    virtual AEffEditor* getEditor() { return m_pEditor; }
    virtual vst::AEffect* getAeffect() { return &m_effect; }

    // Deprecated parts of the format, kept because hosts may still call or read them.
    virtual void process(float** /*inputs*/, float** /*outputs*/, vst::int32 /*sampleFrames*/) {}
    virtual void hasVu(bool state = true) { SetFlag(vst::effFlagsHasVu, state); }
    virtual void hasClip(bool state = true) { SetFlag(vst::effFlagsHasClip, state); }
    virtual void canMono(bool state = true) { SetFlag(vst::effFlagsCanMono, state); }
    virtual void setRealtimeQualities(vst::int32 qualities) { m_effect.realQualities = qualities; }
    virtual void setOfflineQualities(vst::int32 qualities) { m_effect.offQualities = qualities; }

protected:
    void SetFlag(vst::int32 flag, bool state);
    // Calls the host's audio-master callback on this effect's record; 0 without a callback.
    vst::intptr CallHost(vst::int32 opcode, vst::int32 index = 0, vst::intptr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);

    vst::audioMasterCallback m_pHostCallback;
    AEffEditor* m_pEditor = nullptr;
    float m_sampleRate = 44100.0f;
    vst::int32 m_blockSize = 1024;
    vst::int32 m_numPrograms;
    vst::int32 m_numParams;
    vst::int32 m_curProgram = 0;
    vst::AEffect m_effect;

private:
    // The functions stored in the record. Each finds the instance in the record's object field and does
    // nothing (answers 0) for a null record or object; none lets an exception escape into the host.
    static vst::intptr DispatcherProc(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                      vst::intptr value, void* ptr, float opt);
    static void ProcessProc(vst::AEffect* effect, float** inputs, float** outputs, vst::int32 sampleFrames);
    static void SetParameterProc(vst::AEffect* effect, vst::int32 index, float value);
    static float GetParameterProc(vst::AEffect* effect, vst::int32 index);
    static void ProcessReplacingProc(vst::AEffect* effect, float** inputs, float** outputs,
                                     vst::int32 sampleFrames);
    static void ProcessDoubleReplacingProc(vst::AEffect* effect, double** inputs, double** outputs,
                                           vst::int32 sampleFrames);
};
