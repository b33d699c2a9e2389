/*
 * Registers a MIDI output port and has the JACK process callback write the stored messages into
 * one period. The callback runs from activation on, but only clears the port's buffer until
 * Release sets m_released. After writing it sets m_sent, which Sent reports and which keeps later
 * periods empty. The messages do not change after construction, so the callback reads them without
 * a lock.
 */
#include "support/JackMidiSender.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstdlib>

JackMidiSender::JackMidiSender(std::vector<std::vector<unsigned char>> messages)
    : m_messages(std::move(messages))
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    jack_status_t status{};
    m_pClient =
        jack_client_open("VirmolTestSender", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, server != nullptr ? server : "default");
    if (m_pClient == nullptr)
    {
        m_error = "no JACK server";
        return;
    }
    m_pPort = jack_port_register(m_pClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(m_pClient, &JackMidiSender::Process, this);
    if (m_pPort == nullptr || jack_activate(m_pClient) != 0)
    {
        m_error = "MIDI port not registered or client not activated";
        return;
    }
    m_ok = true;
}

JackMidiSender::~JackMidiSender()
{
    if (m_pClient != nullptr)
        jack_client_close(m_pClient);
}

// Every period clears the port's buffer, so that each message goes out exactly once.
int JackMidiSender::Process(unsigned int frames, void* user)
{
    auto* self = static_cast<JackMidiSender*>(user);
    void* buffer = jack_port_get_buffer(self->m_pPort, frames);
    jack_midi_clear_buffer(buffer);
    if (!self->m_released.load(std::memory_order_acquire) || self->m_sent.load(std::memory_order_relaxed))
        return 0;
    // JACK wants the events of a period in order of time; with offset 0 for all of them, the
    // list's order is kept.
    for (const std::vector<unsigned char>& message : self->m_messages)
        jack_midi_event_write(buffer, 0, message.data(), message.size());
    self->m_sent.store(true, std::memory_order_release);
    return 0;
}
