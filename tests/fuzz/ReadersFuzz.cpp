// libFuzzer target over every reader of stored data, with logging on: the chunk marker, the zip archive
// (located, listed, entries read, updated), fxp and fxb files, data files, blobs and program streams (over an
// instance's parameters, over one container with every kind of parameter, over a parameter set, and as a
// preset archive), and the editor link's records as either end receives them. Besides the sanitizers' checks
// it aborts when a reader reports success with more bytes than it was given, when an update writes an archive
// that cannot be read back, when a program it accepted does not read back after being written again, or when
// the link's reader hands out a record after it broke or reads differently depending on how the bytes were
// cut.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CDataFile.h"
#include "engine/core/programs/CModuleDataIO.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/programs/CProgram.h"
#include "engine/core/programs/CProgramBlob.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/programs/CStreamable.h"
#include "engine/core/programs/CVstChunk.h"
#include "engine/core/programs/CZipChunk.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "support/LinkTestEngine.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadArchive(const unsigned char* bytes, std::size_t size)
{
    CZipChunk zip;
    if (!zip.OpenForRead(bytes, size))
        return;
    std::vector<std::string> names;
    zip.ListEntries(names);
    std::vector<unsigned char> content;
    for (const char* pattern : {"00_*.dat", "05_*.dat", "31_*.dat", "*"})
        if (zip.ReadEntry(pattern, content))
            Check(content.size() <= static_cast<std::size_t>(CZipChunk::kMaxEntrySize));
        else
            Check(content.empty());

    CZipChunk update;
    if (!update.OpenForUpdate(bytes, size, "05_*.dat"))
        return;
    update.AddEntry("05_fuzz.dat", "new", 3);
    std::vector<unsigned char> updated;
    Check(update.Finish(updated));
    CZipChunk reread;
    Check(reread.OpenForRead(updated.data(), updated.size()) && reread.ListEntries(names));
}

vst::intptr SilentHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

class FuzzObject : public CStreamable
{
public:
    FuzzObject() : CStreamable(1) {}
    void WriteData() override
    {
        WriteInt(m_count);
        for (float value : m_values)
            WriteFloat(value);
    }
    void ReadData(int /*version*/) override
    {
        m_count = ReadInt();
        for (float& value : m_values)
            value = ReadFloat();
    }
    void Reset() override { m_count = 0; }

private:
    std::int32_t m_count = 0;
    float m_values[3] = {};
};

// An instance (its default bank) plus a container with a parameter of every kind, gathered in a set too.
struct Instance
{
    Instance()
    {
        CPlugInDescriptor descriptor = MakeVirmolDescriptor();
        descriptor.m_logging = true; // as a real instance: the readers' log lines are part of their cost
        plugIn = new CPlugIn(&SilentHost, descriptor); // lives as long as the process: nothing saved at exit
        module = new CParamContainer(plugIn, 200, "Fuzz", g_layoutAllParameters);
        auto* wide = new CParameter(module, PAR_STORE_PROGRAM, 0, 1, "Wide", 0.0f);
        wide->SetRange(-100.0f, 100.0f);
        auto* count = new CParameter(module, PAR_STORE_PROGRAM, 0, 2, "Count", 0.0f);
        count->SetIntegerRange(0.0f, 15.0f);
        new CParameter(module, PAR_STORE_PROGRAM, 0, 3, "Note", std::string("..."));
        new CParameter(module, PAR_STORE_PROGRAM, 0, 4, "Object", &object);
        set = new CParameterSet(plugIn);
        set->AddParamContainer("Fuzz", module);
        set->AddParamContainer("Global", plugIn->GetGlobalParams());
    }

    CPlugIn* plugIn;
    CParamContainer* module;
    FuzzObject object;
    CParameterSet* set;
};

// A program accepted once must read back after being written again.
void CheckRewrite(CProgram& program, CProgram& again)
{
    const std::vector<std::uint8_t> bytes = program.WriteToStreamBytes(CProgram::kWriteAll);
    wxMemoryInputStream in(bytes.data(), bytes.size());
    Check(again.ReadFromStream(in) && !again.HasParametersMissing());
}

// The streamable objects of the modules read the input directly; whatever they accept, the envelope table
// stays a curve of levels 0..1 and the sequence stays within its steps.
void ReadModuleObjects(CPlugIn* plugIn, const std::uint8_t* data, std::size_t size)
{
    CEnvelope* envelope = plugIn->GetEnvelopeMgr()->GetEnvelope(0);
    vmMonoSeqSimpleData* steps = plugIn->GetSequencerMgr()->GetSequencer(0)->GetData();
    CStreamable* const objects[] = {&envelope->GetCurve(), static_cast<CGuiModel*>(envelope), steps};
    for (CStreamable* object : objects)
    {
        wxMemoryInputStream in(data, size);
        object->ReadFromStream(in);
    }
    envelope->RenderTable();
    const float* table = envelope->GetPlayback().table.Read();
    for (int i = 0; i < CEnvelopePlayback::kTableLength; ++i)
        Check(table[i] >= 0.0f && table[i] <= 1.0f);
    plugIn->GetSequencerMgr()->GetSequencer(0)->CompileSteps();
    Check(plugIn->GetSequencerMgr()->GetSequencer(0)->GetEvents().count <= 65);
    CModuleDataIO::Texts texts{"ovVirmolWaveSpec", "x", "y"};
    texts.programName = "WaveGenProgram";
    texts.version = 110;
    CModuleDataIO(plugIn, plugIn->GetWaveLab()->GetGenerator(0), texts).ApplyBlob(data, size);
}

