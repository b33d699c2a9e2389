/*
 * Takes a parameter's value from its sources (host, controls, MIDI, linked parameters, list
 * selection), checks it and spreads it. SetValue maps and checks, StoreValue sets the target,
 * starts a ramp or jumps, and tells listeners, controls, container and mirror; buddies follow
 * last. Smoothed parameters then approach the target in Tick, so target and current value differ
 * during a ramp. Controls are called only on their owner thread; elsewhere counters record that
 * something changed.
 */
#include "engine/core/params/CParameter.h"

#include "engine/core/env/CEditorMirrorSink.h"
#include "engine/core/env/CModuleEnv.h"
#include "engine/core/events/CMidiEventListener.h"
#include "engine/core/events/CScheduler.h"
#include "engine/core/params/CBuddyConnector.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamControl.h"
#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/ParamControlChanges.h"
#include "engine/core/services/vmCutoffCurve.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
// A float-to-int conversion of a NaN, an infinity or a value beyond int's range is undefined behaviour:
// every such conversion goes through here and refuses those values.
bool TruncateToInt(double value, int& result)
{
    // The limits lie one beyond int's range because the conversion cuts towards zero:
    // -2147483648.5 still becomes INT_MIN.
    if (!std::isfinite(value) || value <= static_cast<double>(INT_MIN) - 1.0 ||
        value >= static_cast<double>(INT_MAX) + 1.0)
        return false;
    result = static_cast<int>(value);
    return true;
}

int TruncateOrZero(double value)
{
    // For display only: a value that cannot be converted shows as 0.
    int result = 0;
    return TruncateToInt(value, result) ? result : 0;
}

// Narrowing a double beyond float's range is undefined too; such a value becomes an infinity, which every
// range check rejects.
float ToFloat(double value)
{
    // A NaN fails both comparisons and stays a NaN through the cast.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

void Format(char* out, const char* format, double value)
{
    // Every formatter's buffer must hold PAR_DISPLAY_TEXT_SIZE bytes; longer output is cut.
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, format, value);
}

void Text(char* out, const char* text)
{
    // Goes through "%s" so that a percent sign in an entry's name is not read as a format.
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%s", text);
}

// Linear interpolation along a curve's pairs, by x (forward) or by y (inverse): the first pair after the
// first whose key reaches the input, interpolated against its predecessor; 0 beyond the last pair.
float WalkCurve(const CCurvePoint* pCurve, float input, bool inverse)
{
    auto key = [inverse](const CCurvePoint& p) { return inverse ? p.y : p.x; };
    auto result = [inverse](const CCurvePoint& p) { return inverse ? p.x : p.y; };
    // With the pairs (0, 0), (0.5, 0.2), (1, 1), input 0.75 gives 0.2 + 0.25 * 0.8 / 0.5 = 0.6,
    // and the inverse of 0.6 is 0.75 again. The end mark is tested on x in both directions, so
    // every curve needs a closing pair with x at PAR_CURVE_END or above. The inverse relies on y
    // not falling.
    for (const CCurvePoint* p = pCurve + 1; p->x < PAR_CURVE_END; ++p)
    {
        if (key(*p) < input)
            continue;
        const CCurvePoint& before = *(p - 1);
        const float span = key(*p) - key(before);
        // Two neighbouring pairs with the same key would divide by zero; the later pair decides.
        if (span == 0.0f)
            return result(*p);
        return result(before) + (input - key(before)) * (result(*p) - result(before)) / span;
    }
    return 0.0f;
}
} // namespace

// ---- Display formatters --------------------------------------------------------------------------------

void FormatFloat(float value, char* out)
{
    Format(out, "%1.3f", value);
}

void FormatInt(float value, char* out)
{
    std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%d", TruncateOrZero(value));
}

void FormatPercent(float value, char* out)
{
    // The factor is applied in double: 0.5 shows as "50%".
    Format(out, "%1.0f%%", static_cast<double>(value) * 100.0);
}

void FormatPercentOrOff(float value, char* out)
{
    if (value <= 0.0f)
        Text(out, "off");
    else
        FormatPercent(value, out);
}

void FormatOnOff(float value, char* out)
{
    Text(out, value > 0.5f ? "on" : "off");
}

