// The bank of a plug-in instance: selecting and editing programs, chunks in and out, and what a damaged or
// foreign chunk must not do to the user's bank.

#include "engine/core/programs/CProgramMgr.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CStreamable.h"
#include "engine/core/programs/CZipChunk.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/modulation/shaper/vmWaveShaper.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "support/EngineTestSupport.h"
#include "support/ProgramMgrTestSupport.h"
#include "support/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

using namespace programtest;

namespace
{
class ProgramMgrTest : public ::testing::Test
{
protected:
    void SetUp() override { plugIn = testsupport::MakePlugIn(true); }
    CProgramMgr& Programs() { return *plugIn->GetProgramMgr(); }

    std::unique_ptr<CPlugIn> plugIn;
};

class EventRecorder : public vmEventListener
{
public:
    int OnEvent(int event, int value, void*) override
    {
        events.emplace_back(event, value);
        return 0;
    }
    std::vector<std::pair<int, int>> events;
};
// Stands for another thread's edit arriving while the bank update captures the parameters: writing itself
// (its capture) runs the edit once.
class EditDuringCapture : public CStreamable
{
public:
    EditDuringCapture() : CStreamable(1) {}
    void WriteData() override
    {
        if (edit)
            std::exchange(edit, nullptr)();
    }
    void ReadData(int) override {}
    void Reset() override {}

    std::function<void()> edit;
};
} // namespace

TEST_F(ProgramMgrTest, StartsWithTheFactoryBank)
{
    EXPECT_EQ(Programs().GetCurProgram(), 0);
    EXPECT_EQ(Programs().GetProgramName(0), "Init");
    EXPECT_EQ(Programs().GetProgramName(1), "Warm Poly Saw");
    EXPECT_EQ(Programs().GetProgramName(31), "Space Bells");
    EXPECT_FALSE(Programs().IsDirty());
    plugIn->setProgram(2); // a mono bass
    EXPECT_EQ(plugIn->GetGlobalParams()->FindParameter(CGlobalParamMgr::kVoicesId)->GetValue(), 0.0f);
    // The factory programs shape their envelope and LFO.
    plugIn->setProgram(10);
    EXPECT_EQ(plugIn->GetAdsr(0)->FindParameter(CAdsr::kAttackId)->GetValue(), 450.0f);
    EXPECT_EQ(plugIn->GetLfo(0)->FindParameter(CLfo::kWaveId)->GetValue(),
              static_cast<float>(CLfo::kWaveSine));
}

// A program or bank from the host has its shaper curves rebuilt before the call returns, so its first notes
// do not play the curves of the program before it until the rebuild service's next run.
TEST_F(ProgramMgrTest, HostProgramCallsRebuildTheCurvesTheyChange)
{
    plugIn->GetRebuildService().SetExternalDriver(true); // no worker: only the program calls rebuild
    int shaped = -1; // a factory program that shapes a sine through wave shaper 2
    for (int i = 0; i < 32 && shaped < 0; ++i)
        if (Programs().GetProgramName(i) == "Folded Sine Lead")
            shaped = i;
    ASSERT_GE(shaped, 0);
    vmWaveShaper* shaper = plugIn->GetWaveShaperMgr()->GetShaper(1);
    const Bytes bank = GetChunk(*plugIn, false);
    const std::function<void()> hostCalls[] = {[&] { plugIn->setProgram(shaped); },
                                               [&] { SetChunk(*plugIn, bank, false); }};
    for (const auto& call : hostCalls)
    {
        plugIn->setProgram(0);
        shaper->FindParameter(vmWaveShaper::kFreqId)->SetValue(0.9f); // a pending rebuild
        ASSERT_TRUE(shaper->IsRebuildPending());
        call();
        EXPECT_FALSE(shaper->IsRebuildPending());
    }
}

