// The environment through a bare plug-in object: sample-rate hand-over, log files, host texts, listeners.

#include "engine/core/events/CScheduler.h"
#include "engine/instance/CPlugIn.h"
#include "platform/os/UserDataDirectory.h"
#include "support/SysCallCounter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::unique_ptr<testsupport::CTestEnv> MakeInstance(bool logging = true)
{
    return testsupport::MakeEnv(logging);
}

// The kind tells an instance's two files apart: for instance 3 the names end in "_3_Log.txt" and
// "_3_Vst.txt".
std::string LogPath(int instance, const char* kind)
{
    return GetUserDataDirectory() + "/Virmol_" + std::to_string(instance) + "_" + kind + ".txt";
}

std::string ReadAll(const std::string& path)
{
    // A file that can't be opened gives an empty text, so a search in it fails as an ordinary
    // expectation.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether a descriptor of the process is open on the file.
bool IsOpenInProcess(const std::string& path)
{
    // The links under /proc/self/fd hold resolved paths, so the file's own path is resolved before
    // the comparison.
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
    {
        // A descriptor may vanish between listing and reading. It has an error code of its own, so
        // that one entry doesn't end the search.
        std::error_code unreadable;
        if (!error && std::filesystem::read_symlink(entry.path(), unreadable) == file)
            return true;
    }
    return false;
}

// Writes to a list owned by the test. Several listeners share it, which makes the order between
// them visible; the list has to outlive them.
class RecordingListener : public CSuspendResumeListener
{
public:
    RecordingListener(std::vector<std::string>& calls, std::string name)
        : m_calls(calls), m_name(std::move(name))
    {
    }
    void Suspend() override { m_calls.push_back(m_name + ".Suspend"); }
    void Resume() override { m_calls.push_back(m_name + ".Resume"); }

private:
    std::vector<std::string>& m_calls;
    std::string m_name;
};
} // namespace

TEST(CAEEnv, NewSampleRateIsInForceWhenTheCallReturns)
{
    auto env = MakeInstance(false);
    env->setSampleRate(48000.0f);
    EXPECT_EQ(env->GetSampleRateInfo().GetSampleRate(), 48000.0f);
    // 48000 samples a second at 48 samples per tick make 1000 ticks a second.
    EXPECT_EQ(env->GetSampleRateInfo().GetSamplesPerTick(), 48);
    EXPECT_EQ(env->getSampleRate(), 48000.0f);
}

TEST(CAEEnv, RatesWithoutATickAreRefused)
{
    auto env = MakeInstance(false);
    // NaN is the case a plain "not positive" test would let through, since every ordered
    // comparison with it is false. A refused rate leaves the starting 44100 in force, also after
    // several refusals in a row.
    for (float rate : {0.0f, -48000.0f, NAN, INFINITY, -INFINITY})
    {
        env->setSampleRate(rate);
        EXPECT_EQ(env->GetSampleRateInfo().GetSampleRate(), 44100.0f) << rate;
        EXPECT_GT(env->GetSampleRateInfo().GetSamplesPerTick(), 0);
    }
}

