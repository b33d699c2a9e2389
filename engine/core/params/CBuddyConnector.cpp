/*
 * Carries values between linked parameters and ties each link to an on/off button. A changed
 * parameter calls ValueUpdate, which sets the other side through SetValueFromBuddy or, for a
 * one-way link whose B moved away, breaks the link and tells its listeners. The manager listens to
 * its connectors under their ids: a button change arrives in OnValueChanged and connects or
 * disconnects, and a broken link arrives in OnValue and switches the button off. The link flags of
 * a connector record which parameters know it, and they decide whom Disconnect may touch.
 */
#include "engine/core/params/CBuddyConnector.h"

#include "engine/core/params/CGuiControlBuilder.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"

namespace
{
const CValueTableRow kOffOn[] = {{"off", "", 0}, {"on", "", 1}, VALUE_TABLE_END};
}

// ---- CBuddyConnector -----------------------------------------------------------------------------------

CBuddyConnector::CBuddyConnector(CParameter* pA, CParameter* pB) : m_pA(pA), m_pB(pB) {}

CBuddyConnector::~CBuddyConnector()
{
    // Takes the connector off both parameters' buddy lists, which would otherwise keep a dangling
    // pointer.
    Disconnect();
}

void CBuddyConnector::Connect(bool twoWay)
{
    m_twoWay = twoWay;
    m_connected = true;
    // A parameter with four buddies already refuses the link: that side stays unlinked.
    m_linkedA = m_linkedA || (m_pA != nullptr && m_pA->BuddyConnectorAdd(this));
    // Testing the flag first keeps a repeated Connect from adding the connector to the same
    // parameter twice.
    m_linkedB = m_linkedB || (m_pB != nullptr && m_pB->BuddyConnectorAdd(this));
    // B takes A's value at once, in two-way links as well, so whatever B held before is lost.
    if (m_pA != nullptr && m_pB != nullptr && m_pA->GetValue() != m_pB->GetValue())
        m_pB->SetValueFromBuddy(m_pA->GetValue(), 0, this);
}

void CBuddyConnector::Disconnect()
{
    // Only the sides that took the link know this connector (and are sure to be alive: a linked parameter
    // tells the connector before it goes).
    if (m_linkedA)
        m_pA->BuddyConnectorRemove(this);
    if (m_linkedB)
        m_pB->BuddyConnectorRemove(this);
    m_linkedA = false;
    m_linkedB = false;
    m_twoWay = false;
    m_connected = false;
}

void CBuddyConnector::ForgetParameter(CParameter* pParameter)
{
    // Both sides are tested separately, since the same parameter may stand on both. Clearing the
    // linked flag keeps a later Disconnect from using the null pointer.
    if (m_pA == pParameter)
    {
        m_pA = nullptr;
        m_linkedA = false;
    }
    if (m_pB == pParameter)
    {
        m_pB = nullptr;
        m_linkedB = false;
    }
}

void CBuddyConnector::Follow(CParameter* pFrom, CParameter* pTo, int depth)
{
    if (pTo != nullptr)
        pTo->SetValueFromBuddy(pFrom->GetValue(), depth, this);
}

void CBuddyConnector::ValueUpdate(CParameter* pChanged, int depth)
{
    if (pChanged == nullptr)
        return;
    // At depth 99 the value is still passed on; at 100 it is logged, if there is a container, and
    // dropped.
    if (depth >= kMaxDepth)
    {
        if (pChanged->GetContainer() != nullptr)
            pChanged->GetContainer()->Log("CBuddyConnector::ValueUpdate() ERROR: cycleCount exceeded limit!");
        return;
    }
    if (pChanged == m_pA)
    {
        Follow(m_pA, m_pB, depth);
    }
    else if (pChanged == m_pB)
    {
        // One-way link: when A goes to 0.5, B is set to 0.5 and may report here itself. The values
        // are equal, so the link stays. If B then goes to 0.7 they differ and the link breaks.
        if (m_twoWay)
        {
            Follow(m_pB, m_pA, depth);
        }
        else if (m_pA == nullptr || m_pB->GetValue() != m_pA->GetValue())
        {
            // The user took B away from A: the link breaks and the manager turns its button off.
            Disconnect();
            // Sent after Disconnect, so listeners already find the link down. The value 1.0 is the
            // one CBuddyConnectorMgr::OnValue acts on.
            NotifyValueListeners(1.0f, 0);
        }
    }
}

// ---- CBuddyConnectorMgr --------------------------------------------------------------------------------

