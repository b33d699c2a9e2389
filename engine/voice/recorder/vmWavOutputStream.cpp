#include "engine/voice/recorder/vmWavOutputStream.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/voice/recorder/vmWavFormat.h"
#include "engine/voice/recorder/vmWavSink.h"

#include <chrono>
#include <cmath>
#include <new>
#include <system_error>
#include <wx/thread.h>

namespace
{
// Without a wake-up the writer looks for full nodes this often; the audio thread never wakes it (that would
// be a system call inside the block), and a node takes half a second to fill.
constexpr std::chrono::milliseconds kWriterPeriod{10};

const char* OutcomeText(vmWavOutputStream::EOutcome outcome)
{
    switch (outcome)
    {
    case vmWavOutputStream::EOutcome::kComplete:
        return "complete";
    case vmWavOutputStream::EOutcome::kSampleRateChanged:
        return "ended at a sample-rate change";
    case vmWavOutputStream::EOutcome::kOverrun:
        return "ended, the writer fell behind";
    case vmWavOutputStream::EOutcome::kSizeLimit:
        return "ended at the size limit";
    case vmWavOutputStream::EOutcome::kWriteFailed:
        return "write failed";
    case vmWavOutputStream::EOutcome::kNone:
        break;
    }
    return "none";
}
} // namespace

vmWavOutputStream::vmWavOutputStream(CModuleEnv* pEnv) : m_pEnv(pEnv), m_frameLimit(kWavMaxFrames)
{
    m_pEnv->GetSampleRateInfo().AddListener(this, -1);
}

vmWavOutputStream::~vmWavOutputStream()
{
    Stop();
    m_pEnv->GetSampleRateInfo().RemoveListener(this);
}

bool vmWavOutputStream::Start(const std::string& fileName, bool waitForSound)
{
    // The old recording first: its file may be the one asked for now.
    Stop();
    m_fileName = fileName;
    auto pSink = std::make_unique<vmWavFileSink>();
    if (!pSink->Open(fileName))
    {
        m_error = pSink->GetError();
        m_pEnv->LogF(true, "vmWavOutputStream::Start() open '%s' failed: %s", fileName.c_str(),
                     m_error.c_str());
        return false;
    }
    return Begin(std::move(pSink), waitForSound);
}

bool vmWavOutputStream::Start(std::unique_ptr<vmWavSink> pSink, bool waitForSound)
{
    Stop();
    m_fileName.clear();
    return Begin(std::move(pSink), waitForSound);
}

bool vmWavOutputStream::Begin(std::unique_ptr<vmWavSink> pSink, bool waitForSound)
{
    m_error.clear();
    m_outcome = EOutcome::kNone;
    m_writerOutcome = EOutcome::kNone;
    m_framesWritten.store(0, std::memory_order_relaxed);
    m_finished.store(false, std::memory_order_relaxed);
    m_pSink = std::move(pSink);

    int framesPerTick = 0;
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        m_rateHz = static_cast<std::uint32_t>(std::lround(m_pEnv->GetSampleRateInfo().GetSampleRate()));
        framesPerTick = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    }
    // Memory for the whole recording, while the audio thread still ignores the stream.
    if (!Reserve(framesPerTick))
        return Abandon();

    unsigned char header[kWavHeaderBytes];
    BuildWavHeader(header, m_rateHz, 0);
    if (!WriteBytes(header, sizeof header, "first header"))
        return Abandon();
    {
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        // A new rate applied since then: its ticks would not fit, or the header would name the wrong rate.
        const CSampleRateInfo& rate = m_pEnv->GetSampleRateInfo();
        if (rate.GetSamplesPerTick() != framesPerTick ||
            static_cast<std::uint32_t>(std::lround(rate.GetSampleRate())) != m_rateHz)
        {
            m_error = "the sample rate changed while the recording started";
            return Abandon();
        }
        m_stream.Begin(waitForSound);
    }
    try
    {
        m_writer = std::thread([this] { Run(); });
    }
    catch (const std::system_error& error)
    {
        // No writer: the stream must not go on filling a pool nobody empties.
        {
            wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
            m_stream.End(vmAudioStream::EndReason::kStopped);
        }
        m_error = std::string("no writer thread: ") + error.what();
        return Abandon();
    }
    m_pEnv->LogF(true, "vmWavOutputStream::Start() '%s' at %u Hz%s", m_fileName.c_str(), m_rateHz,
                 waitForSound ? ", waiting for sound" : "");
    return true;
}

