#pragma once
// A named group of parameters with a 24-bit container id: the base of every module. The container owns its
// parameters, registers them with the instance's CParamContainerMgr (which decides what is stored and what
// the host sees) and hears every change of one of them through OnValueChanged.
//
// Created by its module during instance construction on the host's thread; registered containers are
// deleted by the container manager at teardown unless their owner deleted them before. OnValueChanged runs
// on the thread that changed the parameter (host, GUI or audio thread).

#include "engine/core/params/CGuiControlFactory.h"

#include <cstdarg>
#include <string>
#include <vector>

#include "engine/core/services/vmCompiler.h"

class CModuleEnv;
class CParamContainerMgr;
class CParameter;

// Id of a sub-container: the parent's (24-bit) id times 256 plus the index.
int MakeContainerId(int parentId, int index);

class CParamContainer : public CGuiControlFactory
{
public:
    // id -1: a container the manager does not know (its parameters are neither stored nor automatable).
    // Otherwise it registers with pMgr, or with the environment's manager when pMgr is null.
    CParamContainer(CModuleEnv* pEnv, int id, const std::string& name, const CLayoutRow* pLayout,
                    CParamContainerMgr* pMgr = nullptr);
    ~CParamContainer() override;

    virtual void SetHelpLink(int kind, const std::string& path);
    CParamContainer* GetControlContainer() override { return this; }
    // A parameter of this container has a new value (text parameters report 0).
    virtual void OnValueChanged(int /*parameterId*/, float /*value*/) {}
    // A program or bank was loaded and the container's smoothed parameters stand at their new values: a
    // module with ramps of its own (delay times, mixes, glides between settings) ends them there too.
    // Under the program lock, while no block renders.
    virtual void OnSmoothingSettled() {}
    // Called for every float and integer value read from a program, to translate values of older versions.
    virtual float ConvertProgramValue(float value, CParameter* /*pParameter*/, int /*programVersion*/)
    {
        return value;
    }

    // Appends the parameter and registers it when it is to be stored; returns its index in the container.
    int AddParameter(CParameter* pParameter);
    CParameter* FindParameter(int id) const;
    void SetDefaultsFromLayout(const CLayoutRow* pTable);
    void SetParameterValue(int id, float value);
    void SetEnabled(bool enabled);

    int GetHelpLinkKind() const { return m_helpLinkKind; }
    const std::string& GetHelpLink() const { return m_helpPath; }
    int MakeChildId(int index) const { return MakeContainerId(m_id, index); }

    // "<name ID(a-b-c)>: text" to the environment's log.
    void Log(const char* text) const;
    void LogF(const char* format, ...) const VM_PRINTF_FORMAT(2, 3);
    std::string GetLogPrefix() const;

    int GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    CModuleEnv* GetEnv() const { return m_pEnv; }
    int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }
    CParameter* GetParameter(int index) const;
    CParamContainerMgr* GetManager() const { return m_pMgr; }

protected:
    // The environment's own container is built before the environment's services exist and joins them here.
    void AttachToEnvironment(CModuleEnv* pEnv, CParamContainerMgr* pMgr);
    // Deletes the parameters now rather than in the destructor (for a container whose parameters must go
    // before members of a derived class).
    void DeleteParameters();

private:
    friend class CParamContainerMgr;
    void ForgetManager() { m_pMgr = nullptr; }

    std::string m_name;
    int m_id;
    int m_helpLinkKind = -1;
    std::string m_helpPath;
    std::vector<CParameter*> m_parameters;
    CParamContainerMgr* m_pMgr = nullptr;
    CModuleEnv* m_pEnv;
};
