// The audio thread in steady state: rendering blocks while notes, controllers, pitch bend and host
// automation arrive allocates nothing once the first block has run, writes no file (logging is on: the log
// lines go to the writer thread), takes no lock but the program lock and never waits for another thread's
// lock; host threads that automate or change the rate meanwhile cost the blocks nothing.

#include "engine/core/events/CSynchronizer.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CProgramMgr.h"
#include "engine/effects/CEffectMgr.h"
#include "engine/effects/filter/CVcf.h"
#include "engine/effects/formant/CFormant.h"
#include "engine/instance/CGlobalParamMgr.h"
#include "engine/instance/CPlugIn.h"
#include "engine/modulation/CModulationUnit.h"
#include "engine/modulation/adsr/CAdsr.h"
#include "engine/modulation/envelope/CEnvelopeMgr.h"
#include "engine/modulation/lfo/CLfo.h"
#include "engine/modulation/sequencer/vmMonoSequencerMgr.h"
#include "engine/modulation/shaper/vmWaveShaperMgr.h"
#include "engine/modulation/wavelab/CWaveGeneratorGui.h"
#include "engine/modulation/wavelab/CWaveLab.h"
#include "engine/voice/CPolySynth.h"
#include "engine/voice/osc/CVco.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "plugin/CEditorProcess.h"

#include "support/AllocationCounter.h"
#include "support/AudioAnalysis.h"
#include "support/ByteFixtures.h"
#include "support/EffectTestSupport.h"
#include "support/EngineTestSupport.h"
#include "support/MidiTestSupport.h"
#include "support/SysCallCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs `render` with the counters on and expects no allocation, no write and no lock but the program lock;
// with `noLockWaits`, no wait for a lock another thread holds either. (The rebuild worker still takes the
// program lock for the moment it swaps a new shaper or wave table in, so tests where it runs may see a wait.)
template <typename Render> void ExpectRealTimeSafe(CPlugIn& plugin, Render&& render, bool noLockWaits = false)
{
    testsupport::SysCallCounter::AllowLocksTakenBy(
        [&] { wxCriticalSectionLocker hold(plugin.GetProgramLock()); });
    testsupport::AllocationCounter allocations;
    testsupport::SysCallCounter calls;
    render();
    const long allocated = allocations.GetCount();
    const long writes = calls.GetWrites();
    const long locks = calls.GetLocks();
    const long waits = calls.GetLockWaits();
    testsupport::SysCallCounter::AllowNoLocks();
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(locks, 0);
    if (noLockWaits)
    {
        EXPECT_EQ(waits, 0);
    }
}
} // namespace

TEST(CPlugInRealTime, CounterSeesAnAllocation)
{
    // Through a volatile pointer, so the compiler cannot drop the call.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    testsupport::AllocationCounter counter;
    std::free(allocate(16));
    EXPECT_EQ(counter.GetCount(), 1);
}