TEST(CAEEnv, LogLinesGoToTheRightFiles)
{
    // Kept outside the block because both files are read after the instance has closed them.
    int number = -1;
    {
        auto env = MakeInstance();
        number = env->GetInstanceNumber();
        env->Log("progress line only in the log");
        env->VstLog("<- VST::trace line in both");
        char name[64];
        env->getProductString(name);
    }
    const std::string log = ReadAll(LogPath(number, "Log"));
    const std::string trace = ReadAll(LogPath(number, "Vst"));
    EXPECT_NE(log.find("progress line only in the log\n"), std::string::npos);
    EXPECT_EQ(trace.find("progress line only in the log"), std::string::npos);
    for (const std::string* text : {&log, &trace})
    {
        EXPECT_NE(text->find("<- VST::trace line in both\n"), std::string::npos);
        EXPECT_NE(text->find("<- VST::getProductString() = 'Virmol'\n"), std::string::npos);
        EXPECT_NE(text->find("-> VST::setSampleRate(44100)\n"), std::string::npos);
        EXPECT_NE(text->find("<- VST::suspend()\n"), std::string::npos);
    }
    // Construction steps in their order, then the services' teardown.
    const char* steps[] = {"CAEEnv::CAEEnv()\n",
                           "CAEEnv::CAEEnv() 1\n",
                           "CAEEnv::CAEEnv() 2\n",
                           "CAEEnv::CAEEnv() vmPrimeNumbers ok\n",
                           "CAEEnv::CAEEnv() CScheduler ok\n",
                           "CAEEnv::CAEEnv() CConversionTableMgr ok\n",
                           "CAEEnv::CAEEnv() CNoise ok\n",
                           "CAEEnv::CAEEnv() vmPwmCoeffTable ok\n",
                           "CAEEnv::CAEEnv() vmSquarePhaseDistortionCoeffTable ok\n",
                           "CAEEnv::CAEEnv() vmBandlimitedImpulseTableMgr ok\n",
                           "CAEEnv::CAEEnv() 3\n",
                           "CAEEnv::CAEEnv() ok\n",
                           "CAEEnv::~CAEEnv()\n",
                           "CAEEnv::~CAEEnv() delete m_pPrimeNumbers ok\n",
                           "CAEEnv::~CAEEnv() delete m_pSched ok\n",
                           "CAEEnv::~CAEEnv() delete m_pNoiseGenerator ok\n",
                           "CAEEnv::~CAEEnv() delete m_pConversionTableMgr ok\n",
                           "CAEEnv::~CAEEnv() delete m_pPwmCoeffTable ok\n",
                           "CAEEnv::~CAEEnv() delete m_pSquarePhaseDistortionCoeffTable ok\n",
                           "CAEEnv::~CAEEnv() delete m_pBandlimitedImpulseTableMgr ok\n",
                           "CAEEnv::~CAEEnv() ok\n",
                           "END LOG"};
    // Each search starts where the last one matched, so the steps must appear in this order. Other
    // lines between them are allowed, unlike a second copy of a line in the golden comparison.
    size_t position = 0;
    for (const char* step : steps)
    {
        const size_t found = log.find(step, position);
        ASSERT_NE(found, std::string::npos) << step;
        position = found;
    }
}

// The files are open from the instance's start to its end: the thread that creates the instance opens them
// and the thread that deletes it closes them. In between, host calls on any thread hand their lines to the
// writer thread and write nothing themselves.
TEST(CAEEnv, LogFilesLiveWithTheInstanceAndHostCallsWriteNothing)
{
    // Outlives the instance, whose number would be out of reach when the closed files are checked.
    std::vector<std::string> paths;
    {
        auto env = MakeInstance();
        for (const char* kind : {"Log", "Vst"})
        {
            paths.push_back(LogPath(env->GetInstanceNumber(), kind));
            EXPECT_TRUE(IsOpenInProcess(paths.back())) << kind;
        }
        // Starts at -1 so that a thread which never got to its count isn't taken for one that
        // wrote nothing.
        long writes = -1;
        std::thread host(
            [&]
            {
                // Created on the host thread and read there before it goes out of scope, so it
                // spans just the five calls in between.
                testsupport::SysCallCounter calls;
                char text[64];
                env->getProductString(text);
                env->getParameterName(0, text);
                env->setSampleRate(48000.0f);
                env->suspend();
                env->resume();
                writes = calls.GetWrites();
            });
        host.join();
        // Where system calls can't be counted, this check is left out and the ones on the file
        // contents still run.
        if (testsupport::SysCallCounter::IsAvailable())
        {
            EXPECT_EQ(writes, 0);
        }
        // The lines were handed to the writer thread and may not be on disk yet; reading without
        // the flush would depend on timing.
        env->FlushLog();
        for (const std::string& path : paths)
            EXPECT_NE(ReadAll(path).find("<- VST::getProductString() = 'Virmol'\n"), std::string::npos)
                << path;
    }
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(IsOpenInProcess(path)) << path;
        EXPECT_NE(ReadAll(path).find("END LOG"), std::string::npos) << path;
    }
}

