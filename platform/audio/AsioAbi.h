#pragma once
// Records, codes and callbacks between the standalone host and an audio driver, in the shape of the
// double-buffered driver model the host was written against: the driver owns two buffer halves per channel,
// tells the host on its own thread which half to fill next (buffer switch), and plays that half one period
// later. Written from the host's description of the model; the values below are the ones it relies on.
// Nothing here is shared with a binary outside this program, so the layout is our own.

#include <cstdint>

namespace asio
{

using ASIOError = long;
using ASIOBool = long;
using ASIOSampleRate = double;
using ASIOSampleType = long;
// Positions in frames and time stamps in nanoseconds.
using ASIOSamples = std::int64_t;
using ASIOTimeStamp = std::int64_t;

constexpr ASIOBool ASIOFalse = 0;
constexpr ASIOBool ASIOTrue = 1;

// Error codes of the driver calls (and of the free ASIO* functions).
constexpr ASIOError ASE_OK = 0;
constexpr ASIOError ASE_SUCCESS = 0x3f4847a0; // answer of a future() call that the driver understood
constexpr ASIOError ASE_NotPresent = -1000;   // no driver, or no input/output present
constexpr ASIOError ASE_HWMalfunction = -999;
constexpr ASIOError ASE_InvalidParameter = -998;
constexpr ASIOError ASE_InvalidMode = -997;
constexpr ASIOError ASE_SPNotAdvancing = -996;
constexpr ASIOError ASE_NoClock = -995;
constexpr ASIOError ASE_NoMemory = -994;

// Sample types a host converts to (little-endian integers); the float type exists so that a host can be
// shown a channel it does not write.
constexpr ASIOSampleType ASIOSTInt16LSB = 16;
constexpr ASIOSampleType ASIOSTInt24LSB = 17;
constexpr ASIOSampleType ASIOSTInt32LSB = 18;
constexpr ASIOSampleType ASIOSTFloat32LSB = 19;

// Selectors of the host's message callback.
constexpr long kAsioSelectorSupported = 1;
constexpr long kAsioEngineVersion = 2;
constexpr long kAsioResetRequest = 3; // the driver needs the host to stop, dispose and start again
constexpr long kAsioResyncRequest = 5;
constexpr long kAsioLatenciesChanged = 6;
constexpr long kAsioSupportsTimeInfo = 7; // the host takes bufferSwitchTimeInfo rather than bufferSwitch

constexpr int kDriverNameSize = 32;
constexpr int kErrorMessageSize = 124;

struct ASIODriverInfo
{
    long asioVersion = 0;
    long driverVersion = 0;
    char name[kDriverNameSize] = {};
    char errorMessage[kErrorMessageSize] = {};
    void* sysRef = nullptr;
};

struct ASIOChannelInfo
{
    long channel = 0; // in: the channel number
    ASIOBool isInput = ASIOFalse;
    ASIOBool isActive = ASIOFalse;
    long channelGroup = 0;
    ASIOSampleType type = 0;
    char name[kDriverNameSize] = {};
};

struct ASIOBufferInfo
{
    ASIOBool isInput = ASIOFalse;
    long channelNum = 0;
    void* buffers[2] = {}; // out: the two halves, filled by createBuffers
};

constexpr unsigned long kSystemTimeValid = 1;
constexpr unsigned long kSamplePositionValid = 2;
constexpr unsigned long kSampleRateValid = 4;

struct AsioTimeInfo
{
    double speed = 1.0;
    ASIOTimeStamp systemTime = 0;
    ASIOSamples samplePosition = 0;
    ASIOSampleRate sampleRate = 0.0;
    unsigned long flags = 0;
};

struct ASIOTime
{
    AsioTimeInfo timeInfo;
};

// The host's callbacks. The driver calls them on its own thread; a host must return from the buffer
// switches quickly (it only hands the half over to its audio thread).
struct ASIOCallbacks
{
    void (*bufferSwitch)(long doubleBufferIndex, ASIOBool directProcess) = nullptr;
    void (*sampleRateDidChange)(ASIOSampleRate sampleRate) = nullptr;
    long (*asioMessage)(long selector, long value, void* message, double* opt) = nullptr;
    ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, long doubleBufferIndex,
                                      ASIOBool directProcess) = nullptr;
};

} // namespace asio
