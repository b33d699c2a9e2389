#pragma once
// An audio driver as the standalone host sees it: the calls of the double-buffered driver model, each
// answering with the model's error codes. A driver object is created and owned by the driver list
// (CAsioDriverList) and called from the host's main thread; it calls the host back on a thread of its own
// through the ASIOCallbacks given to createBuffers.
//
// Life: init (device opened, rate and block size known) -> createBuffers (halves allocated, callbacks
// stored) -> start -> stop -> disposeBuffers -> destruction. No callback runs after stop or disposeBuffers
// has returned.

#include "platform/audio/AsioAbi.h"
#include "platform/audio/DriverPanel.h"

class CAsioDriver
{
public:
    virtual ~CAsioDriver() = default;

    // True when the device is ready; otherwise getErrorMessage says why. sysHandle is unused on Linux.
    virtual asio::ASIOBool init(void* sysHandle) = 0;
    // Both write at most kDriverNameSize / kErrorMessageSize characters including the terminator.
    virtual void getDriverName(char* name) = 0;
    virtual long getDriverVersion() = 0;
    virtual void getErrorMessage(char* message) = 0;

    virtual asio::ASIOError start() = 0;
    virtual asio::ASIOError stop() = 0;

    virtual asio::ASIOError getChannels(long* numInputChannels, long* numOutputChannels) = 0;
    virtual asio::ASIOError getLatencies(long* inputLatency, long* outputLatency) = 0;
    virtual asio::ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize,
                                          long* granularity) = 0;
    virtual asio::ASIOError canSampleRate(asio::ASIOSampleRate sampleRate) = 0;
    virtual asio::ASIOError getSampleRate(asio::ASIOSampleRate* sampleRate) = 0;
    virtual asio::ASIOError setSampleRate(asio::ASIOSampleRate sampleRate) = 0;
    virtual asio::ASIOError getSamplePosition(asio::ASIOSamples* samplePosition,
                                              asio::ASIOTimeStamp* timeStamp) = 0;
    virtual asio::ASIOError getChannelInfo(asio::ASIOChannelInfo* info) = 0;
    virtual asio::ASIOError createBuffers(asio::ASIOBufferInfo* bufferInfos, long numChannels,
                                          long bufferSize, asio::ASIOCallbacks* callbacks) = 0;
    virtual asio::ASIOError disposeBuffers() = 0;
    virtual asio::ASIOError controlPanel() = 0;
    // The host has filled the half of the last buffer switch.
    virtual asio::ASIOError outputReady() = 0;

    // The control panel: what the driver runs on now and which settings may change (empty before init).
    virtual DriverPanel GetPanel() { return {}; }
    // Takes settings of the panel, before init (the host's stored ones) or while loaded (the user's choice);
    // keys and values it cannot use are ignored. The device takes them when init opens it; a change made
    // while buffers exist therefore asks the host for a reset (kAsioResetRequest), at which the host
    // initialises the driver again (an init after a change opens the device anew with the settings taken)
    // and builds its buffers anew.
    virtual void ApplySettings(const DriverSettings& /*settings*/) {}
};
