// The session's records as one end writes them and the other reads them: every field arrives as it was
// written, and each record passes the reader's check of its kind's layout (a field written out of order or
// left out would break the link at the first open).

#include "engine/instance/link/EditorLinkSession.h"
#include "engine/instance/link/CEditorLinkReader.h"
#include "engine/instance/link/CEditorLinkWriter.h"
#include "support/LinkTestEngine.h"

#include <gtest/gtest.h>

#include <vector>

using editorlink::EKind;

namespace
{
// The records one end wrote after its Hello, as the other end's reader hands them out.
std::vector<EditorLinkRecord> Carry(CEditorLinkWriter& writer, editorlink::EDirection incoming)
{
    CEditorLinkReader reader(incoming, testsupport::LinkTestEngine());
    reader.Feed(writer.GetPending(), writer.GetPendingSize());
    std::vector<EditorLinkRecord> records;
    EditorLinkRecord record;
    while (reader.Next(record))
        if (record.kind != EKind::kHello)
            records.push_back(record);
    EXPECT_FALSE(reader.IsBroken()) << reader.GetError();
    return records;
}
} // namespace

TEST(EditorLinkSession, ThePlugInsRecordsReachTheEditorProcessAsWritten)
{
    CEditorLinkWriter writer(testsupport::LinkTestEngine());
    writer.WriteHello(11);
    editorlink::FullState state;
    state.program = 31;
    state.sampleRateHz = 96000.0f;
    state.tempoBpm = 133.5;
    state.timeSignatureNumerator = 7;
    state.timeSignatureDenominator = 8;
    state.timeFlags = 0x2400;
    state.ack = 5;
    state.bankChunk = {1, 2, 3, 4, 5};
    state.globalSettings = {9, 8};
    ASSERT_TRUE(editorlink::WriteFullState(writer, state));
    ASSERT_TRUE(editorlink::WriteOpenEditor(writer, {0x2a00007u, 2}));
    ASSERT_TRUE(editorlink::WriteEmpty(writer, EKind::kCloseEditor));
    ASSERT_TRUE(editorlink::WriteEmpty(writer, EKind::kQuit));

    const std::vector<EditorLinkRecord> records = Carry(writer, editorlink::kToEditor);
    ASSERT_EQ(records.size(), 4u);
    const editorlink::FullState read = editorlink::ReadFullState(records[0]);
    EXPECT_EQ(read.program, 31);
    EXPECT_EQ(read.sampleRateHz, 96000.0f);
    EXPECT_EQ(read.tempoBpm, 133.5);
    EXPECT_EQ(read.timeSignatureNumerator, 7);
    EXPECT_EQ(read.timeSignatureDenominator, 8);
    EXPECT_EQ(read.timeFlags, 0x2400u);
    EXPECT_EQ(read.ack, 5u);
    EXPECT_EQ(read.bankChunk, state.bankChunk);
    EXPECT_EQ(read.globalSettings, state.globalSettings);
    const editorlink::OpenRequest request = editorlink::ReadOpenEditor(records[1]);
    EXPECT_EQ(request.window, 0x2a00007u);
    EXPECT_EQ(request.knobMode, 2u);
    EXPECT_EQ(records[2].kind, EKind::kCloseEditor);
    EXPECT_EQ(records[3].kind, EKind::kQuit);
}

TEST(EditorLinkSession, TheEditorProcessAnswersAndItsGesturesReachThePlugInAsWritten)
{
    CEditorLinkWriter writer(testsupport::LinkTestEngine());
    writer.WriteHello(12);
    ASSERT_TRUE(editorlink::WriteOpened(writer, {0, 0, 650, 870}));
    ASSERT_TRUE(editorlink::WriteOpenFailed(writer, "no display"));
    const editorlink::HostEdit edits[] = {
        {EKind::kBeginEdit, 4, 0.0f}, {EKind::kAutomate, 4, 0.625f}, {EKind::kEndEdit, 91, 0.0f}};
    for (const editorlink::HostEdit& edit : edits)
        ASSERT_TRUE(editorlink::WriteHostEdit(writer, edit));
    // A host index the engine does not have is refused by the reader, not handed to the host.
    CEditorLinkWriter outOfRange(testsupport::LinkTestEngine());
    outOfRange.WriteHello(12);
    editorlink::WriteHostEdit(outOfRange, {EKind::kBeginEdit, 92, 0.0f});

    const std::vector<EditorLinkRecord> records = Carry(writer, editorlink::kToPlugIn);
    ASSERT_EQ(records.size(), 5u);
    const editorlink::EditorRect rect = editorlink::ReadOpened(records[0]);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 650);
    EXPECT_EQ(rect.right, 870);
    EXPECT_EQ(editorlink::ReadOpenFailed(records[1]), "no display");
    for (int i = 0; i < 3; ++i)
    {
        const editorlink::HostEdit read = editorlink::ReadHostEdit(records[static_cast<std::size_t>(2 + i)]);
        EXPECT_EQ(read.kind, edits[i].kind);
        EXPECT_EQ(read.index, edits[i].index);
        EXPECT_EQ(read.value, edits[i].value);
    }

    CEditorLinkReader reader(editorlink::kToPlugIn, testsupport::LinkTestEngine());
    reader.Feed(outOfRange.GetPending(), outOfRange.GetPendingSize());
    EditorLinkRecord record;
    while (reader.Next(record))
        EXPECT_EQ(record.kind, EKind::kHello);
    EXPECT_TRUE(reader.IsBroken());
}