TEST(CPlugInRealTime, CounterSeesWritesAndLocks)
{
    if (!testsupport::SysCallCounter::IsAvailable())
        GTEST_SKIP() << "no interposed system calls in this build";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::mutex lock;
    testsupport::SysCallCounter counter;
    std::fputs("x", file);
    std::fflush(file);
    {
        const std::lock_guard<std::mutex> hold(lock);
    }
    EXPECT_EQ(counter.GetWrites(), 2);
    EXPECT_EQ(counter.GetLocks(), 1);
    EXPECT_EQ(counter.GetLockWaits(), 0);
    std::fclose(file);

    // A lock another thread holds is a wait.
    std::atomic<bool> held{false}, release{false};
    std::thread holder(
        [&]
        {
            const std::lock_guard<std::mutex> hold(lock);
            held = true;
            while (!release)
                std::this_thread::yield();
        });
    while (!held)
        std::this_thread::yield();
    std::thread releaser(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    {
        const std::lock_guard<std::mutex> hold(lock);
    }
    EXPECT_EQ(counter.GetLockWaits(), 1);
    holder.join();
    releaser.join();
}

TEST(CPlugInRealTime, RenderingWithNotesAndAutomationNeitherAllocatesNorWritesNorLocks)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    plugin->GetPolySynth()->SetVoiceCount(8);
    // A global setting under controller 7: every controller message moves it from inside the block (range
    // checks, program dirty mark, display requests).
    plugin->GetGlobalParams()->FindParameter(CGlobalParamMgr::kGainId)->SetMidiController(7);
    const int automatable = plugin->GetParamContainerMgr()->GetAutomatableCount();
    ASSERT_GT(automatable, 0);
    // Modules that run only while in use are switched on, so that their channels render too.
    for (int i = 0; i < CEnvelopeMgr::kEnvelopeCount; ++i)
        plugin->GetEnvelopeMgr()->GetEnvelope(i)->SetInUse(true);
    // ADSR 1 follows sequencer 1: the voices' and the mono trigger senders play too.
    plugin->GetAdsr(0)
        ->FindParameter(CAdsr::kTriggerId)
        ->SetValue(static_cast<float>(plugin->GetSequencerMgr()->GetSequencer(0)->GetId()));
    // Every oscillator sends its voices through a wave shaper of its own; shaper 1's "Mix" follows
    // controller 8, so the block marks its curve for the rebuild worker, which swaps new tables in between
    // blocks.
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* pOscillator = plugin->GetOscillator(i);
        pOscillator->SetParameterValue(CVco::kOnOffId, 1.0f);
        pOscillator->SetParameterValue(CVco::kShaperId,
                                       static_cast<float>(plugin->GetWaveShaperMgr()->GetShaper(i)->GetId()));
        pOscillator->SetParameterValue(CVco::kShaperDepthId, 0.8f);
    }
    plugin->GetWaveShaperMgr()->GetShaper(0)->FindParameter(vmWaveShaper::kMixId)->SetMidiController(8);

    // Batches of host events, built before counting: more keys than voices (stealing, and releases of
    // stolen keys that find no voice and are logged), controllers, pitch bend and all notes off.
    std::vector<miditest::HostEvents> batches(6);
    for (int note = 40; note < 60; ++note)
        batches[0].Midi(note - 40, 0x90, note, 100);
    batches[1].Midi(0, 0xE0, 0, 80).Midi(3, 0xB0, 7, 100).Midi(9, 0xB0, 7, 20).Midi(12, 0xE0, 127, 127);
    batches[1].Midi(20, 0xB0, 8, 90);
    for (int note = 40; note < 60; note += 2)
        batches[2].Midi(note - 40, 0x80, note, 0);
    batches[3].Midi(5, 0x90, 70, 90).Midi(6, 0x90, 72, 0).Midi(300, 0x90, 74, 1).Midi(301, 0xB0, 1, 64);
    batches[4].Midi(0, 0xB0, 123, 0);
    for (int note = 41; note < 60; note += 2)
        batches[5].Midi(700, 0x80, note, 0);
    std::vector<vst::VstEvents*> events;
    for (miditest::HostEvents& batch : batches)
        events.push_back(batch.Get());

    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);
    // A recording runs throughout: the block copies every tick into it, and hands full nodes over.
    ScratchDir dir;
    ASSERT_TRUE(plugin->GetRecorder().Start(dir.File("take.wav")));

    const int blockSizes[] = {1, 7, 44, 100, 512, 4096, 333};
    ExpectRealTimeSafe(*plugin,
                       [&]
                       {
                           for (int block = 0; block < 1000; ++block)
                           {
                               plugin->processEvents(events[block % events.size()]);
                               // Host automation on the audio thread, between the events and the block.
                               plugin->setParameter(block % automatable,
                                                    static_cast<float>(block % 11) / 10.0f);
                               plugin->processReplacing(nullptr, outputs, blockSizes[block % 7]);
                           }
                       });
    // (Whether the writer kept up with a render this much faster than real time is not this test's concern.)
    EXPECT_GT(plugin->GetRecorder().GetStream().GetNodesHandedOver(), 2);
    plugin->GetRecorder().Stop();

    // The lines of that traffic reach the log all the same, from the writer thread.
    plugin->FlushLog();
    const std::string log = miditest::ReadInstanceLog(plugin->GetInstanceNumber());
    EXPECT_NE(log.find("<- VST::setParameter(0, 0.000000)\n"), std::string::npos);
    EXPECT_EQ(plugin->GetDroppedLogLines(), 0u);
}

