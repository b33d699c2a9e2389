// Containers and the container manager: which parameters are stored and automatable, host order and labels,
// log prefixes, lookups out of range, and teardown.

#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "tests/support/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// The ids leave a gap at 2, which stands for a parameter without a row. The last column is the
// default that SetDefaultsFromLayout hands out: 0.5 for id 1 and 0.25 for id 3.
const CLayoutRow kListed[] = {{1, 10, 10, 5, 0.5f}, {3, 10, 30, 5, 0.25f}, LAYOUT_END_LISTED};
} // namespace

TEST(CParamContainer, RegistrationFollowsTheLayoutAndTheContainerId)
{
    auto env = MakeInstance(false);
    CParamContainerMgr& mgr = *env->GetParamContainerMgr();
    auto* listed = new TestContainer(env.get(), 41, kListed);
    auto* all = new TestContainer(env.get(), 42);
    // An id of -1 keeps this container out of the manager, so FindParamContainer cannot reach it
    // and the test has to delete it by hand. The two others are left to the manager.
    auto* hidden = new TestContainer(env.get(), -1);

    struct Case
    {
        TestContainer* container;
        int storage;
        std::uint32_t flags;
        int id;
        bool stored;
        bool automatable;
    };
    // A parameter is stored if its container is registered and the layout lists its id. It becomes
    // automatable if it is stored and also carries the flag, whichever storage class it uses: id
    // 10 is global and still automatable.
    const Case cases[] = {
        {listed, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 1, true, true},
        {listed, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 2, false, false}, // no row: neither
        {listed, PAR_STORE_GLOBAL, 0, 3, true, false},
        {all, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 9, true, true},
        {all, PAR_STORE_GLOBAL, PAR_FLAG_AUTOMATABLE, 10, true, true},
        {hidden, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 1, false, false}, // unregistered container
    };
    // Filled in creation order, which is the order the host must see.
    std::vector<CParameter*> automatable;
    for (const Case& c : cases)
    {
        auto* parameter = new CParameter(c.container, c.storage, c.flags, c.id, "p", 0.0f);
        EXPECT_EQ(parameter->GetStorageIndex() >= 0, c.stored) << c.container->GetId() << "/" << c.id;
        EXPECT_EQ(parameter->GetAutomatableIndex() >= 0, c.automatable)
            << c.container->GetId() << "/" << c.id;
        // The storage index counts within one storage class, so the lookup needs the class as well
        // as the index.
        if (c.stored)
        {
            EXPECT_EQ(mgr.GetStorageParameter(c.storage, parameter->GetStorageIndex()), parameter);
        }
        if (c.automatable)
            automatable.push_back(parameter);
    }
    // A streamable parameter is stored whatever the layout says.
    auto* object =
        new CParameter(listed, PAR_STORE_PROGRAM, 0, 77, "Env", static_cast<CStreamable*>(nullptr));
    // Id 77 has no row in kListed. Its flags are 0, so it does not disturb the automatable count
    // checked next.
    EXPECT_GE(object->GetStorageIndex(), 0);

    // Ids 1, 9 and 10 qualify, so they must hold the host indices 0, 1 and 2. The assert ends the
    // test before the loop could read past the vector.
    ASSERT_EQ(mgr.GetAutomatableCount(), static_cast<int>(automatable.size()));
    for (int i = 0; i < mgr.GetAutomatableCount(); ++i)
    {
        EXPECT_EQ(mgr.GetAutomatableParameter(i), automatable[i]);
        EXPECT_EQ(automatable[i]->GetAutomatableIndex(), i);
    }
    // Registering again changes nothing.
    const int programCount = mgr.GetStorageCount(PAR_STORE_PROGRAM);
    mgr.RegisterParameter(automatable[0]);
    EXPECT_EQ(mgr.GetStorageCount(PAR_STORE_PROGRAM), programCount);
    EXPECT_EQ(mgr.GetAutomatableCount(), static_cast<int>(automatable.size()));

    // An unknown class answers -1 instead of 0, so callers can tell it from a class that is merely
    // empty.
    for (int badClass : {-1, 2})
    {
        EXPECT_EQ(mgr.GetStorageCount(badClass), -1);
        EXPECT_EQ(mgr.GetStorageParameter(badClass, 0), nullptr);
    }
    EXPECT_EQ(mgr.GetAutomatableParameter(-1), nullptr);
    EXPECT_EQ(mgr.GetAutomatableParameter(mgr.GetAutomatableCount()), nullptr);
    EXPECT_EQ(mgr.GetStorageParameter(PAR_STORE_GLOBAL, -1), nullptr);

    EXPECT_EQ(mgr.FindParamContainer(42), all);
    // The instance is itself a container, registered under id 1.
    EXPECT_EQ(mgr.FindParamContainer(1), static_cast<CParamContainer*>(env.get()));
    EXPECT_EQ(mgr.FindParamContainer(-1), nullptr);
    // FindParameter searches the container's own parameters, so it finds id 2 although that one
    // was never stored.
    EXPECT_EQ(listed->FindParameter(2)->GetId(), 2);
    EXPECT_EQ(listed->FindParameter(99), nullptr);
    delete hidden;
}

