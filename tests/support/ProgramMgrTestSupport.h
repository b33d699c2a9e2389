#pragma once
// Plug-in instances for tests of the bank: their chunks, the programs inside an archive, and a snapshot of
// everything a failed chunk must leave alone.

#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/core/programs/CZipChunk.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "support/ByteFixtures.h"
#include "support/ProgramTestSupport.h"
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

// A preset chunk holding one program stream under the entry name.
inline Bytes PresetChunk(const std::string& entryName, const Bytes& stream)
{
    CZipChunk zip;
    zip.OpenForWrite();
    zip.AddEntry(entryName, stream.data(), stream.size());
    Bytes archive;
    zip.Finish(archive);
    Bytes chunk = CVstChunk::MakeMarker();
    chunk.insert(chunk.end(), archive.begin(), archive.end());
    return chunk;
}

// A bank chunk with entry index replaced by the stream.
inline Bytes WithEntry(const Bytes& bank, int index, const std::string& name, const Bytes& stream)
{
    CZipChunk zip;
    Bytes archive;
    const std::size_t marker = CVstChunk::MakeMarker().size();
    zip.OpenForUpdate(bank.data() + marker, bank.size() - marker, CZipChunk::MakeEntryPattern(index));
    zip.AddEntry(CZipChunk::MakeEntryName(index, name), stream.data(), stream.size());
    zip.Finish(archive);
    Bytes chunk = CVstChunk::MakeMarker();
    chunk.insert(chunk.end(), archive.begin(), archive.end());
    return chunk;
}

// Programs of a later version. The first: a program stream (as a preset chunk's entry holds it) with one
// more entry, for a parameter of a container this version lacks; this version reads it as far as it goes.
inline Bytes WithUnknownParameter(Bytes stream)
{
    constexpr std::size_t kCountOffset = 44; // behind the tag, the version and the 24-byte name field
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = count << 8 | stream[kCountOffset + static_cast<std::size_t>(i)];
    PutLE32(stream, kCountOffset, count + 1);
    const Bytes extra = StreamBuilder()
                            .TagInt(SERID_PARAM_CONT_ID, 999)
                            .TagInt(SERID_PARAM_ID, 1)
                            .FloatRecord(0, 1, 0.5f)
                            .bytes;
    stream.insert(stream.end(), extra.begin(), extra.end());
    return stream;
}

// The second: a program of version 500 whose entry starts with a key this version does not know, so it
// cannot read the program at all.
inline Bytes UnreadableLaterProgram(const std::string& name)
{
    constexpr std::int32_t kLaterKey = 0x4B455935;
    return StreamBuilder()
        .Header(name, 1, 500)
        .TagInt(kLaterKey, 7)
        .TagInt(SERID_PARAM_ID, 1)
        .FloatRecord(0, 1, 0.5f)
        .bytes;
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
