#pragma once
// A recording in progress: the audio stream that the audio thread fills, and the writer thread that
// converts the nodes it is handed to 16-bit PCM and writes them after a header. The header is written when
// the recording starts (no frames yet) and rewritten with the frame count when it ends; the rate in it is the
// rate at the start.
//
// A recording ends by Stop, or by itself: a sample-rate change (the next ticks would not match the file), a
// write that fails, a file about to pass the format's 4 GiB limit (it ends on the last whole tick that fits)
// or a writer too far behind. In every case the writer finishes the file it has (header with the frames
// actually written), logs why it ended and leaves the thread; Stop, or the owner's polling of HasFinished,
// then joins it and learns the outcome.
//
// Owned by the plug-in object (through CAudioRecorder). Threads: Start, Stop and the getters on the GUI
// thread; PutBlock on the audio thread inside the block; the sample-rate event on whichever thread applies a
// new rate, under the program lock. Start and Stop take the program lock to change what the audio thread
// sees, so neither ever overlaps a block.

#include "engine/core/events/vmEventListener.h"
#include "engine/voice/recorder/vmAudioStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CModuleEnv;
class vmSampleBlock;
class vmWavSink;

class vmWavOutputStream : public vmEventListener
{
public:
    enum class EOutcome
    {
        kNone,              // no recording has finished yet
        kComplete,          // stopped by Stop; the file holds every tick recorded
        kSampleRateChanged, // ended at a sample-rate change; the file holds the ticks before it
        kOverrun,           // the writer fell too far behind; the file holds the ticks it could take
        kSizeLimit,         // ended at the format's size limit
        kWriteFailed        // a write failed; the header counts the frames that were written
    };

    explicit vmWavOutputStream(CModuleEnv* pEnv);
    ~vmWavOutputStream() override;
    vmWavOutputStream(const vmWavOutputStream&) = delete;
    vmWavOutputStream& operator=(const vmWavOutputStream&) = delete;

    // Creates the file (an existing one is replaced) and starts recording at the next tick, or at the first
    // tick that is not silent. A recording still open is stopped first. False, with the reason in
    // GetError, when the file cannot be created or its header written.
    bool Start(const std::string& fileName, bool waitForSound);
    // The same into any sink (tests use sinks that fail on cue).
    bool Start(std::unique_ptr<vmWavSink> pSink, bool waitForSound);
    // Ends the recording if it still runs and returns at once: the writer finishes the file by itself
    // (HasFinished then says so, and Stop collects it). Never waits for the audio thread beyond the block in
    // progress.
    void RequestStop();
    // Ends the recording if it still runs, waits for the writer to finish the file and returns how the
    // recording ended (kNone when none was open). Returns within the time the writer needs for the nodes
    // it still holds (seconds on a slow disk: the GUI thread asks with RequestStop instead).
    EOutcome Stop();

    // A recording was started and Stop has not collected it yet.
    bool IsOpen() const { return m_writer.joinable(); }
    // The writer has finished the file by itself (the recording ended without Stop); Stop collects it.
    bool HasFinished() const { return m_finished.load(std::memory_order_acquire); }
    bool IsAppending() const { return m_stream.IsRecording(); }
    // Stop was asked for and the writer is still finishing the file.
    bool IsFinishing() const
    {
        return IsOpen() && m_stopRequested.load(std::memory_order_relaxed) && !HasFinished();
    }
    bool IsStopRequested() const { return m_stopRequested.load(std::memory_order_relaxed); }

    // One finished tick of the output bus. Audio thread.
    void PutBlock(const vmSampleBlock& block) { m_stream.PutBlock(block); }

    // A sample-rate change ends the recording. Returns 0, so that other listeners hear the event too.
    int OnEvent(int event, int value, void* sender) override;

    // Of the last recording: its file, the frames in it, why it ended early.
    const std::string& GetFileName() const { return m_fileName; }
    std::uint64_t GetFramesWritten() const { return m_framesWritten.load(std::memory_order_acquire); }
    std::uint32_t GetFileRate() const { return m_rateHz; }
    const std::string& GetError() const { return m_error; }
    const vmAudioStream& GetStream() const { return m_stream; }

    // The largest recording in frames (tests lower it to reach the limit quickly).
    void SetFrameLimit(std::uint64_t frames) { m_frameLimit = frames; }

protected:
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    bool Begin(std::unique_ptr<vmWavSink> pSink, bool waitForSound);
    // Sizes the pool and the conversion buffer; false when memory runs out.
    bool Reserve(int framesPerTick);
    // A start that failed after the file was opened: logs m_error, closes the file, returns false.
    bool Abandon();
    // Writer thread.
    void Run();
    // Writes every node handed over; false when the recording cannot go on (error or size limit).
    bool DrainNodes();
    bool WriteFrames(const vmAudioStreamNode& node, std::size_t frames);
    // Finishes the file: a single silent frame when nothing was recorded, the final header, closing.
    void FinishFile();
    bool WriteBytes(const void* data, std::size_t bytes, const char* step);
    bool Fail(const char* step, const std::string& reason);
    // How the stream ended by itself (overrun, rate change); kNone while it runs or when it was stopped.
    EOutcome StreamOutcome() const;
    // Why the writer stops; an end the stream met earlier stays the reason given.
    void SetWriterOutcome(EOutcome outcome);
    void Wake();

    CModuleEnv* m_pEnv;
    vmAudioStream m_stream;
    std::unique_ptr<vmWavSink> m_pSink;
    std::vector<unsigned char> m_pcm;
    std::string m_fileName;
    std::string m_error;
    std::uint32_t m_rateHz = 0;
    std::uint64_t m_frameLimit;
    std::atomic<std::uint64_t> m_framesWritten{0};
    // Set by the writer when it stopped the recording itself.
    EOutcome m_writerOutcome = EOutcome::kNone;
    EOutcome m_outcome = EOutcome::kNone;
    std::atomic<bool> m_finished{false};
    // Set by RequestStop, until Stop has collected the writer. GUI thread (the editor reads it too).
    std::atomic<bool> m_stopRequested{false};

    std::thread m_writer;
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_wakeRequested = false;
};
