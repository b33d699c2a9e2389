#pragma once
// The modulation side that the filter modules and the formant effect share: a fixed-target modulation unit
// for each modulatable parameter, and one link button through which a second parameter follows a first
// ("Cutoff R" after "Cutoff L", "Vowel R" after "Vowel L"). The units and the link are parameter containers
// of their own that point at the module; the set owns them, so they go with the module instead of
// outliving it.
//
// Built and switched on the host thread (construction, the module going in and out of use); the units'
// records are read on the audio thread.

class CModuleEnv;
class CBuddyConnectorMgr;
class CGuiWindow;
class CModulationSourceList;
class CModulationTargetMgr;
class CModulationUnit;
class CParameter;

class CFixedUnitSet
{
public:
    static constexpr int kMaxUnits = 8;

    struct UnitTarget
    {
        CParameter* pTarget;
        int containerId;
    };

    CFixedUnitSet() = default;
    ~CFixedUnitSet();
    CFixedUnitSet(const CFixedUnitSet&) = delete;
    CFixedUnitSet& operator=(const CFixedUnitSet&) = delete;

    // A unit of pOwner for each entry, in order (at most kMaxUnits). pSourceList2 null: both sources choose
    // from list 1.
    void CreateUnits(CModulationTargetMgr* pOwner, const UnitTarget* pTargets, int count,
                     const CModulationSourceList* pSourceList1, const CModulationSourceList* pSourceList2);
    // The link: its all button (off at first) makes pFollower follow pLeader; the module's layout row
    // buttonRow shows the button.
    void CreateLink(CModuleEnv* pEnv, int containerId, int buttonRow, CParameter* pLeader,
                    CParameter* pFollower);

    // The module goes in or out of use: the link's button and the units follow, and the units settle their
    // activity and the sources in use.
    void SetEnabled(bool enabled);

    // Editor hook of the module's CreateControl: a control row of a unit's target becomes that unit's window
    // (CModulationUnit::CreateWindowForRow), the link's row its button. False when neither takes the row.
    bool CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) const;

    // Null for an index without a unit.
    CModulationUnit* GetUnit(int index) const;
    int GetUnitCount() const { return m_count; }
    CBuddyConnectorMgr* GetLink() const { return m_pLink; }

private:
    CModulationUnit* m_pUnits[kMaxUnits] = {};
    int m_count = 0;
    CBuddyConnectorMgr* m_pLink = nullptr;
    int m_linkButtonRow = 0;
};
