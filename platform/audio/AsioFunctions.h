#pragma once
// The host's calls to the current driver of the process-wide driver list (CAsioDrivers::ProcessWide).
// Without a loaded driver each gives ASE_NotPresent and leaves the defaults a host reads: counts and sizes
// 0, a channel's group -1, its type 0 and its name "None". Main thread, except ASIOOutputReady and
// ASIOGetSamplePosition, which the host's audio thread may call while the driver runs.

#include "platform/audio/AsioAbi.h"

// Initialises the current driver. info gets "No ASIO Driver" and version 0 first; on success the driver's
// name and version and the error text "No ASIO Driver Error". A refusing driver leaves its reason in
// info->errorMessage and is removed; the answer is then ASE_NotPresent.
asio::ASIOError ASIOInit(asio::ASIODriverInfo* info);
// Removes the current driver.
asio::ASIOError ASIOExit();
asio::ASIOError ASIOStart();
asio::ASIOError ASIOStop();
asio::ASIOError ASIOGetChannels(long* numInputChannels, long* numOutputChannels);
asio::ASIOError ASIOGetLatencies(long* inputLatency, long* outputLatency);
asio::ASIOError ASIOGetBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity);
asio::ASIOError ASIOCanSampleRate(asio::ASIOSampleRate sampleRate);
asio::ASIOError ASIOGetSampleRate(asio::ASIOSampleRate* currentRate);
asio::ASIOError ASIOSetSampleRate(asio::ASIOSampleRate sampleRate);
asio::ASIOError ASIOGetSamplePosition(asio::ASIOSamples* samplePosition, asio::ASIOTimeStamp* timeStamp);
asio::ASIOError ASIOGetChannelInfo(asio::ASIOChannelInfo* info);
asio::ASIOError ASIOCreateBuffers(asio::ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                  asio::ASIOCallbacks* callbacks);
asio::ASIOError ASIODisposeBuffers();
asio::ASIOError ASIOControlPanel();
asio::ASIOError ASIOOutputReady();
