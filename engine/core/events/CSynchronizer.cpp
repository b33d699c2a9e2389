/*
 * Turns tempo and song position into trigger notes for the registered syncables. ProcessBlock
 * comes first in a block: it reads the position, sends the rates, finds the next bar and note-ons,
 * and writes the events that fall within the block to the ring. DispatchEvents then moves the
 * block's clock on and hands out the front of the ring. Times count in samples from the start of
 * the current block, so the syncables' times and the ring entries left over are shifted back by
 * its length for the next one.
 */
#include "engine/core/events/CSynchronizer.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CSampleRateInfo.h"
#include "engine/core/events/vmEventIds.h"

#include <algorithm>
#include <cmath>
#include <wx/thread.h>

namespace
{
constexpr double kNoTime = CSyncable::kNoTime;
// A note-on this close to its computed time is kept rather than recomputed from the song position, and
// one this close to a bar start carries the bar note.
constexpr double kGridToleranceSamples = 10.0;
constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kBarNote = 36;
constexpr int kBeatNote = 48;
constexpr int kTriggerVelocity = 127;
// The tempo and time-signature fields the synchronizer asks the host for.
constexpr vst::int32 kTimeInfoRequest =
    vst::kVstPpqPosValid | vst::kVstTempoValid | vst::kVstBarsValid | vst::kVstTimeSigValid;

// x mod m in 0..m, also for a negative x (a host's pre-roll).
double PositiveMod(double x, double m)
{
    const double r = std::fmod(x, m);
    // fmod keeps the sign of x: beat -1 with a length of 4 gives -1, which becomes 3.
    return r < 0.0 ? r + m : r;
}

bool IsUsableLength(double beats)
{
    // Lengths are divided by and used as a modulus, so 0, negative, infinite and NaN values must
    // not get through.
    return std::isfinite(beats) && beats > 0.0;
}
} // namespace

CSynchronizer::CSynchronizer(CModuleEnv* pEnv) : m_pEnv(pEnv) {}

// The syncables are not touched: at teardown they are already gone.
CSynchronizer::~CSynchronizer() = default;

void CSynchronizer::AddSyncable(CSyncable* pSyncable)
{
    if (pSyncable == nullptr)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (m_syncableCount >= kMaxSyncables)
        return;
    // Without a next note-on, the next ScheduleNoteOns computes one from the song position.
    pSyncable->m_syncTimes = CSyncable::SyncTimes{};
    m_pSyncables[m_syncableCount++] = pSyncable;
}

void CSynchronizer::RemoveSyncable(CSyncable* pSyncable)
{
    if (pSyncable == nullptr)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    // Closes the gap in place, so the remaining syncables keep their order, which decides ties in
    // EarliestSyncable.
    int kept = 0;
    for (int i = 0; i < m_syncableCount; ++i)
    {
        if (m_pSyncables[i] != pSyncable)
            m_pSyncables[kept++] = m_pSyncables[i];
    }
    if (kept == m_syncableCount)
        return;
    m_syncableCount = kept;
    // A note-off still to come kept its slot reserved; events already in the ring stay in place, muted.
    if (pSyncable->m_syncTimes.pendingNoteOff < CSyncable::kNoTime && m_reservedSlots > 0)
        --m_reservedSlots;
    for (int i = m_read; i != m_write; i = Next(i))
    {
        if (m_ring[i].pSyncable == pSyncable)
            m_ring[i].pSyncable = nullptr;
    }
}

double CSynchronizer::GetEffectiveTempo() const
{
    const double setting = m_tempoSetting.load();
    if (setting > kFollowHostTempo)
        return setting;
    const double host = m_hostTempo.load(std::memory_order_relaxed);
    return host > 0.0 ? host : kDefaultTempo;
}

void CSynchronizer::GetHostTimeSignature(int& numerator, int& denominator) const
{
    // Both numbers come from one atomic word, so a reader never mixes two signatures: 6/8 is
    // stored as 6 << 16 | 8.
    const std::uint32_t packed = m_hostTimeSignature.load(std::memory_order_relaxed);
    numerator = static_cast<int>(packed >> 16);
    denominator = static_cast<int>(packed & 0xFFFFu);
}

