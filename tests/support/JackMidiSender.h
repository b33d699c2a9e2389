#pragma once
// A JACK client of the tests with one MIDI output port, "VirmolTestSender:out", that writes the messages it
// was given, each once and in order, in the first period after Release (its process callback allocates
// nothing). Messages of any length and content go out as they are: long and broken ones too.

#include <atomic>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

class JackMidiSender
{
public:
    static constexpr const char* kPortName = "VirmolTestSender:out";

    explicit JackMidiSender(std::vector<std::vector<unsigned char>> messages);
    ~JackMidiSender();
    JackMidiSender(const JackMidiSender&) = delete;
    JackMidiSender& operator=(const JackMidiSender&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    void Release() { m_released.store(true, std::memory_order_release); }
    // True once the period that wrote them has run.
    bool Sent() const { return m_sent.load(std::memory_order_acquire); }

private:
    static int Process(unsigned int frames, void* self);

    std::vector<std::vector<unsigned char>> m_messages;
    _jack_client* m_pClient = nullptr;
    _jack_port* m_pPort = nullptr;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_sent{false};
    bool m_ok = false;
    std::string m_error;
};
