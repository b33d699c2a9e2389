// The plug-in's end and the mirror's end of the editor link over two instances in one process, the records
// passing through a writer and a reader each way as they would through the socket.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "engine/instance/link/CMirrorLinkEnd.h"
#include "engine/instance/link/CPlugInLinkEnd.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class EditorLinkSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
    std::unique_ptr<CPlugIn> plugIn = testsupport::MakePlugIn();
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