bool vmWavOutputStream::Reserve(int framesPerTick)
{
    try
    {
        m_stream.Reserve(framesPerTick);
        m_pcm.resize(static_cast<std::size_t>(framesPerTick) * vmAudioStream::kTicksPerNode *
                     kWavBytesPerFrame);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        m_error = "not enough memory for the recording";
        return false;
    }
}

bool vmWavOutputStream::Abandon()
{
    m_pEnv->LogF(true, "vmWavOutputStream::Start() '%s' failed: %s", m_fileName.c_str(), m_error.c_str());
    // Nothing was recorded: a file without even its header would only puzzle the user later.
    m_pSink->Discard();
    m_pSink.reset();
    return false;
}

void vmWavOutputStream::RequestStop()
{
    if (!m_writer.joinable() || m_stopRequested.load(std::memory_order_relaxed))
        return;
    {
        // Never inside a block: the node being filled is handed over whole, and no tick follows it.
        wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
        m_stream.End(vmAudioStream::EndReason::kStopped);
    }
    m_stopRequested.store(true, std::memory_order_relaxed);
    Wake();
}

vmWavOutputStream::EOutcome vmWavOutputStream::Stop()
{
    if (!m_writer.joinable())
        return EOutcome::kNone;
    RequestStop();
    m_writer.join();
    m_stopRequested.store(false, std::memory_order_relaxed);
    m_pEnv->LogF(true, "vmWavOutputStream::Stop() '%s': %llu frames, %s", m_fileName.c_str(),
                 static_cast<unsigned long long>(GetFramesWritten()), OutcomeText(m_outcome));
    return m_outcome;
}

int vmWavOutputStream::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (event == kEventSampleRateChanged && m_stream.IsRecording())
    {
        // Under the program lock, usually on the audio thread: the writer notices at its next look.
        m_stream.End(vmAudioStream::EndReason::kSampleRateChanged);
        m_pEnv->Log("vmWavOutputStream::OnEvent() the sample rate changed: the recording ends");
    }
    return 0;
}

void vmWavOutputStream::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wakeRequested = true;
    }
    m_wake.notify_one();
}

void vmWavOutputStream::Run()
{
    for (;;)
    {
        // Read before draining: a node handed over before the end is then among those drained.
        const bool ended = m_stream.IsEnded();
        if (!DrainNodes() || ended)
            break;
        std::unique_lock<std::mutex> lock(m_wakeLock);
        m_wake.wait_for(lock, kWriterPeriod, [this] { return m_wakeRequested; });
        m_wakeRequested = false;
    }
    FinishFile();
    m_finished.store(true, std::memory_order_release);
}

bool vmWavOutputStream::DrainNodes()
{
    while (const vmAudioStreamNode* pNode = m_stream.PeekNode())
    {
        const std::uint64_t room = m_frameLimit - GetFramesWritten();
        if (pNode->GetFrames() > room)
        {
            // The last whole ticks that fit, then the recording ends.
            const std::size_t fit =
                static_cast<std::size_t>(room / pNode->framesPerTick) * pNode->framesPerTick;
            if (WriteFrames(*pNode, fit))
            {
                SetWriterOutcome(EOutcome::kSizeLimit);
                m_error = "the file reached the largest size a WAV file can have (4 GiB)";
                m_pEnv->LogF(true, "vmWavOutputStream::Run() '%s' reached the size limit",
                             m_fileName.c_str());
            }
            m_stream.Refuse();
            return false;
        }
        if (!WriteFrames(*pNode, pNode->GetFrames()))
        {
            m_stream.Refuse();
            return false;
        }
        m_stream.ReleaseNode();
    }
    return true;
}

