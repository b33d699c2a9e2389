#pragma once
// One value of the synthesizer: a knob, switch, choice, text or stored object of a module. A parameter
// converts between the host's normalised values and its own range, checks and stores values, ramps smoothed
// values on the tick scheduler, and tells everyone concerned of a change: its value listeners (the DSP
// side), the program (dirty mark), its editor controls, its container and its buddies. It can follow a MIDI
// controller and learn one.
//
// Owned by its CParamContainer, created by the module during instance construction. Set on the audio thread
// (MIDI controllers, smoothing ticks, and the changes host threads and the editor hand to the blocks) and on
// threads that hold the program lock while no block runs (programs, a suspended host's automation); there is
// no lock of its own. Its value, value list, default and flags are read on any thread (the editor's timer).
// Tick, StoreValue and the listener fan-out allocate nothing.

#include "engine/core/events/CMidiControllable.h"
#include "engine/core/events/CSchedulable.h"
#include "engine/core/params/CValueListenerMgr.h"
#include "engine/core/services/vmFixedList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CModuleEnv;
class CBuddyConnector;
class CParamContainer;
class CParamControl;
class CParamOptionList;
class CStreamable;
struct CValueTableRow;

// Storage classes: where the value is saved.
constexpr int PAR_STORE_GLOBAL = 0;  // global settings file
constexpr int PAR_STORE_PROGRAM = 1; // programs

// Kinds; the number is stored with every program value.
constexpr int PAR_KIND_FLOAT = 0;
constexpr int PAR_KIND_SMOOTHED = 1;
constexpr int PAR_KIND_LIST = 2; // a value list's value id, or an integer in the range without a list
constexpr int PAR_KIND_TEXT = 3;
constexpr int PAR_KIND_STREAMABLE = 4;

constexpr std::uint32_t PAR_FLAG_ALWAYS_ENABLED = 1;
constexpr std::uint32_t PAR_FLAG_AUTOMATABLE = 2;

constexpr int PAR_BUDDY_MAX = 4;
constexpr int PAR_CONTROL_MAX = 4;

// MIDI binding: -1 none, -2 learning, -3 "leave the binding as it is" (argument only); 0..127 MIDI
// controllers, 128..135 the virtual controllers the program parameters write.
constexpr int PAR_MIDI_NONE = -1;
constexpr int PAR_MIDI_LEARN = -2;
constexpr int PAR_MIDI_KEEP = -3;
constexpr int PAR_MIDI_MAX_CONTROLLER = 135;

// Indicator states sent to controls (bits 0 and 1 otherwise: bound, modulated).
constexpr int PAR_STATE_LEARNING = 4;
constexpr int PAR_STATE_SHOW_CONTROLLER = 5;

// Display formatters write at most this many bytes, terminator included.
constexpr int PAR_DISPLAY_TEXT_SIZE = 64;
using ParamFormatter = void (*)(float value, char* out);

void FormatFloat(float value, char* out);
void FormatInt(float value, char* out);
void FormatPercent(float value, char* out);
void FormatPercentOrOff(float value, char* out);
void FormatOnOff(float value, char* out);
void FormatHz(float value, char* out);
void FormatMs(float value, char* out);
void FormatSeconds(float value, char* out);
void FormatDegrees(float value, char* out);
void FormatTempo(float value, char* out);
// A normalised cutoff 0..1 shown in Hz through the filters' cutoff curve.
void FormatCutoffHz(float value, char* out);

// Piecewise-linear response curve: (x, y) pairs with rising x, ended by the pair (1e9, 1e9).
struct CCurvePoint
{
    float x;
    float y;
};
constexpr float PAR_CURVE_END = 1e9f;

class CParameter : public CSchedulable, public CValueListenerMgr, public CMidiControllable
{
public:
    static constexpr int kSmoothingSteps = 20;