// A host polls every parameter many times a second: no write or lock on the calling thread, and the log
// keeps its room for what matters (a line per read filled its 4 MiB limit within half a minute, and every
// later line, errors included, was lost). A read of a changed value is still logged, with the count of the
// reads left out.
TEST(CPlugInRealTime, PollingEveryParameterWritesNothingFromTheCallingThreadAndHardlyGrowsTheLog)
{
    auto plugin = testsupport::MakePlugIn(true);
    const int automatable = plugin->GetParamContainerMgr()->GetAutomatableCount();
    plugin->FlushLog();
    const std::size_t logBefore = miditest::ReadInstanceLog(plugin->GetInstanceNumber()).size();
    float sum = 0.0f;
    {
        testsupport::AllocationCounter allocations;
        testsupport::SysCallCounter calls;
        for (int round = 0; round < 20000; ++round)
            for (int index = 0; index < plugin->GetDescriptor().m_numParams; ++index)
                sum += plugin->getParameter(index);
        EXPECT_EQ(calls.GetWrites(), 0);
        EXPECT_EQ(calls.GetLocks(), 0);
        EXPECT_EQ(allocations.GetCount(), 0);
    }
    EXPECT_GE(sum, 0.0f);
    plugin->setParameter(0, 0.25f);
    plugin->getParameter(0);
    plugin->FlushLog();
    const std::string log = miditest::ReadInstanceLog(plugin->GetInstanceNumber());
    EXPECT_LT(log.size() - logBefore, 256u * 1024u);
    EXPECT_EQ(plugin->GetDroppedLogLines(), 0u);
    // The first round is logged: every read after it, until the changed value, is counted.
    const std::string collapsed =
        ", " + std::to_string(19999L * automatable) + " unchanged reads before not logged\n";
    EXPECT_NE(log.find(collapsed), std::string::npos) << collapsed;
}

// A host that automates sets its parameters at every block: a line per set filled both logs' 4 MiB limit
// within seconds and every later line, errors included, was lost. A run of sets is logged by its first set
// and one summary line when it ends: the parameter rests for a second of audio, or the instance ends.
TEST(CPlugInRealTime, AutomationIsLoggedByRunsAndLeavesTheLogsRoom)
{
    constexpr int kRate = 48000;
    constexpr int kBlock = 256;
    constexpr int kAutomatedBlocks = 10 * kRate / kBlock; // ten seconds
    constexpr int kRestingBlocks = 3 * kRate / (2 * kBlock);
    auto plugin = testsupport::MakePlugIn(true);
    plugin->setSampleRate(static_cast<float>(kRate));
    plugin->setBlockSize(kBlock);
    plugin->resume();
    const int number = plugin->GetInstanceNumber();
    const int automatable = plugin->GetParamContainerMgr()->GetAutomatableCount();
    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, kBlock);
    plugin->FlushLog();
    const std::string logPath = enginetest::LogPath(number, "Log");
    const std::string vstPath = enginetest::LogPath(number, "Vst");
    const std::size_t before = enginetest::ReadText(logPath).size() + enginetest::ReadText(vstPath).size();

    // Every parameter moves for ten seconds; then all but parameter 0 rest. The ends of runs are logged from
    // the audio thread too, as real-time safe as the sets.
    ExpectRealTimeSafe(*plugin,
                       [&]
                       {
                           for (int block = 0; block < kAutomatedBlocks + kRestingBlocks; ++block)
                           {
                               const int moving = block < kAutomatedBlocks ? automatable : 1;
                               for (int index = 0; index < moving; ++index)
                                   plugin->setParameter(index,
                                                        static_cast<float>((block + index) % 64) / 63.0f);
                               plugin->processReplacing(nullptr, outputs, kBlock);
                           }
                       });
    plugin->FlushLog();
    const std::string whileMoving = enginetest::ReadText(logPath);
    const auto endOfRun = [](int index, int sets, float last)
    {
        char line[160];
        std::snprintf(
            line, sizeof(line),
            "<- VST::setParameter(%d, %f) ended a run of automation: %d sets after its first not logged\n",
            index, static_cast<double>(last), sets - 1);
        return std::string(line);
    };
    const float lastOfRest = static_cast<float>((kAutomatedBlocks - 1 + 5) % 64) / 63.0f;
    EXPECT_NE(whileMoving.find("<- VST::setParameter(5, 0.079365)\n"), std::string::npos);
    EXPECT_NE(whileMoving.find(endOfRun(5, kAutomatedBlocks, lastOfRest)), std::string::npos)
        << endOfRun(5, kAutomatedBlocks, lastOfRest);
    EXPECT_EQ(whileMoving.find("<- VST::setParameter(0, "), whileMoving.rfind("<- VST::setParameter(0, "))
        << "parameter 0 still moves: its run has not ended";

    // A later error still reaches the log, and the instance's end closes the run still going.
    plugin->GetParamContainerMgr()->GetAutomatableParameter(0)->SetValue(1.0e9f);
    plugin.reset();
    const std::string log = enginetest::ReadText(logPath);
    const std::size_t after = log.size() + enginetest::ReadText(vstPath).size();
    EXPECT_LT(after - before, 512u * 1024u);
    EXPECT_NE(log.find("::SetValue(1000000000.000000) Range Error"), std::string::npos);
    const int setsOfZero = kAutomatedBlocks + kRestingBlocks;
    EXPECT_NE(log.find(endOfRun(0, setsOfZero, static_cast<float>((setsOfZero - 1) % 64) / 63.0f)),
              std::string::npos);
}

