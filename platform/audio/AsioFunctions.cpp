/*
 * Forwards free functions to whichever driver is current at the moment of the call. Current finds
 * that driver, Forward calls one of its methods through a member pointer, and ForwardOrZero also
 * clears the outputs when there is no driver. Only ASIOInit and ASIOExit change the list, by
 * removing its current driver; loading one is done on the list itself beforehand. No driver
 * pointer is kept between calls, so a newly loaded driver is used from the next call on.
 */
#include "platform/audio/AsioFunctions.h"

#include "platform/audio/AsioText.h"
#include "platform/audio/CAsioDrivers.h"

using namespace asio;

namespace
{

// Takes no lock: a driver must not be removed while another thread may still be inside a call that
// came through here.
CAsioDriver* Current()
{
    CAsioDrivers* list = CAsioDrivers::ProcessWide();
    return list != nullptr ? list->CurrentDriver() : nullptr;
}

// The call on the current driver, or ASE_NotPresent without one.
template <class... Params, class... Args>
ASIOError Forward(ASIOError (CAsioDriver::*call)(Params...), Args... args)
{
    CAsioDriver* driver = Current();
    return driver != nullptr ? (driver->*call)(args...) : ASE_NotPresent;
}

// The call on the current driver; without one, its outputs read 0 and the answer is ASE_NotPresent.
template <class... Params, class... Outs>
ASIOError ForwardOrZero(ASIOError (CAsioDriver::*call)(Params...), Outs*... outs)
{
    // Null outputs are skipped only on this path; with a driver they are passed on as they are.
    // For example, ASIOGetChannels(&in, nullptr) without a driver sets in to 0 and returns -1000.
    if (Current() == nullptr)
    {
        ((outs != nullptr ? (void)(*outs = Outs{}) : (void)0), ...);
        return ASE_NotPresent;
    }
    return Forward(call, outs...);
}

} // namespace

ASIOError ASIOInit(ASIODriverInfo* info)
{
    if (info == nullptr)
        return ASE_InvalidParameter;
    // These defaults are written before the driver is looked up, so they hold on both failure
    // paths. The errorMessage field stays untouched when there is no driver.
    CopyAsioText(info->name, sizeof(info->name), "No ASIO Driver");
    info->driverVersion = 0;
    CAsioDriver* driver = Current();
    if (driver == nullptr)
        return ASE_NotPresent;
    if (!driver->init(info->sysRef))
    {
        // The text goes through a zeroed local buffer whose last byte is forced to zero, so it
        // ends within 124 characters even if the driver wrote no terminator.
        char reason[kErrorMessageSize] = {};
        driver->getErrorMessage(reason);
        reason[kErrorMessageSize - 1] = '\0';
        CopyAsioText(info->errorMessage, sizeof(info->errorMessage), reason);
        // Comes after the reason has been copied, because removal destroys the driver object.
        // Later calls then answer ASE_NotPresent until another driver is loaded.
        CAsioDrivers::ProcessWide()->removeCurrentDriver();
        return ASE_NotPresent;
    }
    CopyAsioText(info->errorMessage, sizeof(info->errorMessage), "No ASIO Driver Error");
    char name[kDriverNameSize] = {};
    driver->getDriverName(name);
    name[kDriverNameSize - 1] = '\0';
    CopyAsioText(info->name, sizeof(info->name), name);
    info->driverVersion = driver->getDriverVersion();
    return ASE_OK;
}

ASIOError ASIOExit()
{
    // Succeeds without a list or a current driver too, so it can be called repeatedly. The driver
    // object is destroyed, and pointers to it become invalid.
    if (CAsioDrivers* list = CAsioDrivers::ProcessWide())
        list->removeCurrentDriver();
    return ASE_OK;
}

ASIOError ASIOStart()
{
    return Forward(&CAsioDriver::start);
}

ASIOError ASIOStop()
{
    return Forward(&CAsioDriver::stop);
}

ASIOError ASIOGetChannels(long* numInputChannels, long* numOutputChannels)
{
    return ForwardOrZero(&CAsioDriver::getChannels, numInputChannels, numOutputChannels);
}

ASIOError ASIOGetLatencies(long* inputLatency, long* outputLatency)
{
    return ForwardOrZero(&CAsioDriver::getLatencies, inputLatency, outputLatency);
}

ASIOError ASIOGetBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    return ForwardOrZero(&CAsioDriver::getBufferSize, minSize, maxSize, preferredSize, granularity);
}

ASIOError ASIOCanSampleRate(ASIOSampleRate sampleRate)
{
    return Forward(&CAsioDriver::canSampleRate, sampleRate);
}

ASIOError ASIOGetSampleRate(ASIOSampleRate* currentRate)
{
    return ForwardOrZero(&CAsioDriver::getSampleRate, currentRate);
}

ASIOError ASIOSetSampleRate(ASIOSampleRate sampleRate)
{
    return Forward(&CAsioDriver::setSampleRate, sampleRate);
}

ASIOError ASIOGetSamplePosition(ASIOSamples* samplePosition, ASIOTimeStamp* timeStamp)
{
    return ForwardOrZero(&CAsioDriver::getSamplePosition, samplePosition, timeStamp);
}

ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info)
{
    if (info == nullptr)
        return ASE_InvalidParameter;
    if (Current() == nullptr)
    {
        // The channel number and direction that the caller filled in stay as they were, as does
        // isActive.
        info->channelGroup = -1;
        info->type = 0;
        CopyAsioText(info->name, sizeof(info->name), "None");
        return ASE_NotPresent;
    }
    return Forward(&CAsioDriver::getChannelInfo, info);
}

ASIOError ASIOCreateBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                            ASIOCallbacks* callbacks)
{
    if (Current() == nullptr)
        return ASE_NotPresent;
    // The buffer records and callbacks are handed over by pointer, unchanged; the driver writes
    // the addresses of the two halves into the records.
    return Forward(&CAsioDriver::createBuffers, bufferInfos, numChannels, bufferSize, callbacks);
}

ASIOError ASIODisposeBuffers()
{
    return Forward(&CAsioDriver::disposeBuffers);
}

ASIOError ASIOControlPanel()
{
    return Forward(&CAsioDriver::controlPanel);
}

ASIOError ASIOOutputReady()
{
    return Forward(&CAsioDriver::outputReady);
}