    // Float.
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               float defaultValue, ParamFormatter formatter = nullptr);
    // Smoothed float: rate code 0 makes a plain float; any other joins that scheduler list.
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               float defaultValue, ParamFormatter formatter, int rateCode);
    // List from a static value table, or from a list to copy.
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               float defaultValue, const CValueTableRow* pTable);
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               float defaultValue, const CParamOptionList& list);
    // Text.
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               const std::string& text);
    // Streamable object (not owned).
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               CStreamable* pStreamable);
    ~CParameter() override;

    // One smoothing step (smoothed parameters, from their scheduler list).
    void Tick(int rateCode) override;
    // Ends a running ramp at its target now, telling the listeners as its last step would.
    void SettleSmoothing();

    // The main setter: range check (the default and the error flag for a rejected value), MIDI binding
    // (controller PAR_MIDI_KEEP leaves it), store and notify, then the buddies.
    void SetValue(float value, int controller, bool notifyBuddies, bool markDirty);
    virtual void SetValue(float value) { SetValue(value, PAR_MIDI_KEEP, true, true); }
    // Stores a value that passed the check and tells listeners, program, controls, container and the mirror's
    // sink, if the instance has one.
    void StoreValue(float value, bool markDirty);

    void SetNormalisedValue(float normalised)
    {
        SetValue(NormalisedToValue(normalised), PAR_MIDI_KEEP, true, true);
    }
    float GetNormalisedValue() const { return ValueToNormalised(m_targetValue); }
    float NormalisedToValue(float normalised) const;
    float ValueToNormalised(float value) const;
    float MapThroughCurve(float x) const;
    float MapThroughInverseCurve(float fraction) const;

    void SetDefault(float value);
    void ResetToDefault();

    // List parameters.
    void SetListIndex(int index);
    void SelectNextListEntry();
    int GetListIndex() const;
    // The position of value in the list (0 when not listed).
    int GetListIndexOf(float value) const;
    // A new list of entries (a copy of list; the one held before when it has the same entries). With reselect
    // the value moves to the entry at the position the old value had. The list in use is swapped whole: a
    // list once held stays until the parameter goes, so that every thread may read the one it fetched. Under
    // the program lock, or while the instance is built.
    void SetValueList(const CParamOptionList& list, bool reselect);
    void SetValueList(std::shared_ptr<const CParamOptionList> list, bool reselect);
    // Room for count lists, so that setting them later stores nothing new (no allocation on the thread that
    // sets them).
    void ReserveValueLists(int count) { m_valueLists.reserve(static_cast<std::size_t>(count)); }
    // The list in use, never changed (any thread).
    const CParamOptionList* GetValueList() const { return m_pValueList.load(std::memory_order_acquire); }
    // Counts the lists set since the parameter was made (any thread).
    int GetListVersion() const { return m_listVersion.load(std::memory_order_acquire); }

    // Text parameters.
    // A copy: the host's thread sets a program's texts while the editor's timer reads them.
    std::string GetText() const;
    void SetText(const std::string& text, bool refreshControls);

    // Writes at most PAR_DISPLAY_TEXT_SIZE bytes.
    void GetDisplayText(char* out) const;
    // The text of value as the parameter would show it (the editor shows a value it set before a block
    // applied it).
    void GetDisplayTextOf(float value, char* out) const;
    // The text a value of this (float or integer) parameter shows, "no disp" without a formatter.
    void FormatValue(float value, char* out) const;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed) != 0; }
    void SetModulated(bool modulated);
    bool IsModulated() const { return m_modulated.load(std::memory_order_relaxed); }

    void AddControl(CParamControl* pControl);
    void RemoveControl(CParamControl* pControl);
    int GetControlCount() const { return m_controls.GetCount(); }
    // Count up at every change the controls show that was made off their thread (value, enabled flag, MIDI
    // state; the second one at each request to show the controller number). The controls compare them on
    // their timer.
    unsigned GetControlChangeCount() const { return m_controlChangeCount.load(std::memory_order_acquire); }
    unsigned GetControllerShowCount() const { return m_controllerShowCount.load(std::memory_order_acquire); }
    int GetControlState() const;
    void UpdateControlState();
    // When bound to a controller, the controls show its number for a while.
    void ShowMidiId();

    // MIDI: binds to controller 1..135 (nothing for other numbers or the current one).
    void SetMidiController(int controller);
    // Drops the controller binding (or the learning) and shows it.
    void ClearMidiController();
    // Starts learning (an unbound parameter hears every controller until one binds it) or, when learning
    // or bound, unbinds. Nothing for list, text and streamable parameters.
    void ToggleMidiLearn();
    // A controller value 0..1 from the controller dispatcher (audio thread).
    void OnController(int controller, float value) override;

    // Buddies (CBuddyConnector keeps the links; a parameter has at most PAR_BUDDY_MAX).
    bool BuddyConnectorAdd(CBuddyConnector* pConnector);
    void BuddyConnectorRemove(CBuddyConnector* pConnector);
    int GetBuddyCount() const { return m_buddies.GetCount(); }
    // Stores a value handed on by a buddy (no range check) and passes it on to the other buddies.
    void SetValueFromBuddy(float value, int depth, CBuddyConnector* pSender);

    CStreamable* GetStreamablePtr() const { return m_pStreamable; }

    void SetRange(float minimum, float maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    // Makes a float parameter an integer parameter without a list (kind 2 with the given range).
    void SetIntegerRange(float minimum, float maximum);
    void SetCurve(const CCurvePoint* pCurve) { m_pCurve = pCurve; }
    void SetFormatter(ParamFormatter formatter) { m_formatter = formatter; }
    void SetSmoothingSteps(int steps) { m_smoothingSteps = steps; }

    CModuleEnv* GetEnv() const { return m_pEnv; }
    CParamContainer* GetContainer() const { return m_pContainer; }
    int GetStorageClass() const { return m_storage; }
    int GetKind() const { return m_kind; }
    int GetId() const { return m_id; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsAutomatable() const { return (m_flags & PAR_FLAG_AUTOMATABLE) != 0; }
    const std::string& GetName() const { return m_name; }
    float GetDefault() const { return m_defaultValue.load(std::memory_order_relaxed); }
    float GetValue() const { return m_targetValue; }
    float GetCurrentValue() const { return m_currentValue; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    bool HasRangeError() const { return m_rangeError; }
    float GetRejectedValue() const { return m_rejectedValue; }
    int GetStepsRemaining() const { return m_stepsRemaining; }
    int GetMidiController() const { return m_midiController; }
    bool IsLearnExcluded() const { return m_learnExcluded; }

    int GetAutomatableIndex() const { return m_automatableIndex; }
    int GetStorageIndex() const { return m_storageIndex; }
    int GetContainerIndex() const { return m_containerIndex; }
    void SetAutomatableIndex(int index) { m_automatableIndex = index; }
    void SetStorageIndex(int index) { m_storageIndex = index; }

private:
    void ReportToMirror(bool markDirty) const;
    CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id, const std::string& name,
               int kind, float defaultValue, ParamFormatter formatter);
    void Register();

    // The value a list parameter really stores for value (map-to rows applied); false when value is not a
    // number an integer can hold.
    bool MapListValue(float value, float& mapped) const;
    bool IsAccepted(float value) const;
    void LogRangeError(float value) const;
    bool UsesListPositions() const;
    // The position of value in list (0 when not listed).
    static int ListIndexIn(const CParamOptionList* list, float value);
    void KeepValueList(std::shared_ptr<const CParamOptionList> list);
    // After a new list: the reselection at rememberedIndex, the default and the controls.
    void ApplyValueList(bool reselect, int rememberedIndex);
    float ListValueAt(int position, bool& found) const;
    // state -1: the parameter's own indicator state.
    void NotifyControls(bool refreshValue, int state = -1);
    void PropagateToBuddies(int depth, CBuddyConnector* pExcept);
    void BindController(int controller);
    void UnbindController();

    CModuleEnv* m_pEnv = nullptr;
    CParamContainer* m_pContainer = nullptr;
    int m_storage;
    int m_kind;
    int m_id;
    std::uint32_t m_flags;
    int m_automatableIndex = -1;
    int m_storageIndex = -1;
    int m_containerIndex = -1;
    std::string m_name;
    ParamFormatter m_formatter;
    // A new value list may move it on the thread that sets the list while the editor reads it.
    std::atomic<float> m_defaultValue;
    // Read by threads that do not set it (the rebuild worker reading a shaper's or a custom wave's settings,
    // the audio thread's smoothing) while another thread sets it; its loads cost a plain move.
    std::atomic<float> m_targetValue;
    float m_currentValue;
    const CCurvePoint* m_pCurve = nullptr;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    bool m_rangeError = false;
    float m_rejectedValue = 0.0f;
    std::string m_text;
    mutable std::mutex m_textLock;
    std::atomic<const CParamOptionList*> m_pValueList{nullptr};
    // Every list the parameter has held (see SetValueList).
    std::vector<std::shared_ptr<const CParamOptionList>> m_valueLists;
    std::atomic<int> m_listVersion{0};
    CStreamable* m_pStreamable = nullptr;
    float m_smoothingStep = 0.0f;
    int m_smoothingSteps = kSmoothingSteps;
    int m_stepsRemaining = -1;
    // Set by the thread that moves a modulation unit, read by the editor's timer.
    std::atomic<bool> m_modulated{false};
    vmFixedList<CBuddyConnector*, PAR_BUDDY_MAX> m_buddies;
    // Written by the audio thread while learning, read by the editor's timer.
    std::atomic<int> m_midiController{PAR_MIDI_NONE};
    bool m_learnExcluded = false;
    std::atomic<int> m_enabled{1};
    vmFixedList<CParamControl*, PAR_CONTROL_MAX> m_controls;
    std::atomic<unsigned> m_controlChangeCount{0};
    std::atomic<unsigned> m_controllerShowCount{0};
};

// A smoothed parameter that also keeps the complementary dry factor (1 - value) for dry/wet mixing.
class CParameterMix : public CParameter
{
public:
    CParameterMix(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                  const std::string& name, float defaultValue, ParamFormatter formatter, int rateCode);
    void Tick(int rateCode) override;
    float GetDryFactor() const { return m_dryFactor; }

private:
    float m_dryFactor = 1.0f;
};