namespace
{
class RateChangeCounter : public vmEventListener
{
public:
    int OnEvent(int event, int, void*) override
    {
        changes += event == kEventSampleRateChanged ? 1 : 0;
        return 0;
    }
    int changes = 0;
};
} // namespace

// Hosts change the rate while the instance is suspended: the rate call rebuilds the tables, so the first
// block at the new rate rebuilds nothing and allocates nothing.
TEST(CPlugInRealTime, RateChangedWhileSuspendedCostsTheNextBlockNothing)
{
    auto plugin = testsupport::MakePlugIn(true);
    RateChangeCounter counter;
    plugin->GetSampleRateInfo().AddListener(&counter, -1);
    plugin->resume();
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    plugin->suspend();
    plugin->setSampleRate(192000.0f);
    plugin->setSampleRate(192000.0f); // the same rate again rebuilds nothing
    plugin->resume();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(plugin->GetSampleRateInfo().GetSamplesPerTick(), 192);
    {
        testsupport::AllocationCounter allocations;
        plugin->processReplacing(nullptr, outputs, 512);
        EXPECT_EQ(allocations.GetCount(), 0);
    }
    EXPECT_EQ(counter.changes, 1);
    plugin->GetSampleRateInfo().RemoveListener(&counter);
}

// A host that changes the rate without suspending, with every factory program playing a chord: the rate call
// rebuilds every delay line and table that depends on the rate (inside the block this took hundreds of
// milliseconds at 192 kHz), so the first block at the new rate is told of no change, allocates nothing,
// writes nothing and takes no lock but the program lock. What that block costs is measured by the benchmark
// BM_FirstBlockAfterRateChange.
TEST(CPlugInRealTime, RateChangedWhileRunningCostsTheNextBlockNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    RateChangeCounter counter;
    plugin->GetSampleRateInfo().AddListener(&counter, -1);
    plugin->setBlockSize(256);
    plugin->resume();
    miditest::HostEvents chord;
    chord.Midi(0, 0x90, 48, 100).Midi(0, 0x90, 55, 100).Midi(0, 0x90, 64, 100);
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    const auto render = [&] { plugin->processReplacing(nullptr, outputs, 256); };

    const int programs = plugin->GetProgramMgr()->GetProgramCount();
    ASSERT_GT(programs, 1);
    for (int program = 0; program < programs; ++program)
    {
        SCOPED_TRACE(program);
        plugin->setProgram(program);
        plugin->processEvents(chord.Get());
        for (const float rate : {96000.0f, 192000.0f})
        {
            SCOPED_TRACE(rate);
            plugin->setSampleRate(44100.0f);
            for (int block = 0; block < 3; ++block)
                render();
            const int changes = counter.changes;
            plugin->setSampleRate(rate);
            ASSERT_EQ(plugin->GetSampleRateInfo().GetSampleRate(), rate);
            EXPECT_EQ(counter.changes, changes + 1);
            ExpectRealTimeSafe(*plugin, render);
            EXPECT_EQ(counter.changes, changes + 1);
            EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return std::isfinite(v); }));
        }
    }
    plugin->GetSampleRateInfo().RemoveListener(&counter);
}

