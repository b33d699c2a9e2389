// The plug-in's end and the mirror's end of the editor link over two instances in one process, the records
// passing through a writer and a reader each way as they would through the socket.

#include "engine/core/env/vmUiServices.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CMirrorLinkEnd.h"
#include "engine/instance/link/CPlugInLinkEnd.h"
#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeDescSpline.h"
#include "engine/modulation/envelope/CEvlSplinePoint.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "engine/voice/recorder/RecorderTestSupport.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// What the host answers to the time question while its flags are not 0 (the plug-in's blocks ask).
vst::VstTimeInfo g_hostTime{};

vst::intptr TimedHost(vst::AEffect*, vst::int32 opcode, vst::int32, vst::intptr, void*, float)
{
    if (opcode == vst::audioMasterGetTime)
        return g_hostTime.flags != 0 ? reinterpret_cast<vst::intptr>(&g_hostTime) : 0;
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A clipboard in memory; the save dialog answers with a chosen path; message boxes are kept as
// "caption: text".
class MemoryUi : public vmUiServices
{
public:
    void ShowMessage(const std::string& text, const std::string& caption, int style) override
    {
        messages.push_back(caption + ": " + text);
        styles.push_back(style);
    }
    bool SetClipboardData(const std::string& format, const std::vector<std::uint8_t>& data) override
    {
        clipboard[format] = data;
        return true;
    }
    ClipboardRead GetClipboardData(const std::string& format, std::vector<std::uint8_t>& data) override
    {
        const auto found = clipboard.find(format);
        if (found == clipboard.end())
            return ClipboardRead::kNoData;
        data = found->second;
        return ClipboardRead::kOk;
    }
    bool ChooseFile(bool, const std::string&, const std::string&, const std::string&, std::string& path,
                    const std::string&) override
    {
        path = chosenPath;
        return !chosenPath.empty();
    }

    std::map<std::string, std::vector<std::uint8_t>> clipboard;
    std::string chosenPath;
    std::vector<std::string> messages;
    std::vector<int> styles;
};

class EditorLinkSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_hostTime = vst::VstTimeInfo{};
        plugInEnd = std::make_unique<CPlugInLinkEnd>(*plugIn);
        mirrorEnd = std::make_unique<CMirrorLinkEnd>(*mirror);
        toEditor = std::make_unique<CEditorLinkWriter>(plugInEnd->GetIdentity());
        toPlugIn = std::make_unique<CEditorLinkWriter>(mirrorEnd->GetIdentity());
        editorReader = std::make_unique<CEditorLinkReader>(editorlink::kToEditor, mirrorEnd->GetIdentity());
        plugInReader = std::make_unique<CEditorLinkReader>(editorlink::kToPlugIn, plugInEnd->GetIdentity());
        toEditor->WriteHello(1);
        toPlugIn->WriteHello(2);
        DeliverToEditor();
        DeliverToPlugIn();
        plugInEnd->TakeSnapshot(); // both instances start from the same bank
    }

    template <typename End>
    static void Deliver(CEditorLinkWriter& writer, CEditorLinkReader& reader, End& end)
    {
        reader.Feed(writer.GetPending(), writer.GetPendingSize());
        writer.Consume(writer.GetPendingSize());
        EditorLinkRecord record;
        while (reader.Next(record))
            if (record.kind != editorlink::EKind::kHello)
                end.OnRecord(record);
        ASSERT_FALSE(reader.IsBroken()) << reader.GetError();
    }
    void DeliverToEditor() { Deliver(*toEditor, *editorReader, *mirrorEnd); }
    void DeliverToPlugIn() { Deliver(*toPlugIn, *plugInReader, *plugInEnd); }
    // One exchange as the link makes it: the editor's flush reaches the plug-in, whose poll reaches the
    // editor.
    void Exchange()
    {
        mirrorEnd->Flush(*toPlugIn);
        DeliverToPlugIn();
        plugInEnd->Poll(*toEditor);
        DeliverToEditor();
    }
    void PollToEditor()
    {
        plugInEnd->Poll(*toEditor);
        DeliverToEditor();
    }

    CParameter& PlugInParameter()
    {
        return *plugIn->GetParamContainerMgr()->GetAutomatableParameter(kHostIndex);
    }
    CParameter& MirrorParameter()
    {
        return *mirror->GetParamContainerMgr()->GetAutomatableParameter(kHostIndex);
    }
    // A value of the parameter's range, i of 1 .. 3 quarters of it.
    float Quarter(int i)
    {
        const CParameter& parameter = PlugInParameter();
        return parameter.NormalisedToValue(0.25f * static_cast<float>(i));
    }

    static constexpr int kHostIndex = 4;
    std::unique_ptr<CPlugIn> plugIn = testsupport::MakePlugIn(false, &TimedHost);
    std::unique_ptr<CPlugIn> mirror = testsupport::MakePlugIn();
    std::unique_ptr<CPlugInLinkEnd> plugInEnd;
    std::unique_ptr<CMirrorLinkEnd> mirrorEnd;
    std::unique_ptr<CEditorLinkWriter> toEditor;
    std::unique_ptr<CEditorLinkWriter> toPlugIn;
    std::unique_ptr<CEditorLinkReader> editorReader;
    std::unique_ptr<CEditorLinkReader> plugInReader;
};
} // namespace

