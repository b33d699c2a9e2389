#pragma once
// Something the editor's 100 ms timer calls on the GUI thread: the editor frame (it drags its floating frames
// along), curve displays, animated controls. Registers with its environment for its whole life.

class CGuiServices;

class CGuiIdleEventListener
{
public:
    // Appends itself to the environment's idle list unless already there; a null environment registers
    // nothing.
    explicit CGuiIdleEventListener(CGuiServices* pGuiEnv);
    virtual ~CGuiIdleEventListener();
    CGuiIdleEventListener(const CGuiIdleEventListener&) = delete;
    CGuiIdleEventListener& operator=(const CGuiIdleEventListener&) = delete;

    virtual void OnIdle() = 0;

protected:
    // Off the timer for good: for a window whose toolkit object may outlive the environment.
    void StopIdle();

    CGuiServices* m_pIdleGuiEnv;
};