namespace
{
// Sets every host parameter in a loop from its own thread, as a host plays back dense automation.
class AutomatingHost
{
public:
    explicit AutomatingHost(CPlugIn& plugin) : m_plugin(plugin), m_thread([this] { Run(); }) {}
    ~AutomatingHost() { Stop(); }
    AutomatingHost(const AutomatingHost&) = delete;
    AutomatingHost& operator=(const AutomatingHost&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    long GetRounds() const { return m_rounds.load(); }
    // The value the last round gave an index.
    static float ValueOfRound(long round, int index)
    {
        return 0.2f + 0.6f * static_cast<float>((round + index) % 7) / 6.0f;
    }

private:
    void Run()
    {
        const int count = m_plugin.GetParamContainerMgr()->GetAutomatableCount();
        while (!m_stop)
        {
            const long round = m_rounds.load();
            for (int index = 0; index < count; ++index)
                m_plugin.setParameter(index, ValueOfRound(round, index));
            m_rounds.store(round + 1);
        }
    }

    CPlugIn& m_plugin;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_rounds{0};
    std::thread m_thread;
};

// Once the host's thread automates, 3000 blocks of 64 frames with the counters on and no lock wait allowed;
// then the host stops.
void RenderWhileTheHostAutomates(CPlugIn& plugin, AutomatingHost& host, float** outputs)
{
    while (host.GetRounds() < 2)
        std::this_thread::yield();
    ExpectRealTimeSafe(
        plugin,
        [&]
        {
            for (int block = 0; block < 3000; ++block)
                plugin.processReplacing(nullptr, outputs, 64);
        },
        true);
    host.Stop();
}
} // namespace

// A host thread automating every parameter while the audio thread renders: the block never waits for it
// (it used to take the program lock for every change), and what the host set last is what the parameters
// hold once the blocks have picked it up.
TEST(CPlugInRealTime, HostThreadAutomationNeverKeepsABlockWaiting)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    miditest::HostEvents chord;
    chord.Midi(0, 0x90, 48, 100).Midi(0, 0x90, 60, 100);
    plugin->processEvents(chord.Get());
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 64);

    AutomatingHost host(*plugin);
    RenderWhileTheHostAutomates(*plugin, host, outputs);
    EXPECT_GT(host.GetRounds(), 2);
    // Read back at once by the host, and applied by the next block.
    const long last = host.GetRounds() - 1;
    const int count = plugin->GetParamContainerMgr()->GetAutomatableCount();
    std::vector<float> expected;
    for (int index = 0; index < count; ++index)
    {
        const CParameter* parameter = plugin->GetParamContainerMgr()->GetAutomatableParameter(index);
        expected.push_back(parameter->NormalisedToValue(AutomatingHost::ValueOfRound(last, index)));
        EXPECT_FLOAT_EQ(plugin->getParameter(index), parameter->ValueToNormalised(expected.back())) << index;
    }
    plugin->processReplacing(nullptr, outputs, 64);
    for (int index = 0; index < count; ++index)
        EXPECT_FLOAT_EQ(plugin->GetParamContainerMgr()->GetAutomatableParameter(index)->GetValue(),
                        expected[static_cast<std::size_t>(index)])
            << index;
}

TEST(CPlugInRealTime, RenderingThroughEveryEffectTypeNeitherAllocatesNorWritesNorLocks)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    // A source reaches slot 1, which feeds slot 2 (reverb), which feeds the output bus. Slot 1 runs every
    // effect type in turn.
    CEffectMgr& first = *plugin->GetEffectSlot(0);
    effecttest::FeedingSource source(plugin.get(), &first);
    plugin->GetEffectSlot(1)->GetTypeParameter()->SetValue(static_cast<float>(CEffectMgr::kTypeReverb));
    ASSERT_TRUE(plugin->GetEffectSlot(1)->IsOn());
    // The filter effect filters, and LFO 1 moves the formant's left vowel with a fade of 100 ms, so both
    // of its sections run.
    first.GetFilter()->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeBandPass24));
    CFormant& formant = *first.GetFormant();
    formant.SetParameterValue(CFormant::kGlideId, 100.0f);
    CModulationUnit& vowelUnit = *formant.GetUnit(0);
    vowelUnit.SetParameterValue(CModulationUnit::kAmountId, 1.0f);
    vowelUnit.SetParameterValue(CModulationUnit::kSource1Id, 1.0f); // "LFO 1"
    plugin->GetLfo(0)->SetParameterValue(CLfo::kRateId, 8.0f);

    // Notes, a controller and all notes off (which resets the effects inside the block).
    miditest::HostEvents notes, allOff;
    notes.Midi(0, 0x90, 60, 100).Midi(10, 0xB0, 7, 90).Midi(20, 0x80, 60, 0);
    allOff.Midi(3, 0xB0, 123, 0);
    vst::VstEvents* const noteEvents = notes.Get();
    vst::VstEvents* const allOffEvents = allOff.Get();
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};

    const int types[] = {CEffectMgr::kTypeEcho,   CEffectMgr::kTypePhaser,  CEffectMgr::kTypeChorus,
                         CEffectMgr::kTypeFilter, CEffectMgr::kTypeFormant, CEffectMgr::kTypeReverb};
    const int blockSizes[] = {1, 64, 441, 4096};
    for (int type : types)
    {
        SCOPED_TRACE(type);
        // Choosing a type may build the effect's memory; that happens on the thread that chooses.
        first.GetTypeParameter()->SetValue(static_cast<float>(type));
        ASSERT_NE(first.GetCurrentEffect(), nullptr);
        // The vowel's unit runs exactly while the formant does.
        EXPECT_EQ(vowelUnit.IsActive(), type == CEffectMgr::kTypeFormant);
        plugin->processReplacing(nullptr, outputs, 512);

        ExpectRealTimeSafe(*plugin,
                           [&]
                           {
                               for (int block = 0; block < 120; ++block)
                               {
                                   plugin->processEvents(block % 50 == 49 ? allOffEvents : noteEvents);
                                   plugin->processReplacing(nullptr, outputs, blockSizes[block % 4]);
                               }
                           });
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return std::isfinite(v); }));
    }
}

