/*
 * Holds one CProgramValue record per parameter of its source, which is a container manager, a
 * single container or a parameter set. Saving goes from the parameters through ReadParameterValues
 * into the records, then to a tagged stream and, for files and the clipboard, into a blob. Loading
 * runs the other way and stops at the records until WriteParameterValues applies them. The pending
 * mark gates both capture and apply, and a successful read sets it again. Exactly one source
 * pointer is set, and it decides which key each stream entry carries.
 */
#include "engine/core/programs/CProgram.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamContainerMgr.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CByteOutputStream.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/core/programs/CParameterSet.h"
#include "engine/core/programs/CProgramBlob.h"
#include "engine/core/programs/CProgramStream.h"
#include "engine/core/programs/CProgramValue.h"

#include <wx/mstream.h>

#include <algorithm>

namespace
{
// A stored group id keeps as many characters as a set accepts, so every group written is found again.
constexpr std::size_t kGroupIdKept = CParameterSet::kMaxGroupIdLength;
// Placeholder container id of single-container programs in the log: the bytes of -1000.
constexpr int kNoContainerId = -1000;
} // namespace

CProgram::CProgram(CModuleEnv* pEnv, const std::string& formatName, int version, const std::string& name,
                   int style, int storageClass)
    : m_storageClass(storageClass), m_style(style), m_version(version), m_name(name),
      m_formatName(formatName), m_pEnv(pEnv)
{
}

// The name is passed on twice, so a manager's program uses its initial name as its format name
// too. As in the other two public constructors, the source pointer has to be set before AddValues,
// which chooses the source by it.
CProgram::CProgram(CParamContainerMgr* pMgr, int version, const std::string& name, int style,
                   int storageClass)
    : CProgram(pMgr->GetEnv(), name, version, name, style, storageClass)
{
    m_pMgr = pMgr;
    AddValues();
}

CProgram::CProgram(CParamContainer* pContainer, const std::string& formatName, int version,
                   const std::string& name, int style)
    : CProgram(pContainer->GetEnv(), formatName, version, name, style, PAR_STORE_PROGRAM)
{
    m_pContainer = pContainer;
    AddValues();
}

CProgram::CProgram(CParameterSet* pSet, const std::string& formatName, int version, const std::string& name,
                   int style)
    : CProgram(pSet->GetEnv(), formatName, version, name, style, PAR_STORE_PROGRAM)
{
    m_pSet = pSet;
    AddValues();
}

// Defined where CProgramValue is a complete type, which the vector of unique_ptr needs to destroy
// its records.
CProgram::~CProgram() = default;

// Runs once, from the constructors, so record i belongs to the source's parameter i as it was
// then. Parameters the source gains later have no record here, and RecordOf answers null for them.
void CProgram::AddValues()
{
    // A negative storage count is treated as an empty list.
    const int count = m_pMgr != nullptr         ? std::max(0, m_pMgr->GetStorageCount(m_storageClass))
                      : m_pContainer != nullptr ? m_pContainer->GetParameterCount()
                                                : m_pSet->GetCount();
    const bool noController = (m_style & kStyleNoController) != 0;
    for (int i = 0; i < count; ++i)
        m_values.push_back(std::make_unique<CProgramValue>(m_pEnv, ParameterAt(i), noController));
}

CParameter* CProgram::ParameterAt(int index) const
{
    if (m_pMgr != nullptr)
        return m_pMgr->GetStorageParameter(m_storageClass, index);
    if (m_pContainer != nullptr)
        return m_pContainer->GetParameter(index);
    return m_pSet->GetParameter(index);
}

const CProgramValue* CProgram::GetValue(int index) const
{
    return index >= 0 && index < GetParameterCount() ? m_values[static_cast<std::size_t>(index)].get()
                                                     : nullptr;
}

void CProgram::ReadParameterValues()
{
    m_pEnv->LogF(false, "CProgram::ReadParameterValues(%s)", m_name.c_str());
    // A new program starts pending, so the first call captures and a second one does nothing until
    // a read or SetValuesPending(true) sets the mark again. After a read the mark is set too, so
    // calling this instead of WriteParameterValues would capture over the values just read.
    if (!m_valuesPending)
        return;
    for (auto& value : m_values)
        value->Capture();
    m_valuesPending = false;
}

