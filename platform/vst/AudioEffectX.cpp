/*
 * Translates between the host's numbered opcodes and the virtual operations of the effect. On the
 * way in, the dispatcher turns away calls that lack a needed pointer, casts the loosely typed
 * arguments, runs the matching operation and folds its answer into a pointer-sized integer; what
 * it does not handle goes to the base class. On the way out, small wrappers send requests through
 * CallHost, which answers 0 when there is no callback, so they then report false or null. Resuming
 * joins the two directions: the effect's own flag or canDo answer decides whether the host is
 * asked for MIDI.
 */
#include "platform/vst/AudioEffectX.h"

#include "platform/vst/AEffEditor.h"

using namespace vst;

namespace
{

// Opcodes of this class whose ptr the operation reads or writes through; a null ptr answers 0 for them.
// effVendorSpecific is absent: its ptr means whatever the vendor makes of it.
bool UsesPtr(int32 opcode)
{
    // Keep this list in step with the dispatcher: a new case whose operation dereferences ptr must
    // be added here, or a null ptr reaches that operation. Pointers that arrive in value are not
    // covered and are checked in their own cases.
    switch (opcode)
    {
    case effProcessEvents:
    case effString2Parameter:
    case effGetProgramNameIndexed:
    case effGetInputProperties:
    case effGetOutputProperties:
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
    case effProcessVarIo:
    case effSetSpeakerArrangement:
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    case effCanDo:
    case effGetParameterProperties:
    case effGetMidiProgramName:
    case effGetCurrentMidiProgram:
    case effGetMidiProgramCategory:
    case effGetMidiKeyName:
    case effGetSpeakerArrangement:
    case effShellGetNextPlugin:
    case effBeginLoadBank:
    case effBeginLoadProgram:
        return true;
    default:
        return false;
    }
}

// effEditKeyDown/Up pack the key into the call: character in index, virtual key in value, modifiers in opt.
VstKeyCode KeyCodeOf(int32 index, intptr value, float opt)
{
    VstKeyCode key{};
    key.character = index;
    // Only the low byte is kept, so a value of 0x10D gives the virtual key 0x0D.
    key.virt = static_cast<unsigned char>(value & 0xFF);
    // Converting a NaN or a float beyond int32's range to an integer is undefined; no real modifier set
    // looks like that, so it counts as none.
    const bool fitsInt32 = opt >= -2147483648.0f && opt < 2147483648.0f;
    // A NaN fails both comparisons. The upper bound is exclusive because 2147483648 is one past
    // the largest int32, while the lower bound is itself a valid int32. The cast drops the
    // fraction before the mask, so 2.9 gives 2 and 300.0 gives 44.
    key.modifier = fitsInt32 ? static_cast<unsigned char>(static_cast<int32>(opt) & 0xFF) : 0;
    return key;
}

intptr AsResult(bool answer)
{
    return answer ? 1 : 0;
}

} // namespace

AudioEffectX::AudioEffectX(audioMasterCallback hostCallback, int32 numPrograms, int32 numParams)
    : AudioEffect(hostCallback, numPrograms, numParams)
{
}

