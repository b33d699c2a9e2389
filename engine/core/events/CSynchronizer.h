#pragma once

#include "engine/core/events/CSyncable.h"
#include "engine/core/events/vmEventSource.h"

#include <atomic>
#include <cstdint>
#include <limits>

class CModuleEnv;

// Makes modules follow the song tempo. The tempo comes from the instrument's tempo setting (the global
// "Tempo" parameter) or, while that is 59 or less, from the host's time information. Every registered
// CSyncable hears the rate of its length in beats, and trigger notes on the beat grid that go through a
// ring of timed events and are delivered during the block, at most one per tick. Sends kEventTempoChanged
// when the tempo setting or the host's tempo changes. A service of the environment.
//
// A host that reports no time record, no valid tempo or a signature without beats leaves the last valid
// tempo, signature and song position in force (the position runs on at that tempo); until a tempo is known,
// 120 bpm is used. A trigger that finds no room in the ring is dropped together with its note-off.
//
// Threads: ProcessBlock and DispatchEvents on the audio thread under the program lock; SetTempo and
// SetHostTempo on the thread that sets them, AddSyncable while modules are built; these take the program
// lock, so they never run in the middle of a block. The host's tempo and time signature as the last block
// heard them are published in atomics: any thread reads them without a lock (the editor link's thread).
class CSynchronizer
{
public:
    static constexpr int kMaxSyncables = 128;
    // Ring slots; one stays free, so 198 events can be pending.
    static constexpr int kRingSlots = 199;
    // Tempo settings at or below this follow the host.
    static constexpr double kFollowHostTempo = 59.0;
    // Tempo used while following a host that has not reported one.
    static constexpr double kDefaultTempo = 120.0;
    // Time of the next event when none is pending.
    static constexpr std::int32_t kNoEventTime = std::numeric_limits<std::int32_t>::max();

    explicit CSynchronizer(CModuleEnv* pEnv);
    virtual ~CSynchronizer();

    CSynchronizer(const CSynchronizer&) = delete;
    CSynchronizer& operator=(const CSynchronizer&) = delete;

    // Appends while fewer than 128 are registered (more are ignored).
    void AddSyncable(CSyncable* pSyncable);
    // Takes a syncable out (a module destroyed before the instance): its pending triggers are dropped.
    void RemoveSyncable(CSyncable* pSyncable);
    // bpm above 59: a fixed tempo; 59 or less: follow the host. Sends kEventTempoChanged and recomputes the
    // rates. Values that are not finite are ignored.
    void SetTempo(double bpm);
    // A tempo the host reported to another instance: an editor process's instance renders nothing and hears
    // the plug-in's through its link. Taken as a block takes the host's (kEventTempoChanged while it
    // follows the host); a tempo that is not finite or not above 0 is ignored.
    void SetHostTempo(double bpm, int timeSigNumerator, int timeSigDenominator);
    // Tells every syncable the rate of its length at the current tempo (0 for a length of 0 or less).
    void UpdateSyncRates();

    // Start of a block of frames, before any tick: reads the tempo and song position and puts the trigger
    // notes that fall within the block into the ring.
    void ProcessBlock(int frames);
    // frames more have been delivered; hands out at most one trigger that has come due.
    void DispatchEvents(int frames);

    vmEventSource& GetEvents() { return m_events; }
    double GetTempoSetting() const { return m_tempoSetting.load(); }
    // The host's tempo as the last block heard it (0 until the host reported one). Any thread.
    double GetHostTempo() const { return m_hostTempo.load(std::memory_order_relaxed); }
    // The host's time signature as the last block heard it (4/4 until the host reported one). Any thread.
    void GetHostTimeSignature(int& numerator, int& denominator) const;
    // The tempo in force: the setting above 59, else the host's (120 until it reports one).
    double GetEffectiveTempo() const;
    double GetSamplesPerBeat() const { return m_samplesPerBeat; }
    int GetSyncableCount() const { return m_syncableCount; }
    int GetPendingEventCount() const;
    // Trigger notes dropped because the ring was full (each with its note-off).
    unsigned GetDroppedTriggers() const { return m_droppedTriggers; }

private:
    struct TimedEvent
    {
        std::int32_t time = 0;
        std::uint8_t status = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        CSyncable* pSyncable = nullptr;
    };

    struct SongPosition
    {
        double samples = 0.0;
        double beats = 0.0;
    };

    SongPosition ReadTempoAndPosition(int frames);
    SongPosition ReadHostTime(int frames);
    void UpdateSamplesToNextBar(const SongPosition& position);
    void ScheduleNoteOns(const SongPosition& position);
    void GenerateEvents(int frames);
    void EmitNext(CSyncable* pSyncable);
    CSyncable* EarliestSyncable() const;
    void ShiftTimes(int frames);
    void Append(double time, int status, int note, int velocity, CSyncable* pSyncable);
    int FreeSlots() const;
    static int Next(int index) { return index + 1 >= kRingSlots ? 0 : index + 1; }
    void NotifyTempoChanged();

    vmEventSource m_events;
    TimedEvent m_ring[kRingSlots];
    int m_read = 0;
    int m_write = 0;
    // Slots held back for the note-offs of triggers already in the ring.
    int m_reservedSlots = 0;
    std::int32_t m_position = 0;
    std::int32_t m_blockLength = kNoEventTime;
    bool m_carriedOver = false;
    double m_samplesToNextBar = -1.0;
    double m_samplesPerBeat = CSyncable::kNoTime;
    CSyncable* m_pSyncables[kMaxSyncables] = {};
    int m_syncableCount = 0;
    // Last valid values the host reported, and the song position expected at the next block's start.
    std::atomic<double> m_hostTempo{0.0};
    // numerator << 16 | denominator, as the host reported it.
    std::atomic<std::uint32_t> m_hostTimeSignature{4u << 16 | 4u};
    int m_timeSigNumerator = 4;
    int m_timeSigDenominator = 4;
    SongPosition m_hostPositionNext;
    std::atomic<double> m_tempoSetting{kFollowHostTempo};
    double m_runningSampleCount = 0.0;
    unsigned m_droppedTriggers = 0;
    CModuleEnv* m_pEnv;
};