void FormatHz(float value, char* out)
{
    Format(out, "%1.3fHz", value);
}

void FormatMs(float value, char* out)
{
    Format(out, value < 100.0f ? "%1.1fms" : "%1.0fms", value);
}

void FormatSeconds(float value, char* out)
{
    Format(out, value < 5.0f ? "%1.1fs" : "%1.0fs", value);
}

void FormatDegrees(float value, char* out)
{
    // Spreads 0..1 over -180..180, so 0.5 shows 0 and 0.75 shows 90.
    Format(out, "%1.0f", static_cast<double>(value) * 360.0 - 180.0);
}

void FormatTempo(float value, char* out)
{
    // Tempo 59 and below means "follow the host's tempo".
    if (value > 59.0f)
        std::snprintf(out, PAR_DISPLAY_TEXT_SIZE, "%dbpm", TruncateOrZero(value));
    else
        Text(out, "MIDI");
}

void FormatCutoffHz(float value, char* out)
{
    // The value is a normalised cutoff; the unit and the number of decimals are chosen from the
    // converted frequency.
    const float hz = NormToFrequency(value);
    Format(out, hz < 100.0f ? "%1.1fHz" : "%1.0fHz", hz);
}

// ---- Construction --------------------------------------------------------------------------------------

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, int kind, float defaultValue, ParamFormatter formatter)
    : m_pEnv(pContainer != nullptr ? pContainer->GetEnv() : nullptr), m_pContainer(pContainer),
      m_storage(storage), m_kind(kind), m_id(id), m_flags(flags), m_name(name),
      m_formatter(formatter != nullptr ? formatter : FormatFloat), m_defaultValue(defaultValue),
      m_targetValue(defaultValue), m_currentValue(defaultValue)
{
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, float defaultValue, ParamFormatter formatter)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_FLOAT, defaultValue, formatter)
{
    // Registration ends each public constructor instead of sitting in the shared one, because the
    // container and manager read kind and flags right away.
    Register();
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, float defaultValue, ParamFormatter formatter, int rateCode)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_FLOAT, defaultValue, formatter)
{
    // Without a rate the parameter stays a plain float, and its changes take effect at once.
    if (rateCode != kSchedRateNone)
    {
        m_kind = PAR_KIND_SMOOTHED;
        if (m_pEnv != nullptr && m_pEnv->GetScheduler() != nullptr)
            m_pEnv->GetScheduler()->AddSchedulable(this, rateCode);
    }
    Register();
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, float defaultValue, const CValueTableRow* pTable)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_LIST, defaultValue, nullptr)
{
    // The list is built completely before it is published and is const from then on. A null table
    // gives an empty list.
    KeepValueList(std::make_shared<const CParamOptionList>(pTable));
    m_learnExcluded = true;
    Register();
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, float defaultValue, const CParamOptionList& list)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_LIST, defaultValue, nullptr)
{
    // A copy, so the caller's list may change or go away afterwards.
    KeepValueList(std::make_shared<const CParamOptionList>(list));
    m_learnExcluded = true;
    Register();
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, const std::string& text)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_TEXT, 0.0f, nullptr)
{
    // Set directly instead of through SetText, so that construction neither marks the program
    // dirty nor calls the container.
    m_text = text;
    m_learnExcluded = true;
    Register();
}

CParameter::CParameter(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                       const std::string& name, CStreamable* pStreamable)
    : CParameter(pContainer, storage, flags, id, name, PAR_KIND_STREAMABLE, 0.0f, nullptr)
{
    // The pointer is kept as given and the destructor does not delete it.
    m_pStreamable = pStreamable;
    m_learnExcluded = true;
    Register();
}

void CParameter::Register()
{
    // From here on the container owns the parameter and deletes it. Without a container nothing is
    // registered and ownership stays with the creator.
    if (m_pContainer != nullptr)
        m_containerIndex = m_pContainer->AddParameter(this);
}

CParameter::~CParameter()
{
    if (!m_controls.IsEmpty() && m_pEnv != nullptr)
        m_pEnv->LogF(false, "CParameter::~CParameter() controlCount=%d", m_controls.GetCount());
    // Connectors outlive their parameters at teardown (the container manager deletes modules in
    // registration order); they must not reach this one afterwards.
    for (CBuddyConnector* pConnector : m_buddies)
        pConnector->ForgetParameter(this);
    // The MIDI listener holds a pointer to a bound or learning parameter, so the registration must
    // end before the object does.
    UnbindController();
}

