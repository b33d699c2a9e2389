/*
 * Keeps the program names and the current index, and tells listeners about selection and renaming.
 * Selecting clears the dirty mark, renaming sets it. The chunk operations produce and read
 * nothing; only the header bytes are stored.
 */
#include "engine/core/CProgramMgr.h"

#include "engine/core/CAEEnv.h"
#include "engine/core/vmEventIds.h"

#include <string>

// Names start as their index: three programs are "0", "1" and "2".
CProgramMgr::CProgramMgr(CAEEnv* pEnv, int programCount, int version) : m_pEnv(pEnv), m_version(version)
{
    for (int i = 0; i < programCount; ++i)
        m_names.push_back(std::to_string(i));
}

bool CProgramMgr::SetCurProgram(int index)
{
    // Selecting the current program again succeeds without events; -1 before any selection gives
    // false.
    if (index == m_curProgram)
        return index >= 0;
    m_pEnv->LogF(false, "CProgramMgr::SetCurProgram(%d) 1", index);
    const bool selected = index >= 0 && index < GetProgramCount();
    if (selected)
    {
        // Sent while the old index is still current; it is -1 on the first selection.
        Notify(kEventProgramChanging, m_curProgram, nullptr);
        m_curProgram = index;
        Notify(kEventProgramChanged, index, nullptr);
        // Comes after both events, so a dirty mark set by a listener during them is cleared too.
        SetDirty(false);
    }
    m_pEnv->LogF(false, "CProgramMgr::SetCurProgram(%d) ok", index);
    return selected;
}

std::string CProgramMgr::GetProgramName(int index) const
{
    if (index >= 0 && index < GetProgramCount())
        return m_names[static_cast<std::size_t>(index)];
    if (index < 0 && m_curProgram >= 0)
        return m_names[static_cast<std::size_t>(m_curProgram)];
    return "";
}

void CProgramMgr::SetProgramName(const std::string& name)
{
    if (m_curProgram < 0)
        return;
    m_names[static_cast<std::size_t>(m_curProgram)] = name;
    SetDirty(true);
    Notify(kEventProgramRenamed, m_curProgram, nullptr);
}

void CProgramMgr::SetDirty(bool dirty)
{
    if (dirty != m_dirty)
        m_pEnv->LogF(false, "CProgramMgr::SetDirty(%d)", dirty ? 1 : 0);
    m_dirty = dirty;
}

bool CProgramMgr::ReadZippedBuffer(const std::uint8_t* /*pBytes*/, long long /*size*/, bool /*isPreset*/)
{
    return false;
}

bool CProgramMgr::GetChunk(std::vector<std::uint8_t>& chunk, bool /*isPreset*/)
{
    chunk.clear();
    return false;
}

void CProgramMgr::SetChunkHeader(const std::uint8_t* pBytes, int size)
{
    if (pBytes == nullptr || size <= 0)
        m_chunkHeader.clear();
    else
        m_chunkHeader.assign(pBytes, pBytes + size);
}
