// The plug-in's five envelopes: sources 401..405 in the modulation choices, one channel per voice, the mono
// channel on MIDI notes, and the copy/paste bar's data operations on the selected envelope.

#include "engine/modulation/envelope/CEnvelopeMgr.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/programs/CModuleDataIO.h"
#include "engine/core/programs/CProgram.h"
#include "engine/instance/CProgramParameter.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

TEST(CEnvelopeMgr, PlugInOffersFiveEnvelopesWithVoiceAndMonoChannels)
{
    auto plugin = testsupport::MakePlugIn();
    CEnvelopeMgr* mgr = plugin->GetEnvelopeMgr();
    ASSERT_NE(mgr, nullptr);
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
    {
        CEnvelope* envelope = mgr->GetEnvelope(i);
        ASSERT_NE(envelope, nullptr);
        EXPECT_EQ(envelope->GetId(), 181 + i);
        EXPECT_EQ(envelope->GetName(), "ENV " + std::to_string(i + 1));
        const auto* entry = plugin->GetSourceChoices().FindById(401 + i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_pSource, envelope);
        EXPECT_TRUE(envelope->IsPolyphonic());
        EXPECT_NE(envelope->GetChannel(15), nullptr);
        EXPECT_EQ(envelope->GetChannel(16), nullptr);
    }

    // The mono channel plays MIDI notes while the envelope is in use.
    CEnvelope* first = mgr->GetEnvelope(0);
    first->SetInUse(true);
    first->NoteOn(60, 127, true, 0);
    for (int tick = 0; tick < 10; ++tick)
        first->Tick(1);
    EXPECT_GT(*first->GetMonoOutput(), 0.5f);
    EXPECT_TRUE(first->AllNotesOff());
    EXPECT_EQ(*first->GetMonoOutput(), 0.0f);
    // Out of use, a note leaves it silent.
    first->SetInUse(false);
    first->NoteOn(60, 127, true, 0);
    first->Tick(1);
    EXPECT_EQ(*first->GetMonoOutput(), 0.0f);
}

TEST(CEnvelopeMgr, CopyAndPasteMoveOneEnvelopeAndRefuseOtherData)
{
    auto plugin = testsupport::MakePlugIn();
    auto& ui = static_cast<vmHeadlessUi&>(plugin->GetUi());
    CEnvelopeMgr* mgr = plugin->GetEnvelopeMgr();
    CEnvelope* second = mgr->GetEnvelope(1);
    second->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.75f);
    second->FindParameter(CEnvelope::kSenseId)->SetValue(0.3f);
    mgr->Select(1);
    ASSERT_TRUE(mgr->Copy());

    mgr->Select(3);
    ASSERT_TRUE(mgr->Paste());
    CEnvelope* fourth = mgr->GetEnvelope(3);
    EXPECT_EQ(fourth->FindParameter(CEnvelope::kSmoothingId)->GetValue(), 0.75f);
    EXPECT_EQ(fourth->FindParameter(CEnvelope::kSenseId)->GetValue(), 0.3f);

    // Data of another module under the same clipboard format is refused with the envelope's message.
    CProgram foreign(plugin->GetProgramParameter(0), CEnvelopeMgr::kDataFormat, 1000, "Data(Other)", 0);
    foreign.ReadParameterValues();
    ASSERT_TRUE(foreign.CopyToClipboard());
    fourth->FindParameter(CEnvelope::kSmoothingId)->SetValue(0.5f);
    const int messages = ui.GetMessageCount();
    EXPECT_FALSE(mgr->Paste());
    EXPECT_EQ(ui.GetMessageCount(), messages + 1);
    EXPECT_EQ(ui.GetLastMessage(), "Effect Manager Error: Data not suitable for this effect");
    EXPECT_EQ(fourth->FindParameter(CEnvelope::kSmoothingId)->GetValue(), 0.5f);
}
