#pragma once
// A JACK client of the tests that records one port of another client, from the first period after it is
// connected, into a buffer sized in advance (its process callback allocates nothing).

#include <atomic>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

class JackCapture
{
public:
    JackCapture(const std::string& sourcePort, int frames);
    ~JackCapture();
    JackCapture(const JackCapture&) = delete;
    JackCapture& operator=(const JackCapture&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    // Waits (at most limitSeconds) until the buffer is full; the samples recorded so far.
    std::vector<float> Wait(double limitSeconds);
    int RateHz() const { return m_rateHz; }
    // The full name of the port that records.
    std::string PortName() const;

private:
    static int Process(unsigned int frames, void* self);

    _jack_client* m_pClient = nullptr;
    _jack_port* m_pPort = nullptr;
    std::vector<float> m_samples;
    std::atomic<int> m_filled{0};
    int m_rateHz = 0;
    bool m_ok = false;
    std::string m_error;
};
