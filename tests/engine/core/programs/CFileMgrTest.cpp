// Files of programs: module data files with their errors and dialogs, the global settings that outlive an
// instance, and the fxp and fxb files of presets and banks as outside tools see them.

#include "engine/core/programs/CFileMgr.h"
#include "engine/core/programs/CDataFile.h"
#include "engine/core/programs/CProgramFileIO.h"
#include "support/EngineTestSupport.h"
#include "support/ProgramMgrTestSupport.h"

#include <wx/filefn.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

using namespace programtest;

namespace
{
// Gives each test an instance of its own with one container, one stored parameter and a file
// manager that is handed the scratch directory. Members are destroyed in reverse order, so env
// goes before dir, and the directory is still there while the instance shuts down.
class FileMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = enginetest::MakeInstance();
        module = new enginetest::TestContainer(env.get(), 90);
        level = new CParameter(module, PAR_STORE_PROGRAM, 0, 1, "Level", 0.5f);
        fileMgr = new CFileMgr(env.get(), 91, dir.Path());
    }
    // The cast is unchecked: it relies on the test instance having been built with a vmHeadlessUi.
    vmHeadlessUi& Ui() { return static_cast<vmHeadlessUi&>(env->GetUi()); }

    ScratchDir dir;
    std::unique_ptr<testsupport::CTestEnv> env;
    enginetest::TestContainer* module = nullptr;
    CParameter* level = nullptr;
    CFileMgr* fileMgr = nullptr;
};
} // namespace

TEST_F(FileMgrTest, ModuleDataFileRoundTripAndDialogs)
{
    const std::string path = dir.File("lead.vmd");
    level->SetValue(0.8f);
    CProgram save(module, "Data(Test)", 1000, "Lead", 0);
    // Takes the 0.8 from the module into the program; without this step the file would not carry
    // the parameter's current value.
    save.ReadParameterValues();
    ASSERT_TRUE(save.WriteToFile(path, "vmd", true));
    const Bytes file = ReadFileBytes(path);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 21), "Orvel Kade;Virmol;vmd");

    // Moves the parameter away first, so that the 0.8 found at the end can only come from the
    // file. Reading fills the program, and WriteParameterValues then passes its values on to the
    // module.
    level->SetValue(0.1f);
    CProgram load(module, "Data(Test)", 1000, "", 0);
    ASSERT_TRUE(load.ReadFromFile(path, "vmd", true));
    load.WriteParameterValues();
    EXPECT_EQ(level->GetValue(), 0.8f);

    // A file chosen in another folder makes that folder the next dialog's.
    ScratchDir elsewhere;
    const std::string moved = elsewhere.File("moved.vmd");
    WriteFileBytes(moved, file);
    // The choice answers one dialog only. The second LoadFromFile below finds none and counts as
    // cancelled: it returns false, and that dialog still opened in the folder of the last file
    // chosen.
    Ui().SetNextFileChoice(moved);
    ASSERT_TRUE(load.LoadFromFile(*fileMgr, "Load", "vmd"));
    EXPECT_EQ(fileMgr->GetLastDirectory(), elsewhere.Path());
    EXPECT_FALSE(load.LoadFromFile(*fileMgr, "Load", "vmd")); // cancelled
    EXPECT_EQ(Ui().GetLastDialogDirectory(), elsewhere.Path());
    Ui().SetNextFileChoice(dir.File("saved.vmd"));
    EXPECT_TRUE(save.SaveToFile(*fileMgr, "Save", "vmd"));
    EXPECT_TRUE(wxFileExists(dir.File("saved.vmd")));
    EXPECT_EQ(fileMgr->GetLastDirectory(), dir.Path());
    // Neither the successful calls nor the cancelled dialog may show a message.
    EXPECT_EQ(Ui().GetMessageCount(), 0);
}

