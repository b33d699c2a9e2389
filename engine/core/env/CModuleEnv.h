#pragma once
// What a module needs of the instance it lives in: the program lock, the log, the user-interface services,
// the host's edits, rates and tempo, the registries and the shared tables. The instance (CAEEnv) implements
// it; modules hold a CModuleEnv* and never the class that assembles them, so that the rooms below the
// instance know nothing of it.
//
// Threads: as the instance's members say (CAEEnv.h); the program lock, the rebuild lock and the log are for
// any thread, the editor's changes for the editor's thread.

#include "engine/core/services/vmCompiler.h"
#include "platform/vst/VstAbi.h"

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>

class CConversionTable;
class CEditorMirrorSink;
class CMidiEventListener;
class CModulationSourceStateMgr;
class CNoise;
class CNoteTable;
class CParamContainer;
class CParamContainerMgr;
class CParameter;
class CProgram;
class CProgramMgr;
class CSampleRateInfo;
class CScheduler;
class CSignalFlowMgr;
class CSuspendResumeListener;
class CSynchronizer;
class CVcfCoeffTableMgr;
class vmBandlimitedImpulseTableMgr;
class vmBlockClock;
class vmCpuDetector;
class vmPrimeNumbers;
class vmPwmCoeffTable;
class vmRandomGenerator;
class vmSquarePhaseDistortionCoeffTable;
class vmUiServices;
class wxCriticalSection;

class CModuleEnv
{
public:
    // What the editor asks of a parameter's MIDI controller.
    enum class EMidiRequest
    {
        kToggleLearn = 1, // learning starts, or a binding or learning ends (CParameter::ToggleMidiLearn)
        kUnbind = 2       // the controller binding goes
    };

    virtual ~CModuleEnv();

    // Locks, and the flag a program load raises.
    virtual wxCriticalSection& GetProgramLock() = 0;
    virtual std::mutex& GetRebuildLock() = 0;
    virtual void SetLoading(bool loading) = 0;

    // Log. Never waits; flush asks the writer to start at once.
    virtual void Log(const char* text, bool flush = false) = 0;
    virtual void LogV(bool flush, const char* format, va_list args) = 0;
    void LogF(bool flush, const char* format, ...) VM_PRINTF_FORMAT(3, 4);

    // User-interface services (message boxes, clipboard, file dialogs) and whether an editor exists.
    virtual vmUiServices& GetUi() = 0;
    virtual bool IsEditorOpen() = 0;
    virtual bool HasEditor() = 0;

    // Edits that reach the host or the next block.
    virtual void SetProgramDirty(const CParameter* pParameter) = 0;
    virtual void SetParameterFromEditor(CParameter* pParameter, float value) = 0;
    virtual void RequestMidiFromEditor(CParameter* pParameter, EMidiRequest request) = 0;
    virtual void ResetParameterFromEditor(CParameter* pParameter) = 0;
    virtual bool PeekParameterFromEditor(const CParameter* pParameter, float& value) const = 0;
    virtual void ApplyModuleData(CProgram& data) = 0;
    // Null but in an instance that mirrors another for an editor of its own process (CEditorMirrorSink.h).
    virtual CEditorMirrorSink* GetMirrorSink() const = 0;
    // False in an instance that never renders a block: memory only rendering touches (long delay rings) may
    // then be kept to a token size, as long as every call still works on it.
    virtual bool RendersAudio() const = 0;

    // The host, rates and tempo.
    virtual const vst::VstTimeInfo* GetHostTimeInfo(vst::int32 filter) = 0;
    virtual CSampleRateInfo& GetSampleRateInfo() = 0;
    virtual const vmBlockClock& GetBlockClock() const = 0;
    virtual CScheduler* GetScheduler() = 0;
    virtual CSynchronizer* GetSync() = 0;
    virtual CMidiEventListener* GetMidi() = 0;

    // Identity.
    virtual const vst::AEffect& GetEffectRecord() = 0;
    virtual const std::string& GetProductName() const = 0;

    // Registries.
    virtual CParamContainer* GetRootContainer() = 0;
    virtual CParamContainerMgr* GetParamContainerMgr() = 0;
    virtual CProgramMgr* GetProgramMgr() = 0;
    virtual CSignalFlowMgr* GetSignalFlowMgr() = 0;
    virtual CModulationSourceStateMgr* GetModulationSourceStateMgr() = 0;
    virtual void AddSuspendResumeListener(CSuspendResumeListener* listener) = 0;
    virtual void RemoveSuspendResumeListener(CSuspendResumeListener* listener) = 0;
    virtual void KeepUntilModulesAreGone(std::shared_ptr<void> object) = 0;

    // Shared tables.
    virtual const CNoteTable& GetNoteTable() const = 0;
    virtual vmRandomGenerator& GetRandom() = 0;
    virtual vmPrimeNumbers* GetPrimeNumbers() = 0;
    virtual vmCpuDetector* GetCpuDetector() = 0;
    virtual const CConversionTable* GetConversionTable(int index) const = 0;
    virtual CNoise* GetNoise() = 0;
    virtual const vmPwmCoeffTable* GetPwmCoeffTable() const = 0;
    virtual const vmSquarePhaseDistortionCoeffTable* GetSquarePhaseDistortionCoeffTable() const = 0;
    virtual const vmBandlimitedImpulseTableMgr* GetBandlimitedImpulseTableMgr() const = 0;
    virtual CVcfCoeffTableMgr* GetVcfCoeffTableMgr() = 0;
};