TEST(CPlugInRealTime, EnvelopesAndLfosAllocateNothingWhileTheyRun)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    plugin->GetSync()->SetTempo(140.0);
    // Everything in use, with delayed notes, every curve, every wave, tempo sync, step sync and glide.
    for (int i = 0; i < vmModulationIds::kAdsrCount; ++i)
    {
        CAdsr* pAdsr = plugin->GetAdsr(i);
        pAdsr->SetInUse(true);
        pAdsr->SetParameterValue(CAdsr::kTypeId, static_cast<float>(i));
        pAdsr->SetParameterValue(CAdsr::kDelayId, 7.0f * i);
        pAdsr->SetParameterValue(CAdsr::kAttackId, 5.0f + 40.0f * i);
        pAdsr->SetParameterValue(CAdsr::kFadeId, 0.5f);
    }
    const float waves[] = {CLfo::kWaveRandom, CLfo::kWaveSine, CLfo::kWaveSquare, CLfo::kWaveArch};
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
    {
        CLfo* pLfo = plugin->GetLfo(i);
        pLfo->SetInUse(true);
        pLfo->EnableSecondOutput();
        pLfo->SetParameterValue(CLfo::kWaveId, waves[i]);
        pLfo->SetParameterValue(CLfo::kRateId, 3.0f + i);
        pLfo->SetParameterValue(CLfo::kGlideId, 40.0f * i);
    }
    plugin->GetLfo(1)->SetParameterValue(CLfo::kSyncId, 2.0f);
    plugin->GetLfo(2)->SetParameterValue(CLfo::kStepSyncId, 19.0f);
    plugin->GetLfo(3)->SetParameterValue(CLfo::kStepRateId, 7.0f);

    std::vector<miditest::HostEvents> batches(3);
    for (int note = 40; note < 60; ++note)
        batches[0].Midi(note - 40, 0x90, note, 20 + note);
    for (int note = 40; note < 60; note += 3)
        batches[1].Midi(note - 40, 0x80, note, 0);
    batches[2].Midi(3, 0x90, 70, 90).Midi(200, 0x80, 70, 0).Midi(300, 0xB0, 123, 0);
    std::vector<vst::VstEvents*> events;
    for (miditest::HostEvents& batch : batches)
        events.push_back(batch.Get());
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    float loudestEnvelope = 0.0f;
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 400; ++block)
    {
        // Notes, releases after about 60 ms, all notes off after about 100 ms.
        const int batch = block % 20 == 0 ? 0 : block % 20 == 8 ? 1 : block % 20 == 15 ? 2 : -1;
        if (batch >= 0)
            plugin->processEvents(events[static_cast<size_t>(batch)]);
        plugin->processReplacing(nullptr, outputs, 256 + 37 * (block % 5));
        for (int voice = 0; voice < plugin->GetAdsr(4)->GetChannelCount(); ++voice)
            loudestEnvelope = std::max(loudestEnvelope, plugin->GetAdsr(4)->GetChannel(voice)->GetOutput());
    }
    EXPECT_EQ(counter.GetCount(), 0);
    // The envelopes did run (the slowest, delayed one too), and so did the synchronised LFO.
    EXPECT_GT(loudestEnvelope, 0.5f);
    EXPECT_TRUE(plugin->GetLfo(1)->IsSynced());
}