// The host's automation reaches the mirror after one poll; the editor's edit reaches the plug-in after one
// flush, and is not sent back as a change of the mirror's.
TEST_F(EditorLinkSyncTest, AParameterChangeReachesTheOtherEndEachWay)
{
    ASSERT_NE(PlugInParameter().GetValue(), Quarter(3));
    plugIn->setParameter(kHostIndex, 0.75f);
    plugInEnd->Poll(*toEditor);
    DeliverToEditor();
    EXPECT_EQ(MirrorParameter().GetValue(), PlugInParameter().GetValue());
    mirrorEnd->Flush(*toPlugIn);
    EXPECT_EQ(toPlugIn->GetPendingSize(), 0u) << "the plug-in's value went back as the editor's";

    mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(1));
    mirrorEnd->Flush(*toPlugIn);
    DeliverToPlugIn();
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(1));
    plugInEnd->Poll(*toEditor);
    DeliverToEditor();
    EXPECT_EQ(MirrorParameter().GetValue(), Quarter(1));
}

// The editor drags through three values while the plug-in polls between them: the mirror never goes back to
// a value it left, and both ends settle on the last. A host's change made while the editor's is on its way
// gives way to the editor's, which the plug-in then holds and confirms.
TEST_F(EditorLinkSyncTest, EchoesOfOlderEditsDoNotMoveTheEditorBack)
{
    std::vector<float> mirrorSeen;
    for (int i = 1; i <= 3; ++i)
    {
        mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(i));
        mirrorEnd->Flush(*toPlugIn);
        if (i > 1)
        {
            DeliverToEditor(); // the plug-in's poll of the previous value arrives after this edit left
            mirrorSeen.push_back(MirrorParameter().GetValue());
        }
        DeliverToPlugIn();
        plugInEnd->Poll(*toEditor);
    }
    DeliverToEditor();
    mirrorSeen.push_back(MirrorParameter().GetValue());
    EXPECT_EQ(mirrorSeen, (std::vector<float>{Quarter(2), Quarter(3), Quarter(3)}));
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(3));

    mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(1));
    mirrorEnd->Flush(*toPlugIn);
    plugIn->setParameter(kHostIndex, 0.5f);
    plugInEnd->Poll(*toEditor);
    DeliverToEditor();
    DeliverToPlugIn();
    plugInEnd->Poll(*toEditor);
    DeliverToEditor();
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(1));
    EXPECT_EQ(MirrorParameter().GetValue(), PlugInParameter().GetValue());
}

