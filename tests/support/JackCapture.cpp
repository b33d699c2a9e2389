/*
 * Opens a client on the test's JACK server, connects its input port to the source and copies audio
 * period by period into a buffer of fixed size. The process callback, run by JACK on its own
 * thread, is the only writer of the samples and of m_filled. Wait polls m_filled from the test's
 * thread and returns the part filled so far. A constructor step that fails leaves m_ok false and
 * its reason in m_error.
 */
#include "support/JackCapture.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

JackCapture::JackCapture(const std::string& sourcePort, int frames) : m_samples(static_cast<size_t>(frames))
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    jack_status_t status{};
    m_pClient =
        jack_client_open("VirmolTestCapture", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, server != nullptr ? server : "default");
    if (m_pClient == nullptr)
    {
        m_error = "no JACK server";
        return;
    }
    m_rateHz = static_cast<int>(jack_get_sample_rate(m_pClient));
    m_pPort = jack_port_register(m_pClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(m_pClient, &JackCapture::Process, this);
    if (m_pPort == nullptr || jack_activate(m_pClient) != 0)
    {
        m_error = "capture port not registered or client not activated";
        return;
    }
    // JACK connects only ports of active clients, so this has to follow jack_activate.
    if (jack_connect(m_pClient, sourcePort.c_str(), jack_port_name(m_pPort)) != 0)
    {
        m_error = "cannot connect " + sourcePort;
        return;
    }
    m_ok = true;
}

JackCapture::~JackCapture()
{
    // Closing ends the callbacks, which use this object, before its members are destroyed.
    if (m_pClient != nullptr)
        jack_client_close(m_pClient);
}

int JackCapture::Process(unsigned int frames, void* user)
{
    auto* self = static_cast<JackCapture*>(user);
    // Recording starts with the first period in which the source is connected.
    if (jack_port_connected(self->m_pPort) == 0)
        return 0;
    const int filled = self->m_filled.load(std::memory_order_relaxed);
    const int total = static_cast<int>(self->m_samples.size());
    // The last period is cut to the room left: for 1000 frames in periods of 256, the fourth call
    // finds 768 filled and copies 232.
    const int n = std::min(static_cast<int>(frames), total - filled);
    if (n <= 0)
        return 0;
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_pPort, frames));
    std::memcpy(self->m_samples.data() + filled, in, static_cast<size_t>(n) * sizeof(float));
    // Stored after the copy with release order, so that a thread which reads the new count with
    // acquire also sees the samples below it.
    self->m_filled.store(filled + n, std::memory_order_release);
    return 0;
}

std::vector<float> JackCapture::Wait(double limitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (m_filled.load(std::memory_order_acquire) < static_cast<int>(m_samples.size()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After a timeout the result is shorter than the buffer, and empty if nothing was recorded.
    return std::vector<float>(m_samples.begin(),
                              m_samples.begin() + m_filled.load(std::memory_order_acquire));
}

std::string JackCapture::PortName() const
{
    return m_pPort != nullptr ? std::string(jack_port_name(m_pPort)) : std::string();
}