bool vmWavOutputStream::WriteFrames(const vmAudioStreamNode& node, std::size_t frames)
{
    ConvertToPcm16(node.pLeft.get(), node.pRight.get(), frames, m_pcm.data());
    std::size_t written = 0;
    const bool ok = m_pSink->Write(m_pcm.data(), frames * kWavBytesPerFrame, written);
    // After a partial write the header counts the whole frames that made it.
    m_framesWritten.fetch_add(written / kWavBytesPerFrame, std::memory_order_release);
    return ok || Fail("data", m_pSink->GetError());
}

bool vmWavOutputStream::WriteBytes(const void* data, std::size_t bytes, const char* step)
{
    std::size_t written = 0;
    return m_pSink->Write(data, bytes, written) || Fail(step, m_pSink->GetError());
}

void vmWavOutputStream::FinishFile()
{
    // A recording without a single tick still makes a playable file: one silent frame.
    if (m_writerOutcome != EOutcome::kWriteFailed && GetFramesWritten() == 0)
    {
        const unsigned char silence[kWavBytesPerFrame] = {};
        if (WriteBytes(silence, sizeof silence, "silent frame"))
            m_framesWritten.store(1, std::memory_order_release);
    }
    // Even after a failed write: the header is rewritten in place and needs no new room on the device.
    unsigned char header[kWavHeaderBytes];
    BuildWavHeader(header, m_rateHz, GetFramesWritten());
    if (!m_pSink->Rewind())
        Fail("rewind", m_pSink->GetError());
    else
        WriteBytes(header, sizeof header, "final header");
    if (!m_pSink->Close())
        Fail("close", m_pSink->GetError());
    m_pSink.reset();

    if (m_writerOutcome != EOutcome::kNone)
        m_outcome = m_writerOutcome;
    else if (StreamOutcome() != EOutcome::kNone)
        m_outcome = StreamOutcome();
    else
        m_outcome = EOutcome::kComplete;
    m_pEnv->LogF(true, "vmWavOutputStream::Run() finished '%s': %llu frames at %u Hz, %s", m_fileName.c_str(),
                 static_cast<unsigned long long>(GetFramesWritten()), m_rateHz, OutcomeText(m_outcome));
}

vmWavOutputStream::EOutcome vmWavOutputStream::StreamOutcome() const
{
    switch (m_stream.GetEndReason())
    {
    case vmAudioStream::EndReason::kSampleRateChanged:
        return EOutcome::kSampleRateChanged;
    case vmAudioStream::EndReason::kOverrun:
        return EOutcome::kOverrun;
    default:
        return EOutcome::kNone;
    }
}

void vmWavOutputStream::SetWriterOutcome(EOutcome outcome)
{
    // The first cause is the one the user is told: a writer stalled past the stream's reserve meets its
    // error (or the size limit) only after the stream has already ended for the overrun.
    if (m_writerOutcome != EOutcome::kNone)
        return;
    const EOutcome earlier = StreamOutcome();
    m_writerOutcome = earlier != EOutcome::kNone ? earlier : outcome;
}

bool vmWavOutputStream::Fail(const char* step, const std::string& reason)
{
    // The first failure says the most; later steps (the header after a full device) only add to the log.
    if (m_error.empty())
        m_error = "writing the " + std::string(step) + " failed: " + reason;
    SetWriterOutcome(EOutcome::kWriteFailed);
    m_pEnv->LogF(true, "vmWavOutputStream::Fail() '%s' %s: %s", m_fileName.c_str(), step, reason.c_str());
    return false;
}