// The plug-in's whole state brings the mirror to its program, its edited and automated values, its global
// settings and its host's time, and none of it goes back as the editor's.
TEST_F(EditorLinkSyncTest, TheFullStateBringsTheMirrorToThePlugInsStateAndNothingGoesBack)
{
    constexpr int kProgram = 3;
    plugIn->setProgram(kProgram);
    plugIn->setParameter(kHostIndex, 0.75f);
    CParameter* global = nullptr;
    for (int slot = 0; global == nullptr; ++slot)
    {
        CParameterSlotTable slots(*plugIn->GetParamContainerMgr());
        CParameter* parameter = slots.ParameterAt(slot);
        ASSERT_NE(parameter, nullptr) << "no global setting among the slots";
        if (parameter->GetStorageClass() == PAR_STORE_GLOBAL && parameter->GetKind() == PAR_KIND_FLOAT)
            global = parameter;
    }
    const float globalValue = global->NormalisedToValue(0.25f);
    global->SetValue(globalValue, PAR_MIDI_KEEP, false, false);
    editorlink::HostTime time;
    time.sampleRate = 96000.0f;
    time.tempo = 93.5;
    ASSERT_TRUE(plugInEnd->SendFullState(*toEditor, time));
    DeliverToEditor();

    EXPECT_EQ(mirror->GetProgramMgr()->GetCurProgram(), kProgram);
    EXPECT_EQ(MirrorParameter().GetValue(), PlugInParameter().GetValue());
    const int mirrorSlot = CParameterSlotTable(*mirror->GetParamContainerMgr())
                               .FindSlot(global->GetContainer()->GetId(), global->GetId());
    EXPECT_EQ(CParameterSlotTable(*mirror->GetParamContainerMgr()).ParameterAt(mirrorSlot)->GetValue(),
              globalValue);
    EXPECT_EQ(mirrorEnd->GetHostTime().sampleRate, 96000.0f);
    EXPECT_EQ(mirrorEnd->GetHostTime().tempo, 93.5);
    mirrorEnd->Flush(*toPlugIn);
    EXPECT_EQ(toPlugIn->GetPendingSize(), 0u) << "the plug-in's state went back as the editor's";
    plugInEnd->Poll(*toEditor);
    EXPECT_EQ(toEditor->GetPendingSize(), 0u) << "the state sent was not taken as what the editor has";
}

namespace
{
// The first of an instance's parameters' objects (GetStreamablePtr) or containers (GetContainer) of type
// Found.
template <typename Found, typename Part> Found* FirstOf(CPlugIn& instance, Part part)
{
    const CParameterSlotTable slots(*instance.GetParamContainerMgr());
    for (int slot = 0; slot < slots.GetSlotCount(); ++slot)
        if (auto* found = dynamic_cast<Found*>((slots.ParameterAt(slot)->*part)()))
            return found;
    return nullptr;
}

vmMonoSeqSimpleData* SequencerData(CPlugIn& instance)
{
    return FirstOf<vmMonoSeqSimpleData>(instance, &CParameter::GetStreamablePtr);
}

CEnvelope* FirstEnvelope(CPlugIn& instance)
{
    return FirstOf<CEnvelope>(instance, &CParameter::GetContainer);
}

std::string CurrentName(CPlugIn& instance)
{
    CProgramMgr& programs = *instance.GetProgramMgr();
    return programs.GetProgramName(programs.GetCurProgram());
}

float PeakOfBlocks(CPlugIn& instance, int blocks)
{
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    float peak = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        instance.processReplacing(nullptr, outputs, 512);
        for (std::size_t f = 0; f < left.size(); ++f)
            peak = std::max({peak, std::fabs(left[f]), std::fabs(right[f])});
    }
    return peak;
}

// A bank whose program 0 is named name, from an instance of its own.
std::vector<std::uint8_t> BankNamed(const std::string& name)
{
    auto other = testsupport::MakePlugIn();
    other->setProgram(0);
    other->GetProgramMgr()->SetProgramName(name);
    void* data = nullptr;
    const vst::int32 size = other->getChunk(&data, false);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::string TempRecordingPath(const char* tag)
{
    return testing::TempDir() + "link-recorder-" + tag + "-" + std::to_string(getpid()) + ".wav";
}
} // namespace

