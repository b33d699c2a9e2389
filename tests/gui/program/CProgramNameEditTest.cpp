// The program name being typed: committed to the program it was typed for, also when a host thread changes
// the program before the field lost the focus.

#include "gui/program/CProgramNameEdit.h"

#include "engine/core/programs/CProgramMgr.h"
#include "engine/instance/CPlugIn.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class CProgramNameEditTest : public ::testing::Test
{
protected:
    CProgramNameEditTest() : m_plugIn(testsupport::MakePlugIn(false)), m_edit(Mgr())
    {
        m_plugIn->setProgram(3);
    }

    CProgramMgr* Mgr() { return m_plugIn->GetProgramMgr(); }
    std::string Name(int index) { return Mgr()->GetProgramName(index); }

    std::unique_ptr<CPlugIn> m_plugIn;
    CProgramNameEdit m_edit;
};
} // namespace

TEST_F(CProgramNameEditTest, ANameTypedBeforeAHostsProgramChangeGoesToTheProgramItWasTypedFor)
{
    const std::string next = Name(4);
    m_edit.TakeRefresh();
    m_edit.Edit("Typed Bass");
    EXPECT_NE(Name(3), "Typed Bass"); // pending until committed
    std::thread host([this] { m_plugIn->setProgram(4); });
    host.join();
    EXPECT_EQ(Name(3), "Typed Bass");
    EXPECT_EQ(Name(4), next); // the next program keeps its own name
    EXPECT_FALSE(m_edit.IsModified());
    EXPECT_TRUE(m_edit.TakeRefresh()); // the field is refilled at the next tick ...
    EXPECT_FALSE(m_edit.TakeRefresh());
    EXPECT_EQ(m_edit.GetCurrentName(), next); // ... with the new program's name
    // The old program keeps the name through a round trip.
    m_plugIn->setProgram(3);
    EXPECT_EQ(m_edit.GetCurrentName(), "Typed Bass");
}

TEST_F(CProgramNameEditTest, CommitRenamesOnceAndADiscardedEditCommitsNothing)
{
    const std::string before = Name(3);
    EXPECT_FALSE(m_edit.Commit()); // nothing typed
    m_edit.Edit("Pad");
    m_edit.Edit("Pad Two");
    EXPECT_TRUE(m_edit.Commit());
    EXPECT_EQ(Name(3), "Pad Two");
    EXPECT_FALSE(m_edit.Commit());

    m_edit.Edit("Never");
    m_edit.Discard();
    m_plugIn->setProgram(5);
    EXPECT_EQ(Name(3), "Pad Two");
    EXPECT_NE(Name(5), "Never");
}

TEST_F(CProgramNameEditTest, TheLastEditIsCommittedWhenTheEditGoes)
{
    {
        CProgramNameEdit edit(Mgr());
        edit.Edit("Closing Lead");
    }
    EXPECT_EQ(Name(3), "Closing Lead");
}
