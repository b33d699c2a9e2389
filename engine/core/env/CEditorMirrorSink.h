#pragma once
// What an instance that mirrors another one (the editor process's copy of the plug-in's instance) reports of
// the edits its editor makes, so that they reach the instance the host plays. Every other instance has none:
// CModuleEnv::GetMirrorSink answers null there, and each place that reports checks for it and goes on as
// before.
//
// Each call comes after the mirror made the change itself, so its editor shows it at once. Threads: the
// mirror's only thread (its editor's); OnValueStored from wherever a value is stored, which in the mirror is
// that thread too, since the mirror renders nothing.

#include "engine/core/env/CModuleEnv.h"

#include <cstdint>
#include <vector>

class CParameter;
class CProgram;

class CEditorMirrorSink
{
public:
    virtual ~CEditorMirrorSink() = default;

    // A value or text was stored (by the editor, a buddy, or anything else); markDirty as the store had it.
    // For a module's object (a streamable parameter) also when the editor changed it in place.
    virtual void OnValueStored(const CParameter& parameter, bool markDirty) = 0;
    // The editor set or reset a parameter: the values it caused should go out together now.
    virtual void OnEditorValue(const CParameter& parameter) = 0;
    virtual void OnMidiRequest(const CParameter& parameter, CModuleEnv::EMidiRequest request) = 0;
    virtual void OnProgramSelected(int program) = 0;
    // The editor loaded a bank or preset from a file or the clipboard, and the mirror applied it.
    virtual void OnChunkLoaded(const std::vector<std::uint8_t>& chunk, bool isPreset) = 0;
    // A module's data file or paste wrote these values.
    virtual void OnModuleDataLoaded(const CProgram& data) = 0;
    // The editor's keyboard played a note. In the mirror it goes only here: the mirror plays nothing.
    virtual void OnNote(bool on, int note, int velocity) = 0;
    // The editor's record button was pressed. In the mirror it goes only here: the plug-in records.
    virtual void OnRecorderToggle() = 0;
    // The recorder of the instance the host plays runs (what the record button's light shows in the mirror).
    virtual bool IsPlugInRecording() const { return false; }
};
