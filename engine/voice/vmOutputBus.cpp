/*
 * Finishes one tick of stereo sound in place and hands it out in pieces. Once the sources have
 * added into the bus block, FinishTick processes it and marks it full; CopyToHost then drains it,
 * moving m_readOffset up and m_buffered down by the same number of frames. The block is both the
 * mixing and the holding buffer, so a tick has to be drained before ClearInput prepares the next
 * one.
 */
#include "engine/voice/vmOutputBus.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/dsp/vmGainKernels.h"

#include <algorithm>
#include <cstring>

vmOutputBus::vmOutputBus(CModuleEnv* pEnv, int type, const std::string& name)
    : CSignalFlowComponent(pEnv, type, name), vmSampleRateFollower(pEnv->GetSampleRateInfo()), m_pEnv(pEnv),
      m_highPass(pEnv)
{
    // Two sections (order 1) on both channels.
    m_highPass.SetOrder(1);
    m_highPass.SetChannelMask(CFilterOnePoleStereo::kLeftChannel | CFilterOnePoleStereo::kRightChannel);
    // The host's first frames are one tick of silence.
    FinishTick();
    m_pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
}

vmOutputBus::~vmOutputBus()
{
    m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
}

void vmOutputBus::SetHighPass(float freqHz)
{
    // FinishTick runs under the same lock, so it sees the on flag and the filter's new corner
    // change together.
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    m_highPassHz = freqHz;
    m_highPassOn = freqHz > kHighPassOffHz;
    m_highPass.SetFrequency(freqHz, CFilterOnePoleStereo::kHighPass);
}

void vmOutputBus::OnSampleRateChanged(const CSampleRateInfo&)
{
    // Runs while the high pass is off too, with 0 Hz if SetHighPass was never called.
    m_highPass.SetFrequency(m_highPassHz, CFilterOnePoleStereo::kHighPass);
}

bool vmOutputBus::AllNotesOff()
{
    // Without this the filter's memory of the old sound would leak into the next notes.
    m_highPass.Reset();
    return true;
}

void vmOutputBus::SetUseSse(bool sse)
{
    GetBusBlock().SetUseSse(sse);
    // The block's flag also picks the gain kernel in ApplyMasterGain, so both stages switch
    // together.
    m_highPass.SetFourLane(sse);
}

void vmOutputBus::ClearInput()
{
    for (int input = 0; input < kInputCount; ++input)
        GetInputBlock(input)->Clear();
}

void vmOutputBus::ApplyMasterGain()
{
    const float gain = GetMasterGain();
    if (gain == 1.0f)
        return;
    vmSampleBlock& block = GetBusBlock();
    auto apply = block.UsesSse() ? &ApplyGainSse : &ApplyGainScalar;
    apply(block.GetLeft(), gain, block.GetSamplesPerTick());
    apply(block.GetRight(), gain, block.GetSamplesPerTick());
}

void vmOutputBus::FinishTick()
{
    // Gain comes before the high pass, which therefore filters the already scaled signal.
    ApplyMasterGain();
    vmSampleBlock& block = GetBusBlock();
    if (m_highPassOn)
    {
        m_highPass.Process(block.GetLeft(), block.GetRight(), block.GetLeft(), block.GetRight(),
                           block.GetSamplesPerTick());
    }
    // Last, so that the tick a fall ends with is all zeros, whatever the high pass still held.
    m_pEnv->GetMidi()->GetAllNotesOffFade().Apply(block.GetLeft(), block.GetRight(),
                                                  block.GetSamplesPerTick());
    m_buffered = block.GetSamplesPerTick();
    m_readOffset = 0;
}

namespace
{
// A host may leave an output without a buffer; its frames are skipped.
void CopyChannel(float** ppHost, const float* pHeld, int frames)
{
    // A null pointer is not advanced either, so it still reads as null when the next piece is
    // copied.
    if (*ppHost == nullptr)
        return;
    std::memcpy(*ppHost, pHeld, static_cast<std::size_t>(frames) * sizeof(float));
    *ppHost += frames;
}
} // namespace

void vmOutputBus::SilenceBufferedFrames()
{
    vmSampleBlock& block = GetBusBlock();
    const int frames = std::clamp(m_buffered, 0, block.GetSamplesPerTick() - m_readOffset);
    if (frames <= 0)
        return;
    // m_buffered and m_readOffset stay unchanged, so CopyToHost still delivers these frames, now
    // as zeros.
    std::fill(block.GetLeft() + m_readOffset, block.GetLeft() + m_readOffset + frames, 0.0f);
    std::fill(block.GetRight() + m_readOffset, block.GetRight() + m_readOffset + frames, 0.0f);
}

int vmOutputBus::CopyToHost(float** ppLeft, float** ppRight, int* pFramesWanted)
{
    // With 64 frames held and 100 wanted, this call copies 64 and leaves 36 wanted. After the next
    // FinishTick a second call copies those 36, leaving 28 held from offset 36. A negative request
    // counts as zero.
    const int frames = std::clamp(*pFramesWanted, 0, m_buffered);
    if (frames == 0)
        return 0;
    vmSampleBlock& block = GetBusBlock();
    CopyChannel(ppLeft, block.GetLeft() + m_readOffset, frames);
    CopyChannel(ppRight, block.GetRight() + m_readOffset, frames);
    m_readOffset += frames;
    m_buffered -= frames;
    *pFramesWanted -= frames;
    return frames;
}
