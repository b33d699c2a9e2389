#pragma once
// The recorder as the user meets it: the record button of the program window starts and stops it (until
// the editor exists, callers reach it through CPlugIn::GetRecorder). A start with a file name records from
// the next tick; a start without one asks for the file in a save dialog, proposing the current program's
// name, and then waits for the first tick that is not silent. When a recording cannot start, or ends before
// Stop (a failed write, the size limit, a sample-rate change, a writer that fell behind), the user is told
// through the instance's message box, and the log says the same.
//
// Owned by the plug-in object. Threads: everything on the GUI thread, except what vmWavOutputStream lets
// the audio thread call. Idle runs from the editor's timer.

#include "engine/voice/recorder/vmWavOutputStream.h"

#include <string>

class CAudioRecorder : public vmWavOutputStream
{
public:
    static constexpr const char* kDialogTitle = "Specify audio recorder output file";
    static constexpr const char* kExtension = ".WAV";

    explicit CAudioRecorder(CModuleEnv* pEnv);

    // Ignored (false) while a recording runs; one that has ended by itself is collected first. False when no
    // recording started: the dialog was cancelled, or the file could not be created (the user has been told).
    bool Start(const std::string& fileName);
    // Start with a file chosen already (in another process's dialog): waitForSound as a dialog's start has
    // it.
    bool StartFile(const std::string& path, bool waitForSound);
    // Ends the recording and returns at once: the writer finishes the file meanwhile (IsFinishing), and Idle
    // collects it and tells the user when it ended early. False when nothing was recording, or the recording
    // had already ended early (collected now, and the user told why).
    bool Stop();
    // The record button: stops a recording, or starts one through the dialog with the program's name.
    void ToggleRecording(const std::string& programName);
    // Collects a recording that ended by itself and tells the user why.
    void Idle();
    // Recording (a recording that has ended by itself counts until Idle or Stop collects it); not while the
    // writer finishes a stopped recording's file.
    bool IsRecording() const { return IsOpen() && !IsStopRequested(); }

    void SetProposedName(const std::string& name) { m_proposedName = name; }
    // What the dialog proposes: the proposed name (else the product name), made safe, with the extension.
    std::string GetProposedFileName() const;
    // One file name from any text: path separators and characters file systems refuse become '_', leading
    // dots and surrounding blanks go, and the length stays well within a file name's limit.
    static std::string SanitiseFileName(const std::string& name);

private:
    // Tells the user how a recording ended when that was not by Stop; true when it was.
    bool Report(EOutcome outcome);
    void TellUser(const std::string& text, bool isError);

    std::string m_proposedName;
};
