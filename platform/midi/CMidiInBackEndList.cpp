/*
 * Chains several back ends behind the interface of one, keeping the order they were given in for
 * listing, opening and releasing alike.
 */
#include "platform/midi/CMidiInBackEndList.h"

CMidiInBackEndList::CMidiInBackEndList(std::vector<std::unique_ptr<CMidiInBackEnd>> backEnds)
    : m_backEnds(std::move(backEnds))
{
}

std::vector<std::string> CMidiInBackEndList::DeviceNames()
{
    std::vector<std::string> names;
    for (const auto& backEnd : m_backEnds)
        for (std::string& name : backEnd->DeviceNames())
            names.push_back(std::move(name));
    return names;
}

std::unique_ptr<CMidiInPort> CMidiInBackEndList::Open(const std::string& name, MidiInProc proc,
                                                      void* instance)
{
    // Null can mean a foreign prefix or a failed open, so either way the next back end is asked;
    // the first port returned ends the search.
    for (const auto& backEnd : m_backEnds)
        if (std::unique_ptr<CMidiInPort> port = backEnd->Open(name, proc, instance))
            return port;
    return nullptr;
}

void CMidiInBackEndList::Release()
{
    for (const auto& backEnd : m_backEnds)
        backEnd->Release();
}
