#include "engine/instance/link/EditorLinkFullState.h"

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

bool WriteFullState(CEditorLinkWriter& writer, CAEEnv& plugIn, const HostTime& time, std::uint32_t ack)
{
    void* chunk = nullptr;
    const vst::int32 chunkSize = plugIn.getChunk(&chunk, false);
    CProgram settings = GlobalSettings(plugIn);
    settings.ReadParameterValues();
    const std::vector<std::uint8_t> stream = settings.WriteToStreamBytes(CProgram::kWriteAll);
    writer.Begin(EKind::kFullState);
    writer.PutI32(plugIn.GetProgramMgr()->GetCurProgram());
    PutHostTime(writer, time);
    writer.PutU32(ack);
    writer.PutBytes(chunk, chunk != nullptr && chunkSize > 0 ? static_cast<std::size_t>(chunkSize) : 0);
    writer.PutBytes(stream.data(), stream.size());
    return writer.End();
}

bool ApplyFullState(const EditorLinkRecord& record, CAEEnv& mirror, HostTime& time)
{
    CEditorLinkPayload in(record.payload);
    const std::int32_t program = in.I32();
    time = TakeHostTime(in);
    in.U32(); // ack: nothing of the editor's has gone out yet
    const std::string chunk = in.Bytes();
    const std::string stream = in.Bytes();
    mirror.setSampleRate(time.sampleRate);
    const bool read = !chunk.empty() && chunk.size() <= INT32_MAX &&
                      mirror.ReadChunk(chunk.data(), static_cast<vst::int32>(chunk.size()), false);
    if (read)
        mirror.setProgram(program);
    if (!stream.empty())
    {
        CProgram settings = GlobalSettings(mirror);
        wxMemoryInputStream streamIn(stream.data(), stream.size());
        if (settings.ReadFromStream(streamIn))
            settings.WriteParameterValues();
    }
    return read;
}
} // namespace editorlink
