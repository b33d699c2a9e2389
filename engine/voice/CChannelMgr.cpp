#include "engine/voice/CChannelMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"

#include <algorithm>

CChannelMgr::CChannelMgr(CModuleEnv* pEnv) : m_pEnv(pEnv)
{
    m_pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterNotes, 0);
}

CChannelMgr::~CChannelMgr()
{
    m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterNotes);
}

int CChannelMgr::AddChannel(std::unique_ptr<CChannel> pChannel)
{
    if (pChannel == nullptr || m_presentCount == kMaxChannels)
        return -1;
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    const int index = m_presentCount++;
    m_pChannels[index] = std::move(pChannel);
    m_channelCount = m_presentCount;
    return index;
}

CChannel* CChannelMgr::GetChannel(int index) const
{
    return index >= 0 && index < m_presentCount ? m_pChannels[index].get() : nullptr;
}

void CChannelMgr::SetChannelCount(int count)
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    AllNotesOff();
    m_channelCount = m_presentCount == 0 ? 0 : std::clamp(count, 1, m_presentCount);
    // Never above the voices in use, so allocation cannot walk into an empty slot.
    m_cursor = std::clamp(m_cursor, 0, std::max(m_channelCount - 1, 0));
}

int CChannelMgr::NextIndex(int index) const
{
    return index < 0 || index + 1 >= m_channelCount ? 0 : index + 1;
}

CChannel* CChannelMgr::AllocateChannel()
{
    m_cursor = NextIndex(m_cursor);
    for (int tries = 0; tries < m_channelCount; ++tries)
    {
        if (m_pChannels[m_cursor]->IsFree())
            return m_pChannels[m_cursor].get();
        m_cursor = NextIndex(m_cursor);
    }
    // A full turn found every voice busy: the cursor is back at the voice after the one allocated last.
    return m_pChannels[m_cursor].get();
}

void CChannelMgr::NoteOn(int note, int velocity, bool firstNote, int source)
{
    if (IsBlocked() || m_channelCount == 0)
        return;
    CChannel* pChannel = m_channelCount > 1 ? AllocateChannel() : m_pChannels[0].get();
    pChannel->SetNote(note);
    pChannel->ChangeState(CHANNEL_PLAYING);
    pChannel->NoteOn(note, velocity, firstNote, source, m_lastNote);
    m_lastNote = note;
    m_pLastChannel = pChannel;
    UpdateActiveList();
}

void CChannelMgr::NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source)
{
    if (IsBlocked() || m_channelCount == 0)
        return;
    if (m_channelCount > 1)
        NoteOffPolyphonic(note, source);
    else
        NoteOffSingle(note, notesStillHeld, heldNote, heldVelocity, source);
    UpdateActiveList();
}

void CChannelMgr::NoteOffPolyphonic(int note, int source)
{
    for (int i = 0; i < m_channelCount; ++i)
    {
        CChannel* pChannel = m_pChannels[i].get();
        if (pChannel->GetNote() != note || !pChannel->IsPlaying())
            continue;
        pChannel->NoteOff(note, false, 0, 0, source);
        pChannel->SetNote(0);
        if (pChannel->IsPlaying())
            pChannel->ChangeState(CHANNEL_RELEASED);
        return;
    }
    m_pEnv->LogF(false, "CChannelMgr::NoteOff(%d): no channel assigned!", note);
}

void CChannelMgr::NoteOffSingle(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source)
{
    CChannel* pChannel = m_pChannels[0].get();
    if (pChannel->GetNote() != note || !pChannel->IsPlaying())
        return;
    pChannel->NoteOff(note, notesStillHeld, heldNote, heldVelocity, source);
    if (notesStillHeld)
        pChannel->SetNote(heldNote); // legato back to the key still held, without a new attack
    else
        pChannel->ChangeState(CHANNEL_RELEASED);
}

bool CChannelMgr::AllNotesOff()
{
    wxCriticalSectionLocker lock(m_pEnv->GetProgramLock());
    if (IsBlocked())
        return false;
    for (int i = 0; i < m_presentCount; ++i)
    {
        m_pChannels[i]->Reset();
        // The voice's Reset already freed it; the state is set here too for voices that do not.
        if (!m_pChannels[i]->IsFree())
            m_pChannels[i]->ChangeState(CHANNEL_FREE);
    }
    UpdateActiveList();
    return true;
}

void CChannelMgr::OnChannelStateChanged()
{
    UpdateActiveList();
}

bool CChannelMgr::IsWheelActive(const CChannel& channel) const
{
    switch (GetRunMode())
    {
    case RUN_MODE_NOTE_ON:
        return channel.IsPlaying();
    case RUN_MODE_LAST:
        return &channel == m_pLastChannel;
    default:
        return true;
    }
}

void CChannelMgr::UpdateActiveList()
{
    if (IsBlocked())
        return;
    CChannel* pTail = &m_head;
    m_activeCount = 0;
    for (int i = 0; i < m_presentCount; ++i)
    {
        CChannel* pChannel = m_pChannels[i].get();
        if (pChannel->IsFree())
        {
            // A voice leaving the list keeps its next link: it may end inside its own Process, and the
            // block's walk goes on from it to the voices after it.
            pChannel->SetActive(false);
            continue;
        }
        pTail->SetNext(pChannel);
        pTail = pChannel;
        ++m_activeCount;
        pChannel->SetActive(IsWheelActive(*pChannel));
    }
    pTail->SetNext(nullptr);
}

void CChannelMgr::ProcessActiveChannels()
{
    if (IsBlocked())
        return;
    // Up to kGroupSize voices at a time where they can: the filters of all of them then run side by side.
    // A voice that ends during its tick leaves the list, but its link still leads on to the voice after it.
    CChannel* pChannel = m_head.GetNext();
    while (pChannel != nullptr)
    {
        CChannel* group[CChannel::kGroupSize] = {pChannel};
        int count = 1;
        while (m_voicesInGroups && count < CChannel::kGroupSize && group[count - 1]->GetNext() != nullptr)
        {
            group[count] = group[count - 1]->GetNext();
            ++count;
        }
        const int rendered = count > 1 ? pChannel->ProcessGroup(group, count) : 0;
        if (rendered > 1)
        {
            pChannel = group[rendered - 1]->GetNext();
            continue;
        }
        pChannel->Process();
        pChannel = pChannel->GetNext();
    }
}
