#pragma once
// The plug-in's end of the link with its editor process: applies what the editor sends and sends what changed
// in the plug-in since the last poll. It owns no socket and no thread; its caller (the thread that owns the
// link) feeds it checked records and asks it to poll.
//
// The plug-in is the authority: a poll sends every slot whose value as the next block will hold it differs
// from what was last sent, and tells in ack the last record of the editor it had applied before it looked, so
// that the editor can tell an echo of its own older edit from a change of the plug-in's. Every poll that
// sends anything starts with a Values record (empty when no value changed), so that the records after it
// carry that ack too: the current program and its name, the bank after a chunk was read, the texts, the MIDI
// controller bindings and the recorder's state.
//
// The editor's edits apply as the in-process editor's do: values, MIDI requests and notes through the
// editor's hand-over to the blocks; programs, names and chunks as a host's calls make them; texts and module
// streams with the engine held, as a module data load does; the recorder as its button does, with the file
// the editor's dialog chose. While it lives it is the instance's user interface (CLinkMessageUi): the
// instance's message boxes go to the editor process as UiMessage records, after the poll's other records.
// Threads: one at a time (the link's); the audio thread never waits for it.

#include "engine/instance/link/CLinkMessageUi.h"
#include "engine/instance/link/CParameterSlotTable.h"
#include "engine/instance/link/EditorLinkFormat.h"
#include "engine/instance/link/EditorLinkFullState.h"

#include <cstdint>
#include <string>
#include <vector>

class CAEEnv;
class CAudioRecorder;
class CEditorLinkWriter;
struct EditorLinkRecord;

class CPlugInLinkEnd
{
public:
    // Becomes the instance's user interface until it goes.
    explicit CPlugInLinkEnd(CAEEnv& plugIn);
    ~CPlugInLinkEnd();
    CPlugInLinkEnd(const CPlugInLinkEnd&) = delete;
    CPlugInLinkEnd& operator=(const CPlugInLinkEnd&) = delete;

    const editorlink::EngineIdentity& GetIdentity() const { return m_identity; }
    // Takes the values now as the ones the editor has, without sending them (the editor was given them
    // whole).
    void TakeSnapshot();
    // Everything an editor process that starts needs: FullState (bank, program, global settings, host time),
    // then the value every slot holds now, since host automation and MIDI controllers change values without
    // storing them in the bank; taken as what the editor has from then on. False when the state did not fit
    // its record (nothing of it written).
    bool SendFullState(CEditorLinkWriter& writer, const editorlink::HostTime& time);
    // The same with a state captured earlier (on the host's thread); its ack becomes this end's.
    bool SendFullState(CEditorLinkWriter& writer, editorlink::FullState state);
    void OnRecord(const EditorLinkRecord& record);
    // Writes a Values record with every slot that changed since the last poll, then the records of the other
    // changes.
    void Poll(CEditorLinkWriter& writer);
    // Values whose ids named no parameter here, for the link's closing log line.
    int GetUnknownCount() const { return m_unknown; }

private:
    float ValueAsItWillBe(int slot) const;
    // The host's tempo (0: none heard yet) and time signature, as the audio thread last published them.
    void ReadHostTempo(double& bpm, int& numerator, int& denominator) const;
    CAudioRecorder* Recorder() const;
    void ApplyText(const EditorLinkRecord& record);
    void ApplyModuleStream(const EditorLinkRecord& record);
    void ApplyRecorder(const EditorLinkRecord& record);

    CAEEnv& m_plugIn;
    CLinkMessageUi m_ui;
    CParameterSlotTable m_slots;
    editorlink::EngineIdentity m_identity;
    std::vector<float> m_sent;
    std::vector<int> m_sentController;
    // The text parameters' slots, and their texts as last sent.
    std::vector<int> m_textSlots;
    std::vector<std::string> m_sentText;
    int m_sentProgram = -1;
    std::string m_sentName;
    unsigned m_sentChunkReads = 0;
    bool m_sentRecording = false;
    bool m_recorderAnswerDue = false;
    float m_sentRateHz = 0.0f;
    // The host's tempo (0: none heard yet) and time signature as the plug-in's blocks last heard them.
    double m_sentTempoBpm = 0.0;
    int m_sentTimeSigNumerator = 4;
    int m_sentTimeSigDenominator = 4;
    std::uint32_t m_handled = 0; // the last editor record applied
    int m_unknown = 0;
};
