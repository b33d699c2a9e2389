#pragma once
// Buddies: links that make a parameter of one module follow a parameter of a sibling module. A
// CBuddyConnector links one pair (A drives B); a CBuddyConnectorMgr is a container of on/off link buttons
// that connect and disconnect the connectors between two containers. Links are one-way here: when the user
// changes B, the link breaks and its button goes off.
//
// Managers are created by their owner modules during construction and own their connectors. Propagation
// runs synchronously inside the SetValue that started it, on whatever thread that is; it is cut after 100
// hops so that a cycle of links cannot recurse without end.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CValueListener.h"
#include "engine/core/params/CValueListenerMgr.h"

#include <map>

class CParameter;

class CBuddyConnector : public CValueListenerMgr
{
public:
    static constexpr int kMaxDepth = 100;

    CBuddyConnector(CParameter* pA, CParameter* pB);
    ~CBuddyConnector();
    CBuddyConnector(const CBuddyConnector&) = delete;
    CBuddyConnector& operator=(const CBuddyConnector&) = delete;

    // twoWay false: B follows A, and a change of B breaks the link.
    void Connect(bool twoWay);
    void Disconnect();
    void ValueUpdate(CParameter* pChanged, int depth);
    // The parameter is being destroyed: the connector no longer reaches it.
    void ForgetParameter(CParameter* pParameter);

    bool IsConnected() const { return m_connected; }
    bool IsTwoWay() const { return m_twoWay; }
    CParameter* GetA() const { return m_pA; }
    CParameter* GetB() const { return m_pB; }

private:
    void Follow(CParameter* pFrom, CParameter* pTo, int depth);

    CParameter* m_pA;
    CParameter* m_pB;
    bool m_twoWay = false;
    bool m_connected = false;
    // The side lists this connector among its buddies.
    bool m_linkedA = false;
    bool m_linkedB = false;
};

class CBuddyConnectorMgr : public CParamContainer, public CValueListener
{
public:
    static constexpr int kAllButtonId = -1;
    static constexpr int kFirstGeneratedId = -1000;

    // A button parameter for every layout row (the all button for id -1) and a connector for every
    // parameter id the two containers share; every link starts off.
    CBuddyConnectorMgr(CModuleEnv* pEnv, int id, const CLayoutRow* pLayout, CParamContainer* pSource,
                       CParamContainer* pTarget, bool twoWay, int buttonWidth, int buttonHeight);
    ~CBuddyConnectorMgr() override;

    // A connector for a pair with different ids, under the next generated id (returned).
    int AddConnector(CParameter* pA, CParameter* pB);
    // id -1: every connector.
    void Connect(int id);
    void Disconnect(int id);

    void OnValueChanged(int id, float value) override;
    // A link broke (value 1.0 from its connector): its button, or the all button, goes off.
    void OnValue(int id, float value) override;
    // Programs of version 100 and older had no link buttons: links load switched off.
    float ConvertProgramValue(float value, CParameter* pParameter, int programVersion) override;
    // The link button of the row's id (the all button for -1) in the manager's button size; nothing for
    // another id or without the editor.
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;

    CBuddyConnector* GetConnector(int id) const;
    CParameter* GetButton(int id) const;
    CParameter* GetAllButton() const { return m_pAllButton; }
    int GetButtonWidth() const { return m_buttonWidth; }
    int GetButtonHeight() const { return m_buttonHeight; }

private:
    CParameter* MakeButton(int id);
    template <typename Fn> void ForConnectors(int id, Fn&& fn);

    CParamContainer* m_pSource;
    CParamContainer* m_pTarget;
    bool m_twoWay;
    int m_buttonWidth;
    int m_buttonHeight;
    CParameter* m_pAllButton = nullptr;
    std::map<int, CParameter*> m_buttons;
    std::map<int, CBuddyConnector*> m_connectors;
    int m_nextGeneratedId = kFirstGeneratedId;
    bool m_busy = false;
};