TEST_F(ProgramMgrTest, BankChunkRoundTrip)
{
    plugIn->setProgram(6);
    Gain(*plugIn)->SetValue(3.0f); // an edit: stored before the chunk is taken
    const Bytes first = GetChunk(*plugIn, false);
    ASSERT_EQ(Bytes(first.begin(), first.begin() + 4), CVstChunk::MakeMarker());

    auto other = testsupport::MakePlugIn();
    EXPECT_EQ(SetChunk(*other, first, false), 0);
    const Bytes second = GetChunk(*other, false);
    EXPECT_EQ(CanonicalPrograms(*other, second), CanonicalPrograms(*other, first)) << "the same programs";
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(other->GetProgramMgr()->GetProgramName(i), Programs().GetProgramName(i)) << i;
    other->setProgram(6);
    EXPECT_EQ(Gain(*other)->GetValue(), 3.0f);
}

// A bank read keeps the packed bytes of each program it would write just so (its own bank handed back: most of
// the reading time is not spent packing them again) and writes anew what it changes: here an entry whose name
// no longer says the program's name.
TEST_F(ProgramMgrTest, ABankReadKeepsThePackedProgramsItWouldWriteTheSame)
{
    const Bytes first = GetChunk(*plugIn, false);
    const std::string name3 = Programs().GetProgramName(3);
    ASSERT_FALSE(name3.empty());
    std::string text(first.begin(), first.end());
    const std::string entry3 = CZipChunk::MakeEntryName(3, name3);
    std::string renamed = entry3;
    renamed[3] = renamed[3] == 'Q' ? 'R' : 'Q';
    // Both the entry's header and the directory name it.
    for (std::size_t at = text.find(entry3); at != std::string::npos; at = text.find(entry3, at + 1))
        text.replace(at, entry3.size(), renamed);
    ASSERT_EQ(text.find(entry3), std::string::npos);

    auto other = testsupport::MakePlugIn();
    EXPECT_EQ(SetChunk(*other, Bytes(text.begin(), text.end()), false), 0);
    const Bytes second = GetChunk(*other, false);
    EXPECT_EQ(CanonicalPrograms(*other, second), CanonicalPrograms(*other, first)) << "the same programs";
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(3), name3);
    const std::string secondText(second.begin(), second.end());
    EXPECT_NE(secondText.find(entry3), std::string::npos) << "named after its program again";
    EXPECT_EQ(secondText.find(renamed), std::string::npos);
    // Program 10 went over packed as it was: its entry from the name to the next entry, byte for byte.
    const std::string entry10 = CZipChunk::MakeEntryName(10, Programs().GetProgramName(10));
    const std::size_t from = text.find(entry10);
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = text.find("PK\x03\x04", from);
    ASSERT_NE(to, std::string::npos);
    EXPECT_NE(secondText.find(text.substr(from, to - from)), std::string::npos);
}

TEST_F(ProgramMgrTest, EditsSurviveSwitchingPrograms)
{
    EventRecorder recorder;
    Programs().AddListener(&recorder, -1);
    plugIn->setProgram(3);
    Gain(*plugIn)->SetValue(2.5f);
    EXPECT_TRUE(Programs().IsDirty());
    plugIn->setProgram(4);
    EXPECT_NE(Gain(*plugIn)->GetValue(), 2.5f) << "the edit stays with program 3";
    plugIn->setProgram(3);
    EXPECT_EQ(Gain(*plugIn)->GetValue(), 2.5f);
    const std::vector<std::pair<int, int>> expected = {
        {kEventProgramChanging, 0}, {kEventProgramRenamed, 3}, {kEventProgramChanged, 3},
        {kEventProgramChanging, 3}, {kEventProgramRenamed, 4}, {kEventProgramChanged, 4},
        {kEventProgramChanging, 4}, {kEventProgramRenamed, 3}, {kEventProgramChanged, 3}};
    EXPECT_EQ(recorder.events, expected);
    Programs().RemoveListener(&recorder);

    // Selecting the current program again loads nothing; out of range changes nothing.
    Gain(*plugIn)->SetValue(2.0f);
    EXPECT_TRUE(Programs().SetCurProgram(3));
    EXPECT_FALSE(Programs().SetCurProgram(32));
    EXPECT_EQ(Programs().GetCurProgram(), 3);
    EXPECT_EQ(Gain(*plugIn)->GetValue(), 2.0f);
    const std::string log = enginetest::CurrentLog(*plugIn);
    EXPECT_NE(log.find("CProgramMgr::SetCurProgram(32) 1\nCProgramMgr::SetCurProgram(32) ok\n"),
              std::string::npos);
}