void CParameter::SetIntegerRange(float minimum, float maximum)
{
    // A list kind without an option list: values are cut to whole numbers and checked against the
    // range instead of against entries.
    m_kind = PAR_KIND_LIST;
    SetRange(minimum, maximum);
}

// ---- Values --------------------------------------------------------------------------------------------

bool CParameter::MapListValue(float value, float& mapped) const
{
    int whole = 0;
    if (!TruncateToInt(value, whole))
        return false;
    const CParamOptionList* list = GetValueList();
    // 3.7 becomes 3 before the lookup, then a map-to row may replace it. On failure mapped is left
    // untouched.
    mapped = static_cast<float>(list != nullptr ? list->MapValue(whole) : whole);
    return true;
}

bool CParameter::IsAccepted(float value) const
{
    const CParamOptionList* list = GetValueList();
    // With a list only the ids of ordinary entries count and the range is ignored, so a
    // separator's -1 is not accepted by way of the separator.
    if (m_kind == PAR_KIND_LIST && list != nullptr)
    {
        int whole = 0;
        return TruncateToInt(value, whole) && list->IndexOfId(whole, CParamOptionList::kOrdinaryOnly) >= 0;
    }
    return m_minimum <= value && value <= m_maximum; // false for NaN
}

void CParameter::LogRangeError(float value) const
{
    if (m_pEnv == nullptr)
        return;
    m_pEnv->LogF(false, "CParameter(%s)::SetValue(%f) Range Error: min=%f, max=%f, type=%d)", m_name.c_str(),
                 static_cast<double>(value), static_cast<double>(m_minimum), static_cast<double>(m_maximum),
                 m_kind);
}

// The checked way to change a value: old list values are translated first, then the result is
// tested, and a failure falls back to the default instead of keeping the previous value. The
// controller binding is updated before the value is stored, so the controls' state already
// reflects it when they are told.
void CParameter::SetValue(float value, int controller, bool notifyBuddies, bool markDirty)
{
    float checked = value;
    bool accepted = true;
    if (m_kind == PAR_KIND_LIST)
        accepted = MapListValue(value, checked);
    accepted = accepted && IsAccepted(checked);
    if (accepted)
    {
        m_rangeError = false;
    }
    else
    {
        // The log and m_rejectedValue keep the value as it came in, before mapping. The default
        // that replaces it is not checked again.
        LogRangeError(value);
        m_rejectedValue = value;
        checked = GetDefault();
        m_rangeError = true;
    }

    // Anything but PAR_MIDI_KEEP drops the old binding first; a number outside
    // 0..PAR_MIDI_MAX_CONTROLLER therefore leaves the parameter unbound.
    if (controller != PAR_MIDI_KEEP)
    {
        UnbindController();
        if (controller >= 0 && controller <= PAR_MIDI_MAX_CONTROLLER)
            BindController(controller);
    }

    StoreValue(checked, markDirty);
    // Starts a new chain at depth 0 with no sender to leave out, after this parameter already
    // holds its own new value.
    if (notifyBuddies)
        PropagateToBuddies(0, nullptr);
}

void CParameter::StoreValue(float value, bool markDirty)
{
    // Takes effect immediately even when a ramp follows; display texts and list positions are read
    // from the target.
    m_targetValue = value;
    // From 0 to 1 in 4 steps the increment is 0.25. A change during a ramp starts from the value
    // reached so far and takes the full number of steps again, which avoids a jump.
    if (m_kind == PAR_KIND_SMOOTHED && m_smoothingSteps != 0)
    {
        // The DSP side hears the ramp from the ticks.
        m_smoothingStep = (value - m_currentValue) / static_cast<float>(m_smoothingSteps);
        m_stepsRemaining = m_smoothingSteps;
    }
    else
    {
        m_currentValue = value;
        m_smoothingStep = 0.0f;
        NotifyValueListeners(value, 0);
    }
    if (markDirty && m_pEnv != nullptr)
        m_pEnv->SetProgramDirty(this);
    NotifyControls(true);
    // The container hears the target once per change, not the intermediate values of a ramp; those
    // reach the value listeners only.
    if (m_pContainer != nullptr)
        m_pContainer->OnValueChanged(m_id, value);
    ReportToMirror(markDirty);
}

