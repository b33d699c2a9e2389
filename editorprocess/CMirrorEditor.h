#pragma once
// The editor process: one instance of the engine that renders nothing (the mirror of the plug-in's instance),
// its ordinary editor opened into the host's X11 window, and the link to the plug-in that keeps both in step.
//
// What it does with the plug-in's records: Hello (the reader checks it against the mirror's own engine),
// FullState and HostTime (the mirror takes the plug-in's state and time), Values and the plug-in's other
// changes (applied to the mirror by its link end), UiMessage (shown as the editor's own message boxes),
// OpenEditor (the editor opens into the given window; Opened with its rectangle or OpenFailed with the
// reason goes back), HostKey (the editor gets the key; KeyAnswer says whether it took it), CloseEditor (the
// editor closes, the process ends with 0), Quit (ends at once with 0).
// What goes out: the mirror's values at once after each edit of the editor and at each 100 ms tick, and the
// host's beginEdit, automate and endEdit as the editor calls them, at once.
//
// The process ends at the end of the link (0), at a broken link (1, one line on standard error), and with its
// parent (the kernel's parent-death signal, set by main). It ends without tearing the instance down: the
// plug-in keeps the state and its files, and the instance's global settings file is the plug-in's to write.
//
// Threads: the main thread (the toolkit's); the engine's own threads do not call in.

#include "platform/vst/VstAbi.h"

#include <wx/timer.h>

#include <memory>
#include <string>

class CEditorProcessLink;
class CMirrorLinkEnd;
class CPlugIn;
struct EditorLinkRecord;

class CMirrorEditor : public wxTimer
{
public:
    static constexpr int kFlushPeriodMs = 100;

    // Starts the toolkit, builds the mirror and serves the link on descriptor fd until it ends; the process's
    // exit code.
    static int Run(int fd);

    ~CMirrorEditor() override;
    CMirrorEditor(const CMirrorEditor&) = delete;
    CMirrorEditor& operator=(const CMirrorEditor&) = delete;

    // The 100 ms tick.
    void Notify() override;

private:
    CMirrorEditor() = default;
    bool Build(int fd, std::string& reason);
    void OnRecord(const EditorLinkRecord& record);
    void OpenEditor(const EditorLinkRecord& record);
    // A key the host passed to the plug-in's editor: given to the editor, and whether it took it answered.
    void AnswerHostKey(const EditorLinkRecord& record);
    // Sends the mirror's values stored since the last flush, and whatever else waits.
    void Flush();
    // A flush right after the event that edited, once however many edits it made.
    void FlushSoon();
    [[noreturn]] void EndProcess(int exitCode, const std::string& line);

    static vst::intptr HostCallback(vst::AEffect* effect, vst::int32 opcode, vst::int32 index,
                                    vst::intptr value, void* ptr, float option);
    vst::intptr OnHostCall(vst::int32 opcode, vst::int32 index, float option);

    CPlugIn* m_pMirror = nullptr; // never deleted: the process ends with it
    std::unique_ptr<CMirrorLinkEnd> m_pLinkEnd;
    std::unique_ptr<CEditorProcessLink> m_pLink;
    vst::VstTimeInfo m_timeInfo{};
    bool m_flushPosted = false;
    // Nothing of the mirror goes out before it holds the plug-in's state: its own defaults would overwrite
    // the plug-in's.
    bool m_hasState = false;
};
