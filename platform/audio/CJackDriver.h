#pragma once
// The driver over a running JACK server: the output ports "outport 0" and "outport 1" of the program's JACK
// client "VirmolSolo" (CJackClient, shared with the JACK MIDI inputs); rate and period are the server's. A
// server is never started: without one, init is refused with the reason.
//
// Written on libjack directly rather than through RtAudio, whose JACK back end closes its stream on a
// thread of its own when the server goes away, racing (and deadlocking) a host that stops meanwhile.
// Here the server's going away only marks the client gone; the watcher reports it, and the host's next
// init lets go of the client and opens a new one when a server answers again. The ports stay registered
// while the driver is loaded: a host that builds its buffers again (after a change of the server's period)
// keeps them and their connections. The first registration in the process connects the ports to the
// server's physical outputs; a later one (a new client) connects them as they were.
//
// Main thread for the driver calls; JACK's process thread runs Process only (RunPeriod and the conversion to
// JACK's floats).

#include "platform/audio/CPeriodDriver.h"
#include "platform/jack/CJackClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CJackDriver : public CPeriodDriver, private CJackProcessor
{
public:
    static constexpr const char* kClientName = CJackClient::kName;

    CJackDriver();
    ~CJackDriver() override;

    // A repeated init keeps a client that is still there (at the server's current period) and replaces one
    // whose server went away.
    asio::ASIOBool init(void* sysHandle) override;
    // The server's name, rate and period and where each output port is connected; all the server's (or the
    // user's, in a patchbay) to change.
    DriverPanel GetPanel() override;

protected:
    bool StartDevice() override;
    void StopDevice() override;
    bool SupportsRate(double rateHz) const override;
    bool ReopenAtRate(double rateHz) override;
    bool DeviceGone() const override { return m_pClient != nullptr && m_pClient->Gone(); }
    // A server that stalls holds its clients, and they play on when it resumes; only its going away counts.
    bool WatchesForStalls() const override { return false; }

private:
    void Process(std::uint32_t frames) override;
    bool RegisterPorts();
    void ConnectToPlayback();
    std::string Connections(_jack_port* port) const;
    void LetGoOfClient();

    std::shared_ptr<CJackClient> m_pClient;
    _jack_port* m_pPorts[kOutputs] = {};
    std::vector<std::int32_t> m_device; // one period in the host's integers, channel after channel
    bool m_processing = false;
};
