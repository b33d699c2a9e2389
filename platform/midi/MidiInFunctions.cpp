/*
 * Maps integer ids and raw handles onto whichever back end is current. Each lookup by id makes a
 * fresh listing, and MidiInOpen then opens by the name found there, not by the position. The
 * handle is the port object itself, which the caller owns until MidiInClose deletes it.
 */
#include "platform/midi/MidiInFunctions.h"

#include "platform/midi/CJackMidiInBackEnd.h"
#include "platform/midi/CMidiInBackEndList.h"
#include "platform/midi/CRtMidiInBackEnd.h"

namespace
{

CMidiInBackEnd* g_pTestBackEnd = nullptr;

CMidiInBackEnd& BackEnd()
{
    if (g_pTestBackEnd != nullptr)
        return *g_pTestBackEnd;
    // Built on the first call that finds no test back end, then kept. The order of insertion
    // decides the ids: with two JACK inputs listed, id 2 is the first ALSA input.
    static CMidiInBackEndList real = []
    {
        std::vector<std::unique_ptr<CMidiInBackEnd>> backEnds;
        backEnds.push_back(std::make_unique<CJackMidiInBackEnd>());
        backEnds.push_back(std::make_unique<CRtMidiInBackEnd>());
        return CMidiInBackEndList(std::move(backEnds));
    }();
    return real;
}

} // namespace

void SetMidiInBackEndForTests(CMidiInBackEnd* backEnd)
{
    g_pTestBackEnd = backEnd;
}

int MidiInGetNumDevs()
{
    return static_cast<int>(BackEnd().DeviceNames().size());
}

std::vector<std::string> MidiInGetDevNames()
{
    return BackEnd().DeviceNames();
}

bool MidiInGetDevName(int id, std::string& name)
{
    const std::vector<std::string> names = BackEnd().DeviceNames();
    if (id < 0 || id >= static_cast<int>(names.size()))
        return false;
    name = names[static_cast<size_t>(id)];
    return true;
}

int MidiInOpen(MidiInHandle* handle, int id, MidiInProc proc, void* instance)
{
    if (handle == nullptr || proc == nullptr)
        return kMidiInBadParameter;
    std::string name;
    if (!MidiInGetDevName(id, name))
        return kMidiInBadDeviceId;
    // An input that vanishes after the lookup ends here as kMidiInNotOpened; *handle is written on
    // success only.
    std::unique_ptr<CMidiInPort> port = BackEnd().Open(name, proc, instance);
    if (!port)
        return kMidiInNotOpened;
    *handle = port.release();
    return kMidiInOk;
}

int MidiInStart(MidiInHandle handle)
{
    if (handle == nullptr)
        return kMidiInInvalidHandle;
    return handle->Start() ? kMidiInOk : kMidiInNotOpened;
}

int MidiInStop(MidiInHandle handle)
{
    if (handle == nullptr)
        return kMidiInInvalidHandle;
    return handle->Stop() ? kMidiInOk : kMidiInNotOpened;
}

int MidiInClose(MidiInHandle handle)
{
    if (handle == nullptr)
        return kMidiInInvalidHandle;
    // The JACK and ALSA ports stop themselves in their destructors, so a started input needs no
    // MidiInStop first.
    delete handle;
    return kMidiInOk;
}

bool MidiInIsGone(MidiInHandle handle)
{
    return handle != nullptr && handle->Gone();
}

void MidiInReleaseSystems()
{
    BackEnd().Release();
}
