// The recorder through the plug-in: what the file holds against what the host heard, how recordings
// start and end, and what the user is told when they cannot start or end early.

#include "engine/voice/recorder/CAudioRecorder.h"

#include "RecorderTestSupport.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using recordertest::RecordingRig;
using recordertest::WavFile;

namespace
{
// 2>&1 puts sox's error text into the returned string as well, so a missing tool or a refused file
// shows up in the failure output of the checks. The single quotes pass the path to the shell as
// one word; a path that itself holds a single quote would break the command.
std::string SoxInfo(const std::string& path)
{
    return RunCommand("sox --i '" + path + "' 2>&1");
}

// The first host frame of the first tick that is not silent (ticks start on multiples of the tick size,
// the bus holding one silent tick at the start).
std::size_t FirstSoundingTick(const RecordingRig& rig, int tickFrames)
{
    // One channel above the threshold is enough. The integer division rounds down to the tick's
    // start: with 44 frames a tick, a first loud sample at frame 100 gives 100 / 44 * 44 = 88.
    for (std::size_t i = 0; i < rig.left.size(); ++i)
        if (std::fabs(rig.left[i]) > 0.001f || std::fabs(rig.right[i]) > 0.001f)
            return i / static_cast<std::size_t>(tickFrames) * static_cast<std::size_t>(tickFrames);
    // With no sound at all the result is the length of the output, one past its last frame, so it
    // must not be used as an index.
    return rig.left.size();
}
} // namespace

// Every expected number comes from the host's side: the output position of the next tick is read
// before the start and again before the stop, and the file must hold exactly the frames between
// the two.
TEST(CAudioRecorder, TheFileHoldsWhatTheHostHeardAtBothRates)
{
    for (const float rateHz : {44100.0f, 96000.0f})
    {
        SCOPED_TRACE(rateHz);
        RecordingRig rig(rateHz);
        const int tick = rig.TickFrames();
        ScratchDir dir;
        const std::string path = dir.File("take.wav");
        rig.Chord(true);
        // At 44 frames a tick, 1000 frames are 22 ticks and 32 frames, so the recording is started
        // in the middle of a tick.
        rig.RenderUneven(1000);
        // Read before Start, because the recording begins with the next whole tick; this is the
        // offset that lines the file up with the host's output.
        const std::size_t first = rig.NextTickInHostOutput();
        ASSERT_TRUE(rig.Recorder().Start(path));
        EXPECT_TRUE(rig.Recorder().IsRecording());
        // Past the first node, ending inside a tick.
        rig.RenderUneven(620 * tick + 5);
        // Both positions are starts of ticks, so the five extra frames rendered do not count and
        // the difference is a whole number of ticks.
        const std::size_t recorded = rig.NextTickInHostOutput() - first;
        EXPECT_TRUE(recordertest::StopAndCollect(rig.Recorder()));
        EXPECT_FALSE(rig.Recorder().IsRecording());

        const WavFile wav = recordertest::ReadWav(path);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.rateHz, static_cast<std::uint32_t>(rateHz));
        // A frame is two channels of 16 bits, four bytes.
        const std::size_t frames = wav.dataBytes / 4;
        EXPECT_EQ(frames % static_cast<std::size_t>(tick), 0u);
        EXPECT_EQ(frames, recorded);
        // The full first node, and the partly filled second one that the stop hands over.
        EXPECT_EQ(rig.Recorder().GetStream().GetNodesHandedOver(), 2);
        const auto comparison = recordertest::CompareWithHost(wav, rig, first);
        EXPECT_EQ(comparison.mismatches, 0u);
        // Makes sure the chord is loud enough to pass the 16-bit range; otherwise the comparison
        // would say nothing about clipped samples.
        EXPECT_GT(comparison.clipped, 0u);
        // The last tick of the file may not have reached the host's output yet, so the comparison
        // may fall short of the file by up to one tick, but no more.
        EXPECT_GE(comparison.compared + static_cast<std::size_t>(tick), frames);

        // sox reads the header independently of the test's own parser, so a mistake shared by the
        // writer and ReadWav would still show.
        const std::string info = SoxInfo(path);
        EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate    : " + std::to_string(static_cast<int>(rateHz))),
                  std::string::npos)
            << info;
        EXPECT_NE(info.find("Sample Encoding: 16-bit Signed Integer PCM"), std::string::npos) << info;
        EXPECT_EQ(RunCommand("sox --i -s '" + path + "'"), std::to_string(frames) + "\n");
    }
}