// Each edit made through the mirror's editor paths shows in the plug-in after one exchange, and the mirror
// still shows it after the plug-in's answer (nothing comes back to undo it).
TEST_F(EditorLinkSyncTest, TheEditorsEditsOfEveryKindReachThePlugIn)
{
    MemoryUi ui;
    mirror->SetUiServices(&ui);
    const std::string recording = TempRecordingPath("editor");
    struct Case
    {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> plugInShows;
        std::function<bool()> mirrorKeeps;
    };
    CParameter& mirrorText = *mirror->GetDescriptionParameter();
    CParameter& plugInText = *plugIn->GetDescriptionParameter();
    vmMonoSeqSimpleData* mirrorSteps = SequencerData(*mirror);
    vmMonoSeqSimpleData* plugInSteps = SequencerData(*plugIn);
    ASSERT_NE(mirrorSteps, nullptr);
    ASSERT_NE(plugInSteps, nullptr);
    const float steps[] = {0.125f, 0.875f};
    CEnvelope* mirrorEnvelope = FirstEnvelope(*mirror);
    CEnvelope* plugInEnvelope = FirstEnvelope(*plugIn);
    ASSERT_NE(mirrorEnvelope, nullptr);
    ASSERT_NE(plugInEnvelope, nullptr);
    ASSERT_GE(mirrorEnvelope->GetCurve().GetPointCount(), 2);
    const float draggedLevel = mirrorEnvelope->GetCurve().GetPoint(1)->m_level * 0.5f + 0.125f;
    const Case cases[] = {
        {"program selection", [&] { mirror->setProgram(3); },
         [&] { return plugIn->GetProgramMgr()->GetCurProgram() == 3 && !plugIn->GetProgramMgr()->IsDirty(); },
         [&]
         { return mirror->GetProgramMgr()->GetCurProgram() == 3 && !mirror->GetProgramMgr()->IsDirty(); }},
        {"program name", [&] { mirror->GetProgramMgr()->SetProgramName("Glass Pad"); },
         [&] { return CurrentName(*plugIn) == "Glass Pad"; },
         [&] { return CurrentName(*mirror) == "Glass Pad"; }},
        {"MIDI learn",
         [&] { mirror->RequestMidiFromEditor(&MirrorParameter(), CModuleEnv::EMidiRequest::kToggleLearn); },
         [&] { return PlugInParameter().GetMidiController() == PAR_MIDI_LEARN; },
         [&] { return MirrorParameter().GetMidiController() == PAR_MIDI_LEARN; }},
        {"MIDI unbind",
         [&] { mirror->RequestMidiFromEditor(&MirrorParameter(), CModuleEnv::EMidiRequest::kUnbind); },
         [&] { return PlugInParameter().GetMidiController() == PAR_MIDI_NONE; },
         [&] { return MirrorParameter().GetMidiController() == PAR_MIDI_NONE; }},
        {"text", [&] { mirrorText.SetText("bright and wide", true); },
         [&] { return plugInText.GetText() == "bright and wide"; },
         [&] { return mirrorText.GetText() == "bright and wide"; }},
        {"module stream", [&] { mirrorSteps->SetSteps(steps, 2); },
         [&] { return plugInSteps->GetStep(0) == steps[0] && plugInSteps->GetStep(1) == steps[1]; },
         [&] { return mirrorSteps->GetStep(1) == steps[1]; }},
        {"envelope point dragged",
         [&]
         {
             // As the envelope editor's drag leaves it: the point moved in place, the table rendered, the
             // program marked changed.
             mirrorEnvelope->GetCurve().GetPoint(1)->m_level = draggedLevel;
             mirrorEnvelope->RenderTable();
             mirror->SetProgramDirty(mirrorEnvelope->FindParameter(CEnvelope::kCurveId));
         },
         [&] { return plugInEnvelope->GetCurve().GetPoint(1)->m_level == draggedLevel; },
         [&] { return mirrorEnvelope->GetCurve().GetPoint(1)->m_level == draggedLevel; }},
        {"bank pasted",
         [&]
         {
             ui.clipboard[mirror->GetChunkClipboardFormat(false)] = BankNamed("Pasted Bank");
             mirror->setProgram(1);
             Exchange();
             mirror->PasteProgramChunkFromClipboard(false);
             mirror->setProgram(0);
         },
         [&] { return CurrentName(*plugIn) == "Pasted Bank"; },
         [&] { return CurrentName(*mirror) == "Pasted Bank"; }},
        {"recorder start into a folder that does not exist",
         [&]
         {
             ui.chosenPath = testing::TempDir() + "no-such-folder/take.wav";
             mirror->ToggleRecording();
         },
         [&] { return !plugIn->GetRecorder().IsOpen(); }, [&] { return !mirrorEnd->IsPlugInRecording(); }},
        {"recorder start",
         [&]
         {
             ui.chosenPath = recording;
             mirror->ToggleRecording();
         },
         [&]
         { return plugIn->GetRecorder().IsRecording() && plugIn->GetRecorder().GetFileName() == recording; },
         [&] { return mirrorEnd->IsPlugInRecording(); }},
        {"recorder stop", [&] { mirror->ToggleRecording(); },
         [&] { return !plugIn->GetRecorder().IsRecording(); },
         [&] { return !mirrorEnd->IsPlugInRecording(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.edit();
        Exchange();
        EXPECT_TRUE(c.plugInShows());
        PollToEditor();
        EXPECT_TRUE(c.mirrorKeeps());
        mirrorEnd->Flush(*toPlugIn);
        EXPECT_EQ(toPlugIn->GetPendingSize(), 0u) << "the plug-in's answer went back as an edit";
    }
    mirror->SetUiServices(nullptr);
    for (int i = 0; i < 20 && plugIn->GetRecorder().IsOpen(); ++i)
        plugIn->GetRecorder().Idle();
    std::remove(recording.c_str());
}

// A key of the editor's keyboard sounds in the plug-in's blocks, and its release ends it.
TEST_F(EditorLinkSyncTest, TheEditorsKeyboardPlaysInThePlugIn)
{
    plugIn->setSampleRate(44100.0f);
    plugIn->resume();
    ASSERT_LT(PeakOfBlocks(*plugIn, 4), 1e-4f);
    mirror->GetMidi()->SendNoteOn(60, 100);
    Exchange();
    EXPECT_GT(PeakOfBlocks(*plugIn, 8), 1e-3f);
    mirror->GetMidi()->SendNoteOff(60);
    Exchange();
    PeakOfBlocks(*plugIn, 400);
    EXPECT_LT(PeakOfBlocks(*plugIn, 4), 1e-4f);
}

// What changes in the plug-in from the host's side shows in the mirror after one poll, and none of it goes
// back as the editor's edit.
TEST_F(EditorLinkSyncTest, TheHostsChangesReachTheEditor)
{
    constexpr int kEnvelopeProgram = 25; // a factory program with an envelope of its own drawn
    const std::string recording = TempRecordingPath("host");
    std::vector<std::uint8_t> bank = BankNamed("Host Bank");
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::function<bool()> mirrorShows;
    };
    // The two instances' envelope 1 points (time, level): a program's module data, which no value carries.
    const auto envelopePoints = [](CPlugIn& instance)
    {
        std::vector<std::pair<float, float>> points;
        const auto& curve = FirstEnvelope(instance)->GetCurve();
        for (int i = 0; i < curve.GetPointCount(); ++i)
            points.emplace_back(curve.GetPoint(i)->m_time, curve.GetPoint(i)->m_level);
        return points;
    };
    const Case cases[] = {
        {"program change", [&] { plugIn->setProgram(5); },
         [&] { return mirror->GetProgramMgr()->GetCurProgram() == 5; }},
        {"program change with its own envelope", [&] { plugIn->setProgram(kEnvelopeProgram); },
         [&]
         {
             return mirror->GetProgramMgr()->GetCurProgram() == kEnvelopeProgram &&
                    envelopePoints(*mirror) == envelopePoints(*plugIn);
         }},
        {"program name",
         [&]
         {
             char name[] = "Host Name";
             plugIn->setProgramName(name);
         },
         [&] { return CurrentName(*mirror) == "Host Name"; }},
        {"bank chunk",
         [&]
         {
             plugIn->setChunk(bank.data(), static_cast<vst::int32>(bank.size()), false);
             plugIn->setProgram(0);
         },
         [&]
         { return CurrentName(*mirror) == "Host Bank" && mirror->GetProgramMgr()->GetCurProgram() == 0; }},
        {"learned controller", [&] { PlugInParameter().SetMidiController(74); },
         [&] { return MirrorParameter().GetMidiController() == 74; }},
        {"text", [&] { plugIn->GetDescriptionParameter()->SetText("from the host", true); },
         [&] { return mirror->GetDescriptionParameter()->GetText() == "from the host"; }},
        {"sample rate", [&] { plugIn->setSampleRate(48000.0f); },
         [&] { return mirror->getSampleRate() == 48000.0f; }},
        {"recorder running", [&] { plugIn->GetRecorder().StartFile(recording, false); },
         [&] { return mirrorEnd->IsPlugInRecording(); }},
        {"recorder stopped", [&] { plugIn->GetRecorder().Stop(); },
         [&] { return !mirrorEnd->IsPlugInRecording(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        PollToEditor();
        EXPECT_TRUE(c.mirrorShows());
        mirrorEnd->Flush(*toPlugIn);
        EXPECT_EQ(toPlugIn->GetPendingSize(), 0u) << "the plug-in's change went back as the editor's";
    }
    for (int i = 0; i < 20 && plugIn->GetRecorder().IsOpen(); ++i)
        plugIn->GetRecorder().Idle();
    std::remove(recording.c_str());
}

// The editor selects two programs and loads a bank while the plug-in polls between them: the mirror never
// goes back to a program it left or to the bank before its load, and an edit made after the load survives
// the plug-in's answer to the load.
TEST_F(EditorLinkSyncTest, EchoesOfOlderSelectionsAndLoadsDoNotUndoNewerEdits)
{
    mirror->setProgram(2);
    mirrorEnd->Flush(*toPlugIn);
    DeliverToPlugIn();
    plugInEnd->Poll(*toEditor); // answers the selection of program 2
    mirror->setProgram(3);
    mirrorEnd->Flush(*toPlugIn);
    DeliverToEditor();
    EXPECT_EQ(mirror->GetProgramMgr()->GetCurProgram(), 3);
    DeliverToPlugIn();
    PollToEditor();
    EXPECT_EQ(plugIn->GetProgramMgr()->GetCurProgram(), 3);
    EXPECT_EQ(mirror->GetProgramMgr()->GetCurProgram(), 3);

    MemoryUi ui;
    mirror->SetUiServices(&ui);
    ui.clipboard[mirror->GetChunkClipboardFormat(false)] = BankNamed("Loaded");
    mirror->PasteProgramChunkFromClipboard(false);
    mirrorEnd->Flush(*toPlugIn);
    DeliverToPlugIn();
    plugInEnd->Poll(*toEditor); // the plug-in's answer to the load
    mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(3));
    mirrorEnd->Flush(*toPlugIn);
    DeliverToEditor();
    EXPECT_EQ(MirrorParameter().GetValue(), Quarter(3));
    DeliverToPlugIn();
    PollToEditor();
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(3));
    EXPECT_EQ(MirrorParameter().GetValue(), Quarter(3));
    EXPECT_EQ(CurrentName(*plugIn), CurrentName(*mirror));
    mirror->SetUiServices(nullptr);
}

// Records the reader accepts but that name nothing the plug-in can use leave it as it was, are counted where
// they named no parameter, and the link goes on: the next edit still arrives.
TEST_F(EditorLinkSyncTest, RecordsThatNameNothingUsableChangeNothing)
{
    const CParameterSlotTable slots(*plugIn->GetParamContainerMgr());
    const CParameter& floatParameter = PlugInParameter();
    void* data = nullptr;
    const vst::int32 size = plugIn->getChunk(&data, false);
    const std::vector<std::uint8_t> bankBefore(static_cast<std::uint8_t*>(data),
                                               static_cast<std::uint8_t*>(data) + size);
    struct Case
    {
        const char* what;
        std::function<void(CEditorLinkWriter&)> write;
        int unknown;
    };
    const Case cases[] = {
        {"a chunk that is no archive",
         [](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kChunk);
             w.PutU8(0);
             w.PutBytes(std::string("not a bank at all"));
         },
         0},
        {"an empty preset",
         [](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kChunk);
             w.PutU8(1);
             w.PutBytes(std::string());
         },
         0},
        {"a text for a number",
         [&](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kText);
             w.PutU32(0);
             w.PutI32(floatParameter.GetContainer()->GetId());
             w.PutI32(floatParameter.GetId());
             w.PutU8(1);
             w.PutBytes(std::string("text"));
         },
         1},
        {"a stream for a number",
         [&](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kModuleStream);
             w.PutI32(floatParameter.GetContainer()->GetId());
             w.PutI32(floatParameter.GetId());
             w.PutU8(1);
             w.PutBytes(std::string("\x01\x00\x00\x00", 4));
         },
         1},
        {"a MIDI request for no parameter",
         [](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kMidiRequest);
             w.PutI32(-12345);
             w.PutI32(7);
             w.PutU8(1);
         },
         1},
        {"a name for another program than the current",
         [](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kProgramName);
             w.PutI32(9);
             w.PutBytes(std::string("Elsewhere"));
         },
         0},
        {"a recording into a folder that does not exist",
         [](CEditorLinkWriter& w)
         {
             w.Begin(editorlink::EKind::kRecorder);
             w.PutU8(1);
             w.PutU8(0);
             w.PutBytes(testing::TempDir() + "no-such-folder/take.wav");
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int unknownBefore = plugInEnd->GetUnknownCount();
        c.write(*toPlugIn);
        ASSERT_TRUE(toPlugIn->End());
        DeliverToPlugIn();
        EXPECT_EQ(plugInEnd->GetUnknownCount() - unknownBefore, c.unknown);
        EXPECT_FALSE(plugIn->GetRecorder().IsOpen());
        data = nullptr;
        const vst::int32 sizeNow = plugIn->getChunk(&data, false);
        EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data),
                                            static_cast<std::uint8_t*>(data) + sizeNow),
                  bankBefore);
    }
    mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(1));
    Exchange();
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(1));
}

