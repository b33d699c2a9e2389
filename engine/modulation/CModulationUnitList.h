#pragma once
// The five free (matrix) modulation units of an instrument, through which at most one of them drives a
// target at a time. Owned by the plug-in object; each unit appends itself when it is built and keeps a
// pointer to the list. The units are not owned. Built on the host thread, then only read.

#include <vector>

class CModulationTargetMgr;
class CModulationUnit;

class CModulationUnitList
{
public:
    void Add(CModulationUnit* pUnit);
    // Every active unit but pExcept that aims at target id of the manager gives it up (its target becomes
    // " --- ").
    void DisableSameTarget(const CModulationTargetMgr* pTargetMgr, int id,
                           const CModulationUnit* pExcept) const;

    int GetCount() const { return static_cast<int>(m_units.size()); }
    CModulationUnit* Get(int index) const
    {
        return index >= 0 && index < GetCount() ? m_units[static_cast<std::size_t>(index)] : nullptr;
    }

private:
    std::vector<CModulationUnit*> m_units;
};
