/*
 * Common behaviour of effects: setup with or without a slot, resets, and the transfer of parameter
 * data through files and the clipboard. Enabling, suspending and all-notes-off end in the derived
 * class's Reset. The four data commands arrive through OnEvent and work on a temporary CProgram
 * over m_pParameterSet. Incoming data reaches the environment only after it has been accepted, so
 * a refused read or paste applies nothing.
 */
#include "engine/effects/CEffect.h"

#include "engine/core/env/vmUiServices.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/programs/CProgram.h"
#include "engine/effects/CEffectMgr.h"

namespace
{
// The name a program gets before a read: a file or clipboard entry always brings its own, so a name that is
// still this one (or any other than the format name) means the data belongs to something else.
constexpr const char* kUnnamedProgram = "#+~";
} // namespace

CEffect::CEffect(const CEffectSlotLink& slot, int containerId, const CLayoutRow* pLayout,
                 const std::string& name, int defaultX, int defaultY, int width, int height, int rendererKey)
    : CParamContainer(slot.pEnv, containerId, name, pLayout), COutputMgrStereo(slot.pEnv, nullptr),
      m_pOwnerSlot(slot.pOwner), m_pInputBlock(slot.pInputBlock), m_pSlotFileMgr(slot.pFileMgr),
      m_pPositionTracker(slot.pPositionTracker)
{
    m_window.defaultX = defaultX;
    m_window.defaultY = defaultY;
    m_window.width = width;
    m_window.height = height;
    m_window.rendererKey = rendererKey;
    m_window.floating = true;
    Init();
}

// The slot pointers keep their null defaults here, which OnWindowClose and GetDataFileMgr test
// for.
CEffect::CEffect(CModuleEnv* pEnv, int containerId, const std::string& name, const CLayoutRow* pLayout)
    : CParamContainer(pEnv, containerId, name, pLayout), COutputMgrStereo(pEnv, nullptr)
{
    Init();
}

// Shared by both constructors, so an effect in a slot also gets a file manager of its own, though
// GetDataFileMgr prefers the slot's.
void CEffect::Init()
{
    m_pParameterSet = std::make_unique<CParameterSet>(GetEnv());
    // Container id -1: the manager neither stores nor lists it; it only serves effects without a slot.
    m_pFileMgr = std::make_unique<CFileMgr>(GetEnv(), -1, "");
    GetEnv()->AddSuspendResumeListener(this);
}

CEffect::~CEffect()
{
    // Pairs with the registration in Init; without it the environment would keep a pointer to a
    // destroyed effect.
    GetEnv()->RemoveSuspendResumeListener(this);
}

void CEffect::SetEnabled(bool enabled)
{
    CParamContainer::SetEnabled(enabled);
    // Stored before the reset, so a Reset that asks IsEnabled gets the new state.
    m_enabled = enabled;
    Reset();
}

void CEffect::NoteOn(int /*note*/, int /*velocity*/, bool /*firstNote*/, int /*source*/) {}

void CEffect::NoteOff(int /*note*/, bool /*notesStillHeld*/, int /*heldNote*/, int /*heldVelocity*/,
                      int /*source*/)
{
}

bool CEffect::AllNotesOff()
{
    Reset();
    return true;
}

void CEffect::Suspend()
{
    Reset();
}

void CEffect::OnWindowClose(bool closedByUser)
{
    if (m_pOwnerSlot != nullptr)
        m_pOwnerSlot->OnEffectWindowClosed(closedByUser);
}

void CEffect::SetPanelInfo(const std::string& bitmapName, int linkKind, const std::string& helpPath)
{
    m_panelBitmapName = bitmapName;
    m_linkKind = linkKind;
    m_helpPath = helpPath;
}

void CEffect::CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind)
{
    // Row 1000 is not passed to the container: it stands for a group of controls, and without a
    // private LFO it creates nothing.
    if (id != kLfoRowId)
        CParamContainer::CreateControl(pWindow, id, x, y, kind);
    else if (m_pLfoControls != nullptr)
        m_pLfoControls->CreateControls(pWindow, x, y);
}

std::string CEffect::GetDataFormatName() const
{
    // An effect named Echo gives "Data(Echo)". The name is part of the format, so renaming a
    // container makes its earlier data files unsuitable.
    return "Data(" + GetName() + ")";
}

CFileMgr& CEffect::GetDataFileMgr() const
{
    return m_pSlotFileMgr != nullptr ? *m_pSlotFileMgr : *m_pFileMgr;
}

int CEffect::OnEvent(int event, int value, void* sender)
{
    // The command is in value, not in event. A handled command answers 1 even if it was cancelled
    // or failed, since the results of the four methods are dropped here.
    switch (value)
    {
    case kCommandRead:
        ReadDataFile();
        return 1;
    case kCommandWrite:
        WriteDataFile();
        return 1;
    case kCommandCopy:
        CopyData();
        return 1;
    case kCommandPaste:
        PasteData();
        return 1;
    default:
        return vmEventListener::OnEvent(event, value, sender);
    }
}

bool CEffect::ReadDataFile()
{
    CProgram program(m_pParameterSet.get(), GetDataFormatName(), kDataVersion, kUnnamedProgram, kDataStyle);
    // A cancelled or failed read has been reported by the file manager.
    if (!program.LoadFromFile(GetDataFileMgr(), "Read Virmol data file", kDataExtension))
        return false;
    // WriteDataFile stores the format name as the program's name, so a file from an effect named
    // Echo fails this test in one named Chorus.
    if (program.GetName() != GetDataFormatName())
    {
        ShowUnsuitableData();
        return false;
    }
    GetEnv()->ApplyModuleData(program);
    return true;
}

bool CEffect::WriteDataFile()
{
    CProgram program(m_pParameterSet.get(), GetDataFormatName(), kDataVersion, GetDataFormatName(),
                     kDataStyle);
    // Has to come before the save, so that the file gets the effect's present values.
    program.ReadParameterValues();
    return program.SaveToFile(GetDataFileMgr(), "Write Virmol data file", kDataExtension);
}

bool CEffect::CopyData()
{
    CProgram program(m_pParameterSet.get(), GetDataFormatName(), kDataVersion, GetDataFormatName(),
                     kDataStyle);
    program.ReadParameterValues();
    return program.CopyToClipboard();
}

bool CEffect::PasteData()
{
    CProgram program(m_pParameterSet.get(), GetDataFormatName(), kDataVersion, kUnnamedProgram, kDataStyle);
    // Unlike a failed file read, a failed paste is reported to the user from here.
    if (!program.PasteFromClipboard())
    {
        ShowUnsuitableData();
        return false;
    }
    GetEnv()->ApplyModuleData(program);
    return true;
}

void CEffect::ShowUnsuitableData() const
{
    GetEnv()->GetUi().ShowMessage("Data not suitable for this effect", "Effect Manager Error",
                                  vmUiServices::kButtonOk | vmUiServices::kIconError);
}