TEST(CAudioRecorder, TheRecordButtonProposesTheProgramNameAndWaitsForSound)
{
    RecordingRig rig;
    const int tick = rig.TickFrames();
    // The slash and the colon are not allowed in file names; each becomes an underscore in the
    // proposed name, while the space stays.
    char name[] = "Bass/Lead: Pad";
    rig.plugin->setProgramName(name);
    ScratchDir dir;
    const std::string path = dir.File("chosen.wav");
    // The choice has to be in place before the button is pressed, since ToggleRecording asks for
    // the file during the call.
    rig.Ui().SetNextFileChoice(path);
    rig.plugin->ToggleRecording();
    ASSERT_TRUE(rig.Recorder().IsRecording());
    EXPECT_NE(enginetest::CurrentLog(*rig.plugin)
                  .find("'Specify audio recorder output file', '*.*', 'Bass_Lead_ Pad.WAV'"),
              std::string::npos);

    // These 40 ticks of silence come after the start but must not reach the file: the recording
    // waits for the first tick with sound.
    rig.RenderUneven(40 * tick);
    rig.Chord(true);
    rig.RenderUneven(200 * tick);
    rig.Chord(false);
    rig.RenderUneven(100 * tick + 3);
    const std::size_t end = rig.NextTickInHostOutput();
    // The second press stops. IsRecording is false at once, but the writer may still be busy, so
    // the file is read only after the wait and Idle.
    rig.plugin->ToggleRecording();
    EXPECT_FALSE(rig.Recorder().IsRecording());
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    rig.Recorder().Idle();

    const std::size_t first = FirstSoundingTick(rig, tick);
    ASSERT_GT(first, static_cast<std::size_t>(40 * tick));
    const WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    // Only the silence before the first sound is dropped. Everything after it, including the 100
    // ticks following the release, stays in the file up to the tick where the stop came.
    EXPECT_EQ(wav.dataBytes / 4, end - first);
    EXPECT_EQ(recordertest::CompareWithHost(wav, rig, first).mismatches, 0u);
    EXPECT_EQ(rig.Ui().GetMessageCount(), 0);
}

TEST(CAudioRecorder, ARecordingWithoutSoundIsOneSilentFrame)
{
    struct Case
    {
        bool fromDialog;
        int ticksRendered;
    };
    // Waiting for sound through silence; and a stop before any block at all, which once waited forever
    // for a node nobody handed over.
    const Case cases[] = {{true, 300}, {false, 0}};
    for (const Case& c : cases)
    {
        RecordingRig rig;
        ScratchDir dir;
        const std::string path = dir.File("silence.wav");
        if (c.fromDialog)
            rig.Ui().SetNextFileChoice(path);
        // An empty path makes Start ask for the file through the dialog, and such a recording
        // waits for sound. A given path is used without asking.
        ASSERT_TRUE(rig.Recorder().Start(c.fromDialog ? std::string() : path));
        rig.RenderUneven(c.ticksRendered * rig.TickFrames());
        const auto before = std::chrono::steady_clock::now();
        EXPECT_TRUE(recordertest::StopAndCollect(rig.Recorder()));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));

        const Bytes bytes = ReadFileBytes(path);
        // 44 bytes of header and one silent frame of 4 bytes. The RIFF size leaves out the first 8
        // bytes of the file, hence 40 below.
        EXPECT_EQ(bytes.size(), 48u);
        const WavFile wav = recordertest::ParseWav(bytes);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.dataBytes, 4u);
        EXPECT_EQ(wav.riffSize, 40u);
        EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{0, 0}));
    }
}

TEST(CAudioRecorder, ASampleRateChangeEndsTheFileAtTheOldRate)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    rig.Chord(true);
    const std::size_t first = rig.NextTickInHostOutput();
    ASSERT_TRUE(rig.Recorder().Start(path));
    rig.RenderUneven(700 * 44);
    // Taken before the rate changes, as nothing rendered at the new rate may be in the file.
    const std::size_t recorded = rig.NextTickInHostOutput() - first;
    rig.plugin->setSampleRate(48000.0f);
    rig.RenderUneven(100 * 48);
    // The recording ends in stages: the rate change ends the appending, then the writer finishes
    // the file, and only Idle clears IsRecording and leaves the user with one message.
    EXPECT_FALSE(rig.Recorder().IsAppending());
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    EXPECT_TRUE(rig.Recorder().IsRecording()); // until the GUI collects it
    rig.Recorder().Idle();
    EXPECT_FALSE(rig.Recorder().IsRecording());
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_NE(rig.Ui().GetLastMessage().find("sample rate changed"), std::string::npos);

    const WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.rateHz, 44100u);
    EXPECT_EQ(wav.dataBytes / 4, recorded);
    EXPECT_EQ(recordertest::CompareWithHost(wav, rig, first).mismatches, 0u);
}

