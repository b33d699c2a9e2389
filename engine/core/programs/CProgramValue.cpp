/*
 * Carries one parameter's state between the live parameter, this object and a program stream.
 * Saving is Capture then Write, loading is Read then Apply. Read gathers a whole record in Fields
 * before TakeFields touches the members, so a damaged record leaves the previous state in place.
 * The parameter's kind, asked again at each step, decides whether number, text or bytes count.
 */
#include "engine/core/programs/CProgramValue.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CByteOutputStream.h"
#include "engine/core/programs/CProgramStream.h"
#include "engine/core/programs/CStreamable.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cmath>

// What one value record of a stream holds; a record without range tags reads as a 0..1 fraction.
struct CProgramValue::Fields
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    float value = 0.0f;
    std::int32_t controller = -1;
    bool hasText = false;
    std::string text;
    bool hasData = false;
    std::vector<unsigned char> data;
};

CProgramValue::CProgramValue(CModuleEnv* pEnv, CParameter* pParameter, bool noController)
    : m_pParameter(pParameter), m_noController(noController), m_pEnv(pEnv)
{
    Reset();
}

// Changes only this object; the parameter sees the defaults at the next Apply.
void CProgramValue::Reset()
{
    m_value = m_pParameter != nullptr ? m_pParameter->GetDefault() : 0.0f;
    m_controller = -1;
    m_text.clear();
    m_data.clear();
}

void CProgramValue::Capture()
{
    // While Apply is setting the parameter, a Capture reached from one of its notifications would
    // overwrite the state being applied.
    if (m_pParameter == nullptr || m_busy)
        return;
    switch (m_pParameter->GetKind())
    {
    case PAR_KIND_TEXT:
        m_text = m_pParameter->GetText();
        break;
    case PAR_KIND_STREAMABLE:
        // Cleared first, so a parameter without an object ends up with empty data and not the
        // bytes of an earlier capture.
        m_data.clear();
        if (CStreamable* object = m_pParameter->GetStreamablePtr())
        {
            CByteOutputStream out;
            object->WriteToStream(out);
            m_data = out.TakeBytes();
        }
        break;
    default:
        m_value = m_pParameter->GetValue();
        // With m_noController the parameter's own controller is not recorded; PAR_MIDI_KEEP takes
        // its place here, in the stream and in the SetValue call of Apply.
        m_controller = m_noController ? PAR_MIDI_KEEP : m_pParameter->GetMidiController();
        break;
    }
}

bool CProgramValue::Apply()
{
    if (m_pParameter == nullptr)
        return true;
    // Stays set until all setters and notifications below have run; a return in between would
    // leave Capture disabled.
    m_busy = true;
    bool accepted = true;
    switch (m_pParameter->GetKind())
    {
    case PAR_KIND_TEXT:
        m_pParameter->SetText(m_text, true);
        break;
    case PAR_KIND_STREAMABLE:
        // The notification follows even when the version is refused, since the object has already
        // read the data by then.
        accepted = ApplyStreamable();
        // A change notification: listeners and the owning module re-derive their state from the object.
        m_pParameter->SetValue(0.0f, PAR_MIDI_KEEP, true, true);
        break;
    default:
        m_pParameter->SetValue(m_value, m_controller, false, false);
        accepted = !m_pParameter->HasRangeError();
        break;
    }
    m_busy = false;
    return accepted;
}

bool CProgramValue::ApplyStreamable()
{
    CStreamable* object = m_pParameter->GetStreamablePtr();
    if (object == nullptr)
        return true;
    // WriteToStream puts a version in front of all data, so empty bytes mean that no object state
    // was stored. This is also how the state left by Reset reaches the object.
    if (m_data.empty())
    {
        object->Reset();
        return true;
    }
    wxMemoryInputStream in(m_data.data(), m_data.size());
    object->ReadFromStream(in);
    // The stored version is known only after the read, so a refusal does not undo what the object
    // took in. An object of version 3 accepts data of version 2 or 3 and reports false for 4.
    if (object->GetVersion() >= object->GetVersionRead())
        return true;
    m_pEnv->LogF(false, "CParameter(%s)->GetStreamablePtr()->ReadFromStream(): version incompatible",
                 m_pParameter->GetName().c_str());
    return false;
}

// Writes the fields only: ReadFields runs until SERID_PARAM_END, so the caller has to add that
// tag. Nothing at all is written without a parameter.
void CProgramValue::Write(CProgramStreamWriter& out) const
{
    if (m_pParameter == nullptr)
        return;
    const int kind = m_pParameter->GetKind();
    out.TagInt(SERID_PARAM_KIND, kind);
    switch (kind)
    {
    case PAR_KIND_TEXT:
        // The length counts the terminator, which is written too.
        out.TagBytes(SERID_TEXT, m_text.c_str(), m_text.size() + 1);
        break;
    case PAR_KIND_STREAMABLE:
        out.TagBytes(SERID_STREAMABLE, m_data.data(), m_data.size());
        break;
    default:
        // The range goes along with the value so that TakeFields can rescale it if the parameter's
        // range differs when the program is loaded.
        out.TagFloat(SERID_MINIMUM, m_pParameter->GetMinimum());
        out.TagFloat(SERID_MAXIMUM, m_pParameter->GetMaximum());
        out.TagFloat(SERID_VALUE, m_value);
        out.TagInt(SERID_MIDI_CONTROLLER, m_controller);
        break;
    }
}