void CProgram::WriteParameterValues()
{
    m_pEnv->LogF(false, "CProgram::WriteParameterValues(%s)", m_name.c_str());
    // Cleared before the pending test, so a repeated call that applies nothing also reports no
    // rejection.
    m_valuesRejected = false;
    if (!m_valuesPending)
        return;
    // A rejected value does not stop the loop: the remaining records are still applied, and the
    // flag tells the caller that at least one was refused.
    for (auto& value : m_values)
        if (!value->Apply())
            m_valuesRejected = true;
    m_valuesPending = false;
}

// ---- Stream --------------------------------------------------------------------------------------------

bool CProgram::IsWritten(int index, int mode) const
{
    const CParameter* parameter = m_values[static_cast<std::size_t>(index)]->GetParameter();
    // The null test comes first in every mode because WriteKey and WriteToStream use the parameter
    // without checking it. kWriteHeader matches neither mode and gives false.
    return parameter != nullptr && (mode == kWriteAll || (mode == kWriteEnabled && parameter->IsEnabled()));
}

// The tags written here must match what ReadEntryKey expects for the same kind of source. The 0
// after SERID_DATA_ID is only a filler, which the reader discards.
void CProgram::WriteKey(CProgramStreamWriter& out, int index) const
{
    if (m_pMgr != nullptr)
        out.TagInt(SERID_PARAM_CONT_ID,
                   m_values[static_cast<std::size_t>(index)]->GetParameter()->GetContainer()->GetId());
    else if (m_pContainer != nullptr)
        out.TagInt(SERID_DATA_ID, 0);
    else
    {
        const std::string group = m_pSet->GetGroupId(index);
        out.TagBytes(SERID_GROUP_ID, group.data(), group.size());
    }
}

bool CProgram::WriteToStream(wxOutputStream& stream, int mode)
{
    CProgramStreamWriter out(stream);
    // The version given at construction is replaced here: a module's program made with 1000 writes
    // 400, and GetVersion() returns 400 from then on.
    m_version = kStreamVersion;
    out.TagInt(SERID_PROGRAM, m_version);
    // The zeroed array pads short names. A name of 30 characters stores its first 24 with no
    // terminator, of which ReadStreamEntries keeps 23.
    char name[kNameSize] = {};
    std::copy_n(m_name.begin(), std::min(m_name.size(), kNameSize), name);
    out.TagBytes(SERID_PROGRAM_NAME, name, kNameSize);

    int count = 0;
    // The count precedes the entries in the stream, so the entries are counted in a pass of their
    // own. Both passes must use the same IsWritten test, or the reader would expect more or fewer
    // entries than follow.
    if (mode != kWriteHeader)
        for (int i = 0; i < GetParameterCount(); ++i)
            count += IsWritten(i, mode) ? 1 : 0;
    out.TagInt(SERID_PARAM_COUNT, count);
    for (int i = 0; i < GetParameterCount() && mode != kWriteHeader; ++i)
    {
        if (!IsWritten(i, mode))
            continue;
        const CProgramValue& value = *m_values[static_cast<std::size_t>(i)];
        WriteKey(out, i);
        out.TagInt(SERID_PARAM_ID, value.GetParameter()->GetId());
        value.Write(out);
        out.Int(SERID_PARAM_END);
    }
    m_pEnv->LogF(false, "CProgram::WriteToStream(%s) ok vers=%d, style=%d, params written=%d of %d",
                 m_name.c_str(), m_version, m_style, count, GetParameterCount());
    return true;
}

std::vector<std::uint8_t> CProgram::WriteToStreamBytes(int mode)
{
    CByteOutputStream out;
    WriteToStream(out, mode);
    return out.TakeBytes();
}

bool CProgram::MissingTag(const char* tag) const
{
    m_pEnv->LogF(false, "ReadFromStream() %s not found", tag);
    return false;
}

