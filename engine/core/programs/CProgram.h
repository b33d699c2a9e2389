#pragma once
// A named set of parameter values with one tagged byte format. The same class serves a preset of the bank
// (over the container manager's program storage list), the global settings (over the global list), the data
// of one module (over one container) and data spanning several containers (over a CParameterSet). A program
// captures its parameters, writes them to a stream, reads a stream into per-parameter records and applies
// them.
//
// Program stream (little-endian; tags in CProgramStream.h):
//   SERID_PROGRAM version(400) | SERID_PROGRAM_NAME 24 name bytes (cut after 24, zero-padded)
//   | SERID_PARAM_COUNT n | n entries: key, SERID_PARAM_ID id, the value record (CProgramValue), int32 1
// The key is SERID_PARAM_CONT_ID container id (manager), SERID_DATA_ID 0 (one container) or SERID_GROUP_ID
// and the group's characters (parameter set). Blob (data files, clipboard): CProgramBlob around a stream.
//
// Reading trusts nothing: every length is checked, a short or damaged stream fails and leaves the caller's
// parameters alone (records are only applied by WriteParameterValues). Entries for parameters this program
// does not have are logged, skipped and reported through HasParametersMissing.
//
// Created for one job on a host or GUI thread (the program manager keeps the current program).

#include <wx/stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CModuleEnv;
class CFileMgr;
class CParamContainer;
class CParamContainerMgr;
class CParameter;
class CParameterSet;
class CProgramStreamWriter;
class CProgramStreamReader;
class CProgramValue;

// The clipboard's form of a program: its data-format name and its blob.
struct CProgramDataObject
{
    std::string format;
    std::vector<std::uint8_t> data;
};

class CProgram
{
public:
    static constexpr int kStreamVersion = 400;
    static constexpr std::size_t kNameSize = 24;
    static constexpr int kStyleNoController = 1;

    enum WriteMode
    {
        kWriteAll = 0,     // blobs, data files, global settings, banks rebuilt from a chunk
        kWriteEnabled = 1, // presets and the bank archive: switched-off parts of the instrument are left out
        kWriteHeader = 2,  // header and a count of 0
    };

    CProgram(CParamContainerMgr* pMgr, int version, const std::string& name, int style, int storageClass);
    CProgram(CParamContainer* pContainer, const std::string& formatName, int version, const std::string& name,
             int style);
    CProgram(CParameterSet* pSet, const std::string& formatName, int version, const std::string& name,
             int style);
    virtual ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Capture (while values are pending) and apply (idem); both clear the pending mark.
    void ReadParameterValues();
    void WriteParameterValues();

    bool WriteToStream(wxOutputStream& stream, int mode);
    bool ReadFromStream(wxInputStream& stream);
    std::vector<std::uint8_t> WriteToStreamBytes(int mode);
    // The blob of a mode-0 stream.
    std::vector<std::uint8_t> WriteToBuffer();
    bool ReadFromBuffer(const void* bytes, std::size_t size);

    CProgramDataObject CreateDataObject();
    // False when the object is of another format or its blob cannot be read.
    bool ReadFromDataObject(const CProgramDataObject& object);
    bool CopyToClipboard();
    bool PasteFromClipboard();

    // Data files (see CFileMgr): the blob behind the data-file header.
    bool WriteToFile(const std::string& path, const std::string& extension, bool showErrors);
    bool SaveToFile(CFileMgr& fileMgr, const std::string& title, const std::string& extension);
    bool ReadFromFile(const std::string& path, const std::string& extension, bool showErrors);
    bool LoadFromFile(CFileMgr& fileMgr, const std::string& title, const std::string& extension);

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetFormatName() const { return m_formatName; }
    int GetVersion() const { return m_version; }
    int GetStyle() const { return m_style; }
    int GetStorageClass() const { return m_storageClass; }
    int GetParameterCount() const { return static_cast<int>(m_values.size()); }
    const CProgramValue* GetValue(int index) const;
    bool AreValuesPending() const { return m_valuesPending; }
    void SetValuesPending(bool pending) { m_valuesPending = pending; }
    bool HasParametersMissing() const { return m_parametersMissing; }
    bool HasValuesRejected() const { return m_valuesRejected; }
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    CProgram(CModuleEnv* pEnv, const std::string& formatName, int version, const std::string& name, int style,
             int storageClass);
    void AddValues();
    CParameter* ParameterAt(int index) const;
    bool IsWritten(int index, int mode) const;
    void WriteKey(CProgramStreamWriter& out, int index) const;
    // The record an entry of a stream belongs to; null when this program has none. False when the entry's
    // key cannot be read.
    bool ReadEntryKey(CProgramStreamReader& in, int entry, CProgramValue*& record);
    CProgramValue* RecordOf(const CParameter* pParameter, int index) const;
    // Logs the mandatory tag an entry lacks; false.
    bool MissingTag(const char* tag) const;
    bool ReadStreamEntries(wxInputStream& stream);
    // The first entry of an unknown parameter is logged in full; the others of the same reading only count,
    // so a crafted stream of thousands of them writes two lines.
    bool IsFirstNotFound() { return m_notFoundCount++ == 0; }

    int m_storageClass;
    int m_style;
    int m_version;
    std::string m_name;
    std::string m_formatName;
    bool m_valuesPending = true;
    std::vector<std::unique_ptr<CProgramValue>> m_values;
    bool m_parametersMissing = false;
    bool m_valuesRejected = false;
    int m_notFoundCount = 0;
    CParamContainerMgr* m_pMgr = nullptr;
    CParamContainer* m_pContainer = nullptr;
    CParameterSet* m_pSet = nullptr;
    CModuleEnv* m_pEnv;
};
