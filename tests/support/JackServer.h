#pragma once
// A JACK server of a test's own: `jackd -n <unique name> --no-realtime -d dummy -r <rate> -p <frames>`,
// started by the constructor, answering before it returns (Ready), and stopped by its process id in the
// destructor. JACK_DEFAULT_SERVER is set to its name for this process, so every JACK client the test opens
// reaches this server and never a user's. Only tests start servers, and only through this class.

#include "support/ChildProcess.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class JackServer
{
public:
    JackServer(int rateHz, int periodFrames);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // True once a client could connect; otherwise Error() says why (no jackd, it ended, no answer) with the
    // end of what the server printed.
    bool Ready() const { return m_ready; }
    const std::string& Error() const { return m_error; }
    // Ends the server now (as a user would), before the destructor.
    void Kill() { m_pProcess->Stop(); }
    // Holds the server still (SIGSTOP) for that long, then lets it go on: a stall of the machine.
    void Stall(double seconds);
    // Starts it again under the same name, as a user does after Kill; true once it answers. It is awaited
    // from a child process (jack_wait): a client opened in this process while another one here still belongs
    // to the old server makes libjack free that one behind its owner's back.
    bool Restart();

private:
    bool WaitUntilAnswering();
    void Launch();

    std::vector<std::string> m_command;
    std::string m_name;
    std::string m_logPath;
    std::string m_error;
    std::unique_ptr<ChildProcess> m_pProcess;
    bool m_ready = false;
};

// The ports of this process's server whose names match the pattern (a regular expression, as
// jack_get_ports takes it), one a line.
std::string JackPortList(const char* pattern);
// Waits (at most limitSeconds) until a port of that exact name exists.
bool WaitForJackPort(const std::string& port, double limitSeconds);
// The ports connected to that port, one a line.
std::string JackConnections(const std::string& port);
// The port's playback latency range in frames ({-1, -1} when there is no such port).
std::pair<long, long> JackPortPlaybackLatency(const std::string& port);
