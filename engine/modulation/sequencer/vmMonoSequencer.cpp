/*
 * Compiles the steps, the settings and the tempo into one list of timed events, which the voice
 * senders and the optional mono sender play. A data or tempo change reaches OnEvent, which
 * rebuilds the whole list; running senders keep their position and go on in the new list, because
 * they all point at m_events. With a mono sender, MIDI notes and the scheduler's ticks are passed
 * on to it, while the voice senders are handed out by CreateChannel and driven by their users.
 * File and clipboard transfers treat the sequencer and its data as one set.
 */
#include "engine/modulation/sequencer/vmMonoSequencer.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/events/CSynchronizer.h"
#include "engine/core/events/vmEventIds.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CModuleDataIO.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/modulation/sequencer/vmMonoSeqSimpleData.h"
#include "engine/modulation/vmModulationTempo.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kHelpLinkKind = 14;
constexpr int kHelpLinkRow = 2000;
constexpr int kDataRow = 100;
const CLayoutRow kLayout[] = {
    {kHelpLinkRow, 0, 0, kHelpLinkKind, 0.0f}, {kDataRow, 0, 0, 0, 0.0f}, LAYOUT_END_ALL};
const CValueTableRow kTypeTable[] = {{"Simple", "", 1}, VALUE_TABLE_END};

// Steps per beat of a "Resolution" value; a value that is none of 1/8, 1/16, 1/32 counts as 1/32.
int StepsPerBeat(float resolution)
{
    // A beat is a quarter note, so 1/8 gives 2 steps, 1/16 gives 4 and 1/32 gives 8. The finite
    // test comes first because converting NaN to int is undefined.
    const int value = std::isfinite(resolution) ? static_cast<int>(resolution) : 32;
    return value == 8 || value == 16 || value == 32 ? value / 4 : 8;
}
} // namespace

vmMonoSequencer::vmMonoSequencer(CModuleEnv* pEnv, int containerId, const std::string& name, bool mono)
    : CParamContainer(pEnv, containerId, name, kLayout), m_pEnv(pEnv),
      m_pData(new vmMonoSeqSimpleData(pEnv, containerId + 1)), m_events(1)
{
    // CreateChannel stops at this same limit, so adding a sender never moves the vector's storage.
    m_voiceSenders.reserve(kMaxVoiceSenders);
    m_pData->AddListener(this, -1);
    pEnv->GetSync()->GetEvents().AddListener(this, -1);
    if (mono)
    {
        pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
        pEnv->GetScheduler()->AddSchedulable(this, kSchedRate1Ms, true);
        m_pMonoSender = std::make_unique<CTriggerSender>(pEnv, &m_events);
    }
    new CParameter(this, PAR_STORE_PROGRAM, 0, kTypeId, "Type", 1.0f, kTypeTable);
    // The data filled its steps before this object was listening, so the first list has to be
    // compiled here; until then the senders have no events to play.
    CompileSteps();
}

vmMonoSequencer::~vmMonoSequencer()
{
    // The callbacks use the senders and the list, so they are unhooked before those members are
    // destroyed.
    m_pEnv->GetSync()->GetEvents().RemoveListener(this);
    m_pEnv->GetScheduler()->RemoveSchedulable(this);
    if (m_pMonoSender != nullptr)
        m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
}

CTriggerSender* vmMonoSequencer::CreateChannel()
{
    // The sequencer keeps ownership of the sender; the caller gets a plain pointer, or null once
    // the limit is reached.
    if (static_cast<int>(m_voiceSenders.size()) >= kMaxVoiceSenders)
        return nullptr;
    m_voiceSenders.push_back(std::make_unique<CTriggerSender>(m_pEnv, &m_events));
    return m_voiceSenders.back().get();
}

CTriggerSender* vmMonoSequencer::GetVoiceSender(int voice) const
{
    return voice >= 0 && voice < static_cast<int>(m_voiceSenders.size()) ? m_voiceSenders[voice].get()
                                                                         : nullptr;
}

int vmMonoSequencer::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (event != kEventSequencerDataChanged && event != kEventTempoChanged)
        return 0;
    CompileSteps();
    return 1;
}

