#pragma once
// The driver over a running JACK server: the program is the client "VirmolSolo" with the output ports
// "outport 0" and "outport 1", connected at start to the server's physical outputs; rate and period are
// the server's. A server is never started: without one, init is refused with a message.
//
// Written on libjack directly rather than through RtAudio, whose JACK back end closes its stream on a
// thread of its own when the server goes away, racing (and deadlocking) a host that stops meanwhile.
// Here the server's shutdown notice only raises a flag; the watcher reports it, stop and close stay on the
// host's thread. Main thread for the driver calls; JACK's process thread runs Process only (RunPeriod and
// the conversion to JACK's floats).

#include "platform/audio/CPeriodDriver.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

class CJackDriver : public CPeriodDriver
{
public:
    static constexpr const char* kClientName = "VirmolSolo";

    CJackDriver();
    ~CJackDriver() override;

    asio::ASIOBool init(void* sysHandle) override;
    // The server's name, rate and period and where each output port is connected; all the server's (or the
    // user's, in a patchbay) to change.
    DriverPanel GetPanel() override;

protected:
    bool StartDevice() override;
    void StopDevice() override;
    bool SupportsRate(double rateHz) const override;
    bool ReopenAtRate(double rateHz) override;
    bool DeviceGone() const override { return m_serverGone.load(std::memory_order_acquire); }

private:
    static int Process(unsigned int frames, void* self);
    static void ServerGone(void* self);
    void ConnectToPlayback();
    std::string Connections(_jack_port* port) const;
    void Close();

    _jack_client* m_pClient = nullptr;
    _jack_port* m_pPorts[kOutputs] = {};
    std::vector<std::int32_t> m_device; // one period in the host's integers, channel after channel
    std::atomic<bool> m_serverGone{false};
    bool m_active = false;
};
