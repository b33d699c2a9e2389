/*
 * Holds a named group of parameters, looks them up by id or position, and ties the group to a
 * manager. Construction or AttachToEnvironment joins the manager once; from then on AddParameter
 * passes on parameters that qualify for registration. Value changes made here go through the
 * parameters' own setters, so their notifications run as usual. The destructor leaves the manager
 * first and then deletes the parameters.
 */
#include "engine/core/params/CParamContainer.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"

#include <cstdint>
#include <cstdio>

// The top byte of the parent is dropped, so parent 258 (0x0102) with index 3 gives 0x010203 =
// 66051. The index is added unmasked: 256 or more would carry into the parent's part.
int MakeContainerId(int parentId, int index)
{
    // In unsigned arithmetic: a 24-bit parent times 256 does not fit a signed int.
    const std::uint32_t id =
        static_cast<std::uint32_t>(parentId & 0xFFFFFF) * 256u + static_cast<std::uint32_t>(index);
    return static_cast<int>(id);
}

CParamContainer::CParamContainer(CModuleEnv* pEnv, int id, const std::string& name, const CLayoutRow* pLayout,
                                 CParamContainerMgr* pMgr)
    : CGuiControlFactory(pLayout), m_name(name), m_id(id), m_pEnv(pEnv)
{
    // m_pMgr stays null on this path, which makes AddParameter skip registration and the
    // destructor skip removal.
    if (id == -1)
        return;
    if (pMgr == nullptr && pEnv != nullptr)
        pMgr = pEnv->GetParamContainerMgr();
    if (pMgr != nullptr)
    {
        m_pMgr = pMgr;
        pMgr->AddParamContainer(this);
    }
}

CParamContainer::~CParamContainer()
{
    // Deleted by its owner before the manager's teardown: the manager must not delete it again, and the
    // host must no longer reach its parameters.
    if (m_pMgr != nullptr)
        m_pMgr->RemoveParamContainer(this);
    // Must follow RemoveParamContainer, which still walks these parameters to clear their slots.
    DeleteParameters();
}

void CParamContainer::DeleteParameters()
{
    // Taken out of the list first: a parameter's destructor may look its siblings up.
    std::vector<CParameter*> parameters;
    parameters.swap(m_parameters);
    for (CParameter* parameter : parameters)
        delete parameter;
}

void CParamContainer::AttachToEnvironment(CModuleEnv* pEnv, CParamContainerMgr* pMgr)
{
    m_pEnv = pEnv;
    // A container that already has a manager keeps it, so a second call only replaces the
    // environment.
    if (m_id != -1 && pMgr != nullptr && m_pMgr == nullptr)
    {
        m_pMgr = pMgr;
        pMgr->AddParamContainer(this);
    }
}

void CParamContainer::SetHelpLink(int kind, const std::string& path)
{
    m_helpLinkKind = kind;
    m_helpPath = path;
}

int CParamContainer::AddParameter(CParameter* pParameter)
{
    m_parameters.push_back(pParameter);
    // Read during the parameter's construction, so its kind and id must be final by then. A
    // streamable counts even without a layout row.
    const bool stored = pParameter->GetKind() == PAR_KIND_STREAMABLE || IsInLayout(pParameter->GetId());
    if (m_id != -1 && m_pMgr != nullptr && stored)
        m_pMgr->RegisterParameter(pParameter);
    return static_cast<int>(m_parameters.size()) - 1;
}

CParameter* CParamContainer::FindParameter(int id) const
{
    for (CParameter* parameter : m_parameters)
    {
        if (parameter->GetId() == id)
            return parameter;
    }
    return nullptr;
}

CParameter* CParamContainer::GetParameter(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return nullptr;
    return m_parameters[static_cast<std::size_t>(index)];
}

void CParamContainer::SetDefaultsFromLayout(const CLayoutRow* pTable)
{
    if (pTable == nullptr)
        return;
    for (const CLayoutRow* row = pTable; !IsEndRow(*row); ++row)
    {
        // Rows without a matching parameter are skipped. SetDefault also changes the current
        // value, not just the default.
        if (CParameter* parameter = FindParameter(row->id))
            parameter->SetDefault(row->defaultValue);
    }
}

void CParamContainer::SetParameterValue(int id, float value)
{
    if (CParameter* parameter = FindParameter(id))
        parameter->SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CParamContainer::SetEnabled(bool enabled)
{
    for (CParameter* parameter : m_parameters)
        parameter->SetEnabled(enabled);
}

std::string CParamContainer::GetLogPrefix() const
{
    char prefix[256];
    // Id 66051 prints as 1-2-3. A name too long for the buffer is cut, which also loses the
    // closing part of the prefix.
    std::snprintf(prefix, sizeof(prefix), "<%s ID(%d-%d-%d)>: ", m_name.c_str(), (m_id >> 16) & 0xFF,
                  (m_id >> 8) & 0xFF, m_id & 0xFF);
    return prefix;
}

void CParamContainer::Log(const char* text) const
{
    if (m_pEnv != nullptr)
        m_pEnv->Log((GetLogPrefix() + (text != nullptr ? text : "")).c_str());
}

void CParamContainer::LogF(const char* format, ...) const
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off.
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Log(line);
}