// The editor process applies the plug-in's full state to its mirror (the bank, then the current program) and
// then takes it as the plug-in's: none of it goes back as the editor's edit, and the next edit does.
TEST_F(EditorLinkSyncTest, TheFullStateAppliedToTheMirrorDoesNotGoBack)
{
    plugIn->setProgram(4);
    void* data = nullptr;
    const vst::int32 size = plugIn->getChunk(&data, false);
    mirror->setChunk(data, size, false);
    mirror->setProgram(4);
    mirrorEnd->TakeSnapshot();
    plugInEnd->TakeSnapshot();
    mirrorEnd->Flush(*toPlugIn);
    EXPECT_EQ(toPlugIn->GetPendingSize(), 0u);
    EXPECT_EQ(MirrorParameter().GetValue(), PlugInParameter().GetValue());

    mirror->SetParameterFromEditor(&MirrorParameter(), Quarter(1));
    Exchange();
    EXPECT_EQ(PlugInParameter().GetValue(), Quarter(1));
    EXPECT_EQ(plugIn->GetProgramMgr()->GetCurProgram(), 4);
}

// The host's tempo and time signature that the plug-in's blocks hear reach the editor at the next poll: its
// synchronizer runs at that tempo, as every tempo-synced display reads it, and its time questions answer
// it. A rate that changes alone, or a host that stops saying its tempo, leaves the tempo as it was.
TEST_F(EditorLinkSyncTest, TheHostsTempoReachesTheEditorAfterTheOpen)
{
    ASSERT_LE(mirror->GetSync()->GetTempoSetting(), CSynchronizer::kFollowHostTempo);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        double tempo;
        int numerator;
        float rateHz;
    };
    const auto hostSays = [](double tempo, int numerator, int denominator)
    {
        g_hostTime.tempo = tempo;
        g_hostTime.timeSigNumerator = numerator;
        g_hostTime.timeSigDenominator = denominator;
        g_hostTime.sampleRate = 44100.0;
        g_hostTime.flags = vst::kVstTempoValid | vst::kVstTimeSigValid;
    };
    const Case cases[] = {
        {"the host's tempo", [&] { hostSays(90.0, 3, 4); }, 90.0, 3, 44100.0f},
        {"a tempo change", [&] { hostSays(141.5, 3, 4); }, 141.5, 3, 44100.0f},
        {"a time signature change", [&] { hostSays(141.5, 7, 8); }, 141.5, 7, 44100.0f},
        {"a rate change alone", [&] { plugIn->setSampleRate(48000.0f); }, 141.5, 7, 48000.0f},
        {"a host that stops saying its tempo", [&] { g_hostTime.flags = 0; }, 141.5, 7, 48000.0f},
    };
    // The block start of the audio thread, where the plug-in asks the host.
    const auto block = [&]
    {
        wxCriticalSectionLocker lock(plugIn->GetProgramLock());
        plugIn->GetSync()->ProcessBlock(64);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        block();
        PollToEditor();
        EXPECT_EQ(mirror->GetSync()->GetEffectiveTempo(), c.tempo);
        EXPECT_EQ(mirrorEnd->GetHostTime().tempo, c.tempo);
        EXPECT_EQ(mirrorEnd->GetHostTime().numerator, c.numerator);
        EXPECT_EQ(mirror->getSampleRate(), c.rateHz);
        mirrorEnd->Flush(*toPlugIn);
        EXPECT_EQ(toPlugIn->GetPendingSize(), 0u) << "the plug-in's time went back as the editor's";
        plugInEnd->Poll(*toEditor);
        EXPECT_EQ(toEditor->GetPendingSize(), 0u) << "an unchanged time was sent again";
    }

    // A full state with the tempo the host answered on its own thread, other than the one its blocks heard:
    // the next poll brings the blocks' tempo.
    hostSays(96.0, 4, 4);
    block();
    editorlink::HostTime askedOnTheHostsThread;
    askedOnTheHostsThread.tempo = 100.0;
    askedOnTheHostsThread.flags = vst::kVstTempoValid;
    ASSERT_TRUE(plugInEnd->SendFullState(*toEditor, askedOnTheHostsThread));
    DeliverToEditor();
    EXPECT_EQ(mirror->GetSync()->GetEffectiveTempo(), 100.0);
    PollToEditor();
    EXPECT_EQ(mirror->GetSync()->GetEffectiveTempo(), 96.0);
}