void CParameter::ReportToMirror(bool markDirty) const
{
    if (m_pEnv == nullptr)
        return;
    // The sink is optional; it is told last, when the value and its notifications are done.
    if (CEditorMirrorSink* sink = m_pEnv->GetMirrorSink())
        sink->OnValueStored(*this, markDirty);
}

void CParameter::Tick(int /*rateCode*/)
{
    // A negative count means no ramp is running. Without this return the listeners would be called
    // on every tick.
    if (m_stepsRemaining < 0)
        return;
    // With 4 steps, four ticks add the increment and a fifth sets the target, after which the
    // count is -1.
    if (m_stepsRemaining >= 1)
    {
        m_currentValue += m_smoothingStep;
        --m_stepsRemaining;
    }
    else
    {
        // The last step lands exactly on the target, whatever the increments summed to.
        m_currentValue = m_targetValue;
        m_smoothingStep = 0.0f;
        m_stepsRemaining = -1;
    }
    NotifyValueListeners(m_currentValue, 0);
}

void CParameter::SettleSmoothing()
{
    if (m_stepsRemaining < 0)
        return;
    // The last step: it lands on the target and reaches the listeners (and a dry/wet's dry factor) as a
    // scheduled one does.
    m_stepsRemaining = 0;
    Tick(kSchedRateNone);
}