TEST_F(FileMgrTest, DamagedDataFilesAreRefusedWithTheirMessages)
{
    CProgram program(module, "Data(Test)", 1000, "", 0);
    // The header is right, but the length says 100 and only 50 bytes follow. otherKind is the
    // reverse: its length of 0 fits, and only the extension in the header is wrong.
    Bytes shortPayload = ToBytes(CDataFile::MakeHeader("vmd"));
    AppendLE(shortPayload, 100, 4);
    shortPayload.insert(shortPayload.end(), 50, 0);
    Bytes otherKind = ToBytes(CDataFile::MakeHeader("vmw"));
    AppendLE(otherKind, 0, 4);
    WriteFileBytes(dir.File("short.vmd"), shortPayload);
    WriteFileBytes(dir.File("wave.vmd"), otherKind);
    struct Case
    {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {"missing.vmd", "File '" + dir.File("missing.vmd") + "' does not exist"},
        {"wave.vmd", "File '" + dir.File("wave.vmd") + "': invalid format"},
        {"short.vmd", "Invalid file length (100)"},
    };
    level->SetValue(0.3f);
    for (const Case& c : cases)
    {
        // Taken anew for each case, because the reads that show their errors raise the count.
        const int shown = Ui().GetMessageCount();
        EXPECT_FALSE(program.ReadFromFile(dir.File(c.file), "vmd", false));
        EXPECT_EQ(Ui().GetMessageCount(), shown) << "errors not shown when not asked";
        EXPECT_FALSE(program.ReadFromFile(dir.File(c.file), "vmd", true));
        EXPECT_EQ(Ui().GetLastMessage(), "Virmol File Manager Error: " + c.message);
    }
    EXPECT_FALSE(program.WriteToFile(dir.Path() + "/no/such/folder.vmd", "vmd", true));
    EXPECT_NE(Ui().GetLastMessage().find("cannot be opened"), std::string::npos);
    // None of the refused reads may have changed the parameter.
    EXPECT_EQ(level->GetValue(), 0.3f);
}

TEST(GlobalSettingsTest, ATempoSurvivesTheInstance)
{
    // The settings file lies in the user data directory, not in a scratch directory, so an earlier
    // run may have left one. The first instance has to start without it.
    if (wxFileExists(CDataFile::MakeGlobalSettingsPath("Virmol")))
        wxRemoveFile(CDataFile::MakeGlobalSettingsPath("Virmol"));
    {
        // Lives only to the end of this block; the settings file is looked for once the instance
        // is gone.
        auto first = testsupport::MakePlugIn(true);
        EXPECT_EQ(enginetest::CurrentLog(*first).find("pGlobalSettings ok"), std::string::npos)
            << "no settings file yet: the defaults stay, silently";
        first->GetGlobalParams()->FindParameter(CGlobalParamMgr::kTempoId)->SetValue(120.0f);
        Gain(*first)->SetValue(3.0f); // a program parameter: not a global setting
    }
    ASSERT_TRUE(wxFileExists(CDataFile::MakeGlobalSettingsPath("Virmol")));
    auto second = testsupport::MakePlugIn(true);
    EXPECT_EQ(second->GetGlobalParams()->FindParameter(CGlobalParamMgr::kTempoId)->GetValue(), 120.0f);
    EXPECT_EQ(Gain(*second)->GetValue(), 1.0f);
    EXPECT_NE(enginetest::CurrentLog(*second).find("CAEEnv::FinishConstruction() pGlobalSettings ok\n"),
              std::string::npos);
    // These settings outlive the instance too, so a later one should not start with the 120 set
    // above.
    second->GetGlobalParams()->FindParameter(CGlobalParamMgr::kTempoId)->SetValue(59.0f);
}