TEST_F(ProgramMgrTest, AnEditDuringTheBankUpdateKeepsTheProgramMarked)
{
    EditDuringCapture object;
    auto* module =
        new enginetest::TestContainer(plugIn.get(), 9001); // captured after every plug-in parameter
    new CParameter(module, PAR_STORE_PROGRAM, 0, 1, "Object", &object);
    plugIn->setProgram(5); // the current program now holds the new parameter too
    Gain(*plugIn)->SetValue(3.0f);
    object.edit = [this] { Gain(*plugIn)->SetValue(1.5f); };

    GetChunk(*plugIn, false);
    EXPECT_TRUE(Programs().IsDirty()) << "the edit after the capture is not in the archive yet";
    plugIn->setProgram(6);
    plugIn->setProgram(5);
    EXPECT_EQ(Gain(*plugIn)->GetValue(), 1.5f);
    plugIn.reset(); // before the object its parameter points to
}

// An edit from another thread while a bank is read: the freshly loaded slot keeps what the bank holds, and
// the edit is not lost (the program stays marked, so the next update stores it).
TEST_F(ProgramMgrTest, AnEditDuringABankReadNeitherOverwritesTheNewSlotNorGetsLost)
{
    class EditOnAnotherThread : public vmEventListener
    {
    public:
        explicit EditOnAnotherThread(CPlugIn& plugIn) : m_plugIn(plugIn) {}
        int OnEvent(int event, int, void*) override
        {
            if (event == kEventProgramChanging && armed)
            {
                armed = false;
                std::thread([this] { Gain(m_plugIn)->SetValue(3.0f); }).join();
            }
            return 0;
        }
        bool armed = false;

    private:
        CPlugIn& m_plugIn;
    } editor(*plugIn);

    auto source = testsupport::MakePlugIn();
    source->setProgram(2);
    Gain(*source)->SetValue(2.0f);
    const Bytes bank = GetChunk(*source, false);
    const Bytes fresh = CanonicalProgram(*plugIn, ReadEntry(bank, 2).second);

    plugIn->setProgram(2);
    Programs().AddListener(&editor, -1);
    editor.armed = true;
    SetChunk(*plugIn, bank, false);
    Programs().RemoveListener(&editor);
    EXPECT_FALSE(editor.armed);

    EXPECT_EQ(CanonicalProgram(*plugIn, ReadEntry(Programs().GetBankArchive(), 2).second), fresh);
    EXPECT_TRUE(Programs().IsDirty());
    // A selection now marks nothing by itself.
    plugIn->setProgram(3);
    EXPECT_FALSE(Programs().IsDirty());
}

TEST_F(ProgramMgrTest, PresetChunkReplacesTheCurrentProgram)
{
    auto source = testsupport::MakePlugIn();
    char lead[] = "Lead";
    source->setProgramName(lead);
    Gain(*source)->SetValue(1.5f);
    const Bytes preset = GetChunk(*source, true);
    EXPECT_EQ(ReadEntry(preset, 0).first, "00_Lead.dat");

    plugIn->setProgram(5);
    EXPECT_EQ(SetChunk(*plugIn, preset, true), 0);
    EXPECT_EQ(Programs().GetCurProgram(), 5);
    EXPECT_EQ(Programs().GetProgramName(5), "Lead");
    EXPECT_EQ(Gain(*plugIn)->GetValue(), 1.5f);
    const Bytes bank = Programs().GetBankArchive();
    EXPECT_EQ(ReadEntry(bank, 5).first, "05_Lead.dat");
    std::vector<std::string> names;
    CZipChunk zip;
    ASSERT_TRUE(zip.OpenForRead(bank.data(), bank.size()) && zip.ListEntries(names));
    EXPECT_EQ(names.size(), 32u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.rfind("05_", 0) == 0; }),
              1);
}

