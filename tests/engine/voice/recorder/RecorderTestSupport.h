#pragma once
// Shared pieces of the recorder's tests: a WAV reader of their own (it shares no code with the writer), a
// sink that behaves like a device that fills up, and a plug-in whose every host output is kept, so that a
// recording can be compared with what the host heard.

#include "engine/core/env/vmUiServices.h"
#include "engine/instance/CPlugIn.h"
#include "engine/voice/recorder/CAudioRecorder.h"
#include "engine/voice/recorder/vmWavFormat.h"
#include "engine/voice/recorder/vmWavSink.h"
#include "engine/voice/vmOutputBus.h"

#include "support/ByteFixtures.h"
#include "support/MidiTestSupport.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace recordertest
{

struct WavFile
{
    bool valid = false; // the tags and the fixed fields are right and the data fits the file
    std::uint32_t riffSize = 0;
    std::uint32_t rateHz = 0;
    std::uint32_t byteRate = 0;
    std::uint32_t dataBytes = 0;
    int channels = 0;
    int bits = 0;
    std::size_t fileBytes = 0;
    std::vector<std::int16_t> samples; // interleaved, as many as the header counts
};

inline std::uint32_t ReadLE(const Bytes& b, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    return value;
}

inline WavFile ParseWav(const Bytes& b)
{
    WavFile wav;
    wav.fileBytes = b.size();
    if (b.size() < 44)
        return wav;
    auto tag = [&](std::size_t at, const char* text) { return std::equal(text, text + 4, b.begin() + at); };
    wav.riffSize = ReadLE(b, 4, 4);
    wav.channels = static_cast<int>(ReadLE(b, 22, 2));
    wav.rateHz = ReadLE(b, 24, 4);
    wav.byteRate = ReadLE(b, 28, 4);
    wav.bits = static_cast<int>(ReadLE(b, 34, 2));
    wav.dataBytes = ReadLE(b, 40, 4);
    wav.valid = tag(0, "RIFF") && tag(8, "WAVE") && tag(12, "fmt ") && ReadLE(b, 16, 4) == 16 &&
                ReadLE(b, 20, 2) == 1 && ReadLE(b, 32, 2) == 4 && tag(36, "data") &&
                wav.riffSize == wav.dataBytes + 36 && wav.byteRate == wav.rateHz * 4 &&
                wav.dataBytes % 4 == 0 && 44 + static_cast<std::size_t>(wav.dataBytes) <= b.size();
    if (!wav.valid)
        return wav;
    for (std::size_t at = 44; at < 44 + wav.dataBytes; at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(ReadLE(b, at, 2)));
    return wav;
}

inline WavFile ReadWav(const std::string& path)
{
    return ParseWav(ReadFileBytes(path));
}

// A device of `capacity` bytes: a write stops at the end of it and fails as on a full disk; rewriting bytes
// already there (the header) still works. The bytes stay with the test after the recorder drops the sink.
class FullDeviceSink : public vmWavSink
{
public:
    FullDeviceSink(std::shared_ptr<Bytes> pBytes, std::size_t capacity)
        : m_pBytes(std::move(pBytes)), m_capacity(capacity)
    {
    }
    bool Write(const void* data, std::size_t bytes, std::size_t& written) override
    {
        written = std::min(bytes, m_capacity - m_position);
        const auto* p = static_cast<const unsigned char*>(data);
        if (m_pBytes->size() < m_position + written)
            m_pBytes->resize(m_position + written);
        std::copy(p, p + written, m_pBytes->begin() + static_cast<std::ptrdiff_t>(m_position));
        m_position += written;
        return written == bytes;
    }
    bool Rewind() override
    {
        m_position = 0;
        return true;
    }
    bool Close() override { return true; }
    std::string GetError() const override { return "No space left on device"; }

private:
    std::shared_ptr<Bytes> m_pBytes;
    std::size_t m_capacity;
    std::size_t m_position = 0;
};

// A device that stalls: after the header, every write waits until the test opens the gate; from then on
// writes go through, or fail as on a full disk when the sink was made to fail. The bytes stay with the test.
class StalledSink : public vmWavSink
{
public:
    StalledSink(std::shared_ptr<Bytes> pBytes, bool failOnceOpen)
        : m_pBytes(std::move(pBytes)), m_fail(failOnceOpen)
    {
    }
    void Open() { m_open = true; }
    bool Write(const void* data, std::size_t bytes, std::size_t& written) override
    {
        written = 0;
        if (m_pBytes->size() >= kWavHeaderBytes)
        {
            while (!m_open)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (m_fail)
                return false;
        }
        const auto* p = static_cast<const unsigned char*>(data);
        if (m_pBytes->size() < m_position + bytes)
            m_pBytes->resize(m_position + bytes);
        std::copy(p, p + bytes, m_pBytes->begin() + static_cast<std::ptrdiff_t>(m_position));
        m_position += bytes;
        written = bytes;
        return true;
    }
    bool Rewind() override
    {
        m_position = 0;
        return true;
    }
    bool Close() override { return true; }
    std::string GetError() const override { return "Input/output error"; }

private:
    std::shared_ptr<Bytes> m_pBytes;
    bool m_fail;
    std::atomic<bool> m_open{false};
    std::size_t m_position = 0;
};

// A plug-in that keeps all it gave the host. The master gain is high enough that the chord clips.
class RecordingRig
{
public:
    explicit RecordingRig(float rateHz = 44100.0f)
    {
        plugin = testsupport::MakePlugIn(true);
        plugin->setSampleRate(rateHz);
        plugin->resume();
        plugin->GetOutputBus()->SetMasterGain(8.0f);
    }

    CAudioRecorder& Recorder() { return plugin->GetRecorder(); }
    vmHeadlessUi& Ui() { return dynamic_cast<vmHeadlessUi&>(plugin->GetUi()); }
    int TickFrames() { return plugin->GetSampleRateInfo().GetSamplesPerTick(); }

    void Render(int frames)
    {
        std::vector<float> l(static_cast<std::size_t>(frames)), r(l);
        float* outputs[2] = {l.data(), r.data()};
        plugin->processReplacing(nullptr, outputs, frames);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
    // Renders in uneven host blocks, so that ticks straddle them.
    void RenderUneven(int frames)
    {
        static const int kSizes[] = {100, 7, 333, 44, 1, 256};
        for (int i = 0; frames > 0; ++i)
        {
            const int n = std::min(frames, kSizes[i % 6]);
            Render(n);
            frames -= n;
        }
    }
    void Chord(bool on) { ChordEvents(*plugin, on); }
    static void ChordEvents(CPlugIn& plugin, bool on)
    {
        miditest::HostEvents events;
        for (const int note : {48, 55, 60, 64})
            events.Midi(0, on ? 0x90 : 0x80, note, on ? 127 : 0);
        plugin.processEvents(events.Get());
    }
    // The host frame at which the next rendered tick will start to be heard.
    std::size_t NextTickInHostOutput() const
    {
        return left.size() + static_cast<std::size_t>(plugin->GetHeldFrames());
    }

    std::unique_ptr<CPlugIn> plugin;
    std::vector<float> left;
    std::vector<float> right;
};

// What a host sample becomes in the file.
inline std::int16_t Pcm16(float sample)
{
    const double clamped = std::max(-1.0, std::min(1.0, static_cast<double>(sample)));
    return static_cast<std::int16_t>(std::trunc(clamped * 32767.0));
}

struct Comparison
{
    std::size_t compared = 0;   // frames heard by the host and in the file
    std::size_t mismatches = 0; // samples that differ
    std::size_t clipped = 0;    // samples at full scale
};

// The file against the host's output from host frame `first` on.
inline Comparison CompareWithHost(const WavFile& wav, const RecordingRig& rig, std::size_t first)
{
    Comparison result;
    const std::size_t frames = wav.samples.size() / 2;
    for (std::size_t i = 0; i < frames && first + i < rig.left.size(); ++i, ++result.compared)
    {
        const std::int16_t l = wav.samples[2 * i];
        const std::int16_t r = wav.samples[2 * i + 1];
        result.mismatches += (l != Pcm16(rig.left[first + i])) + (r != Pcm16(rig.right[first + i]));
        result.clipped += (std::abs(l) == 32767) + (std::abs(r) == 32767);
    }
    return result;
}

// Waits up to a few seconds for the writer to finish a recording that ended by itself.
inline bool WaitUntilFinished(const CAudioRecorder& recorder)
{
    for (int i = 0; i < 400 && !recorder.HasFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return recorder.HasFinished();
}

// The record button pressed to stop, then the editor's timer until the writer has finished the file: what
// Stop answered.
inline bool StopAndCollect(CAudioRecorder& recorder)
{
    const bool stopped = recorder.Stop();
    WaitUntilFinished(recorder);
    recorder.Idle();
    return stopped;
}

} // namespace recordertest
