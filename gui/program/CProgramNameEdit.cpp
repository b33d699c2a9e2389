#include "gui/program/CProgramNameEdit.h"

#include "engine/core/events/vmEventIds.h"
#include "engine/core/programs/CProgramMgr.h"

CProgramNameEdit::CProgramNameEdit(CProgramMgr* pProgramMgr) : m_pProgramMgr(pProgramMgr)
{
    m_pProgramMgr->AddListener(this, -1);
}

CProgramNameEdit::~CProgramNameEdit()
{
    // Once the removal returns no host thread calls in any more (it waits for an announcement in progress);
    // what is still pending is committed from here.
    m_pProgramMgr->RemoveListener(this);
    Commit();
}

void CProgramNameEdit::Edit(const std::string& text)
{
    const int index = m_pProgramMgr->GetCurProgram();
    std::lock_guard<std::mutex> lock(m_lock);
    m_text = text;
    m_index = index;
    m_modified = true;
    ++m_editCount;
}

bool CProgramNameEdit::Commit()
{
    std::string text;
    int index = -1;
    unsigned edit = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_modified)
            return false;
        text = m_text;
        index = m_index;
        edit = m_editCount;
    }
    // Outside the lock, which the manager's change announcement takes inside the manager's own lock. The name
    // stays pending until it is in: a change that slips in before the rename commits it from there.
    const bool renamed = m_pProgramMgr->SetProgramNameIfCurrent(index, text);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_editCount == edit)
        m_modified = false;
    return renamed;
}

void CProgramNameEdit::Discard()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_modified = false;
    m_text.clear();
}

bool CProgramNameEdit::IsModified() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_modified;
}

int CProgramNameEdit::OnEvent(int event, int /*value*/, void* /*sender*/)
{
    if (event == kEventProgramChanging)
        Commit();
    else if (event == kEventProgramChanged || event == kEventProgramRenamed)
        m_refreshPending = true;
    return 0;
}

std::string CProgramNameEdit::GetCurrentName() const
{
    return m_pProgramMgr->GetProgramName(-1);
}