void CSynchronizer::SetHostTempo(double bpm, int timeSigNumerator, int timeSigDenominator)
{
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    // The signature is stored before the tempo is compared, so a new signature at an unchanged
    // tempo is not lost.
    if (timeSigNumerator >= 1 && timeSigNumerator <= 0xFFFF && timeSigDenominator >= 1 &&
        timeSigDenominator <= 0xFFFF)
        m_hostTimeSignature.store(static_cast<std::uint32_t>(timeSigNumerator) << 16 |
                                      static_cast<std::uint32_t>(timeSigDenominator),
                                  std::memory_order_relaxed);
    if (bpm == m_hostTempo.load(std::memory_order_relaxed))
        return;
    m_hostTempo.store(bpm, std::memory_order_relaxed);
    if (m_tempoSetting.load() <= kFollowHostTempo)
    {
        NotifyTempoChanged();
        UpdateSyncRates();
    }
}

void CSynchronizer::NotifyTempoChanged()
{
    m_events.Notify(kEventTempoChanged, 0, nullptr);
}

void CSynchronizer::SetTempo(double bpm)
{
    if (!std::isfinite(bpm))
        return;
    // Under the lock: the audio thread notifies the same listeners when the host's tempo changes.
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    // Stored before the notification, so that listeners asking for the tempo get the new one.
    m_tempoSetting.store(bpm);
    NotifyTempoChanged();
    UpdateSyncRates();
}

void CSynchronizer::UpdateSyncRates()
{
    // SetTempo and SetHostTempo already hold this lock; it can be entered again because
    // wxCriticalSection is recursive by default.
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    const double tempo = GetEffectiveTempo();
    for (int i = 0; i < m_syncableCount; ++i)
    {
        CSyncable* pSyncable = m_pSyncables[i];
        const double beats = pSyncable->GetSyncLength();
        // At 120 bpm a length of 4 beats gives 120 / 240 = 0.5 Hz.
        const float rate = IsUsableLength(beats) ? static_cast<float>(tempo / (beats * 60.0)) : 0.0f;
        pSyncable->SetSyncRate(std::isfinite(rate) ? rate : 0.0f);
    }
}

// ---- Block start ---------------------------------------------------------------------------------------

void CSynchronizer::ProcessBlock(int frames)
{
    if (frames <= 0)
        return;
    // Must come first: it sets m_samplesPerBeat and the time signature, from which the bar and
    // note-on times below are computed.
    const SongPosition position = ReadTempoAndPosition(frames);
    UpdateSyncRates();
    UpdateSamplesToNextBar(position);
    ScheduleNoteOns(position);
    GenerateEvents(frames);
    m_samplesToNextBar -= frames;
    ShiftTimes(frames);
    m_position = 0;
    m_blockLength = frames;
    m_carriedOver = false;
}

CSynchronizer::SongPosition CSynchronizer::ReadTempoAndPosition(int frames)
{
    const double sampleRate = m_pEnv->GetSampleRateInfo().GetSampleRate();
    const double setting = m_tempoSetting.load();
    if (setting <= kFollowHostTempo)
    {
        const SongPosition position = ReadHostTime(frames);
        // Computed after ReadHostTime, which may have taken in a new tempo. 44100 Hz at 120 bpm
        // gives 22050 samples per beat.
        m_samplesPerBeat = sampleRate / GetEffectiveTempo() * 60.0;
        m_hostPositionNext = {position.samples + frames, position.beats + frames / m_samplesPerBeat};
        return position;
    }
    m_samplesPerBeat = sampleRate / setting * 60.0;
    m_timeSigNumerator = 4;
    m_timeSigDenominator = 4;
    const SongPosition position{m_runningSampleCount, m_runningSampleCount / m_samplesPerBeat};
    m_runningSampleCount += frames;
    return position;
}