bool CProgramValue::Read(CProgramStreamReader& in, int version)
{
    Fields fields;
    if (!ReadFields(in, fields))
        return false;
    TakeFields(fields, version);
    return true;
}

// Tags may come in any order, and a repeated number overwrites the earlier one, while the first
// text and the first data block win. Each case must consume its payload exactly, or the following
// bytes would be taken for a tag.
bool CProgramValue::ReadFields(CProgramStreamReader& in, Fields& fields)
{
    std::int32_t tag = 0;
    std::int32_t ignored = 0;
    while (in.Int(tag) && tag != SERID_PARAM_END)
    {
        bool ok = true;
        switch (tag)
        {
        case SERID_EOF:
            m_pEnv->Log("ReadFromStream() unexpected SERID_EOF");
            return false;
        case SERID_PARAM_KIND:
            // The stored kind is read past; TakeFields goes by the kind the parameter has now.
            ok = in.Int(ignored);
            break;
        case SERID_MIDI_CONTROLLER:
            ok = in.Int(fields.controller);
            break;
        case SERID_MINIMUM:
            ok = in.Float(fields.minimum);
            break;
        case SERID_MAXIMUM:
            ok = in.Float(fields.maximum);
            break;
        case SERID_VALUE:
            ok = in.Float(fields.value);
            break;
        case SERID_TEXT:
            // A later text is skipped, not ignored, to keep the stream aligned on the next tag.
            if (fields.hasText)
                ok = in.SkipPayload(tag);
            else
            {
                std::int32_t length = 0;
                std::vector<unsigned char> bytes;
                ok = in.Int(length) && in.ReadBlock(length, bytes);
                // Terminated here: a stored text ends at its first zero byte or at the end of its field.
                const auto end = std::find(bytes.begin(), bytes.end(), 0);
                fields.text.assign(bytes.begin(), end);
                fields.hasText = true;
            }
            break;
        case SERID_STREAMABLE:
            if (fields.hasData)
                ok = in.SkipPayload(tag);
            else
            {
                std::int32_t length = 0;
                // A length of zero or less counts as empty data here, whereas a negative text
                // length fails the record.
                ok = in.Int(length) && (length <= 0 || in.ReadBlock(length, fields.data));
                fields.hasData = true;
            }
            break;
        default:
            // Unknown tags are stepped over by their payload kind, so a record with extra fields
            // of the known kinds still reads.
            ok = in.SkipPayload(tag);
            break;
        }
        if (!ok)
            return false;
    }
    // The loop also ends when no further tag can be read; only the reader's state tells that from
    // a proper end tag.
    return in.IsOk();
}

void CProgramValue::TakeFields(const Fields& fields, int version)
{
    // Without a parameter the record has still been consumed, so the stream stands at the next
    // one.
    if (m_pParameter == nullptr)
        return;
    CParamContainer* container = m_pParameter->GetContainer();
    // The container may translate a value saved by another program version; this happens before
    // clamping or rescaling.
    const auto convert = [&](float value)
    { return container != nullptr ? container->ConvertProgramValue(value, m_pParameter, version) : value; };
    const float minimum = m_pParameter->GetMinimum();
    const float maximum = m_pParameter->GetMaximum();
    switch (m_pParameter->GetKind())
    {
    case PAR_KIND_LIST:
        m_value = convert(fields.value);
        if (m_pParameter->GetValueList() == nullptr)
        {
            // Only the whole part is compared: with a maximum of 5, 5.7 stays as it is and 6.2
            // becomes 5. Parameters with a value list are not clamped here.
            const float whole = std::trunc(m_value);
            if (whole > maximum)
                m_value = maximum;
            else if (whole < minimum)
                m_value = minimum;
        }
        break;
    case PAR_KIND_TEXT:
        if (fields.hasText)
            m_text = fields.text;
        break;
    case PAR_KIND_STREAMABLE:
        // Taken even when the record had no data, so Apply then resets the object; a missing text,
        // by contrast, keeps the current one.
        m_data = fields.data;
        break;
    default:
        // A value of 0.25 stored for 0..1 becomes 20 + 0.25 * 200 = 70 in a range of 20..220. A
        // stored range that is empty or reversed is not used, which also rules out a division by
        // zero.
        m_value = convert(fields.value);
        // Stored in another range: the same position in today's range. An unchanged range keeps the value
        // exactly (the arithmetic would round).
        if (fields.maximum > fields.minimum && (fields.minimum != minimum || fields.maximum != maximum))
            m_value = minimum +
                      (m_value - fields.minimum) / (fields.maximum - fields.minimum) * (maximum - minimum);
        break;
    }
    m_controller = fields.controller;
}
