#pragma once
// The plug-in's whole state as an editor process receives it when it starts (the FullState record: current
// program, host time, ack, bank chunk, global settings stream), and the host's time the editor's instance
// answers its time questions with (the fields FullState shares with the HostTime record).

#include "engine/instance/link/EditorLinkSession.h"

#include <cstdint>

class CAEEnv;
class CEditorLinkPayload;
class CEditorLinkWriter;
struct EditorLinkRecord;

namespace editorlink
{
struct HostTime
{
    float sampleRate = 44100.0f;
    double tempo = 120.0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::uint32_t flags = 0; // the host's VstTimeInfo flags
};

// The HostTime fields, in the order both records hold them.
void PutHostTime(CEditorLinkWriter& writer, const HostTime& time);
HostTime TakeHostTime(CEditorLinkPayload& in);

// The plug-in's instance as a FullState holds it; ack: the last editor record it applied. The thread a host
// calls getChunk on.
FullState CaptureFullState(CAEEnv& plugIn, const HostTime& time, std::uint32_t ack);
// One FullState record of the plug-in's instance. False when the state is larger than the record may be
// (nothing written).
bool WriteFullState(CEditorLinkWriter& writer, CAEEnv& plugIn, const HostTime& time, std::uint32_t ack);
// Applies a checked FullState record to the editor's instance: the sample rate, the bank, the current
// program, the global settings. time gets the record's host time. False when the bank could not be read
// (the instance keeps its own programs; the rest still applies).
bool ApplyFullState(const EditorLinkRecord& record, CAEEnv& mirror, HostTime& time);
} // namespace editorlink