// The plug-in's message boxes (a recording that cannot start, one the host's rate change ended) show in the
// editor through its own user interface, with the caption and icon the plug-in gave them.
TEST_F(EditorLinkSyncTest, ThePlugInsMessageBoxesShowInTheEditor)
{
    MemoryUi ui;
    mirror->SetUiServices(&ui);
    const std::string recording = TempRecordingPath("message");
    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* shown;
        int icon;
    };
    const Case cases[] = {
        {"a recording into a folder that does not exist",
         [&]
         {
             toPlugIn->Begin(editorlink::EKind::kRecorder);
             toPlugIn->PutU8(1);
             toPlugIn->PutU8(0);
             toPlugIn->PutBytes(testing::TempDir() + "no-such-folder/take.wav");
             ASSERT_TRUE(toPlugIn->End());
             DeliverToPlugIn();
         },
         "cannot be written", vmUiServices::kIconError},
        {"a recording the host's rate change ended",
         [&]
         {
             ASSERT_TRUE(plugIn->GetRecorder().StartFile(recording, false));
             PollToEditor();
             plugIn->setSampleRate(48000.0f);
             ASSERT_TRUE(recordertest::WaitUntilFinished(plugIn->GetRecorder()));
         },
         "sample rate changed", vmUiServices::kIconExclamation},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        ui.styles.clear();
        c.change();
        PollToEditor();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(c.shown), std::string::npos) << ui.messages[0];
        EXPECT_EQ(ui.messages[0].rfind(plugIn->GetProductName(), 0), 0u) << ui.messages[0];
        EXPECT_NE(ui.styles[0] & c.icon, 0);
        EXPECT_FALSE(mirrorEnd->IsPlugInRecording());
        PollToEditor();
        EXPECT_EQ(ui.messages.size(), 1u) << "a message was shown twice";
    }
    mirror->SetUiServices(nullptr);
    std::remove(recording.c_str());
}