TEST_F(ProgramMgrTest, RefusedChunksLeaveBankAndProgramAlone)
{
    plugIn->setProgram(2);
    Gain(*plugIn)->SetValue(0.5f);
    GetChunk(*plugIn, false); // stores the edit, so the snapshot's archive is the one a failure must keep
    const BankState before = Snapshot(*plugIn);

    Bytes junkEntries = CVstChunk::MakeMarker();
    const Bytes junk = StoredZip({{"00_Junk.dat", "not a program"}, {"01_X.dat", std::string(30, '\x01')}});
    junkEntries.insert(junkEntries.end(), junk.begin(), junk.end());
    Bytes empty = CVstChunk::MakeMarker();
    const Bytes emptyZip = StoredZip({});
    empty.insert(empty.end(), emptyZip.begin(), emptyZip.end());
    const Bytes cases[] = {
        {},                                 // null data
        {0xFE, 0xFF, 0xFF},                 // shorter than the marker
        {0xFD, 0xFF, 0xFF, 0xFF, 'P', 'K'}, // another first word
        {0xFE, 0xFF, 0xFF, 0xFF},           // the marker alone
        {0xFE, 0xFF, 0xFF, 0xFF, 'P', 'K', 5, 6, 0, 0},
        junkEntries, // an archive without a readable program
        empty,       // an archive without entries
    };
    for (const Bytes& chunk : cases)
        for (bool isPreset : {false, true})
        {
            EXPECT_EQ(SetChunk(*plugIn, chunk, isPreset), 0);
            if (chunk.size() > 4) // the program manager answers that it read nothing
            {
                EXPECT_FALSE(Programs().ReadZippedBuffer(chunk.data() + 4,
                                                         static_cast<long long>(chunk.size()) - 4, isPreset));
            }
            EXPECT_TRUE(Snapshot(*plugIn) == before) << chunk.size() << " bytes, preset " << isPreset;
        }
}

// Chunks built to cost: refused before any program is read, or read with a few log lines per program.
TEST_F(ProgramMgrTest, CraftedChunksAreRefusedOrReadCheaply)
{
    const auto makeChunk = [](const std::vector<std::pair<std::string, std::string>>& entries)
    {
        CZipChunk zip;
        zip.OpenForWrite();
        for (const auto& entry : entries)
            zip.AddEntry(entry.first, entry.second.data(), entry.second.size());
        Bytes archive;
        EXPECT_TRUE(zip.Finish(archive));
        Bytes chunk = CVstChunk::MakeMarker();
        chunk.insert(chunk.end(), archive.begin(), archive.end());
        return chunk;
    };
    const auto logLines = [this]
    {
        const std::string log = enginetest::CurrentLog(*plugIn);
        return std::count(log.begin(), log.end(), '\n');
    };
    const BankState before = Snapshot(*plugIn);

    std::vector<std::pair<std::string, std::string>> tiny;
    // Just past the limit of 1,024 entries: the archive's directory is built by the toolkit's memory stream,
    // which the sanitizer builds grow quadratically.
    for (int i = 0; i < 1100; ++i)
        tiny.emplace_back(CZipChunk::MakeEntryName(i % 32, std::to_string(i)), "x");
    const Bytes bomb = makeChunk({{"00_Bomb.dat", std::string(8 * 1024 * 1024, '\0')}});
    for (const Bytes& chunk : {makeChunk(tiny), bomb})
        for (bool isPreset : {false, true})
        {
            const auto linesBefore = logLines();
            SetChunk(*plugIn, chunk, isPreset);
            EXPECT_TRUE(Snapshot(*plugIn) == before) << chunk.size() << " bytes, preset " << isPreset;
            EXPECT_LE(logLines() - linesBefore, 12) << chunk.size() << " bytes, preset " << isPreset;
        }

    // Every program of the bank full of entries for parameters this version does not know.
    constexpr int kUnknown = 4000;
    StreamBuilder unknown;
    unknown.Header("Flood", kUnknown);
    for (int i = 0; i < kUnknown; ++i)
        unknown.TagInt(SERID_PARAM_CONT_ID, 999).TagInt(SERID_PARAM_ID, i).FloatRecord(0.0f, 1.0f, 0.5f);
    std::vector<std::pair<std::string, std::string>> flood;
    for (int i = 0; i < 32; ++i)
        flood.emplace_back(CZipChunk::MakeEntryName(i, "Flood"),
                           std::string(unknown.bytes.begin(), unknown.bytes.end()));
    const auto linesBefore = logLines();
    SetChunk(*plugIn, makeChunk(flood), false);
    EXPECT_EQ(Programs().GetProgramName(31), "Flood");
    EXPECT_LT(logLines() - linesBefore, 32 * 6 + 30);
}