// Compares the pointer as well as the range, so an index that does not lead to this very parameter
// gives null and the entry is skipped instead of landing in another parameter's record.
CProgramValue* CProgram::RecordOf(const CParameter* pParameter, int index) const
{
    return index >= 0 && index < GetParameterCount() &&
                   m_values[static_cast<std::size_t>(index)]->GetParameter() == pParameter
               ? m_values[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// Reads the key and the parameter id in the order WriteToStream puts them. False means the stream
// is broken and reading must stop; true with a null record means the entry is well formed but has
// no place here, so the caller still has to read past its value.
bool CProgram::ReadEntryKey(CProgramStreamReader& in, int entry, CProgramValue*& record)
{
    record = nullptr;
    // Only a manager's program replaces this. Otherwise the log shows the low three bytes of
    // -1000, which are 255, 252, 24.
    std::int32_t containerId = kNoContainerId;
    std::string group;
    std::int32_t tag = 0;
    if (m_pMgr != nullptr && !in.ExpectTagInt(SERID_PARAM_CONT_ID, containerId))
        return MissingTag("SERID_PARAM_CONT_ID");
    std::int32_t unused = 0;
    if (m_pContainer != nullptr && !in.ExpectTagInt(SERID_DATA_ID, unused))
        return MissingTag("SERID_DATA_ID");
    if (m_pSet != nullptr && !(in.Int(tag) && tag == SERID_GROUP_ID && in.TextField(kGroupIdKept, group)))
        return MissingTag("SERID_GROUP_ID");
    std::int32_t parameterId = 0;
    if (!in.ExpectTagInt(SERID_PARAM_ID, parameterId))
        return MissingTag("SERID_PARAM_ID");

    // The container id is logged as its three bytes, high to low.
    const unsigned id = static_cast<unsigned>(containerId);
    const auto logNotFound = [&](const char* source)
    {
        if (!IsFirstNotFound())
            return;
        m_pEnv->LogF(
            false, "CProgram::ReadFromStream(%s, %s) Param not found: i=%d, paramId=%d, contId=%d, %d, %d",
            m_name.c_str(), source, entry, parameterId, (id >> 16) & 0xFF, (id >> 8) & 0xFF, id & 0xFF);
    };
    if (m_pMgr != nullptr)
    {
        const CParamContainer* container = m_pMgr->FindParamContainer(containerId);
        const CParameter* parameter = container != nullptr ? container->FindParameter(parameterId) : nullptr;
        // A parameter that exists but belongs to another storage class is not logged. Its record
        // stays null, so it is skipped and counts as missing like an unknown one.
        if (parameter == nullptr)
            logNotFound("m_pParamContMgr");
        else if (parameter->GetStorageClass() == m_storageClass)
            record = RecordOf(parameter, parameter->GetStorageIndex());
    }
    else if (m_pContainer != nullptr)
    {
        const CParameter* parameter = m_pContainer->FindParameter(parameterId);
        if (parameter == nullptr)
            logNotFound("m_pParamContainer");
        else
            record = RecordOf(parameter, parameter->GetContainerIndex());
    }
    else
    {
        const CParameter* parameter = m_pSet->FindParameter(group, parameterId);
        if (parameter != nullptr)
            record = RecordOf(parameter, m_pSet->IndexOf(parameter));
        else if (IsFirstNotFound())
            m_pEnv->LogF(false,
                         "CProgram::ReadFromStream(%s, m_pParameterSet) Param not found: i=%d, groupId='%s', "
                         "paramId=%d",
                         m_name.c_str(), entry, group.c_str(), parameterId);
    }
    return true;
}

bool CProgram::ReadFromStream(wxInputStream& stream)
{
    // The counter covers one reading. With five unknown entries the first is logged in full and
    // the summary says 4 more; the summary is also written when the read fails partway.
    m_notFoundCount = 0;
    const bool read = ReadStreamEntries(stream);
    if (m_notFoundCount > 1)
        m_pEnv->LogF(false, "CProgram::ReadFromStream(%s) Param not found: %d more entries", m_name.c_str(),
                     m_notFoundCount - 1);
    return read;
}

bool CProgram::ReadStreamEntries(wxInputStream& stream)
{
    // Records are reset before the first tag is checked, so even a stream that fails at once costs
    // the program what its records held. The parameters themselves are not touched.
    for (auto& value : m_values)
        value->Reset();
    m_parametersMissing = false;
    CProgramStreamReader in(stream);
    std::int32_t version = 0;
    if (!in.ExpectTagInt(SERID_PROGRAM, version))
        return false;
    m_version = version;
    std::int32_t tag = 0;
    std::string name;
    // A name field of 24 bytes or more keeps 23 characters: the field need not hold a terminator.
    if (!in.Int(tag) || tag != SERID_PROGRAM_NAME || !in.TextField(kNameSize - 1, name))
        return false;
    // The stored name replaces the program's own even if a later entry fails. CModuleDataIO relies
    // on this replacement for its name check.
    m_name = name;
    std::int32_t count = 0;
    if (!in.ExpectTagInt(SERID_PARAM_COUNT, count))
        return false;
    m_pEnv->LogF(false, "CProgram::ReadFromStream(%s) vers=%d, #params=%d", m_name.c_str(), m_version, count);

    // A count of 0, as kWriteHeader writes it, reads successfully with all records left in their
    // reset state. A count larger than the entries present fails at the first key that cannot be
    // read.
    for (int entry = 0; entry < count; ++entry)
    {
        CProgramValue* record = nullptr;
        if (!ReadEntryKey(in, entry, record))
            return false;
        if (record != nullptr)
        {
            // The loop goes straight on to the next key, so Read has to leave the stream just
            // behind this entry.
            if (!record->Read(in, m_version))
                return false;
            continue;
        }
        // An entry for a parameter this program does not have is read past and dropped.
        CProgramValue skipped(m_pEnv, nullptr, true);
        if (!skipped.Read(in, 0))
            return false;
        m_parametersMissing = true;
    }
    m_pEnv->LogF(false, "CProgram::ReadFromStream(%s) success", m_name.c_str());
    // Reached only when all entries were read. A failed read leaves the mark as it was, which on a
    // new program is already true, so callers must go by the return value and not by the mark.
    m_valuesPending = true;
    return true;
}

// ---- Blob and clipboard --------------------------------------------------------------------------------

std::vector<std::uint8_t> CProgram::WriteToBuffer()
{
    // Writes switched-off parameters as well, unlike kWriteEnabled.
    const std::vector<std::uint8_t> stream = WriteToStreamBytes(kWriteAll);
    std::vector<std::uint8_t> blob;
    CProgramBlob::Wrap(stream.data(), stream.size(), blob);
    return blob;
}

bool CProgram::ReadFromBuffer(const void* bytes, std::size_t size)
{
    const unsigned char* stream = nullptr;
    std::size_t length = 0;
    if (!CProgramBlob::Unwrap(bytes, size, stream, length))
        return false;
    // The stream reads directly from the caller's bytes, without a copy, so they must stay alive
    // until this returns. Only the declared length is visible to it, not bytes that follow.
    wxMemoryInputStream in(stream, length);
    return ReadFromStream(in);
}

CProgramDataObject CProgram::CreateDataObject()
{
    return CProgramDataObject{m_formatName, WriteToBuffer()};
}

bool CProgram::ReadFromDataObject(const CProgramDataObject& object)
{
    // The format is compared first, so an object of another format leaves the records as they
    // were.
    return object.format == m_formatName && ReadFromBuffer(object.data.data(), object.data.size());
}

bool CProgram::CopyToClipboard()
{
    const CProgramDataObject object = CreateDataObject();
    return m_pEnv->GetUi().SetClipboardData(object.format, object.data);
}

bool CProgram::PasteFromClipboard()
{
    // The object gets this program's own format name, since only that format is requested. The
    // comparison in ReadFromDataObject therefore always passes here.
    CProgramDataObject object{m_formatName, {}};
    if (m_pEnv->GetUi().GetClipboardData(m_formatName, object.data) != vmUiServices::ClipboardRead::kOk)
        return false;
    return ReadFromDataObject(object);
}

// ---- Data files ----------------------------------------------------------------------------------------

bool CProgram::WriteToFile(const std::string& path, const std::string& extension, bool showErrors)
{
    const std::vector<std::uint8_t> blob = WriteToBuffer();
    return CFileMgr::WriteDataFile(m_pEnv, blob.data(), blob.size(), path, extension, showErrors);
}

bool CProgram::SaveToFile(CFileMgr& fileMgr, const std::string& title, const std::string& extension)
{
    const std::vector<std::uint8_t> blob = WriteToBuffer();
    return fileMgr.Save(blob.data(), blob.size(), title, extension);
}

bool CProgram::ReadFromFile(const std::string& path, const std::string& extension, bool showErrors)
{
    // The format name is filled in from this program, not from the file, so it proves nothing
    // about the content. A caller that must tell formats apart checks the name read from the
    // stream, as CModuleDataIO does.
    CProgramDataObject object{m_formatName, {}};
    return CFileMgr::ReadDataFile(m_pEnv, object.data, path, extension, showErrors) &&
           ReadFromDataObject(object);
}

bool CProgram::LoadFromFile(CFileMgr& fileMgr, const std::string& title, const std::string& extension)
{
    CProgramDataObject object{m_formatName, {}};
    return fileMgr.Load(object.data, title, extension) && ReadFromDataObject(object);
}