struct LinkReading
{
    std::vector<EditorLinkRecord> records;
    bool broken = false;
};

// Feeds the bytes in two pieces cut at cut, then the end of the link; every record must fit in what was fed,
// and none may come once the reader broke.
LinkReading ReadLink(editorlink::EDirection incoming, const std::uint8_t* data, std::size_t size,
                     std::size_t cut)
{
    CEditorLinkReader reader(incoming, testsupport::LinkTestEngine());
    LinkReading reading;
    EditorLinkRecord record;
    std::size_t fed = 0;
    for (const std::size_t end : {cut, size})
    {
        reader.Feed(data + fed, end - fed);
        fed = end;
        while (reader.Next(record))
        {
            Check(!reader.IsBroken());
            Check(record.payload.size() + editorlink::kHeaderSize <= fed);
            reading.records.push_back(record);
        }
    }
    reader.FeedEnd();
    reading.broken = reader.IsBroken();
    Check(!reading.broken || !reader.GetError().empty());
    Check(!reader.Next(record));
    return reading;
}

void ReadLinkRecords(const std::uint8_t* data, std::size_t size)
{
    for (editorlink::EDirection incoming : {editorlink::kToEditor, editorlink::kToPlugIn})
    {
        const LinkReading whole = ReadLink(incoming, data, size, size);
        const LinkReading cut = ReadLink(incoming, data, size, size == 0 ? 0 : data[0] % size);
        Check(whole.broken == cut.broken && whole.records.size() == cut.records.size());
        for (std::size_t i = 0; i < whole.records.size(); ++i)
            Check(whole.records[i].kind == cut.records[i].kind &&
                  whole.records[i].payload == cut.records[i].payload);
    }
}

// Built once by the fuzzer's initialisation: under the address sanitizer on a loaded machine the instance
// takes longer than one input may, and the first input would be reported as a time-out.
Instance* g_instance = nullptr;

void ReadPrograms(const std::uint8_t* data, std::size_t size)
{
    Instance* const instance = g_instance;
    CParamContainerMgr* mgr = instance->plugIn->GetParamContainerMgr();

    CProgram bank(mgr, 300, "", 0, PAR_STORE_PROGRAM);
    wxMemoryInputStream stream(data, size);
    if (bank.ReadFromStream(stream))
    {
        CProgram again(mgr, 300, "", 0, PAR_STORE_PROGRAM);
        CheckRewrite(bank, again);
        bank.WriteParameterValues();
    }

    CProgram module(instance->module, "Data(Fuzz)", 1000, "", 0);
    if (module.ReadFromBuffer(data, size))
    {
        CProgram again(instance->module, "Data(Fuzz)", 1000, "", 0);
        CheckRewrite(module, again);
        module.WriteParameterValues();
    }

    CProgram set(instance->set, "Data(Set)", 1000, "", 0);
    wxMemoryInputStream setStream(data, size);
    if (set.ReadFromStream(setStream))
    {
        CProgram again(instance->set, "Data(Set)", 1000, "", 0);
        CheckRewrite(set, again);
    }

    instance->plugIn->GetProgramMgr()->LoadProgram(0, data, size);
    ReadModuleObjects(instance->plugIn, data, size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    static wxInitializer wx;
    g_instance = new Instance; // lives as long as the process, as the fuzzer's inputs need it
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const unsigned char* archive = nullptr;
    std::size_t archiveSize = 0;
    if (CVstChunk::FindArchive(data, static_cast<std::int64_t>(size), archive, archiveSize))
        ReadArchive(archive, archiveSize);
    ReadArchive(data, size);

    CProgramFileIO io(1, 0x4D7E6D73, 1, 32, 92);
    wxMemoryInputStream fileStream(data, size);
    std::vector<unsigned char> chunk;
    bool isProgram = false;
    if (io.Read(fileStream, chunk, isProgram))
        Check(chunk.size() + 60 <= size);
    else
        Check(chunk.empty());

    CDataFile dataFile;
    wxMemoryInputStream dataStream(data, size);
    std::vector<unsigned char> payload;
    if (dataFile.Read(dataStream, payload, "fuzz", "vmd"))
        Check(payload.size() + 25 <= size);
    else
        Check(payload.empty());

    const unsigned char* stream = nullptr;
    std::size_t length = 0;
    if (CProgramBlob::Unwrap(data, size, stream, length))
        Check(length + CProgramBlob::kHeaderSize <= size);

    ReadPrograms(data, size);
    ReadLinkRecords(data, size);
    return 0;
}
