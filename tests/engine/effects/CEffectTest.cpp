// The effect base: what enabling, notes-off and a suspend do to an effect, and its data-file commands
// (files and clipboard) carrying the effect's own parameters, refusing data of another effect.

#include "engine/effects/CEffect.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CParameterSet.h"
#include "support/ByteFixtures.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
// A minimal effect with one program parameter, which counts its resets instead of clearing
// anything. The tests read the count to see which calls of the base class end in Reset(). Its name
// is passed in, so two instances can pose as the same effect or as different ones.
class CountingEffect : public CEffect
{
public:
    CountingEffect(CAEEnv* pEnv, int id, const std::string& name)
        : CEffect(pEnv, id, name, g_layoutAllParameters)
    {
        m_pDepth = new CParameter(this, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 1, "Depth", 0.5f);
        // Enters the effect as a container in its own parameter set, so that the set includes
        // Depth.
        GetParameterSet().AddParamContainer(kOwnGroup, this);
    }
    void Reset() override { ++m_resets; }

    CParameter* m_pDepth;
    int m_resets = 0;
};

// Throws std::bad_cast if the environment has another kind of UI, so the callers need no null
// check.
vmHeadlessUi& HeadlessUi(CAEEnv& env)
{
    return dynamic_cast<vmHeadlessUi&>(env.GetUi());
}
} // namespace

TEST(CEffectTest, EnablingNotesOffAndSuspendClearTheEffect)
{
    auto env = testsupport::MakeEnv();
    auto* pEffect = new CountingEffect(env.get(), 2001, "Echoe");
    EXPECT_FALSE(pEffect->IsEnabled());
    EXPECT_EQ(pEffect->GetLinkKind(), -1);
    EXPECT_TRUE(pEffect->HasCopyPasteBar());

    pEffect->SetEnabled(true);
    EXPECT_TRUE(pEffect->IsEnabled());
    // The enabled state is handed on to the effect's parameters, in both directions.
    EXPECT_TRUE(pEffect->m_pDepth->IsEnabled());
    pEffect->SetEnabled(false);
    EXPECT_FALSE(pEffect->m_pDepth->IsEnabled());
    // Enabling and disabling each reset once. The count then runs on through the test: 3 after all
    // notes off, 4 after the suspend, and still 4 after the single notes.
    EXPECT_EQ(pEffect->m_resets, 2);

    EXPECT_TRUE(pEffect->AllNotesOff());
    EXPECT_EQ(pEffect->m_resets, 3);
    // The effect is not called directly here; the suspend has to reach it through the environment
    // it was created in.
    env->suspend();
    EXPECT_EQ(pEffect->m_resets, 4);
    // Notes themselves leave the base effect alone.
    pEffect->NoteOn(60, 100, true, 0);
    pEffect->NoteOff(60, false, 0, 0, 0);
    EXPECT_EQ(pEffect->m_resets, 4);
}

TEST(CEffectTest, ClipboardCarriesTheValuesAndRefusesAnotherEffectsData)
{
    auto env = testsupport::MakeEnv();
    // The ids all differ, so what decides whether data fits is the name: the first two share
    // "Echoe", the third does not.
    auto* pEcho = new CountingEffect(env.get(), 2001, "Echoe");
    auto* pEcho2 = new CountingEffect(env.get(), 2002, "Echoe");
    auto* pReverb = new CountingEffect(env.get(), 2003, "Reverb");
    EXPECT_EQ(pEcho->GetDataFormatName(), "Data(Echoe)");

    pEcho->m_pDepth->SetValue(0.25f);
    EXPECT_EQ(pEcho->OnEvent(0, CEffect::kCommandCopy, nullptr), 1);
    // 1 means that the command was handled. The unknown value at the end of the test returns 0.
    EXPECT_EQ(pEcho2->OnEvent(0, CEffect::kCommandPaste, nullptr), 1);
    EXPECT_FLOAT_EQ(pEcho2->m_pDepth->GetValue(), 0.25f);

    const int messagesBefore = HeadlessUi(*env).GetMessageCount();
    pReverb->OnEvent(0, CEffect::kCommandPaste, nullptr);
    // 0.5 is the default from the constructor, so the refused paste has changed nothing.
    EXPECT_FLOAT_EQ(pReverb->m_pDepth->GetValue(), 0.5f);
    EXPECT_EQ(HeadlessUi(*env).GetMessageCount(), messagesBefore + 1);
    EXPECT_NE(HeadlessUi(*env).GetLastMessage().find("Data not suitable for this effect"), std::string::npos);

    // Other values are no command.
    EXPECT_EQ(pEcho->OnEvent(0, 999, nullptr), 0);
}

TEST(CEffectTest, DataFileWrittenByOneEffectIsRefusedByAnother)
{
    ScratchDir dir;
    auto env = testsupport::MakeEnv();
    auto* pEcho = new CountingEffect(env.get(), 2001, "Echoe");
    auto* pEcho2 = new CountingEffect(env.get(), 2002, "Echoe");
    auto* pReverb = new CountingEffect(env.get(), 2003, "Reverb");
    const std::string path = dir.File("echo.vmd");

    // 0.75 differs from the default 0.5, so the second echo can have it only from the file.
    pEcho->m_pDepth->SetValue(0.75f);
    HeadlessUi(*env).SetNextFileChoice(path);
    pEcho->OnEvent(0, CEffect::kCommandWrite, nullptr);

    // The choice is given again before each command, for reading as well as for writing.
    HeadlessUi(*env).SetNextFileChoice(path);
    pEcho2->OnEvent(0, CEffect::kCommandRead, nullptr);
    EXPECT_FLOAT_EQ(pEcho2->m_pDepth->GetValue(), 0.75f);

    const int messagesBefore = HeadlessUi(*env).GetMessageCount();
    HeadlessUi(*env).SetNextFileChoice(path);
    pReverb->OnEvent(0, CEffect::kCommandRead, nullptr);
    // The same file that the second echo accepted must leave the reverb at its default and add one
    // message.
    EXPECT_FLOAT_EQ(pReverb->m_pDepth->GetValue(), 0.5f);
    EXPECT_EQ(HeadlessUi(*env).GetMessageCount(), messagesBefore + 1);
}