TEST(CParamContainer, DefaultsFromLayoutChildIdsAndLogPrefix)
{
    auto env = MakeInstance();
    auto* osc = new TestContainer(env.get(), 41, kListed, "OSC 1");
    auto* level = new CParameter(osc, PAR_STORE_PROGRAM, 0, 1, "Level", 0.0f);
    auto* other = new CParameter(osc, PAR_STORE_PROGRAM, 0, 3, "Other", 0.0f);
    // Must run after the parameters exist, since the rows are matched to them by id. Both were
    // created with 0, so the values below can come from the layout alone.
    osc->SetDefaultsFromLayout(kListed);
    EXPECT_EQ(level->GetDefault(), 0.5f);
    EXPECT_EQ(level->GetValue(), 0.5f);
    EXPECT_EQ(other->GetValue(), 0.25f);
    osc->SetParameterValue(3, 0.75f);
    osc->SetParameterValue(99, 0.75f); // no such parameter: nothing
    EXPECT_EQ(other->GetValue(), 0.75f);

    EXPECT_EQ(osc->MakeChildId(10), 41 * 256 + 10);
    // The parent id moves up by eight bits and the sum wraps at 32 bits: 0x7FFFFFFF * 256 keeps
    // 0xFFFFFF00, and adding 3 gives 0xFFFFFF03.
    EXPECT_EQ(static_cast<unsigned>(MakeContainerId(0x7FFFFFFF, 3)), 0xFFFFFF03u);
    auto* child =
        new TestContainer(env.get(), MakeContainerId(131, 20), g_layoutAllParameters, "BuddyConMgr");
    // The id is 131 * 256 + 20 = 33556, and the prefix splits it again into 0-131-20.
    EXPECT_EQ(child->GetLogPrefix(), "<BuddyConMgr ID(0-131-20)>: ");
    child->Log("hello");
    EXPECT_NE(CurrentLog(*env).find("<BuddyConMgr ID(0-131-20)>: hello\n"), std::string::npos);
    EXPECT_NE(CurrentLog(*env).find("CParamContainerMgr::AddParamContainer('OSC 1')\n"), std::string::npos);

    osc->SetHelpLink(2, "/oscillators");
    EXPECT_EQ(osc->GetHelpLinkKind(), 2);
    EXPECT_EQ(osc->GetHelpLink(), "/oscillators");
    // Switching the container off reaches the parameters it already holds.
    osc->SetEnabled(false);
    EXPECT_FALSE(level->IsEnabled());
}

TEST(CParamContainerMgr, HostLabels)
{
    struct Case
    {
        int index;
        const char* label;
    };
    // The octave is index / 12 + 2 and the note is index % 12: 91 gives octave 7 + 2 = 9 and note
    // 7, which is G. The note name is padded on the left to four characters so that the labels
    // line up.
    const Case cases[] = {{0, "  C2 0"},   {13, " C#3 13"}, {11, "  B2 11"},
                          {12, "  C3 12"}, {91, "  G9 91"}, {-1, ""}};
    for (const Case& c : cases)
    {
        // The old text proves that index -1 writes an empty string instead of leaving the buffer
        // alone.
        char label[24] = "stale";
        CParamContainerMgr::FormatHostLabel(c.index, label, sizeof(label));
        EXPECT_STREQ(label, c.label) << c.index;
    }
    // Room for three characters and the terminator, so " C#3 13" is cut after " C#".
    char tiny[4];
    CParamContainerMgr::FormatHostLabel(13, tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, " C#");
}

TEST(CParamContainerMgr, TeardownDeletesWhatOwnersLeftAndLogsEach)
{
    // Kept outside the block because the log is read after the instance is gone; the lines checked
    // here are written by the manager's destructor.
    int number = -1;
    {
        auto env = MakeInstance();
        number = env->GetInstanceNumber();
        auto* kept = new TestContainer(env.get(), 11, g_layoutAllParameters, "LFO");
        new CParameter(kept, PAR_STORE_PROGRAM, 0, 1, "Rate", 0.0f);
        auto* early = new TestContainer(env.get(), 12, g_layoutAllParameters, "Early");
        auto* parameter = new CParameter(early, PAR_STORE_PROGRAM, PAR_FLAG_AUTOMATABLE, 1, "Gone", 0.0f);
        // Taken now, because the parameter goes away with its container.
        const int index = parameter->GetAutomatableIndex();
        delete early; // its owner deletes it first: the manager must not delete it again
        EXPECT_EQ(env->GetParamContainerMgr()->GetAutomatableParameter(index), nullptr);
        EXPECT_EQ(env->GetParamContainerMgr()->FindParamContainer(12), nullptr);
        char name[24];
        env->getParameterName(index, name); // the host's index now names nothing
        EXPECT_STREQ(name, "index overflow");
    }
    const std::string log = ReadText(LogPath(number));
    // Entry 0 is the instance itself, which is already being destroyed, so the manager has to
    // leave it out.
    EXPECT_NE(
        log.find(
            "CParamContainerMgr::~CParamContainerMgr() don't delete 0 <Virmol ID(0-0-1)>:  (0 params)\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("CParamContainerMgr::~CParamContainerMgr() delete 1 <LFO ID(0-0-11)>:  (1 params)\n"),
              std::string::npos);
    // Searches for "Early ID" and not just "Early", because registering a container logs its bare
    // name too.
    EXPECT_EQ(log.find("Early ID"), std::string::npos);
}
