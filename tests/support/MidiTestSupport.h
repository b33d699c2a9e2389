#pragma once
// Shared pieces of the MIDI input tests: a bare plug-in instance as environment, a receiver that writes
// every call it gets into a shared log, and builders of host event lists.

#include "engine/core/events/CMidiControllable.h"
#include "platform/os/UserDataDirectory.h"
#include "support/TestEnv.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace miditest
{

using testsupport::SilentHost;

inline std::unique_ptr<testsupport::CTestEnv> MakeInstance(bool logging = false,
                                                           vst::audioMasterCallback host = &SilentHost)
{
    return testsupport::MakeEnv(logging, host);
}

// The first log file of an instance (written so far; flushed at the instance's end).
inline std::string ReadInstanceLog(int instance)
{
    std::ifstream in(GetUserDataDirectory() + "/Virmol_" + std::to_string(instance) + "_Log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes "name:call args" for every call into the shared log; with a clock, "tN name:call args", N being
// the clock's count when the call came.
class RecordingControllable : public CMidiControllable
{
public:
    RecordingControllable(std::vector<std::string>& log, std::string name, bool handlesAllNotesOff = false)
        : m_log(log), m_name(std::move(name)), m_handlesAllNotesOff(handlesAllNotesOff)
    {
    }

    void NoteOn(int note, int velocity, bool firstNote, int source) override
    {
        Write("on %d %d %s src%d", note, velocity, firstNote ? "first" : "more", source);
    }
    void NoteOff(int note, bool stillHeld, int lastNote, int lastVelocity, int source) override
    {
        Write("off %d %s %d %d src%d", note, stillHeld ? "held" : "none", lastNote, lastVelocity, source);
    }
    void OnController(int controller, float value) override { Write("ctl %d %.5f", controller, value); }
    void OnPitchBend(float value) override { Write("bend %.5f", value); }
    bool AllNotesOff() override
    {
        Write("alloff");
        return m_handlesAllNotesOff;
    }

    void SetClock(const long* pClock) { m_pClock = pClock; }

private:
    template <typename... Args> void Write(const char* format, Args... args)
    {
        char text[128];
        std::snprintf(text, sizeof(text), format, args...);
        const std::string stamp = m_pClock != nullptr ? "t" + std::to_string(*m_pClock) + " " : "";
        m_log.push_back(stamp + m_name + ":" + text);
    }

    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_handlesAllNotesOff;
    const long* m_pClock = nullptr;
};

// A host's event list: owns the records and the pointer array that VstEvents extends past its end.
class HostEvents
{
public:
    HostEvents& Midi(int deltaFrames, int status, int data1 = 0, int data2 = 0)
    {
        vst::VstMidiEvent event{};
        event.type = vst::kVstMidiType;
        event.byteSize = sizeof(vst::VstMidiEvent) - 8;
        event.deltaFrames = deltaFrames;
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(data1);
        event.midiData[2] = static_cast<char>(data2);
        m_events.push_back(event);
        return *this;
    }
    HostEvents& SysEx(int deltaFrames)
    {
        vst::VstMidiEvent event{};
        event.type = vst::kVstSysExType;
        event.deltaFrames = deltaFrames;
        m_events.push_back(event);
        return *this;
    }

    vst::VstEvents* Get()
    {
        m_storage.assign(sizeof(vst::VstEvents) + m_events.size() * sizeof(vst::VstEvent*), 0);
        auto* pList = reinterpret_cast<vst::VstEvents*>(m_storage.data());
        pList->numEvents = static_cast<vst::int32>(m_events.size());
        vst::VstEvent** pPointers = pList->events; // runs past the two declared entries
        for (std::size_t i = 0; i < m_events.size(); ++i)
            pPointers[i] = reinterpret_cast<vst::VstEvent*>(&m_events[i]);
        return pList;
    }

private:
    std::vector<vst::VstMidiEvent> m_events;
    std::vector<unsigned char> m_storage;
};

} // namespace miditest