// Takes from the host's record only what it marks valid and what makes sense; the rest keeps its last
// valid value, and the position runs on from the last block.
CSynchronizer::SongPosition CSynchronizer::ReadHostTime(int)
{
    SongPosition position = m_hostPositionNext;
    const vst::VstTimeInfo* pInfo = m_pEnv->GetHostTimeInfo(kTimeInfoRequest);
    if (pInfo == nullptr)
        return position;

    const bool tempoValid =
        (pInfo->flags & vst::kVstTempoValid) != 0 && std::isfinite(pInfo->tempo) && pInfo->tempo > 0.0;
    if (tempoValid && pInfo->tempo != m_hostTempo.load(std::memory_order_relaxed))
    {
        // The syncables hear the new rate from ProcessBlock right afterwards, so only the
        // listeners are told here.
        m_hostTempo.store(pInfo->tempo, std::memory_order_relaxed);
        if (m_tempoSetting.load() <= kFollowHostTempo)
            NotifyTempoChanged();
    }
    if ((pInfo->flags & vst::kVstTimeSigValid) != 0 && pInfo->timeSigNumerator >= 1 &&
        pInfo->timeSigDenominator >= 1)
    {
        m_timeSigNumerator = pInfo->timeSigNumerator;
        m_timeSigDenominator = pInfo->timeSigDenominator;
        if (m_timeSigNumerator <= 0xFFFF && m_timeSigDenominator <= 0xFFFF)
            m_hostTimeSignature.store(static_cast<std::uint32_t>(m_timeSigNumerator) << 16 |
                                          static_cast<std::uint32_t>(m_timeSigDenominator),
                                      std::memory_order_relaxed);
    }
    if (std::isfinite(pInfo->samplePos))
        position.samples = pInfo->samplePos;
    if ((pInfo->flags & vst::kVstPpqPosValid) != 0 && std::isfinite(pInfo->ppqPos))
        position.beats = pInfo->ppqPos;
    return position;
}

void CSynchronizer::UpdateSamplesToNextBar(const SongPosition& position)
{
    // The countdown is recomputed only once it has passed the bar start; at 0 the bar begins with
    // this block, and EmitNext must still recognise it.
    if (m_samplesToNextBar >= 0.0)
        return;
    const double barLength = m_timeSigNumerator * 4.0 / m_timeSigDenominator * m_samplesPerBeat;
    m_samplesToNextBar = barLength - PositiveMod(position.samples, barLength);
}

void CSynchronizer::ScheduleNoteOns(const SongPosition& position)
{
    // Triggers come at most once a tick; a shorter period could not be delivered anyway.
    const double minPeriod = m_pEnv->GetSampleRateInfo().GetSamplesPerTick();
    for (int i = 0; i < m_syncableCount; ++i)
    {
        CSyncable* pSyncable = m_pSyncables[i];
        CSyncable::SyncTimes& times = pSyncable->m_syncTimes;
        // A time near 0 is kept because the formula below yields a whole period on a grid line: at
        // beat 2 with length 1 it gives 1 beat, and the trigger due now would be skipped.
        if (times.nextNoteOn > kGridToleranceSamples)
        {
            times.length = pSyncable->GetSyncLength();
            if (IsUsableLength(times.length))
            {
                times.period = std::max(times.length * m_samplesPerBeat, minPeriod);
                // At beat 2.25, with length 1 and 22050 samples per beat, the next trigger is 0.75
                // * 22050 = 16537.5 samples away.
                times.nextNoteOn =
                    (times.length - PositiveMod(position.beats, times.length)) * m_samplesPerBeat;
            }
            else
            {
                times.period = kNoTime;
                times.nextNoteOn = kNoTime;
            }
        }
        // A pending note-off goes first, even when the length has become unusable, so that a note
        // that is on is still ended.
        times.nextEvent = times.pendingNoteOff < kNoTime ? times.pendingNoteOff : times.nextNoteOn;
    }
}

CSyncable* CSynchronizer::EarliestSyncable() const
{
    CSyncable* pEarliest = nullptr;
    for (int i = 0; i < m_syncableCount; ++i)
    {
        if (pEarliest == nullptr || m_pSyncables[i]->m_syncTimes.nextEvent < pEarliest->m_syncTimes.nextEvent)
            pEarliest = m_pSyncables[i];
    }
    return pEarliest;
}

void CSynchronizer::GenerateEvents(int frames)
{
    // Choosing the earliest syncable anew after each event mixes their events by time, which
    // matters because DispatchEvents looks only at the front of the ring.
    for (CSyncable* pSyncable = EarliestSyncable();
         pSyncable != nullptr && pSyncable->m_syncTimes.nextEvent < frames; pSyncable = EarliestSyncable())
        EmitNext(pSyncable);
}

