#pragma once
// The program's one JACK client, "VirmolSolo", shared by the JACK audio driver (its output ports) and the
// JACK MIDI inputs (an input port each), so that the ports keep their names whatever starts first. Acquire
// hands out the client that is open, or opens one; it lives while a holder keeps it, and is activated when
// its first port is registered. A server is never started.
//
// A server that goes away leaves the client a zombie that libjack frees by itself, behind our back, as soon
// as the process opens any client again. So the client then only marks itself gone; the next Acquire closes
// the zombie before it opens a client, and nothing else ever reaches it: a holder's later calls find a client
// that is gone and do nothing.
//
// Ports registered as audio outputs keep their connections for the whole process, by port name: such a port
// registered again (after a driver reset, or on a new client once a server came back) is connected as it
// was. Their playback latency includes the periods the holder says it adds.
//
// Threads: Acquire and every port call on the main thread. JACK's process thread runs the processors added
// (inputs before outputs in each period); JACK's notification thread only stores flags, the connections and
// the latencies. Gone, RateHz and PeriodFrames from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// Work of the client's process cycle, on JACK's process thread: it must not allocate, lock or block.
class CJackProcessor
{
public:
    virtual void Process(std::uint32_t frames) = 0;

protected:
    ~CJackProcessor() = default;
};

class CJackClient
{
public:
    static constexpr const char* kName = "VirmolSolo";

    enum class EStage
    {
        Input, // runs first in each period (MIDI inputs: their messages are in before the block is asked for)
        Output, // then these (the audio driver)
    };

    // Main thread. The process's client; null when no server answers (reason says why).
    static std::shared_ptr<CJackClient> Acquire(std::string& reason);

    ~CJackClient();
    CJackClient(const CJackClient&) = delete;
    CJackClient& operator=(const CJackClient&) = delete;

    // True once the server went away: the client does nothing more and is to be let go of.
    bool Gone() const { return m_gone.load(std::memory_order_acquire); }
    double RateHz() const { return m_rateHz.load(std::memory_order_acquire); }
    int PeriodFrames() const { return m_periodFrames.load(std::memory_order_acquire); }
    // Process thread: the server's frame clock at the start of the current period.
    std::uint32_t LastFrameTime() const;

    // Null when the port cannot be registered (its name taken) or the client is gone.
    _jack_port* RegisterAudioOutput(const std::string& name, int addedPeriods);
    _jack_port* RegisterMidiInput(const std::string& name);
    // Clears the pointer. An audio output's connections stay remembered.
    void UnregisterPort(_jack_port*& port);
    // Connects an audio output as its name was connected before in this process; false when it never was
    // registered before (nothing connected).
    bool RestoreConnections(_jack_port* port);
    bool Connect(const std::string& source, const std::string& destination);
    bool PortExists(const std::string& fullName) const;
    std::string PortName(_jack_port* port) const;
    // The full names of the ports this one is connected to; none once the client is gone.
    std::vector<std::string> Connections(_jack_port* port) const;
    // The name the server gave the client (kName unless another client holds it).
    std::string Name() const;
    // The full names of the server's ports of that type (JACK's type string) and flags, in its order.
    std::vector<std::string> Ports(const char* type, unsigned long flags) const;

    // The processor runs from the next period on; false when all places are taken or the client is gone.
    bool AddProcessor(CJackProcessor* processor, EStage stage);
    // Returns once no period runs the processor or will run it.
    void RemoveProcessor(CJackProcessor* processor);

private:
    static constexpr int kMaxInputs = 32;
    static constexpr int kMaxOutputs = 4;

    struct Port
    {
        _jack_port* port = nullptr;
        std::string name;
        bool keepsConnections = false;
        // Set once the port's connections were restored: from then on its connections are remembered.
        bool recording = false;
        int addedPeriods = 0;
    };
    // JACK's callbacks, with JACK's own types.
    struct Callbacks;
    friend struct Callbacks;

    CJackClient() = default;
    bool Open(std::string& reason);
    bool Usable() const { return m_pClient != nullptr && !Gone(); }
    _jack_port* Register(const std::string& name, const char* type, unsigned long flags,
                         bool keepsConnections, int addedPeriods);
    void ForgetPorts();
    void CloseClient();
    void Process(std::uint32_t frames);
    void RememberConnections();
    void AddLatencies();

    _jack_client* m_pClient = nullptr;
    bool m_active = false;
    std::atomic<bool> m_gone{false};
    std::atomic<double> m_rateHz{0.0};
    std::atomic<int> m_periodFrames{0};

    // Read by the notification thread, changed by the main thread.
    mutable std::mutex m_portsLock;
    std::vector<Port> m_ports;

    // Read by the process thread; a cycle counts itself in and out so that a removal can wait for it.
    std::array<std::atomic<CJackProcessor*>, kMaxInputs> m_inputs{};
    std::array<std::atomic<CJackProcessor*>, kMaxOutputs> m_outputs{};
    std::atomic<std::uint64_t> m_cyclesBegun{0};
    std::atomic<std::uint64_t> m_cyclesEnded{0};
};
