#pragma once
// Plug-in instances for tests of the bank: their chunks, the programs inside an archive, and a snapshot of
// everything a failed chunk must leave alone.

#include "engine/core/instance/CGlobalParamMgr.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/instance/CPlugIn.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/core/programs/CZipChunk.h"
#include "engine/core/instance/vmUiServices.h"
#include "support/ByteFixtures.h"
#include "support/TestEnv.h"

#include <wx/mstream.h>

#include <string>
#include <utility>
#include <vector>

namespace programtest
{
inline Bytes GetChunk(CAEEnv& env, bool isPreset)
{
    void* data = nullptr;
    const vst::int32 size = env.getChunk(&data, isPreset);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 ? Bytes(bytes, bytes + size) : Bytes();
}

inline vst::int32 SetChunk(CAEEnv& env, Bytes chunk, bool isPreset)
{
    return env.setChunk(chunk.empty() ? nullptr : chunk.data(), static_cast<vst::int32>(chunk.size()),
                        isPreset);
}

// Name and content of entry index of an archive (bytes in front of it are skipped); empty when absent.
inline std::pair<std::string, Bytes> ReadEntry(const Bytes& archive, int index)
{
    CZipChunk zip;
    std::pair<std::string, Bytes> entry;
    if (zip.OpenForRead(archive.data(), archive.size()))
        zip.ReadEntry(CZipChunk::MakeEntryPattern(index), entry.second, &entry.first);
    return entry;
}

inline std::vector<Bytes> EntryContents(const Bytes& archive, int count = 32)
{
    std::vector<Bytes> contents;
    for (int i = 0; i < count; ++i)
        contents.push_back(ReadEntry(archive, i).second);
    return contents;
}

// An entry's program as the instance reads it: a stream read into a program of the instance and written
// again with every parameter. Bank reads store every parameter while edits store only the enabled ones (a
// disabled parameter reads back as its default), so the same program may stand in an archive in either form.
inline Bytes CanonicalProgram(CPlugIn& plugIn, const Bytes& stream)
{
    CProgram program(plugIn.GetParamContainerMgr(), 300, "", 0, PAR_STORE_PROGRAM);
    wxMemoryInputStream in(stream.data(), stream.size());
    if (stream.empty() || !program.ReadFromStream(in))
        return stream;
    return program.WriteToStreamBytes(CProgram::kWriteAll);
}

inline std::vector<Bytes> CanonicalPrograms(CPlugIn& plugIn, const Bytes& archive, int count = 32)
{
    std::vector<Bytes> programs;
    for (const Bytes& content : EntryContents(archive, count))
        programs.push_back(CanonicalProgram(plugIn, content));
    return programs;
}

// Everything a refused chunk must leave as it was: names, current index, bank archive, parameter values.
struct BankState
{
    std::vector<std::string> names;
    int current = -1;
    Bytes archive;
    Bytes values;
    bool operator==(const BankState& other) const
    {
        return names == other.names && current == other.current && archive == other.archive &&
               values == other.values;
    }
};

inline BankState Snapshot(CAEEnv& env)
{
    CProgramMgr& programs = *env.GetProgramMgr();
    BankState state;
    for (int i = 0; i < programs.GetProgramCount(); ++i)
        state.names.push_back(programs.GetProgramName(i));
    state.current = programs.GetCurProgram();
    state.archive = programs.GetBankArchive();
    CProgram values(env.GetParamContainerMgr(), 300, "snapshot", 0, PAR_STORE_PROGRAM);
    values.ReadParameterValues();
    state.values = values.WriteToStreamBytes(CProgram::kWriteAll);
    return state;
}

inline CParameter* Gain(CPlugIn& plugIn)
{
    return plugIn.GetGlobalParams()->FindParameter(CGlobalParamMgr::kGainId);
}

// Message boxes recorded with the loading flag as it was when they were asked for.
class RecordingUi : public vmHeadlessUi
{
public:
    explicit RecordingUi(CAEEnv* pEnv) : vmHeadlessUi(pEnv), m_pEnv(pEnv) {}
    void ShowMessage(const std::string& text, const std::string& caption, int style) override
    {
        captions.push_back(caption);
        loadingWhenShown.push_back(m_pEnv->IsLoading());
        vmHeadlessUi::ShowMessage(text, caption, style);
    }

    std::vector<std::string> captions;
    std::vector<bool> loadingWhenShown;

private:
    CAEEnv* m_pEnv;
};
} // namespace programtest