TEST(CPlugInRealTime, RenderingThroughBothFiltersAllocatesNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    // Oscillator 1 through filter 1 into filter 2, oscillator 2 into filter 2, filter 2 to the output.
    for (int i = 0; i < 2; ++i)
    {
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOnOffId, 1.0f);
        plugin->GetOscillator(i)->SetParameterValue(CVco::kAdsrId, -1.0f);
        plugin->GetOscillator(i)->SetParameterValue(CVco::kOutputId, i == 0 ? 0.0f : 8.0f);
    }
    CVcf* filters[2] = {plugin->GetFilter(0), plugin->GetFilter(1)};
    filters[0]->SetParameterValue(CVcf::kOutputId, 8.0f);
    filters[1]->SetParameterValue(CVcf::kOutputId, 3.0f);
    filters[0]->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeLowPass24));
    filters[1]->SetParameterValue(CVcf::kTypeId, static_cast<float>(CVcf::kTypeBandPass24));
    filters[0]->SetParameterValue(CVcf::kResonanceId, 0.9f);

    miditest::HostEvents notes;
    for (int note = 48; note < 64; ++note)
        notes.Midi(note - 48, 0x90, note, 100);
    miditest::HostEvents release;
    release.Midi(0, 0xB0, 123, 0);
    std::vector<float> left(1024), right(1024);
    float* outputs[2] = {left.data(), right.data()};
    vst::VstEvents* const noteEvents = notes.Get();
    vst::VstEvents* const releaseEvents = release.Get();
    plugin->processEvents(noteEvents);
    plugin->processReplacing(nullptr, outputs, 512);

    const int types[] = {CVcf::kTypeHighPass12, CVcf::kTypeBandStop24, CVcf::kTypeLowPass12, CVcf::kTypeOff};
    long offAudioThread = 0;
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        // Automation and type changes arrive between blocks, as from a host's audio thread.
        filters[0]->SetParameterValue(CVcf::kCutoffLId, static_cast<float>(block % 50) / 50.0f);
        filters[1]->SetParameterValue(CVcf::kSenseId, static_cast<float>(block % 10) / 10.0f);
        if (block % 40 == 0)
            filters[1]->SetParameterValue(CVcf::kTypeId, static_cast<float>(types[(block / 40) % 4]));
        if (block == 100)
        {
            // Hosts change the rate while the instance is suspended, off the audio thread; resume rebuilds
            // what depends on it and may allocate. Only the blocks are counted.
            const long beforeRateChange = counter.GetCount();
            plugin->suspend();
            plugin->setSampleRate(48000.0f);
            plugin->resume();
            offAudioThread += counter.GetCount() - beforeRateChange;
        }
        plugin->processEvents(block % 50 == 49 ? releaseEvents : noteEvents);
        plugin->processReplacing(nullptr, outputs, 1 + (block * 37) % 1024);
    }
    EXPECT_EQ(counter.GetCount() - offAudioThread, 0);
}

TEST(CPlugInRealTime, ThreeSoundingOscillatorsAllocateNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    // Every oscillator to the output bus, each with another wave and render mode (own sine, noise, partner).
    const float waves[] = {CVco::kWaveSaw, CVco::kWaveSquare, CVco::kWavePdSine};
    const float modTypes[] = {CVco::kModFm, CVco::kModSync, 1.0f};
    const float mixTypes[] = {CVco::kMixNoise, CVco::kMixAm, 43.0f};
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugin->GetOscillator(i);
        osc->SetParameterValue(CVco::kOutputId, CVco::kOutputBus);
        osc->SetParameterValue(CVco::kWaveId, waves[i]);
        osc->SetParameterValue(CVco::kModTypeId, modTypes[i]);
        osc->SetParameterValue(CVco::kModDepthId, 0.5f);
        osc->SetParameterValue(CVco::kMixTypeId, mixTypes[i]);
        osc->SetParameterValue(CVco::kMixDepthId, 0.5f);
        osc->SetParameterValue(CVco::kGlideId, 100.0f);
    }
    miditest::HostEvents notes;
    for (int note = 30; note < 100; note += 5)
        notes.Midi(note, 0x90, note, 100).Midi(note + 200, 0xE0, 0, note);
    miditest::HostEvents releases;
    for (int note = 30; note < 100; note += 10)
        releases.Midi(note, 0x80, note, 0);
    vst::VstEvents* const batches[2] = {notes.Get(), releases.Get()};
    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    testsupport::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        plugin->processEvents(batches[block % 2]);
        plugin->processReplacing(nullptr, outputs, 441);
    }
    EXPECT_EQ(counter.GetCount(), 0);
    EXPECT_GT(std::fabs(left[100]) + std::fabs(right[200]), 0.0f) << "the oscillators sound";
}

