#pragma once
// Base of every insert effect (echo, phaser, chorus, reverb, formant, the effect variant of the filter) and
// of the synth's own filter modules: a parameter container with a floating window of its own, a stereo
// output, a suspend hook that clears it, the parameter set its data files carry, and the operations through
// which its slot resets it, enables it and hands it notes.
//
// Two ways to build one: inside an effect slot (CEffectMgr), which owns the effect's input block, the file
// manager and the position tracker its windows share; or on its own (the synth filters), without slot, input
// block or floating window.
//
// Threads: constructed and destroyed on the host thread while the instance is built and torn down (the
// container manager deletes it); SetEnabled, the data-file commands and the window hooks on the GUI or host
// thread; NoteOn, NoteOff and AllNotesOff from the slot's note hook on the audio thread; Suspend on the host
// thread. Reset implementations that clear signal state take the environment's program lock, so a reset never
// overlaps a rendered block.

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/CSuspendResumeListener.h"
#include "engine/core/events/vmEventListener.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/signal/COutputMgrStereo.h"

#include <memory>
#include <string>

class CEffectMgr;
class CFileMgr;
class CGuiPositionTracker;
class CParameterSet;
class vmSampleBlock;

// What a slot hands each of its effects: the slot itself, the block the effect reads, and the file manager
// and position tracker shared by the slot's effects (so they open in the last directory and place).
struct CEffectSlotLink
{
    CEffectMgr* pOwner = nullptr;
    CModuleEnv* pEnv = nullptr;
    vmSampleBlock* pInputBlock = nullptr;
    CFileMgr* pFileMgr = nullptr;
    CGuiPositionTracker* pPositionTracker = nullptr;
};

// Window geometry of an effect, in pixels.
struct CEffectWindowInfo
{
    int defaultX = 0;
    int defaultY = 0;
    int width = 0;
    int height = 0;
    int rendererKey = 0;
    bool floating = false;
};

class CEffect : public CParamContainer,
                public vmEventListener,
                public COutputMgrStereo,
                public CSuspendResumeListener
{
public:
    // Values of the copy/paste bar's buttons, which reach OnEvent as the event value.
    static constexpr int kCommandRead = 1000;
    static constexpr int kCommandWrite = 1001;
    static constexpr int kCommandCopy = 1002;
    static constexpr int kCommandPaste = 1003;
    // Version and style of the programs that data files and clipboard data carry.
    static constexpr int kDataVersion = 1000;
    static constexpr int kDataStyle = 0;
    // The panel bitmaps of effects link to their help pages with this kind.
    static constexpr int kHelpLinkKind = 2;
    // Group of an effect's own parameters in its parameter set.
    static constexpr const char* kOwnGroup = "ME";
    static constexpr const char* kDataExtension = "vmd";
    // Layout row id that stands for the controls of the effect's private LFO (phaser, chorus).
    static constexpr int kLfoRowId = 1000;

    // Inside a slot: every effect passes the default position (10, 10) and renderer key 0.
    CEffect(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout, const std::string& name,
            int defaultX, int defaultY, int width, int height, int rendererKey);
    // Outside a slot (the synth filters): no owner, no input block, no floating window.
    CEffect(CModuleEnv* pEnv, int containerId, const std::string& name, const CLayoutRow* pLayout);
    ~CEffect() override;

    // Clears the effect's signal state.
    virtual void Reset() = 0;
    // Enables or disables the parameters, stores the flag and resets the effect.
    virtual void SetEnabled(bool enabled);
    virtual void NoteOn(int note, int velocity, bool firstNote, int source);
    virtual void NoteOff(int note, bool notesStillHeld, int heldNote, int heldVelocity, int source);
    // Resets the effect; true.
    virtual bool AllNotesOff();
    // One tick from the slot's input block into the output block, adding to what is there; called by the
    // slot on the audio thread, under the program lock, while the effect is the slot's current one. The
    // base renders nothing.
    virtual void ProcessEffect() {}

    // A suspend of the plug-in clears every effect.
    void Suspend() override;
    void Resume() override {}

    // The effect's window closed; the owner slot hears of it (closed by the user: its "Window" goes to 0).
    virtual void OnWindowClose(bool closedByUser);

    // The data-file commands of the copy/paste bar (values 1000..1003); 1 when handled.
    int OnEvent(int event, int value, void* sender) override;

    void SetPanelInfo(const std::string& bitmapName, int linkKind, const std::string& helpPath);

    // The ordinary control of a layout row; the LFO row builds the private LFO's controls there.
    void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind) override;

    // "Data(<container name>)": the format of the effect's data files and clipboard data.
    std::string GetDataFormatName() const;
    // The owner slot's file manager, or the effect's own without a slot.
    CFileMgr& GetDataFileMgr() const;

    bool IsEnabled() const { return m_enabled; }
    int GetTypeId() const { return m_typeId; }
    void SetTypeId(int typeId) { m_typeId = typeId; }
    const std::string& GetPanelBitmapName() const { return m_panelBitmapName; }
    int GetLinkKind() const { return m_linkKind; }
    const std::string& GetHelpPath() const { return m_helpPath; }
    bool HasCopyPasteBar() const { return m_copyPasteBar; }
    void SetCopyPasteBar(bool show) { m_copyPasteBar = show; }
    CParameterSet& GetParameterSet() const { return *m_pParameterSet; }
    CEffectMgr* GetOwnerSlot() const { return m_pOwnerSlot; }
    vmSampleBlock* GetInputBlock() const { return m_pInputBlock; }
    CGuiPositionTracker* GetPositionTracker() const { return m_pPositionTracker; }
    const CEffectWindowInfo& GetWindowInfo() const { return m_window; }

protected:
    // The private LFO whose controls the LFO row builds (null: the row builds nothing).
    void SetLfoControls(CGuiControlFactory* pLfo) { m_pLfoControls = pLfo; }

private:
    void Init();
    bool ReadDataFile();
    bool WriteDataFile();
    bool CopyData();
    bool PasteData();
    void ShowUnsuitableData() const;

    bool m_enabled = false;
    int m_typeId = 0;
    std::string m_panelBitmapName;
    int m_linkKind = -1;
    std::string m_helpPath;
    bool m_copyPasteBar = true;
    std::unique_ptr<CFileMgr> m_pFileMgr;
    std::unique_ptr<CParameterSet> m_pParameterSet;
    CEffectMgr* m_pOwnerSlot = nullptr;
    vmSampleBlock* m_pInputBlock = nullptr;
    CFileMgr* m_pSlotFileMgr = nullptr;
    CGuiPositionTracker* m_pPositionTracker = nullptr;
    CEffectWindowInfo m_window;
    CGuiControlFactory* m_pLfoControls = nullptr;
};
