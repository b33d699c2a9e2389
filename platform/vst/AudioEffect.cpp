#include "platform/vst/AudioEffect.h"

#include "platform/vst/AEffEditor.h"

#include <cstring>
#include <limits>

using namespace vst;

namespace
{

constexpr int32 kDefaultUniqueId = FourCharCode('N', 'o', 'E', 'f');

AudioEffect* InstanceOf(AEffect* effect)
{
    return effect != nullptr ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

// The record's functions are called from C code in the host, which cannot unwind C++ exceptions: stop any
// exception here and give the host the neutral answer instead of terminating its process.
template <typename Fn, typename Result> Result Contained(Fn&& fn, Result fallback)
{
    try
    {
        return fn();
    }
    catch (...)
    {
        return fallback;
    }
}

template <typename Fn> void Contained(Fn&& fn)
{
    try
    {
        fn();
    }
    catch (...)
    {
    }
}

void ClearText(char* text)
{
    if (text != nullptr)
        text[0] = '\0';
}

// Opcodes of this class whose ptr the operation reads or writes through; a null ptr answers 0 for them.
bool UsesPtr(int32 opcode)
{
    switch (opcode)
    {
    case effSetProgramName:
    case effGetProgramName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effEditGetRect:
    case effEditOpen: // the host's parent window: an editor cannot open without one
    case effGetChunk:
    case effSetChunk:
        return true;
    default:
        return false;
    }
}

bool FitsInt32(intptr value)
{
    return value >= std::numeric_limits<int32>::min() && value <= std::numeric_limits<int32>::max();
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback hostCallback, int32 numPrograms, int32 numParams)
    : m_pHostCallback(hostCallback), m_numPrograms(numPrograms), m_numParams(numParams)
{
    std::memset(&m_effect, 0, sizeof(m_effect));
    m_effect.magic = kEffectMagic;
    m_effect.dispatcher = &DispatcherProc;
    m_effect.process = &ProcessProc;
    m_effect.setParameter = &SetParameterProc;
    m_effect.getParameter = &GetParameterProc;
    m_effect.processReplacing = &ProcessReplacingProc;
    m_effect.processDoubleReplacing = &ProcessDoubleReplacingProc;
    m_effect.numPrograms = numPrograms;
    m_effect.numParams = numParams;
    m_effect.numInputs = 1;
    m_effect.numOutputs = 2;
    m_effect.flags = effFlagsCanReplacing;
    m_effect.ioRatio = 1.0f;
    m_effect.object = this;
    m_effect.uniqueID = kDefaultUniqueId;
    m_effect.version = 1;
}

AudioEffect::~AudioEffect()
{
    // Forget the editor before deleting it, in case its destructor asks this effect for its editor.
    AEffEditor* editor = m_pEditor;
    m_pEditor = nullptr;
    delete editor;
}

intptr AudioEffect::dispatcher(int32 opcode, int32 index, intptr value, void* ptr, float opt)
{
    if (ptr == nullptr && UsesPtr(opcode))
        return 0;
    char* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose: // the trampoline deletes the instance afterwards and answers 1 itself
        close();
        return 0;
    case effSetProgram:
        // Checked on the full width: a truncated 64-bit value could land inside the range.
        if (value >= 0 && value < m_numPrograms)
            setProgram(static_cast<int32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(text);
        return 0;
    case effGetProgramName:
        getProgramName(text);
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // A size beyond int32 cannot be handed on; truncated it would become an unrelated (even negative)
        // size.
        if (FitsInt32(value))
            setBlockSize(static_cast<int32>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        return m_pEditor != nullptr && m_pEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return m_pEditor != nullptr && m_pEditor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (m_pEditor != nullptr)
            m_pEditor->close();
        return 0;
    case effEditIdle:
        if (m_pEditor != nullptr)
            m_pEditor->idle();
        return 0;
    case effIdentify:
        return kEffectIdentify;
    case effGetChunk:
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        if (value < 0 || !FitsInt32(value))
            return 0;
        return setChunk(ptr, static_cast<int32>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::setParameterAutomated(int32 index, float value)
{
    setParameter(index, value);
    CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::getProgramName(char* name)
{
    ClearText(name);
}

void AudioEffect::getParameterLabel(int32 /*index*/, char* label)
{
    ClearText(label);
}

void AudioEffect::getParameterDisplay(int32 /*index*/, char* text)
{
    ClearText(text);
}

void AudioEffect::getParameterName(int32 /*index*/, char* text)
{
    ClearText(text);
}

int32 AudioEffect::getMasterVersion()
{
    if (m_pHostCallback == nullptr)
        return 0;
    // Hosts before 2.0 do not know the opcode and answer 0.
    const intptr version = CallHost(audioMasterVersion);
    return version != 0 ? static_cast<int32>(version) : 1;
}

void AudioEffect::setEditor(AEffEditor* editor)
{
    m_pEditor = editor;
    SetFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::SetFlag(int32 flag, bool state)
{
    if (state)
        m_effect.flags |= flag;
    else
        m_effect.flags &= ~flag;
}

intptr AudioEffect::CallHost(int32 opcode, int32 index, intptr value, void* ptr, float opt)
{
    return m_pHostCallback != nullptr ? m_pHostCallback(&m_effect, opcode, index, value, ptr, opt) : 0;
}

intptr AudioEffect::DispatcherProc(AEffect* effect, int32 opcode, int32 index, intptr value, void* ptr,
                                   float opt)
{
    AudioEffect* instance = InstanceOf(effect);
    if (instance == nullptr)
        return 0;
    const intptr result =
        Contained([&] { return instance->dispatcher(opcode, index, value, ptr, opt); }, intptr{0});
    if (opcode != effClose)
        return result;
    // The host lets go of the record with effClose; the record lives inside the instance and goes with it.
    delete instance;
    return 1;
}

void AudioEffect::ProcessProc(AEffect* effect, float** inputs, float** outputs, int32 sampleFrames)
{
    if (AudioEffect* instance = InstanceOf(effect))
        Contained([&] { instance->process(inputs, outputs, sampleFrames); });
}

void AudioEffect::SetParameterProc(AEffect* effect, int32 index, float value)
{
    if (AudioEffect* instance = InstanceOf(effect))
        Contained([&] { instance->setParameter(index, value); });
}

float AudioEffect::GetParameterProc(AEffect* effect, int32 index)
{
    AudioEffect* instance = InstanceOf(effect);
    return instance != nullptr ? Contained([&] { return instance->getParameter(index); }, 0.0f) : 0.0f;
}

void AudioEffect::ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, int32 sampleFrames)
{
    if (AudioEffect* instance = InstanceOf(effect))
        Contained([&] { instance->processReplacing(inputs, outputs, sampleFrames); });
}

void AudioEffect::ProcessDoubleReplacingProc(AEffect* effect, double** inputs, double** outputs,
                                             int32 sampleFrames)
{
    if (AudioEffect* instance = InstanceOf(effect))
        Contained([&] { instance->processDoubleReplacing(inputs, outputs, sampleFrames); });
}
