#pragma once
// The program name the editor's name field holds while the user types: remembered with the program it was
// typed for, and committed to that program when the field loses the focus, when the panel goes, and before
// every program change. The program manager announces a change (event 1005) on the thread that makes it,
// possibly a host thread while the GUI thread types, so the pending name lives behind a lock and is committed
// from there: a name typed and not yet committed is never lost to a change of program, nor given to the
// program that comes next. Changes and renames (events 1006, 1007) only raise a flag that the editor's timer
// takes on the GUI thread, where the field is refilled.
//
// Registered with the program manager for its whole life; Edit on the GUI thread, the rest on any thread.

#include "engine/core/events/vmEventListener.h"

#include <atomic>
#include <mutex>
#include <string>

class CProgramMgr;

class CProgramNameEdit : public vmEventListener
{
public:
    explicit CProgramNameEdit(CProgramMgr* pProgramMgr);
    ~CProgramNameEdit() override;
    CProgramNameEdit(const CProgramNameEdit&) = delete;
    CProgramNameEdit& operator=(const CProgramNameEdit&) = delete;

    // The field's text changed: pending for the current program.
    void Edit(const std::string& text);
    // The pending name goes to the program it was typed for, while that one is current; true when renamed.
    bool Commit();
    // The field was refilled from the program: nothing is pending.
    void Discard();
    bool IsModified() const;

    // 1005: commits. 1006, 1007: the field is to be refilled at the next tick.
    int OnEvent(int event, int value, void* sender) override;
    // True once after a program change or rename (GUI thread, the editor's timer).
    bool TakeRefresh() { return m_refreshPending.exchange(false); }
    // The current program's name, as the field shows it.
    std::string GetCurrentName() const;

private:
    CProgramMgr* m_pProgramMgr;
    mutable std::mutex m_lock;
    std::string m_text;
    int m_index = -1;
    bool m_modified = false;
    // Counts edits, so a commit clears only the edit it committed.
    unsigned m_editCount = 0;
    std::atomic<bool> m_refreshPending{true};
};