TEST(CPlugInRealTime, CustomWavesInOscillatorsAndLfosAllocateNothing)
{
    auto plugin = testsupport::MakePlugIn(false);
    plugin->resume();
    // Each oscillator plays a custom wave another way: warped by PWM (stepped several times per sample),
    // frequency-modulated, and hard-synced.
    const float modTypes[] = {CVco::kModPwm, CVco::kModFm, CVco::kModSync};
    for (int i = 0; i < CPlugIn::kOscillatorCount; ++i)
    {
        CVco* osc = plugin->GetOscillator(i);
        osc->SetParameterValue(CVco::kOnOffId, 1.0f);
        osc->SetParameterValue(CVco::kOutputId, CVco::kOutputBus);
        osc->SetParameterValue(CVco::kWaveId, static_cast<float>(CVco::kFirstCustomWave + i));
        osc->SetParameterValue(CVco::kModTypeId, modTypes[i]);
        osc->SetParameterValue(CVco::kModDepthId, 0.4f);
    }
    // Every LFO plays a custom wave, two of them warped.
    for (int i = 0; i < vmModulationIds::kLfoCount; ++i)
    {
        CLfo* pLfo = plugin->GetLfo(i);
        pLfo->SetInUse(true);
        pLfo->SetParameterValue(CLfo::kWaveId, static_cast<float>(CLfo::kFirstCustomWave + i));
        pLfo->SetParameterValue(CLfo::kRateId, 5.0f + i);
        pLfo->SetParameterValue(CLfo::kPwmId, i % 2 == 0 ? 0.5f : 0.8f);
    }
    miditest::HostEvents notes;
    for (int note = 30; note < 110; note += 7)
        notes.Midi(note, 0x90, note, 100);
    miditest::HostEvents releases;
    for (int note = 30; note < 110; note += 14)
        releases.Midi(note, 0x80, note, 0);
    vst::VstEvents* const batches[2] = {notes.Get(), releases.Get()};
    std::vector<float> left(1024), right(1024);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 512);

    const float lfoBefore = plugin->GetLfo(0)->GetValue();
    long offAudioThread = 0;
    float loudest = 0.0f;
    testsupport::AllocationCounter counter;
    for (int block = 0; block < 100; ++block)
    {
        if (block == 50)
        {
            // A wave is redrawn between blocks, as the rebuild service does off the audio thread.
            const long beforeRedraw = counter.GetCount();
            CWaveGeneratorGui* generator = plugin->GetWaveLab()->GetGenerator(1);
            generator->FindParameter(CWaveGeneratorGui::kFirstHarmonicId + 2)->SetValue(0.7f);
            plugin->GetRebuildService().RunPending();
            offAudioThread += counter.GetCount() - beforeRedraw;
        }
        plugin->processEvents(batches[block % 2]);
        plugin->processReplacing(nullptr, outputs, 441);
        loudest = std::max(loudest, static_cast<float>(audiotest::PeakAbs(left)));
    }
    EXPECT_EQ(counter.GetCount() - offAudioThread, 0);
    EXPECT_GT(loudest, 0.01f) << "the custom waves sound";
    EXPECT_NE(plugin->GetLfo(0)->GetValue(), lfoBefore) << "the LFOs run";
}

// The editor in a process of its own (a stand-in that drags a gauge on and on) while the host automates from
// a thread of its own: the link thread applies the editor's values and sends the plug-in's, and the blocks
// still allocate nothing, write nothing, take no lock but the program lock and never wait for a lock.
TEST(CPlugInRealTime, RenderingWhileTheEditorProcessTradesValuesNeitherAllocatesNorWritesNorLocks)
{
    auto plugin = testsupport::MakePlugIn(true);
    plugin->resume();
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    plugin->processReplacing(nullptr, outputs, 64);

    setenv("VIRMOL_TEST_STAND_IN", "restless", 1);
    CEditorProcess process(*plugin, VIRMOL_EDITOR_PROCESS_STAND_IN_PATH);
    std::string error;
    ASSERT_TRUE(process.Start(error)) << error;
    unsetenv("VIRMOL_TEST_STAND_IN");
    editorlink::EditorRect rect;
    ASSERT_TRUE(process.Open(editorlink::FullState(), editorlink::OpenRequest{0x2a00007u, 0}, rect, error))
        << error;
    // The drag has begun (the guard only keeps a broken build from hanging here).
    std::vector<editorlink::HostEdit> edits;
    for (int wait = 0; wait < 2000 && edits.empty() && !process.HasEnded(); ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        process.TakeHostEdits(edits);
    }
    ASSERT_FALSE(edits.empty());

    AutomatingHost host(*plugin);
    RenderWhileTheHostAutomates(*plugin, host, outputs);
    // The editor went on dragging while the blocks ran.
    process.TakeHostEdits(edits);
    EXPECT_FALSE(edits.empty());
    EXPECT_FALSE(process.HasEnded());
    process.Quit();
    EXPECT_TRUE(process.HasEnded());
}
