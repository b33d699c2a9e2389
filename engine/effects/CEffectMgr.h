#pragma once
// One insert-effect slot: a via of the signal flow that owns one effect of every type and runs the one its
// "Type" selects, once per tick, from its input block into the output its "Output" selects (a later slot
// or the output bus). Type " --- ", and a type whose effect is not built, pass the input through. A slot
// that no source reaches is off: it renders nothing, and its effects are disabled and hear no notes.
//
// Built by the plug-in with container ids 151..153; the container manager deletes it and its effects.
// Process runs on the audio thread under the program lock. Parameters change on the GUI or host thread (or
// during program application); the selection is switched under the program lock and the enabling that
// follows (which may build or free an effect's memory) runs on the changing thread outside it. The note
// hooks run on the audio thread. The window rules need the editor: while it is closed they do nothing.

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/signal/CSignalFlowComponent.h"

#include <atomic>
#include <string>
#include <vector>

class CChorus;
class CEchoeStereoEffect;
class CEffect;
class CFileMgr;
class CFormant;
class CGuiPositionTracker;
class CModulationSourceList;
class CParameter;
class CPhaser;
class CReverb;
class vmWaveDescSet;
struct CValueTableRow;
class CVcf;
struct CValueTableRow;

class CEffectMgr : public CParamContainer, public CMidiControllable, public CSignalFlowComponent
{
public:
    static constexpr int kTypeId = 0;
    static constexpr int kOutputId = 1;
    static constexpr int kWindowId = 2;
    // Values of "Type" (what programs store).
    static constexpr int kTypeNone = 0;
    static constexpr int kTypeEcho = 1;
    static constexpr int kTypePhaser = 2;
    static constexpr int kTypeChorus = 3;
    static constexpr int kTypeFilter = 4;
    static constexpr int kTypeFormant = 5;
    static constexpr int kTypeReverb = 6;
    // Child indices of the effects' containers that share the slot's id space.
    static constexpr int kFileMgrChild = 255;
    static constexpr int kPositionTrackerChild = 999;

    // The plug-in's layout of a slot's controls: a label and an option menu for each parameter.
    static const CLayoutRow kSlotLayout[];

    // pSources: the modulation sources the filter and formant effects choose from (those two are built
    // only with a list). pOutputChoices: the "Output" list; null gives a single "Default".
    CEffectMgr(CModuleEnv* pEnv, int containerId, const CLayoutRow* pLayout,
               const CModulationSourceList* pSources, const CValueTableRow* pOutputChoices);
    ~CEffectMgr() override;

    // Gives the slot its routing table and routes it as "Output" says; the effects follow.
    void ConnectOutputs(const COutputTargetList* pList);
    // Window titles of the effects ("Effect 1" ...).
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetTitle() const { return m_title; }

    // Start of a tick: the sources add into cleared input blocks (audio thread).
    void ClearInputBlocks();
    // One tick (audio thread, program lock held).
    void Process();

    void OnValueChanged(int id, float value) override;
    CEffect* FindEffect(int typeId) const;
    // Enables the current effect while the slot is on and disables every other one (each is reset).
    void SelectEffect();

    // Window rules.
    void UpdateEffectWindows();
    void RestoreWindows() { UpdateEffectWindows(); }
    // An effect window closed; by the user: "Window" goes to 0.
    void OnEffectWindowClosed(bool closedByUser);

    // Note hooks: passed to the current effect while the slot is on.
    void NoteOn(int note, int velocity, bool firstNote, int source) override;
    void NoteOff(int note, bool notesStillHeld, int lastHeldNote, int lastHeldVelocity, int source) override;
    bool AllNotesOff() override;

    CEffect* GetCurrentEffect() const { return m_pCurrent.load(std::memory_order_acquire); }
    int GetCurrentType() const { return m_currentType.load(std::memory_order_acquire); }
    bool IsOn() const { return IsActive(); }
    const std::vector<CEffect*>& GetEffects() const { return m_effects; }
    CEchoeStereoEffect* GetEcho() const { return m_pEcho; }
    CPhaser* GetPhaser() const { return m_pPhaser; }
    // Lets the phaser's LFO play the wave lab's custom waves (while the instance is built; the waves must
    // outlive the slot).
    void SetCustomWaves(const CValueTableRow* pRows, vmWaveDescSet* const* pWaves, int count);
    CChorus* GetChorus() const { return m_pChorus; }
    CReverb* GetReverb() const { return m_pReverb; }
    CVcf* GetFilter() const { return m_pFilter; }
    CFormant* GetFormant() const { return m_pFormant; }
    CFileMgr* GetFileMgr() const { return m_pFileMgr; }
    CParameter* GetTypeParameter() const { return m_pType; }
    CParameter* GetOutputParameter() const { return m_pOutput; }
    CParameter* GetWindowParameter() const { return m_pWindow; }

protected:
    void OnActiveChanged(bool active) override;

private:
    // Appends an effect of the slot with its type id and hands it the slot's current output.
    void AddEffect(CEffect* pEffect, int typeId);
    void ApplyOutput();

    CParameter* m_pType = nullptr;
    CParameter* m_pOutput = nullptr;
    CParameter* m_pWindow = nullptr;
    // Not owned: effects are containers, deleted by the container manager.
    std::vector<CEffect*> m_effects;
    std::atomic<CEffect*> m_pCurrent{nullptr};
    std::atomic<int> m_currentType{kTypeNone};
    CEchoeStereoEffect* m_pEcho = nullptr;
    CPhaser* m_pPhaser = nullptr;
    CChorus* m_pChorus = nullptr;
    CReverb* m_pReverb = nullptr;
    CVcf* m_pFilter = nullptr;
    CFormant* m_pFormant = nullptr;
    CGuiPositionTracker* m_pPositionTracker = nullptr;
    CFileMgr* m_pFileMgr = nullptr;
    std::string m_title;
};