TEST(ProgramFilesTest, PresetAndBankFilesThroughTheDialogs)
{
    ScratchDir dir;
    auto plugIn = testsupport::MakePlugIn(true);
    auto& ui = static_cast<vmHeadlessUi&>(plugIn->GetUi());
    plugIn->setProgram(5);
    const std::string name24 = "A name of 24 characters!";
    plugIn->GetProgramMgr()->SetProgramName(name24);

    ui.SetNextFileChoice(dir.File("preset.fxp"));
    plugIn->WriteProgramChunkToFile(true);
    ui.SetNextFileChoice(dir.File("bank.fxb"));
    plugIn->WriteProgramChunkToFile(false);
    const Bytes fxp = ReadFileBytes(dir.File("preset.fxp"));
    const Bytes fxb = ReadFileBytes(dir.File("bank.fxb"));
    // In the preset, 28 bytes of fields, a 28-byte name and a 4-byte size come before the marker
    // at 60, so the archive starts at 64. In the bank it starts at 164.
    ASSERT_GT(fxp.size(), 64u);
    ASSERT_GT(fxb.size(), 164u);
    EXPECT_EQ(Bytes(fxp.begin(), fxp.begin() + 4), ToBytes("CcnK"));
    EXPECT_EQ(Bytes(fxp.begin() + 8, fxp.begin() + 12), ToBytes("FPCh"));
    EXPECT_EQ(Bytes(fxb.begin() + 8, fxb.begin() + 12), ToBytes("FBCh"));
    EXPECT_EQ(Bytes(fxp.begin() + 20, fxp.begin() + 24), Bytes({0, 0, 0, 1})) << "the record's version";
    EXPECT_EQ(std::string(fxp.begin() + 28, fxp.begin() + 52), name24) << "24 characters, no terminator";
    EXPECT_EQ(Bytes(fxp.begin() + 60, fxp.begin() + 64), CVstChunk::MakeMarker());

    CProgramFileIO io(*plugIn);
    Bytes chunk;
    bool isProgram = false;
    ASSERT_TRUE(io.ReadFile(dir.File("preset.fxp"), chunk, isProgram));
    EXPECT_TRUE(isProgram);
    // The file holds all 24 characters, but the reader gives back 23: the final '!' is dropped.
    EXPECT_EQ(io.GetProgramName(), name24.substr(0, 23));

    // A bank file read as a preset is refused; read as a bank it becomes the bank.
    auto other = testsupport::MakePlugIn();
    auto& otherUi = static_cast<vmHeadlessUi&>(other->GetUi());
    otherUi.SetNextFileChoice(dir.File("bank.fxb"));
    other->ReadProgramChunkFromFile(true);
    // The refused file leaves program 0 as it was. This instance stays on program 0, which is why
    // the preset read further down lands there, while the bank brings the same name to program 5.
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(0), "Init");
    otherUi.SetNextFileChoice(dir.File("bank.fxb"));
    other->ReadProgramChunkFromFile(false);
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(5), name24.substr(0, 23))
        << "as a program stream keeps it";
    otherUi.SetNextFileChoice(dir.File("preset.fxp"));
    other->ReadProgramChunkFromFile(true);
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(0), name24.substr(0, 23));
    otherUi.SetNextFileChoice(dir.File("missing.fxp"));
    other->ReadProgramChunkFromFile(true);
    EXPECT_EQ(otherUi.GetLastMessage(),
              "Virmol File Manager Error: File '" + dir.File("missing.fxp") + "' cannot be opened");

    // Outside tools: the archives behind the headers and markers are ordinary zip files.
    if (!wxFileExists("/usr/bin/unzip"))
        GTEST_SKIP() << "unzip not installed";
    // The chunk has only the 4-byte marker before its archive, whereas the bank file has 164 bytes
    // to skip.
    const Bytes chunkBytes = GetChunk(*plugIn, false);
    WriteFileBytes(dir.File("chunk.zip"), Bytes(chunkBytes.begin() + 4, chunkBytes.end()));
    WriteFileBytes(dir.File("bank.zip"), Bytes(fxb.begin() + 164, fxb.end()));
    for (const char* file : {"chunk.zip", "bank.zip"})
    {
        int status = -1;
        RunCommand("unzip -tq '" + dir.File(file) + "'", &status);
        EXPECT_EQ(status, 0) << file;
        // Counts entries named with two digits, an underscore and .dat; there must be one for each
        // of the 32 programs. LC_ALL=C makes grep match byte by byte, whatever the encoding of the
        // names.
        EXPECT_EQ(RunCommand("unzip -Z1 '" + dir.File(file) + "' | LC_ALL=C grep -c '^[0-3][0-9]_.*\\.dat$'"),
                  "32\n");
        // Picks the entry of program 5 by its number. The expected bytes are the tag 0x00010002
        // and the version 400 (0x190), both little-endian. The explicit 8 is needed because the
        // literal contains zero bytes, which would otherwise end the string.
        const std::string entry = RunCommand("unzip -p '" + dir.File(file) + "' '05_*.dat'");
        EXPECT_EQ(entry.substr(0, 8), std::string("\x02\x00\x01\x00\x90\x01\x00\x00", 8)) << file;
    }
}