TEST_F(ProgramMgrTest, MissingOrDamagedEntriesBecomeDefaults)
{
    // Entry 07 left out, entry 08 replaced by one that is not a program.
    const Bytes chunk = GetChunk(*plugIn, false);
    CZipChunk withoutSeven;
    Bytes archive;
    ASSERT_TRUE(
        withoutSeven.OpenForUpdate(chunk.data() + 4, chunk.size() - 4, CZipChunk::MakeEntryPattern(7)) &&
        withoutSeven.Finish(archive));
    CZipChunk brokenEight;
    ASSERT_TRUE(brokenEight.OpenForUpdate(archive.data(), archive.size(), CZipChunk::MakeEntryPattern(8)));
    brokenEight.AddEntry(CZipChunk::MakeEntryName(8, "Broken"), "\x02\x00\x01\x00", 4);
    Bytes damaged = CVstChunk::MakeMarker();
    Bytes updated;
    ASSERT_TRUE(brokenEight.Finish(updated));
    damaged.insert(damaged.end(), updated.begin(), updated.end());

    auto other = testsupport::MakePlugIn();
    EXPECT_EQ(SetChunk(*other, damaged, false), 0);
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(7), "Default 7");
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(8), "Default 8");
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(6), "Singing Square Lead");
    EXPECT_EQ(ReadEntry(GetChunk(*other, false), 7).first, "07_Default 7.dat");
}

TEST_F(ProgramMgrTest, WindowsNamesKeepTheirBytes)
{
    plugIn->setProgram(2);
    char name[] = "Caf\xE9";
    plugIn->setProgramName(name);
    const Bytes chunk = GetChunk(*plugIn, false);
    EXPECT_EQ(ReadEntry(chunk, 2).first, "02_Caf\xE9.dat");
    auto other = testsupport::MakePlugIn();
    SetChunk(*other, chunk, false);
    EXPECT_EQ(other->GetProgramMgr()->GetProgramName(2), "Caf\xE9");
}

// The warning never opens a window from inside the host call, on any thread: it is logged, and kept for the
// editor to show.
TEST_F(ProgramMgrTest, IncompatibleProgramIsLoggedAndKeptForTheEditor)
{
    RecordingUi ui(plugIn.get());
    plugIn->SetUiServices(&ui);
    auto source = testsupport::MakePlugIn();
    char name[] = "Future";
    source->setProgramName(name);
    const std::pair<std::string, Bytes> entry = ReadEntry(GetChunk(*source, true), 0);
    const Bytes preset = PresetChunk(entry.first, WithUnknownParameter(entry.second));

    for (int round = 0; round < 2; ++round)
    {
        // On the thread that loaded the instance, then on a host's worker.
        std::size_t logged = enginetest::CurrentLog(*plugIn).size();
        if (round == 0)
            SetChunk(*plugIn, preset, true);
        else
            std::thread([&] { SetChunk(*plugIn, preset, true); }).join();
        EXPECT_EQ(Programs().GetProgramName(0), "Future");
        EXPECT_TRUE(ui.captions.empty());
        EXPECT_FALSE(plugIn->IsLoading());
        const std::string log = enginetest::CurrentLog(*plugIn).substr(logged);
        EXPECT_NE(log.find("Param not found: i="), std::string::npos);
        EXPECT_NE(log.find("CProgramMgr: Preset Future is incompatible! This preset uses"),
                  std::string::npos);
        std::string caption;
        ASSERT_TRUE(Programs().TakeIncompatibleWarning(caption));
        EXPECT_EQ(caption, "Preset Future is incompatible!");
        EXPECT_FALSE(Programs().TakeIncompatibleWarning(caption));
    }
    plugIn->SetUiServices(nullptr);
}