void CParameter::SetDefault(float value)
{
    m_defaultValue = value;
    // Changing the default also moves the value, with the full round of notifications, and marks
    // the program dirty.
    SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CParameter::ResetToDefault()
{
    // Writes the target alone and tells neither listeners, controls nor the container; callers who
    // need them informed have to use SetValue.
    m_targetValue = GetDefault();
    UnbindController();
}

// ---- Normalised values ---------------------------------------------------------------------------------

bool CParameter::UsesListPositions() const
{
    // With an editor the host sees a list as positions 0, 1, 2, ...
    return m_kind == PAR_KIND_LIST && GetValueList() != nullptr && m_pEnv != nullptr && m_pEnv->HasEditor();
}

float CParameter::ListValueAt(int position, bool& found) const
{
    const CParamOptionList* list = GetValueList();
    const CValueListEntry* entry =
        list != nullptr ? list->GetEntry(position, CParamOptionList::kOrdinaryOnly) : nullptr;
    // found tells a missing entry apart from an entry whose id is 0.
    found = entry != nullptr;
    return found ? static_cast<float>(entry->m_valueId) : 0.0f;
}

float CParameter::MapThroughCurve(float x) const
{
    // Written as a negated range test so that a NaN also passes through unchanged. Outside 0..1
    // the curve is not applied.
    if (m_pCurve == nullptr || !(x >= 0.0f && x <= 1.0f))
        return x;
    return WalkCurve(m_pCurve, x, false);
}

float CParameter::MapThroughInverseCurve(float fraction) const
{
    // Inverse of MapThroughCurve, under the same condition: a fraction outside 0..1 is returned as
    // it is.
    if (m_pCurve == nullptr || !(fraction >= 0.0f && fraction <= 1.0f))
        return fraction;
    return WalkCurve(m_pCurve, fraction, true);
}

float CParameter::NormalisedToValue(float normalised) const
{
    // A NaN or an infinity goes on unchanged: SetValue rejects it as a range error.
    if (!std::isfinite(normalised))
        return normalised;
    const double x = normalised;
    if (UsesListPositions())
    {
        int position = 0;
        bool found = false;
        // Here the input is a position, not a fraction. Subtracting 0.49 and rounding up gives the
        // nearest one: 2.4 becomes ceil(1.91) = 2 and 2.5 becomes ceil(2.01) = 3.
        const float value =
            TruncateToInt(std::ceil(x - 0.49), position) ? ListValueAt(position, found) : 0.0f;
        // A position outside the list selects the default.
        return found ? value : GetDefault();
    }
    // Taken in double so that two extreme float limits cannot overflow in the subtraction.
    const double range = static_cast<double>(m_maximum) - m_minimum;
    // Whole-number ranges round the same way: in 0..10, input 0.33 gives ceil(3.3 - 0.49) = 3.
    if (m_kind == PAR_KIND_LIST)
        return ToFloat(std::ceil(range * x + m_minimum - 0.49));
    const float y = MapThroughCurve(normalised);
    // The ends are exact, so that the host's 0 and 1 always land inside the range.
    if (y == 0.0f)
        return m_minimum;
    if (y == 1.0f)
        return m_maximum;
    // For a range of -12..12, a curve output of 0.75 gives -12 + 24 * 0.75 = 6.
    return ToFloat(m_minimum + range * y);
}

float CParameter::ValueToNormalised(float value) const
{
    const CParamOptionList* list = GetValueList();
    // Mirrors NormalisedToValue: the result is the entry's position, which can exceed 1.
    if (list != nullptr && UsesListPositions())
    {
        int whole = 0;
        const int position =
            TruncateToInt(value, whole) ? list->IndexOfId(whole, CParamOptionList::kOrdinaryOnly) : -1;
        // A value that is not listed is reported as the first position.
        return position < 0 ? 0.0f : static_cast<float>(position);
    }
    const double range = static_cast<double>(m_maximum) - m_minimum;
    // Minimum equal to maximum would divide by zero.
    if (range == 0.0 || !std::isfinite(range))
        return 0.0f;
    // In 0..10 the value 3 gives ceil(2.51) / 10 = 0.3, which NormalisedToValue turns back into 3.
    if (m_kind == PAR_KIND_LIST)
        return ToFloat((std::ceil(static_cast<double>(value) - 0.49) - m_minimum) / range);
    // Computed in double, the ends come out exactly 0 and 1.
    return MapThroughInverseCurve(ToFloat((static_cast<double>(value) - m_minimum) / range));
}

// ---- Lists ---------------------------------------------------------------------------------------------

int CParameter::GetListIndex() const
{
    return ListIndexIn(GetValueList(), m_targetValue);
}

int CParameter::GetListIndexOf(float value) const
{
    return ListIndexIn(GetValueList(), value);
}

int CParameter::ListIndexIn(const CParamOptionList* list, float value)
{
    int whole = 0;
    if (list == nullptr || !TruncateToInt(value, whole))
        return 0;
    // An unlisted value yields 0, the same as the first entry, so the result is usable as a menu
    // position but does not prove that the value is listed.
    return std::max(list->IndexOfId(whole, CParamOptionList::kOrdinaryOnly), 0);
}

void CParameter::SetListIndex(int index)
{
    bool found = false;
    // The index counts ordinary entries only; one outside the list changes nothing.
    const float value = ListValueAt(index, found);
    if (found)
        SetValue(value, PAR_MIDI_KEEP, true, true);
}

void CParameter::SelectNextListEntry()
{
    int whole = 0;
    const CParamOptionList* list = GetValueList();
    if (list == nullptr || !TruncateToInt(m_targetValue, whole))
        return;
    // Steps from the target and wraps after the last entry. If the target is not in the list there
    // is no successor and the value stays.
    const CValueListEntry* next = list->GetNextEntry(whole, CParamOptionList::kOrdinaryOnly);
    if (next != nullptr)
        SetValue(static_cast<float>(next->m_valueId), PAR_MIDI_KEEP, true, true);
}

void CParameter::KeepValueList(std::shared_ptr<const CParamOptionList> list)
{
    // A list with the entries of one held before is that one again: switching between a few lists (a
    // modulation unit's targets module by module) keeps a few.
    const auto kept = std::find_if(m_valueLists.begin(), m_valueLists.end(),
                                   [&](const std::shared_ptr<const CParamOptionList>& candidate)
                                   { return candidate == list || candidate->HasSameEntries(*list); });
    // Fetched before the move below, which empties list.
    const CParamOptionList* pCurrent = list.get();
    if (kept != m_valueLists.end())
        pCurrent = kept->get();
    else
        m_valueLists.push_back(std::move(list));
    // Published only once m_valueLists holds it; release order makes the finished entries visible
    // to a thread that loads the pointer with acquire.
    m_pValueList.store(pCurrent, std::memory_order_release);
}

void CParameter::SetValueList(const CParamOptionList& list, bool reselect)
{
    // Setting the list already in use needs no copy, but selection, default and controls are still
    // brought up to date.
    if (&list == GetValueList())
        ApplyValueList(reselect, GetListIndex());
    else
        SetValueList(std::make_shared<const CParamOptionList>(list), reselect);
}

void CParameter::SetValueList(std::shared_ptr<const CParamOptionList> list, bool reselect)
{
    if (list == nullptr)
        return;
    // Has to be read before the swap: afterwards the old value would be looked up in the new list.
    const int remembered = GetListIndex();
    KeepValueList(std::move(list));
    ApplyValueList(reselect, remembered);
}

void CParameter::ApplyValueList(bool reselect, int rememberedIndex)
{
    const CParamOptionList& list = *GetValueList();
    const int count = list.GetCount(CParamOptionList::kOrdinaryOnly);
    // Selection is carried over by position, not by id: position 5 in a new list of 3 entries
    // becomes 2.
    if (reselect && count > 0)
        SetListIndex(std::min(rememberedIndex, count - 1));

    int oldDefault = 0;
    const bool defaultIsWhole = TruncateToInt(GetDefault(), oldDefault);
    const int defaultPosition =
        defaultIsWhole ? list.IndexOfId(oldDefault, CParamOptionList::kOrdinaryOnly) : -1;
    bool found = false;
    // The default stays if the new list has it, otherwise the first ordinary entry takes its
    // place. With no ordinary entry the default is left alone.
    const float newDefault = ListValueAt(std::max(defaultPosition, 0), found);
    if (found)
        m_defaultValue = newDefault;

    // Counts every applied list, even when the value stays the same, and moves before the controls
    // are told.
    m_listVersion.fetch_add(1, std::memory_order_acq_rel);
    NotifyControls(true);
}

// ---- Text and display ----------------------------------------------------------------------------------

std::string CParameter::GetText() const
{
    // Returns a copy made under the lock, so the caller never reads m_text while another thread
    // replaces it.
    const std::lock_guard<std::mutex> lock(m_textLock);
    return m_text;
}

void CParameter::SetText(const std::string& text, bool refreshControls)
{
    {
        // The lock ends with this block, before anyone is told: a listener that calls GetText from
        // its callback would otherwise deadlock on the mutex.
        const std::lock_guard<std::mutex> lock(m_textLock);
        m_text = text;
    }
    if (m_pEnv != nullptr)
        m_pEnv->SetProgramDirty(this);
    if (refreshControls)
        NotifyControls(true);
    // The text itself is not passed on; the container fetches it through GetText if it needs it.
    if (m_pContainer != nullptr)
        m_pContainer->OnValueChanged(m_id, 0.0f);
    ReportToMirror(true);
}

void CParameter::GetDisplayText(char* out) const
{
    // Shows the target, so a control displays the final value while a ramp is still running.
    GetDisplayTextOf(m_targetValue, out);
}

void CParameter::GetDisplayTextOf(float value, char* out) const
{
    if (out == nullptr)
        return;
    // Cleared first, so that each early return leaves a valid, empty text.
    out[0] = '\0';
    const CParamOptionList* list = GetValueList();
    if (m_kind == PAR_KIND_LIST && list != nullptr)
    {
        // An empty list has no name to show; the text stays empty.
        const CValueListEntry* entry =
            list->GetEntry(ListIndexIn(list, value), CParamOptionList::kOrdinaryOnly);
        if (entry != nullptr)
            Text(out, entry->m_name.c_str());
        return;
    }
    FormatValue(value, out);
}

void CParameter::FormatValue(float value, char* out) const
{
    if (out == nullptr)
        return;
    if (m_formatter == nullptr)
        Text(out, "no disp");
    else
        m_formatter(value, out);
}

// ---- Controls ------------------------------------------------------------------------------------------

namespace
{
// Default-constructed (no thread) until an editor starts: parameters then walk their (empty) lists anywhere.
std::atomic<std::thread::id> g_controlOwnerThread{};
// Shared by all parameters: a reader can watch this one number and look at single parameters only
// after it has moved.
std::atomic<unsigned> g_offThreadControlChanges{0};

// After the parameter's own counter: a control that sees this one move finds the parameter's moved too.
void CountOffThreadControlChange()
{
    g_offThreadControlChanges.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace

unsigned GetOffThreadControlChangeCount()
{
    return g_offThreadControlChanges.load(std::memory_order_acquire);
}

void CParamControl::SetOwnerThread()
{
    g_controlOwnerThread.store(std::this_thread::get_id(), std::memory_order_release);
}

bool CParamControl::IsOwnerThread()
{
    // Loaded once so that both comparisons judge the same owner.
    const std::thread::id owner = g_controlOwnerThread.load(std::memory_order_acquire);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
}

void CParameter::SetEnabled(bool enabled)
{
    // The flag blocks both directions; the stored state is not touched either.
    if ((m_flags & PAR_FLAG_ALWAYS_ENABLED) != 0)
        return;
    // Stored before the counters move, so whoever sees a counter change through an acquiring load
    // also sees the new state.
    m_enabled.store(enabled ? 1 : 0, std::memory_order_relaxed);
    if (!CParamControl::IsOwnerThread())
    {
        m_controlChangeCount.fetch_add(1, std::memory_order_acq_rel);
        CountOffThreadControlChange();
        return;
    }
    m_controls.ForEach([enabled](CParamControl* pControl) { pControl->SetEnabled(enabled); });
}

void CParameter::SetModulated(bool modulated)
{
    m_modulated.store(modulated, std::memory_order_relaxed);
    UpdateControlState();
}

void CParameter::AddControl(CParamControl* pControl)
{
    if (pControl != nullptr)
        m_controls.Add(pControl);
}

void CParameter::RemoveControl(CParamControl* pControl)
{
    m_controls.Remove(pControl);
}

int CParameter::GetControlState() const
{
    // Learning hides the other indicators. Otherwise the bits add up: a bound and modulated
    // parameter gives 1 + 2 = 3.
    if (m_midiController == PAR_MIDI_LEARN)
        return PAR_STATE_LEARNING;
    return (m_midiController >= 0 ? 1 : 0) | (IsModulated() ? 2 : 0);
}

void CParameter::UpdateControlState()
{
    // Refreshes the indicator only; the controls do not reread the value.
    NotifyControls(false);
}

void CParameter::ShowMidiId()
{
    // An unbound parameter has no number to show.
    if (m_midiController >= 0)
        NotifyControls(false, PAR_STATE_SHOW_CONTROLLER);
}

void CParameter::NotifyControls(bool refreshValue, int state)
{
    if (!CParamControl::IsOwnerThread())
    {
        // The state argument cannot reach the controls from this thread, so a request to show the
        // number has its own counter, raised before the general one.
        if (state == PAR_STATE_SHOW_CONTROLLER)
            m_controllerShowCount.fetch_add(1, std::memory_order_acq_rel);
        m_controlChangeCount.fetch_add(1, std::memory_order_acq_rel);
        CountOffThreadControlChange();
        return;
    }
    // A control may detach itself (or another) while it is told: the walk keeps in step, and a control that
    // detaches while refreshing its value is not given the state.
    m_controls.ForEach(
        [&](CParamControl* pControl)
        {
            if (refreshValue)
                pControl->UpdateValue();
            // A negative state means the current one, worked out anew for each control because the
            // calls before it may have changed the binding.
            if (m_controls.Contains(pControl))
                pControl->SetMidiState(state >= 0 ? state : GetControlState());
        });
}

// ---- Buddies -------------------------------------------------------------------------------------------

bool CParameter::BuddyConnectorAdd(CBuddyConnector* pConnector)
{
    if (pConnector == nullptr)
        return false;
    // Adding a connector twice succeeds without a second entry, which would deliver each change to
    // it twice.
    if (m_buddies.Contains(pConnector))
        return true;
    if (!m_buddies.Add(pConnector))
    {
        if (m_pEnv != nullptr)
            m_pEnv->Log("CParameter::BuddyConnectorAdd() too many buddies, PAR_BUDDY_MAX exceeded!");
        return false;
    }
    return true;
}

void CParameter::BuddyConnectorRemove(CBuddyConnector* pConnector)
{
    m_buddies.Remove(pConnector);
}

void CParameter::SetValueFromBuddy(float value, int depth, CBuddyConnector* pSender)
{
    // Skips the mapping, range check and controller handling of SetValue: the value must already
    // suit this parameter.
    StoreValue(value, true);
    // Each hop raises the depth by one and leaves out the link the value came from, so it is not
    // sent straight back.
    PropagateToBuddies(depth + 1, pSender);
}

void CParameter::PropagateToBuddies(int depth, CBuddyConnector* pExcept)
{
    // A one-way link breaks (and leaves this list) while it is being told; the walk keeps in step.
    m_buddies.ForEach(
        [&](CBuddyConnector* pConnector)
        {
            if (pConnector != pExcept)
                pConnector->ValueUpdate(this, depth);
        });
}

// ---- MIDI ----------------------------------------------------------------------------------------------

void CParameter::BindController(int controller)
{
    // Expects any earlier binding to be gone; the callers unbind first or have checked that there
    // is none.
    m_midiController = controller;
    if (m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->RegisterControllable(this, CMidiEventListener::kRegisterController, controller);
}

void CParameter::UnbindController()
{
    // A learning parameter is registered too (for every controller): it leaves as a bound one does.
    const bool registered = m_midiController >= 0 || m_midiController == PAR_MIDI_LEARN;
    m_midiController = PAR_MIDI_NONE;
    if (registered && m_pEnv != nullptr && m_pEnv->GetMidi() != nullptr)
        m_pEnv->GetMidi()->UnregisterControllable(this, CMidiEventListener::kRegisterController);
}

void CParameter::SetMidiController(int controller)
{
    // Rebinding to the same controller is skipped, which saves an unregister and register round.
    // Refused numbers leave the present binding in place.
    if (controller < 1 || controller > PAR_MIDI_MAX_CONTROLLER || controller == m_midiController)
        return;
    UnbindController();
    BindController(controller);
}

void CParameter::ClearMidiController()
{
    UnbindController();
    // UnbindController tells no one by itself, so the controls' indicator is refreshed here.
    UpdateControlState();
}

void CParameter::ToggleMidiLearn()
{
    if (m_learnExcluded)
        return;
    if (m_midiController == PAR_MIDI_NONE)
    {
        BindController(MIDI_CTL_ANY);
        // BindController has just stored MIDI_CTL_ANY as the controller; it is replaced so that
        // OnController and GetControlState recognise the learning state.
        m_midiController = PAR_MIDI_LEARN;
        UpdateControlState();
        return;
    }
    // Reached while learning as well as when bound: in both cases the toggle ends with no
    // controller.
    UnbindController();
    UpdateControlState();
    // The value is unchanged; setting it again marks the program dirty and informs everyone who
    // follows the parameter.
    SetValue(m_targetValue, PAR_MIDI_KEEP, true, true);
}

void CParameter::OnController(int controller, float value)
{
    if (m_midiController == PAR_MIDI_LEARN)
    {
        // Controller 0 (bank select) and numbers beyond the virtual controllers cannot be learned;
        // learning goes on.
        if (controller < 1 || controller > PAR_MIDI_MAX_CONTROLLER)
            return;
        // Ends learning by replacing the registration for every controller with one for this
        // number. m_midiController then equals controller, so the message that taught the binding
        // also passes the test below and sets the value.
        SetMidiController(controller);
        ShowMidiId();
        SetValue(m_targetValue, PAR_MIDI_KEEP, true, true);
    }
    if (controller != m_midiController)
        return;
    // Text and streamable parameters have no numeric range and ignore controllers.
    if (m_kind == PAR_KIND_FLOAT || m_kind == PAR_KIND_SMOOTHED || m_kind == PAR_KIND_LIST)
        SetNormalisedValue(value);
}

// ---- Dry/wet -------------------------------------------------------------------------------------------

CParameterMix::CParameterMix(CParamContainer* pContainer, int storage, std::uint32_t flags, int id,
                             const std::string& name, float defaultValue, ParamFormatter formatter,
                             int rateCode)
    : CParameter(pContainer, storage, flags, id, name, defaultValue, formatter, rateCode)
{
}

void CParameterMix::Tick(int rateCode)
{
    // The base class moves the current value first; the dry factor is its complement, so 0.25 wet
    // gives 0.75 dry at each step of a ramp.
    CParameter::Tick(rateCode);
    m_dryFactor = 1.0f - GetCurrentValue();
}