void vmMonoSequencer::CompileSteps()
{
    // Under the program lock: no block reads the list while it is published, and compiles from the GUI
    // and from the audio thread (tempo changes) never write the back copy at once.
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    // Old entries beyond the new count may remain in this copy; count keeps the senders from
    // reaching them.
    CTriggerEventBlock& list = *m_events.BackLocked();
    list.sensitivity = std::clamp(m_pData->GetValue(vmMonoSeqSimpleData::kSenseId), 0.0f, 1.0f);
    const double tempo = ModulationTempo(m_pEnv->GetSync());
    // At 120 beats per minute and 1/16, 60000 / (4 * 120) gives 125 ms.
    const float stepMs = static_cast<float>(
        60000.0 / (StepsPerBeat(m_pData->GetValue(vmMonoSeqSimpleData::kResolutionId)) * tempo));
    const float lengthValue = m_pData->GetValue(vmMonoSeqSimpleData::kLengthId);
    const int length = std::isfinite(lengthValue)
                           ? std::clamp(static_cast<int>(lengthValue), 1, vmMonoSeqSimpleData::kStepCount)
                           : vmMonoSeqSimpleData::kStepCount;
    const float duration = m_pData->GetValue(vmMonoSeqSimpleData::kDurationId);
    float t = 0.0f;
    int i = 0;
    for (int j = 0; j < length; ++j)
    {
        const float v = m_pData->GetStep(j);
        // The last step sees a rest after it, so its note is closed within the sequence even when
        // looping.
        const float next = j + 1 < length ? m_pData->GetStep(j + 1) : 0.0f;
        // The note-off is left to the last tie of a run, and Duration then shortens only that
        // step: steps 0.8, -1, 0 at 125 ms and Duration 0.5 give a note-on at 0 and a note-off at
        // 187.5. At Duration 1 the note-off shares its time with the next note-on and must stand
        // before it, or the sender would drop that note-on as a repeat.
        if (v > 0.0f)
        {
            list.events[i++] = {CTriggerEvent::kNoteOn, t, v, -1};
            if (next != vmMonoSeqSimpleData::kTie)
                list.events[i++] = {CTriggerEvent::kNoteOff, t + stepMs * duration, 0.0f, -1};
        }
        else if (v == vmMonoSeqSimpleData::kTie && next != vmMonoSeqSimpleData::kTie)
            list.events[i++] = {CTriggerEvent::kNoteOff, t + stepMs * duration, 0.0f, -1};
        t += stepMs;
    }
    // The jump's time and length are both the full sequence, 2000 ms for 16 steps of 125 ms, so
    // trailing rests count in the loop. The end event does not wait for them.
    if (static_cast<int>(m_pData->GetValue(vmMonoSeqSimpleData::kModeId)) == vmMonoSeqSimpleData::kModeLoop)
        list.events[i++] = {CTriggerEvent::kJump, t, t, 0};
    else
        list.events[i++] = {CTriggerEvent::kEnd, 0.0f, 0.0f, -1};
    list.count = i;
    m_events.PublishLocked();
}

void vmMonoSequencer::Tick(int /*rateCode*/)
{
    if (m_pMonoSender != nullptr)
        m_pMonoSender->Tick();
}

void vmMonoSequencer::NoteOn(int /*note*/, int velocity, bool /*firstNote*/, int /*source*/)
{
    // Velocity 127 becomes 1.0 and 64 about 0.504.
    if (m_pMonoSender != nullptr)
        m_pMonoSender->NoteOn(static_cast<float>(static_cast<signed char>(velocity)) / 127.0f);
}

void vmMonoSequencer::NoteOff(int, bool notesStillHeld, int, int, int)
{
    if (m_pMonoSender != nullptr)
        m_pMonoSender->NoteOff(notesStillHeld);
}

bool vmMonoSequencer::AllNotesOff()
{
    if (m_pMonoSender != nullptr)
        m_pMonoSender->Stop();
    return true;
}

namespace
{
// The sequencer's own parameters under "ME" and its steps under "SDAT".
struct SequencerData
{
    explicit SequencerData(vmMonoSequencer* pSequencer) : set(pSequencer->GetEnv())
    {
        set.AddParamContainer("ME", pSequencer);
        set.AddParamContainer("SDAT", pSequencer->GetData());
    }
    // The returned object is given the address of set, so this SequencerData must stay alive until
    // the transfer is done.
    CModuleDataIO IO(vmMonoSequencer* pSequencer)
    {
        return CModuleDataIO(
            pSequencer->GetEnv(), &set,
            {vmMonoSequencer::kDataFormat, "Data not suitable for this sequencer", "Sequencer Error"});
    }
    CParameterSet set;
};
} // namespace

bool vmMonoSequencer::ReadFile()
{
    SequencerData data(this);
    return data.IO(this).Read();
}

bool vmMonoSequencer::WriteFile()
{
    SequencerData data(this);
    return data.IO(this).Write();
}

// The clipboard uses the same set and format code as the files, so the steps travel with the
// parameters.
bool vmMonoSequencer::Copy()
{
    SequencerData data(this);
    return data.IO(this).Copy();
}

bool vmMonoSequencer::Paste()
{
    SequencerData data(this);
    return data.IO(this).Paste();
}
