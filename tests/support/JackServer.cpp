/*
 * Runs a jackd process under a name of its own, points JACK_DEFAULT_SERVER at it and probes until
 * a client can be opened. The constructor fixes the command line and the log path once, and Launch
 * uses them for the first start and for Restart, so the name stays the same. The free functions at
 * the end each open a short-lived client on the server the environment names, read the graph and
 * close it again.
 */
#include "support/JackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{

constexpr auto kStartLimit = std::chrono::seconds(10);

// Null when no server answers: JackNoStartServer keeps libjack from launching one, and
// JackServerName makes it read the name passed after the status.
jack_client_t* OpenProbe()
{
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    jack_status_t status{};
    return jack_client_open("VirmolTestProbe",
                            static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                            server != nullptr ? server : "default");
}

// The last lines of the server's output: why it ended ("Too many servers already active" when the
// system's registry of servers is full of ones that were killed without leaving it).
std::string LogTail(const std::string& path)
{
    // A log that cannot be opened gives an empty string.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    return all.size() > 600 ? all.substr(all.size() - 600) : all;
}

} // namespace

JackServer::JackServer(int rateHz, int periodFrames)
{
    // Each probe before the server answers would print its failure.
    jack_set_error_function([](const char*) {});
    static int serial = 0;
    // The process id separates test programs that run at the same time, the serial the servers
    // within one: process 4321 gets virmol-test-4321-0, then virmol-test-4321-1.
    m_name = "virmol-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    // Set before the first probe, because OpenProbe takes the name from here. A later JackServer
    // overwrites it.
    setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    m_logPath = (std::filesystem::temp_directory_path() / (m_name + ".log")).string();
    // A client that misses the server's deadline (500 ms by default) is thrown out of the graph: on a busy
    // test machine without real-time scheduling that happens to a healthy client. The tests allow 10 s.
    m_command = {"jackd", "-n",
                 m_name,  "--no-realtime",
                 "-t",    "10000",
                 "-d",    "dummy",
                 "-r",    std::to_string(rateHz),
                 "-p",    std::to_string(periodFrames)};
    Launch();
    if (!m_pProcess->Started())
    {
        m_error = "jackd could not be run (is the jackd2 package installed?)";
        return;
    }
    m_ready = WaitUntilAnswering();
    // WaitUntilAnswering has already put the cause into m_error, so the server's output is
    // appended to it.
    if (!m_ready)
        m_error += "; jackd said: " + LogTail(m_logPath);
}

void JackServer::Stall(double seconds)
{
    // A process cannot catch or ignore SIGSTOP. The caller is blocked for the whole stall as well.
    m_pProcess->Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    m_pProcess->Signal(SIGCONT);
}

void JackServer::Launch()
{
    m_pProcess = std::make_unique<ChildProcess>(m_command, m_logPath);
}

bool JackServer::Restart()
{
    // The old server has to be stopped first: Launch constructs the new process before the
    // assignment destroys the old object, so otherwise both would run under one name.
    m_pProcess->Stop();
    Launch();
    ChildProcess wait({"jack_wait", "--wait", "--timeout", "10"});
    // Twice the start limit, 20 s, so that jack_wait normally reaches its own 10 s timeout first;
    // this bound only matters if it hangs.
    const auto end = std::chrono::steady_clock::now() + 2 * kStartLimit;
    while (wait.Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The exit code is asked for only once the waiter has ended. The server must also still be
    // running, as it may have ended since it answered.
    m_ready = !wait.Running() && wait.ExitCode() == 0 && m_pProcess->Running();
    if (!m_ready)
        m_error = "jackd did not answer after its restart; jackd said: " + LogTail(m_logPath);
    return m_ready;
}

JackServer::~JackServer()
{
    m_pProcess->Stop();
    std::remove(m_logPath.c_str());
}

bool JackServer::WaitUntilAnswering()
{
    const auto end = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < end)
    {
        // Checked before each probe, so that a server that exits at once is reported without
        // waiting out the limit.
        if (!m_pProcess->Running())
        {
            m_error = "jackd ended at start";
            return false;
        }
        if (jack_client_t* probe = OpenProbe())
        {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "jackd did not answer within 10 s";
    return false;
}

std::string JackPortList(const char* pattern)
{
    jack_client_t* probe = OpenProbe();
    if (probe == nullptr)
        return "(no server)";
    std::string list;
    // jack_get_ports returns null when nothing matches; the list is then empty, unlike the text
    // for a missing server.
    if (const char** ports = jack_get_ports(probe, pattern, nullptr, 0))
    {
        for (const char** port = ports; *port != nullptr; ++port)
            list += std::string(*port) + "\n";
        jack_free(ports);
    }
    jack_client_close(probe);
    return list;
}

bool WaitForJackPort(const std::string& port, double limitSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    // The list is read at least once, even with a limit of zero.
    do
    {
        // The newline is part of the search so that a longer name does not match: "a:out_1" is not
        // found in "a:out_10".
        if (JackPortList(".*").find(port + "\n") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string JackConnections(const std::string& port)
{
    jack_client_t* probe = OpenProbe();
    if (probe == nullptr)
        return "(no server)";
    std::string list;
    // An unknown port and a port without connections both give an empty string.
    if (jack_port_t* found = jack_port_by_name(probe, port.c_str()))
        if (const char** others = jack_port_get_all_connections(probe, found))
        {
            for (const char** other = others; *other != nullptr; ++other)
                list += std::string(*other) + "\n";
            jack_free(others);
        }
    jack_client_close(probe);
    return list;
}

std::pair<long, long> JackPortPlaybackLatency(const std::string& port)
{
    jack_client_t* probe = OpenProbe();
    if (probe == nullptr)
        return {-1, -1};
    // Stays at -1 for an unknown port; a missing server has returned the same pair above.
    std::pair<long, long> latency{-1, -1};
    if (jack_port_t* found = jack_port_by_name(probe, port.c_str()))
    {
        jack_latency_range_t range{};
        jack_port_get_latency_range(found, JackPlaybackLatency, &range);
        latency = {static_cast<long>(range.min), static_cast<long>(range.max)};
    }
    jack_client_close(probe);
    return latency;
}