TEST(CAEEnv, LoggingOffCreatesNoFiles)
{
    // Peeked before the instance takes the number, so the paths below name the files it would have
    // created.
    const int number = CAEEnv::PeekNextInstanceNumber();
    {
        auto env = MakeInstance(false);
        env->VstLog("<- VST::nothing");
    }
    // Opening for reading doesn't create a file, so a stream that isn't good means there is none.
    EXPECT_FALSE(std::ifstream(LogPath(number, "Log")).good());
    EXPECT_FALSE(std::ifstream(LogPath(number, "Vst")).good());
}

TEST(CAEEnv, HostTextsAreWrittenFreshAndCut)
{
    CPlugInDescriptor descriptor = MakeVirmolDescriptor();
    descriptor.m_logging = false;
    // Cut to 23 characters this is "An effect name far long", which the check below derives from
    // the descriptor itself.
    descriptor.m_effectName = "An effect name far longer than any host buffer allows";
    testsupport::CTestEnv env(&testsupport::SilentHost, descriptor);

    char buffer[64];
    // With no zero in the buffer beforehand, the text can end only where the call put its
    // terminator.
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_TRUE(env.getEffectName(buffer));
    EXPECT_EQ(std::string(buffer), descriptor.m_effectName.substr(0, 23));

    // Longer than the answer, so leftovers would show if the call appended to the buffer or didn't
    // terminate its text.
    std::strcpy(buffer, "stale text from the host");
    EXPECT_TRUE(env.getVendorString(buffer));
    EXPECT_STREQ(buffer, "Orvel Kade");
    env.getEffectName(nullptr); // a null buffer is ignored, not written
    // A null question gets the "can't do" answer.
    EXPECT_EQ(env.canDo(nullptr), -1);
}

TEST(CAEEnv, SuspendAndResumeReachListenersInRegistrationOrder)
{
    auto env = MakeInstance(false);
    std::vector<std::string> calls;
    RecordingListener a(calls, "a"), b(calls, "b");
    env->AddSuspendResumeListener(&a);
    env->AddSuspendResumeListener(&b);
    // The second registration is ignored. If it counted, "a" would be called twice per round, and
    // the single removal below would leave one entry behind.
    env->AddSuspendResumeListener(&a); // already registered
    env->resume();
    env->suspend();
    env->RemoveSuspendResumeListener(&a);
    env->resume();
    // Both calls go through the list from the front: "a" comes before "b" on suspend too, not in
    // reverse. The last resume reaches "b" alone.
    const std::vector<std::string> expected = {"a.Resume", "b.Resume", "a.Suspend", "b.Suspend", "b.Resume"};
    EXPECT_EQ(calls, expected);
}

TEST(CAEEnv, LoadingFlagSilencesTheBlock)
{
    auto env = MakeInstance(false);
    float left[8], right[8];
    // Filled with ones so that the zeros found later are proof the block wrote silence; buffers
    // that were merely left alone would fail.
    std::fill(left, left + 8, 1.0f);
    std::fill(right, right + 8, 1.0f);
    float* outputs[2] = {left, right};
    env->SetLoading(true);
    // Called while the loading flag is set, to show that the flag holds back the sound and not the
    // rate.
    env->setSampleRate(48000.0f);
    env->processReplacing(nullptr, outputs, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(left[i] + right[i], 0.0f);
    // The rate call applies a rate itself, whatever the blocks do.
    EXPECT_EQ(env->GetSampleRateInfo().GetSampleRate(), 48000.0f);
}