// Whatever way a program that does not fit arrives, the warning names it once; a later version's program
// this version cannot read at all changes nothing (a preset) or becomes "Default %d" (in a bank), and a
// damaged program of this version is no reason for the warning.
TEST_F(ProgramMgrTest, EveryProgramThatDoesNotFitThisVersionRaisesTheWarningOnce)
{
    const Bytes bank = GetChunk(*plugIn, false);
    const std::string fifth = Programs().GetProgramName(5);
    const Bytes damaged = {0x02, 0x00, 0x01, 0x00};
    struct Case
    {
        const char* what;
        Bytes chunk;
        bool isPreset;
        std::string caption; // empty: no warning
        std::string ninth;   // the name of program 9 afterwards
    };
    const std::string kept = Programs().GetProgramName(9);
    const Case cases[] = {
        {"later preset, unreadable", PresetChunk("00_Later.dat", UnreadableLaterProgram("Later")), true,
         "Preset Later is incompatible!", kept},
        {"bank, program 5 of a later version",
         WithEntry(bank, 5, fifth, WithUnknownParameter(ReadEntry(bank, 5).second)), false,
         "Preset " + fifth + " is incompatible!", kept},
        {"bank, program 9 unreadable", WithEntry(bank, 9, "Later", UnreadableLaterProgram("Later")), false,
         "Preset Later is incompatible!", "Default 9"},
        {"damaged preset", PresetChunk("00_Damaged.dat", damaged), true, "", kept},
        {"bank, program 9 damaged", WithEntry(bank, 9, "Damaged", damaged), false, "", "Default 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetChunk(*plugIn, bank, false);
        Programs().SetCurProgram(2);
        std::string caption;
        Programs().TakeIncompatibleWarning(caption);
        const BankState before = Snapshot(*plugIn);

        SetChunk(*plugIn, c.chunk, c.isPreset);
        caption.clear();
        EXPECT_EQ(Programs().TakeIncompatibleWarning(caption), !c.caption.empty());
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(Programs().GetCurProgram(), 2);
        EXPECT_EQ(Programs().GetProgramName(9), c.ninth);
        if (c.isPreset)
        {
            EXPECT_TRUE(Snapshot(*plugIn) == before);
        }
    }
}

TEST_F(ProgramMgrTest, HostAndEditorThreadsDoNotRace)
{
    const Bytes bank = GetChunk(*plugIn, false);
    std::atomic<bool> stop{false};
    std::thread host(
        [&]
        {
            // Each round applies the whole bank and rebuilds its curves, which the sanitizer builds slow down
            // a lot.
            for (int round = 0; round < 4; ++round)
            {
                SetChunk(*plugIn, bank, false);
                GetChunk(*plugIn, round % 2 == 0);
            }
            stop = true;
        });
    for (int i = 0; !stop; ++i)
    {
        plugIn->GetProgramMgr()->SetCurProgram(i % 32);
        Gain(*plugIn)->SetValue(1.0f + static_cast<float>(i % 3));
        plugIn->GetProgramMgr()->GetProgramName(i % 32);
    }
    host.join();
    EXPECT_EQ(EntryContents(GetChunk(*plugIn, false)).size(), 32u);
    for (const Bytes& content : EntryContents(GetChunk(*plugIn, false)))
        EXPECT_FALSE(content.empty());
}