void CSynchronizer::EmitNext(CSyncable* pSyncable)
{
    CSyncable::SyncTimes& times = pSyncable->m_syncTimes;
    const double t = times.nextEvent;
    if (times.pendingNoteOff < kNoTime)
    {
        // Its slot was held back when the note-on went in.
        --m_reservedSlots;
        Append(t, kNoteOff, 0, 0, pSyncable);
        times.pendingNoteOff = kNoTime;
        times.nextEvent = times.nextNoteOn;
        return;
    }

    const double gate = pSyncable->GetSyncDuration();
    const bool gated = std::isfinite(gate) && gate > 0.0;
    // Moved on before the test for room, so that a dropped trigger is not tried again and the loop
    // in GenerateEvents can end.
    times.nextNoteOn = t + times.period;
    times.nextEvent = times.nextNoteOn;
    // A trigger goes in only with room for its note-off as well; otherwise both are dropped.
    if (FreeSlots() - m_reservedSlots < 2)
    {
        ++m_droppedTriggers;
        return;
    }
    // m_samplesToNextBar still counts from the start of this block, as t does, because
    // ProcessBlock subtracts the frames only afterwards.
    const int note = std::fabs(t - m_samplesToNextBar) < kGridToleranceSamples ? kBarNote : kBeatNote;
    Append(t, kNoteOn, note, kTriggerVelocity, pSyncable);
    if (gated)
    {
        ++m_reservedSlots;
        // With a gate of 0.5 and a period of 22050 the note-off comes 11025 samples later,
        // possibly in a later block.
        times.pendingNoteOff = t + gate * times.period;
        times.nextEvent = times.pendingNoteOff;
    }
    else
    {
        Append(t, kNoteOff, 0, 0, pSyncable);
    }
}

void CSynchronizer::Append(double time, int status, int note, int velocity, CSyncable* pSyncable)
{
    // The ring is not tested for room here: EmitNext makes sure of a slot beforehand.
    TimedEvent& event = m_ring[m_write];
    event.time = static_cast<std::int32_t>(time);
    event.status = static_cast<std::uint8_t>(status);
    event.note = static_cast<std::uint8_t>(note);
    event.velocity = static_cast<std::uint8_t>(velocity);
    event.pSyncable = pSyncable;
    m_write = Next(m_write);
}

int CSynchronizer::FreeSlots() const
{
    // One slot stays empty because m_read == m_write stands for an empty ring.
    return kRingSlots - 1 - GetPendingEventCount();
}

int CSynchronizer::GetPendingEventCount() const
{
    // With m_read at 190 and m_write at 3, 3 + 199 - 190 = 12 events are pending.
    return m_write >= m_read ? m_write - m_read : m_write + kRingSlots - m_read;
}

void CSynchronizer::ShiftTimes(int frames)
{
    for (int i = 0; i < m_syncableCount; ++i)
    {
        CSyncable::SyncTimes& times = m_pSyncables[i]->m_syncTimes;
        for (double* pTime : {&times.nextNoteOn, &times.pendingNoteOff, &times.nextEvent})
        {
            // kNoTime must stay exact: reduced by 512 frames it would pass for a real time, and a
            // note-off would seem to be pending.
            if (*pTime < kNoTime)
                *pTime -= frames;
        }
    }
}

// ---- During the block ----------------------------------------------------------------------------------

void CSynchronizer::DispatchEvents(int frames)
{
    if (frames > 0)
        m_position += frames;
    if (m_read != m_write && m_position >= m_ring[m_read].time)
    {
        // Copied and taken out of the ring before the receiver is called, so the indices are
        // already up to date while it runs.
        const TimedEvent event = m_ring[m_read];
        m_read = Next(m_read);
        // A removed syncable left its events in the ring without a receiver.
        if (event.pSyncable != nullptr && event.status == kNoteOn)
            event.pSyncable->NoteOn(event.note, event.velocity, true, kMidiSourceSynchronizer);
        else if (event.pSyncable != nullptr)
            event.pSyncable->NoteOff(event.note, false, 0, 0, kMidiSourceSynchronizer);
    }
    // Last call of the block: what is left is delivered in the next block, from its first tick on.
    if (m_position >= m_blockLength && !m_carriedOver)
    {
        // Prevents a second shift before ProcessBlock starts the next block. After a block of 512,
        // an event left at 500 becomes -12 and is due at once.
        m_carriedOver = true;
        for (int i = m_read; i != m_write; i = Next(i))
            m_ring[i].time -= m_blockLength;
    }
}