intptr AudioEffectX::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt)
{
    // This runs before the switch so that the cases below can pass ptr on without testing it
    // again.
    if (ptr == nullptr && UsesPtr(opcode))
        return 0;
    // Meaningful only in the cases that treat ptr as a string; the others cast ptr to their own
    // record type.
    char* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
        return AsResult(canParameterBeAutomated(index));
    case effString2Parameter:
        return AsResult(string2parameter(index, text));
    // The arguments cross over here: the category comes in value and the program's index in index.
    case effGetProgramNameIndexed:
        return AsResult(getProgramNameIndexed(static_cast<int32>(value), index, text));
    case effGetInputProperties:
        return AsResult(getInputProperties(index, static_cast<VstPinProperties*>(ptr)));
    case effGetOutputProperties:
        return AsResult(getOutputProperties(index, static_cast<VstPinProperties*>(ptr)));
    case effGetPlugCategory:
        return getPlugCategory();
    // The file count comes in value, and index serves as the start flag.
    case effOfflineNotify:
        return AsResult(
            offlineNotify(static_cast<VstAudioFile*>(ptr), static_cast<int32>(value), index != 0));
    case effOfflinePrepare:
        return AsResult(offlinePrepare(static_cast<VstOfflineTask*>(ptr), static_cast<int32>(value)));
    case effOfflineRun:
        return AsResult(offlineRun(static_cast<VstOfflineTask*>(ptr), static_cast<int32>(value)));
    case effProcessVarIo:
        return AsResult(processVariableIo(static_cast<VstVariableIo*>(ptr)));
    case effSetSpeakerArrangement: // the plug-in's input arrangement comes in value
        if (value == 0)
            return 0;
        // The whole of value is the address, so it must not be narrowed to int32 as the counts in
        // other cases are; on x86_64 that would cut the pointer in half.
        return AsResult(setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                              static_cast<VstSpeakerArrangement*>(ptr)));
    case effSetBypass:
        return AsResult(setBypass(value != 0));
    case effGetEffectName:
        return AsResult(getEffectName(text));
    case effGetVendorString:
        return AsResult(getVendorString(text));
    case effGetProductString:
        return AsResult(getProductString(text));
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    // The answer is returned as it is, because AsResult cannot carry three states: -1 for "cannot"
    // has to reach the host unchanged.
    case effCanDo:
        return canDo(text);
    case effGetTailSize:
        return getGetTailSize();
    case effGetParameterProperties:
        return AsResult(getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)));
    case effGetVstVersion:
        return getVstVersion();
    // Both key opcodes pack their arguments alike, so they share the decoding and part only at the
    // editor call. Without an editor the key counts as not handled.
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (m_pEditor == nullptr)
            return 0;
        VstKeyCode key = KeyCodeOf(index, value, opt);
        return AsResult(opcode == effEditKeyDown ? m_pEditor->onKeyDown(key) : m_pEditor->onKeyUp(key));
    }
    case effSetEditKnobMode:
        return AsResult(m_pEditor != nullptr && m_pEditor->setKnobMode(static_cast<int32>(value)));
    case effGetMidiProgramName:
        return getMidiProgramName(index, static_cast<MidiProgramName*>(ptr));
    // Returned as a number, so the default answer of -1 stays distinct from program 0.
    case effGetCurrentMidiProgram:
        return getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr));
    case effGetMidiProgramCategory:
        return getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr));
    case effHasMidiProgramsChanged:
        return AsResult(hasMidiProgramsChanged(index));
    case effGetMidiKeyName:
        return AsResult(getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)));
    case effBeginSetProgram:
        return AsResult(beginSetProgram());
    case effEndSetProgram:
        return AsResult(endSetProgram());
    case effGetSpeakerArrangement: // the plug-in's input arrangement goes to the pointer in value
        if (value == 0)
            return 0;
        return AsResult(getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                              static_cast<VstSpeakerArrangement**>(ptr)));
    case effShellGetNextPlugin:
        return getNextShellPlugin(text);
    case effStartProcess:
        return startProcess();
    case effStopProcess:
        return stopProcess();
    case effSetTotalSampleToProcess:
        return setTotalSampleToProcess(static_cast<int32>(value));
    case effSetPanLaw:
        return AsResult(setPanLaw(static_cast<int32>(value), opt));
    case effBeginLoadBank:
        return beginLoadBank(static_cast<VstPatchChunkInfo*>(ptr));
    case effBeginLoadProgram:
        return beginLoadProgram(static_cast<VstPatchChunkInfo*>(ptr));
    case effSetProcessPrecision:
        return AsResult(setProcessPrecision(static_cast<int32>(value)));
    case effGetNumMidiInputChannels:
        return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
        return getNumMidiOutputChannels();
    // Besides opcodes 0..24 this takes the higher ones that have no case above, such as effIdle
    // (53), which the base answers with 0.
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32 filter)
{
    // The filter travels in value, and the host's integer reply is the address of its record; a
    // reply of 0 becomes the null that callers must test for.
    return reinterpret_cast<VstTimeInfo*>(CallHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::beginEdit(int32 index)
{
    return CallHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(int32 index)
{
    return CallHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput,
                                         VstSpeakerArrangement** pluginOutput)
{
    // Both outputs are cleared even though the answer is false, so a caller that ignores the
    // result finds null and not a stale pointer. The dispatcher has already ruled out null
    // arguments; the tests serve direct callers.
    if (pluginInput != nullptr)
        *pluginInput = nullptr;
    if (pluginOutput != nullptr)
        *pluginOutput = nullptr;
    return false;
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    // Read from the record on each call, so the answer follows the latest isSynth call.
    return (m_effect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::updateDisplay()
{
    return CallHost(audioMasterUpdateDisplay) != 0;
}

void AudioEffectX::resume()
{
    // canDo takes a writable string, as hosts hand it one.
    char receivesMidi[] = "receiveVstMidiEvent";
    // The comparison with 1 matters because -1 means "cannot" and would pass a plain truth test.
    // For a synth the flag settles it and canDo is not called. A derived class that overrides
    // resume must call this version to keep the MIDI request.
    if ((m_effect.flags & effFlagsIsSynth) != 0 || canDo(receivesMidi) == 1)
        wantEvents(1);
}

void AudioEffectX::wantEvents(int32 filter)
{
    // The filter goes in value and the host's reply is dropped, so callers do not learn whether
    // the request was accepted.
    CallHost(audioMasterWantMidi, 0, filter);
}