TEST(CAudioRecorder, ANewStartAfterARecordingEndedByItselfAndClosingThePlugInFinishTheirFiles)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::size_t first = rig.NextTickInHostOutput();
    ASSERT_TRUE(rig.Recorder().Start(dir.File("first.wav")));
    rig.RenderUneven(100 * 44);
    const std::size_t recorded = rig.NextTickInHostOutput() - first;
    rig.plugin->setSampleRate(48000.0f);
    rig.RenderUneven(10 * 48);
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    // Not yet collected by the GUI: the next start collects it and tells the user first.
    ASSERT_TRUE(rig.Recorder().Start(dir.File("second.wav")));
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_EQ(recordertest::ReadWav(dir.File("first.wav")).dataBytes, recorded * 4);
    rig.RenderUneven(100 * 48);
    // Closes the plug-in in the middle of a recording, with no Stop. The file must be complete
    // when reset returns, because it is read right after.
    rig.plugin.reset();
    const WavFile second = recordertest::ReadWav(dir.File("second.wav"));
    ASSERT_TRUE(second.valid);
    EXPECT_EQ(second.rateHz, 48000u);
    EXPECT_EQ(second.dataBytes / 4 % 48, 0u);
    // One tick of slack for where in a tick the start fell: 99 * 48 = 4752 of the 4800 frames
    // rendered.
    EXPECT_GE(second.dataBytes / 4, 99u * 48u);
}

TEST(CAudioRecorder, AnUnwritableTargetFailsTheStartAndSaysSo)
{
    ScratchDir dir;
    // Three ways to fail: a directory and a path in a missing directory cannot be opened for
    // writing, while /dev/full opens but refuses every write with "No space left on device".
    const std::string targets[] = {dir.Path(), dir.File("missing/take.wav"), "/dev/full"};
    RecordingRig rig;
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        const int messages = rig.Ui().GetMessageCount();
        EXPECT_FALSE(rig.Recorder().Start(target));
        EXPECT_FALSE(rig.Recorder().IsRecording());
        // Rendering on after the failed start must not bring up a second message.
        rig.RenderUneven(600 * 44);
        EXPECT_EQ(rig.Ui().GetMessageCount(), messages + 1);
        EXPECT_NE(rig.Ui().GetLastMessage().find("'" + target + "' cannot be written"), std::string::npos)
            << rig.Ui().GetLastMessage();
    }
    EXPECT_NE(enginetest::CurrentLog(*rig.plugin).find("vmWavOutputStream::Start() open '" + dir.Path()),
              std::string::npos);
}

// A start on a full disk: the file was created but not even its header fits. It is removed again (it would
// be an empty .wav that no player opens); the user is told.
TEST(CAudioRecorder, AStartThatCannotWriteItsHeaderLeavesNoFile)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    {
        // Ten bytes cannot take the 44-byte header, so the file is created and the header's write
        // fails. The inner block keeps the limit to this one call.
        FileSizeLimit limit(10);
        EXPECT_FALSE(rig.Recorder().Start(path));
    }
    EXPECT_FALSE(rig.Recorder().IsRecording());
    EXPECT_TRUE(dir.List().empty());
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_NE(rig.Ui().GetLastMessage().find("cannot be written"), std::string::npos)
        << rig.Ui().GetLastMessage();
}

TEST(CAudioRecorder, AFullDeviceStopsTheRecordingWithTheFramesWritten)
{
    RecordingRig rig;
    // Shared with the sink, which the recorder takes over, so the bytes written can still be read
    // after the recording has ended.
    auto pBytes = std::make_shared<Bytes>();
    // Room for the header, 1000 frames and half of one more.
    const std::size_t capacity = 44 + 1000 * 4 + 2;
    rig.Chord(true);
    const std::size_t first = rig.NextTickInHostOutput();
    // The qualified call reaches the base class's Start, which takes a sink in place of a path.
    ASSERT_TRUE(rig.Recorder().vmWavOutputStream::Start(
        std::make_unique<recordertest::FullDeviceSink>(pBytes, capacity), false));
    rig.RenderUneven(600 * 44);
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    rig.Recorder().Idle();
    EXPECT_FALSE(rig.Recorder().IsRecording());
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_NE(rig.Ui().GetLastMessage().find("writing the data failed: No space left on device"),
              std::string::npos)
        << rig.Ui().GetLastMessage();
    EXPECT_NE(enginetest::CurrentLog(*rig.plugin)
                  .find("vmWavOutputStream::Fail() '' data: No space left on device"),
              std::string::npos);

    const WavFile wav = recordertest::ParseWav(*pBytes);
    ASSERT_TRUE(wav.valid);
    // Of the 4002 data bytes that fit, the last two are half a frame and are not counted: 1000
    // frames of 4 bytes remain.
    EXPECT_EQ(wav.dataBytes, 4000u);
    EXPECT_EQ(recordertest::CompareWithHost(wav, rig, first).mismatches, 0u);
    EXPECT_FALSE(rig.Recorder().Stop());
}

