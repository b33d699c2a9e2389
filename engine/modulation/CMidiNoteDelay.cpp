/*
 * Delays note messages by queueing them in a linked list and passing them on once a millisecond
 * clock, advanced by Tick, reaches their due time. Each node of the fixed pool is either in the
 * free list or in the pending list between m_pHead and m_pTail, and moves between them without
 * allocation. With a delay of 0 the note methods skip the queue and call the listeners directly.
 */
#include "engine/modulation/CMidiNoteDelay.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CScheduler.h"

CMidiNoteDelay::CMidiNoteDelay(CModuleEnv* pEnv, int rateCode, bool forwardAllNotesOff)
    : m_pEnv(pEnv), m_forwardAllNotesOff(forwardAllNotesOff)
{
    // Chains the whole pool into the free list; the first node gets the null m_pFree as its
    // successor and so ends the chain.
    for (Node& node : m_pool)
    {
        node.pNext = m_pFree;
        m_pFree = &node;
    }
    // Without a scheduler entry the clock stands still unless the owner calls Tick itself.
    if (rateCode != kSchedRateNone && m_pEnv != nullptr && m_pEnv->GetScheduler() != nullptr)
        m_pEnv->GetScheduler()->AddSchedulable(this, rateCode, true);
}

CMidiNoteDelay::~CMidiNoteDelay()
{
    // A destroyed delay must never be ticked, also when it dies on another thread while blocks run.
    if (GetScheduler() != nullptr)
        GetScheduler()->RemoveSchedulable(this);
}

void CMidiNoteDelay::AddListener(CMidiControllable* pListener)
{
    m_listeners.Add(pListener);
}

void CMidiNoteDelay::Queue(int kind, int note, int second, int third, int fourth, int source)
{
    if (m_pFree == nullptr)
    {
        ++m_droppedCount;
        if (m_droppedCount == 1 && m_pEnv != nullptr)
            m_pEnv->Log("CMidiNoteDelay::Queue() pool full, note dropped");
        return;
    }
    // Due times count from the clock's last tick: at 100 ms with a delay of 25 the message is due
    // at 125, and with ticks 10 ms apart it leaves at 130. The byte fields hold 0..255, which
    // covers the MIDI range of 0..127.
    Node* pNode = m_pFree;
    m_pFree = pNode->pNext;
    *pNode = Node{nullptr,
                  m_nowMs + m_delayMs,
                  kind,
                  static_cast<std::uint8_t>(note),
                  static_cast<std::uint8_t>(second),
                  static_cast<std::uint8_t>(third),
                  static_cast<std::uint8_t>(fourth),
                  static_cast<std::uint8_t>(source)};
    if (m_pTail != nullptr)
        m_pTail->pNext = pNode;
    else
        m_pHead = pNode;
    m_pTail = pNode;
    ++m_pendingCount;
}

void CMidiNoteDelay::NoteOn(int note, int velocity, bool firstNote, int source)
{
    if (m_delayMs == 0)
    {
        for (int i = 0; CMidiControllable* pListener = m_listeners.Get(i); ++i)
            pListener->NoteOn(note, velocity, firstNote, kMidiSourceNoteDelay);
        return;
    }
    Queue(kKindNoteOn, note, 0, velocity, firstNote ? 1 : 0, source);
}

void CMidiNoteDelay::NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity,
                             int source)
{
    if (m_delayMs == 0)
    {
        for (int i = 0; CMidiControllable* pListener = m_listeners.Get(i); ++i)
            pListener->NoteOff(note, notesStillHeld, lastHeldNote, lastHeldVelocity, kMidiSourceNoteDelay);
        return;
    }
    Queue(kKindNoteOff, note, lastHeldNote, lastHeldVelocity, notesStillHeld ? 1 : 0, source);
}

void CMidiNoteDelay::Release(const Node& node)
{
    for (int i = 0; CMidiControllable* pListener = m_listeners.Get(i); ++i)
    {
        if (node.kind == kKindNoteOn)
            pListener->NoteOn(node.note, node.third, node.fourth != 0, kMidiSourceNoteDelay);
        else
            pListener->NoteOff(node.note, node.fourth != 0, node.second, node.third, kMidiSourceNoteDelay);
    }
}

void CMidiNoteDelay::ReleaseFront()
{
    // Unlinked and back in the pool before the listeners hear it: a listener may queue or drop notes.
    Node* pNode = m_pHead;
    const Node message = *pNode;
    m_pHead = pNode->pNext;
    // A tail left pointing at the freed node would make the next Queue link its message behind a
    // node that is no longer pending.
    if (m_pHead == nullptr)
        m_pTail = nullptr;
    pNode->pNext = m_pFree;
    m_pFree = pNode;
    --m_pendingCount;
    Release(message);
}

void CMidiNoteDelay::Tick(int /*rateCode*/)
{
    m_nowMs += GetIntervalMs();
    // Only the front is tested, so a message queued after the delay was shortened still waits for
    // those ahead of it. A listener that queues a note here cannot prolong the loop: a queued
    // message has a delay of at least 1 ms and is due after m_nowMs.
    while (m_pHead != nullptr && m_nowMs >= m_pHead->dueMs)
        ReleaseFront();
}

void CMidiNoteDelay::DropAll()
{
    while (m_pHead != nullptr)
    {
        Node* pNode = m_pHead;
        m_pHead = pNode->pNext;
        pNode->pNext = m_pFree;
        m_pFree = pNode;
    }
    m_pTail = nullptr;
    m_pendingCount = 0;
}

bool CMidiNoteDelay::AllNotesOff()
{
    if (m_forwardAllNotesOff)
    {
        for (int i = 0; CMidiControllable* pListener = m_listeners.Get(i); ++i)
            pListener->AllNotesOff();
    }
    // Dropping comes after forwarding, so notes that a listener queues here in response are
    // discarded too.
    DropAll();
    return true;
}
