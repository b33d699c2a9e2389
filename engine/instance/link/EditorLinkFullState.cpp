/*
 * Carries an instance's whole state from the plug-in to the editor's mirror of it. Capturing
 * gathers the program number, host time, bank chunk and global settings into a FullState, which
 * the session code writes as one record. Applying reads such a record back and sets up the mirror:
 * sample rate first, then bank, current program and settings. The caller's HostTime is filled from
 * the same record.
 */
#include "engine/instance/link/EditorLinkFullState.h"

#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CAEEnv.h"
#include "engine/instance/link/CEditorLinkPayload.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"

#include <wx/mstream.h>

#include <string>
#include <vector>

namespace editorlink
{
namespace
{
// The global settings as the instance keeps them in its file (CAEEnv::SaveGlobalSettings).
CProgram GlobalSettings(CAEEnv& env)
{
    // Capture and apply both build their program here, so the settings stream is written and read
    // with the same version, name and store selection.
    return CProgram(env.GetParamContainerMgr(), CAEEnv::kProgramVersion, "vmGlobalSettings", 0,
                    PAR_STORE_GLOBAL);
}
} // namespace

void PutHostTime(CEditorLinkWriter& writer, const HostTime& time)
{
    writer.PutF32(time.sampleRate);
    writer.PutF64(time.tempo);
    writer.PutI32(time.numerator);
    writer.PutI32(time.denominator);
    writer.PutU32(time.flags);
}

// Takes the five fields in the order PutHostTime puts them; the record has no field tags, so a
// change to one function needs the same change in the other.
HostTime TakeHostTime(CEditorLinkPayload& in)
{
    HostTime time;
    time.sampleRate = in.F32();
    time.tempo = in.F64();
    time.numerator = in.I32();
    time.denominator = in.I32();
    time.flags = in.U32();
    return time;
}

FullState CaptureFullState(CAEEnv& plugIn, const HostTime& time, std::uint32_t ack)
{
    FullState state;
    state.program = plugIn.GetProgramMgr()->GetCurProgram();
    state.sampleRateHz = time.sampleRate;
    state.tempoBpm = time.tempo;
    state.timeSignatureNumerator = time.numerator;
    state.timeSignatureDenominator = time.denominator;
    state.timeFlags = time.flags;
    // A host that answers the time question only on its audio thread: the tempo its last block heard.
    const CSynchronizer* sync = plugIn.GetSync();
    // Applies only when the host left the tempo flag clear and the synchronizer holds a tempo
    // above 0. With flags 0 and a heard tempo of 98, the state carries 98 and gains both valid
    // bits. Otherwise the caller's time goes out as it came, flags included.
    if ((time.flags & vst::kVstTempoValid) == 0 && sync != nullptr && sync->GetHostTempo() > 0.0)
    {
        state.tempoBpm = sync->GetHostTempo();
        sync->GetHostTimeSignature(state.timeSignatureNumerator, state.timeSignatureDenominator);
        state.timeFlags |= static_cast<std::uint32_t>(vst::kVstTempoValid | vst::kVstTimeSigValid);
    }
    state.ack = ack;
    void* chunk = nullptr;
    const vst::int32 chunkSize = plugIn.getChunk(&chunk, false);
    // The bytes are copied out of the chunk. A null or empty chunk leaves bankChunk empty, which
    // ApplyFullState answers with false.
    if (chunk != nullptr && chunkSize > 0)
        state.bankChunk.assign(static_cast<const std::uint8_t*>(chunk),
                               static_cast<const std::uint8_t*>(chunk) + chunkSize);
    CProgram settings = GlobalSettings(plugIn);
    settings.ReadParameterValues();
    state.globalSettings = settings.WriteToStreamBytes(CProgram::kWriteAll);
    return state;
}

bool WriteFullState(CEditorLinkWriter& writer, CAEEnv& plugIn, const HostTime& time, std::uint32_t ack)
{
    return WriteFullState(writer, CaptureFullState(plugIn, time, ack));
}

bool ApplyFullState(const EditorLinkRecord& record, CAEEnv& mirror, HostTime& time)
{
    const FullState state = ReadFullState(record);
    time.sampleRate = state.sampleRateHz;
    time.tempo = state.tempoBpm;
    time.numerator = state.timeSignatureNumerator;
    time.denominator = state.timeSignatureDenominator;
    time.flags = state.timeFlags;
    // The ack is of no use here: nothing of the editor's has gone out yet.
    mirror.setSampleRate(time.sampleRate);
    const std::vector<std::uint8_t>& chunk = state.bankChunk;
    // The size is compared before the cast, because a length above INT32_MAX does not fit the
    // vst::int32 that ReadChunk takes.
    const bool read = !chunk.empty() && chunk.size() <= INT32_MAX &&
                      mirror.ReadChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), false);
    // The program is selected after the bank is in, and only then: the number refers to the
    // plug-in's bank, not to the programs the mirror started with.
    if (read)
        mirror.setProgram(state.program);
    if (!state.globalSettings.empty())
    {
        CProgram settings = GlobalSettings(mirror);
        // The stream reads straight from the state's buffer without copying it, so state must
        // outlive it. If reading fails, nothing is written to the parameters, and the return value
        // still speaks of the bank alone.
        wxMemoryInputStream streamIn(state.globalSettings.data(), state.globalSettings.size());
        if (settings.ReadFromStream(streamIn))
            settings.WriteParameterValues();
    }
    return read;
}
} // namespace editorlink