TEST(CAudioRecorder, AFileThatCannotGrowEndsTheRecordingAsAValidFile)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    rig.Chord(true);
    ASSERT_TRUE(rig.Recorder().Start(path));
    {
        // Files of this process cannot pass 30,044 bytes: the first node's write stops part of the way.
        FileSizeLimit limit(44 + 30000);
        rig.RenderUneven(600 * 44);
        // Waits inside the block, so that the writer also completes the file while the limit still
        // holds.
        ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    }
    // Here Stop does the collecting, with no Idle before it: it returns false because the
    // recording failed, and the user gets the one message.
    EXPECT_FALSE(rig.Recorder().Stop());
    EXPECT_EQ(rig.Ui().GetMessageCount(), 1);
    EXPECT_NE(rig.Ui().GetLastMessage().find("writing the data failed"), std::string::npos);
    const WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.dataBytes, 30000u);
    EXPECT_EQ(wav.fileBytes, 30044u);
}

TEST(CAudioRecorder, TheSizeLimitEndsTheFileOnTheLastWholeTick)
{
    RecordingRig rig;
    ScratchDir dir;
    const std::string path = dir.File("take.wav");
    // 700 * 44 + 10 = 30,810 frames is not a whole number of ticks. The tick that would pass the
    // limit is left out entirely, so the file ends at 30,800.
    rig.Recorder().SetFrameLimit(700 * 44 + 10);
    rig.Chord(true);
    const std::size_t first = rig.NextTickInHostOutput();
    ASSERT_TRUE(rig.Recorder().Start(path));
    rig.RenderUneven(1200 * 44);
    ASSERT_TRUE(recordertest::WaitUntilFinished(rig.Recorder()));
    rig.Recorder().Idle();
    // The message names the usual limit of the format, even though the test has set a much lower
    // one.
    EXPECT_NE(rig.Ui().GetLastMessage().find("4 GiB"), std::string::npos);
    const WavFile wav = recordertest::ReadWav(path);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.dataBytes / 4, 700u * 44u);
    EXPECT_EQ(recordertest::CompareWithHost(wav, rig, first).mismatches, 0u);
}

TEST(CAudioRecorder, AStartIsIgnoredWhileRecordingAndACancelledDialogRecordsNothing)
{
    RecordingRig rig;
    ScratchDir dir;
    // No file choice was set, which counts as a cancelled dialog: Start returns false and the user
    // gets no message.
    EXPECT_FALSE(rig.Recorder().Start(std::string()));
    EXPECT_FALSE(rig.Recorder().IsRecording());
    ASSERT_TRUE(rig.Recorder().Start(dir.File("a.wav")));
    EXPECT_FALSE(rig.Recorder().Start(dir.File("b.wav")));
    rig.RenderUneven(50 * 44);
    EXPECT_TRUE(recordertest::StopAndCollect(rig.Recorder()));
    EXPECT_TRUE(recordertest::ReadWav(dir.File("a.wav")).valid);
    // The refused start must not even create its file.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(rig.Ui().GetMessageCount(), 0);
}

TEST(CAudioRecorder, ProposedNamesAreSafeFileNames)
{
    struct Case
    {
        const char* name;
        const char* safe;
    };
    // Separators, reserved characters and control characters become underscores, and dots and
    // spaces at the start are dropped. So "../../etc/passwd" loses its first two dots, and its
    // slashes turn into underscores, giving "_.._etc_passwd".
    const Case cases[] = {
        {"Warm Pad", "Warm Pad"},
        {"Bass/Lead", "Bass_Lead"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\nnew", "tab_here_new"},
        {"  .hidden  ", "hidden"},
        {"...", ""},
        {"Ünïcode Bass", "Ünïcode Bass"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAudioRecorder::SanitiseFileName(c.name), c.safe) << c.name;
    // The length is cut between characters, never inside one.
    std::string longName;
    // In UTF-8 this letter takes two bytes, so the name has 300 bytes, over the 200 allowed; an
    // odd length after the cut would mean half a letter was left.
    for (int i = 0; i < 150; ++i)
        longName += "é";
    const std::string cut = CAudioRecorder::SanitiseFileName(longName);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.size() % 2, 0u);

    RecordingRig rig;
    // Nothing is left of this name once it is cleaned, so the proposal falls back to a fixed one.
    rig.Recorder().SetProposedName("...");
    EXPECT_EQ(rig.Recorder().GetProposedFileName(), "Virmol.WAV");
    rig.Recorder().SetProposedName("Pluck/Keys");
    EXPECT_EQ(rig.Recorder().GetProposedFileName(), "Pluck_Keys.WAV");
}