// A value the editor stores without marking the program changed (flags 0) leaves the plug-in's program as
// it was; one that marks it marks it there too: applied at once, and handed to the next block while blocks
// render (the link's thread delivers, the test's thread renders).
TEST_F(EditorLinkSyncTest, AnEditMarksThePlugInsProgramChangedOnlyWhenTheEditorsDid)
{
    CProgramMgr& programs = *plugIn->GetProgramMgr();
    const auto render = [&]
    {
        std::vector<float> left(64), right(64);
        float* outputs[2] = {left.data(), right.data()};
        plugIn->processReplacing(nullptr, outputs, 64);
    };
    for (const bool rendering : {false, true})
    {
        if (rendering)
        {
            plugIn->resume();
            render();
        }
        for (const bool marks : {false, true, false})
        {
            SCOPED_TRACE(std::string(rendering ? "while blocks render, " : "") +
                         (marks ? "marks" : "does not mark"));
            programs.SetDirty(false);
            const float value = marks ? Quarter(1) : Quarter(3);
            MirrorParameter().SetValue(value, PAR_MIDI_KEEP, true, marks);
            mirrorEnd->Flush(*toPlugIn);
            std::thread link([&] { DeliverToPlugIn(); });
            link.join();
            if (rendering)
                render();
            EXPECT_EQ(PlugInParameter().GetValue(), value);
            EXPECT_EQ(programs.IsDirty(), marks);
        }
    }
}