CBuddyConnectorMgr::CBuddyConnectorMgr(CModuleEnv* pEnv, int id, const CLayoutRow* pLayout,
                                       CParamContainer* pSource, CParamContainer* pTarget, bool twoWay,
                                       int buttonWidth, int buttonHeight)
    : CParamContainer(pEnv, id, "BuddyConMgr", pLayout), m_pSource(pSource), m_pTarget(pTarget),
      m_twoWay(twoWay), m_buttonWidth(buttonWidth), m_buttonHeight(buttonHeight)
{
    // The first row with id -1 makes the all button; further rows with that id are ignored.
    for (const CLayoutRow* row = GetLayout(); !IsEndRow(*row); ++row)
    {
        if (row->id != kAllButtonId)
            m_buttons[row->id] = MakeButton(row->id);
        else if (m_pAllButton == nullptr)
            m_pAllButton = MakeButton(row->id);
    }
    if (pSource != nullptr && pTarget != nullptr)
    {
        // Pairs parameters by equal id. An id missing in the target gets no connector, and the
        // first of several source parameters with one id wins.
        for (int i = 0; i < pSource->GetParameterCount(); ++i)
        {
            CParameter* a = pSource->GetParameter(i);
            CParameter* b = pTarget->FindParameter(a->GetId());
            if (b == nullptr || m_connectors.count(a->GetId()) != 0)
                continue;
            CBuddyConnector* connector = new CBuddyConnector(a, b);
            m_connectors[a->GetId()] = connector;
            // The connector reports under the parameter's id, which is also the id of its button,
            // so OnValue can find that button.
            connector->AddValueListener(this, a->GetId());
        }
    }
    // Comes after the loops, when the buttons and connectors exist.
    SetDefaultsFromLayout(GetLayout());
}

CBuddyConnectorMgr::~CBuddyConnectorMgr()
{
    for (auto& entry : m_connectors)
        delete entry.second;
}

CParameter* CBuddyConnectorMgr::MakeButton(int id)
{
    return new CParameter(this, PAR_STORE_PROGRAM, 0, id, "", 0.0f, kOffOn);
}

int CBuddyConnectorMgr::AddConnector(CParameter* pA, CParameter* pB)
{
    // Generated ids count down: -1000, then -1001. They stay clear of -1, which means every
    // connector.
    const int id = m_nextGeneratedId--;
    CBuddyConnector* connector = new CBuddyConnector(pA, pB);
    m_connectors[id] = connector;
    connector->AddValueListener(this, id);
    return id;
}

template <typename Fn> void CBuddyConnectorMgr::ForConnectors(int id, Fn&& fn)
{
    if (id == kAllButtonId)
    {
        for (auto& entry : m_connectors)
            fn(*entry.second);
        return;
    }
    // An id without a connector is skipped silently, so a button may have no link behind it.
    if (CBuddyConnector* connector = GetConnector(id))
        fn(*connector);
}

void CBuddyConnectorMgr::Connect(int id)
{
    ForConnectors(id, [this](CBuddyConnector& connector) { connector.Connect(m_twoWay); });
}

void CBuddyConnectorMgr::Disconnect(int id)
{
    ForConnectors(id, [](CBuddyConnector& connector) { connector.Disconnect(); });
}

void CBuddyConnectorMgr::OnValueChanged(int id, float value)
{
    // Setting a button below can call this method again. Suppose three links are on and one is
    // switched off: the all button goes to 0, and without this test that nested call would
    // disconnect the other two as well.
    if (m_busy)
        return; // a button set by the lines below
    m_busy = true;
    if (id == kAllButtonId)
    {
        // The nested calls return early, so the links themselves are switched once, by the call
        // with id -1 at the end.
        for (auto& entry : m_buttons)
            entry.second->SetValue(value > 0.5f ? 1.0f : 0.0f);
    }
    else if (m_pAllButton != nullptr)
    {
        // The all button shows on only while each single button is on.
        bool allOn = true;
        for (const auto& entry : m_buttons)
            allOn = allOn && entry.second->GetCurrentValue() > 0.5f;
        m_pAllButton->SetValue(allOn ? 1.0f : 0.0f);
    }
    // Cleared before the links change, so that button changes caused by connecting are handled in
    // full.
    m_busy = false;
    if (value > 0.5f)
        Connect(id);
    else
        Disconnect(id);
}

void CBuddyConnectorMgr::OnValue(int id, float value)
{
    if (value != 1.0f)
        return;
    // Links from AddConnector normally have no button under their generated id, so the all button
    // goes off for them.
    CParameter* button = GetButton(id);
    if (button == nullptr)
        button = m_pAllButton;
    if (button != nullptr)
        button->SetValue(0.0f);
}

float CBuddyConnectorMgr::ConvertProgramValue(float value, CParameter* /*pParameter*/, int programVersion)
{
    // Version 101 keeps the stored value; version 100 gives 0.
    return programVersion > 100 ? value : 0.0f;
}

CBuddyConnector* CBuddyConnectorMgr::GetConnector(int id) const
{
    const auto found = m_connectors.find(id);
    return found != m_connectors.end() ? found->second : nullptr;
}

CParameter* CBuddyConnectorMgr::GetButton(int id) const
{
    const auto found = m_buttons.find(id);
    return found != m_buttons.end() ? found->second : nullptr;
}

void CBuddyConnectorMgr::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int /*kind*/)
{
    CParameter* pButton = id == kAllButtonId ? m_pAllButton : GetButton(id);
    CGuiControlBuilder* pBuilder = GetStandardControlBuilder();
    if (pButton != nullptr && pBuilder != nullptr)
        pBuilder->CreateBuddyButton(pWindow, pButton, x, y, m_buttonWidth, m_buttonHeight);
}
