#pragma once
// Preset (fxp) and bank (fxb) files in their opaque-chunk form: a big-endian header followed by the VST
// chunk (marker and zip archive). Layout, all header integers 32-bit big-endian:
//   'CcnK', byte size (everything after this field), 'FPCh' or 'FBCh', format version 1, unique id,
//   plug-in version, parameter count (fxp) or program count (fxb),
//   fxp: program name in 24 bytes zero-padded, then 4 zero bytes; fxb: 128 zero bytes,
//   chunk size, chunk.
// The header is 60 bytes in front of a preset's chunk and 160 bytes in front of a bank's.
//
// Reading refuses another plug-in's files, files of unknown type, banks with more programs than this
// plug-in has, an inconsistent byte size and any chunk that is not all there; a chunk is only handed out
// whole. Files are replaced atomically (see CAtomicFileWriter). Errors the user must see come back as text
// from GetLastError (empty for refusals that show no message); the caller decides whether to show them.
//
// Host or GUI thread; one object per use.

#include "engine/core/programs/CFileError.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CModuleEnv;

class CProgramFileIO
{
public:
    static constexpr std::int32_t kChunkMagic = 0x43636E4B;  // 'CcnK'
    static constexpr std::int32_t kProgramType = 0x46504368; // 'FPCh'
    static constexpr std::int32_t kBankType = 0x46424368;    // 'FBCh'
    static constexpr std::int32_t kFormatVersion = 1;
    static constexpr std::size_t kProgramHeaderSize = 52; // bytes counted by the byte size before the chunk
    static constexpr std::size_t kBankHeaderSize = 152;
    static constexpr std::size_t kProgramNameSize = 24;

    // Identity and counts from the instance's VST record; env also receives the log lines.
    explicit CProgramFileIO(CModuleEnv& env);
    CProgramFileIO(std::int32_t formatVersion, std::int32_t uniqueId, std::int32_t pluginVersion,
                   std::int32_t programCount, std::int32_t parameterCount, CModuleEnv* env = nullptr);

    // The whole file as bytes; false for a negative chunk size or one too large for the size fields.
    bool BuildFile(const void* chunk, std::int32_t size, bool isProgram, const std::string& name,
                   std::vector<unsigned char>& file) const;
    bool Write(wxOutputStream& stream, const void* chunk, std::int32_t size, bool isProgram,
               const std::string& name);
    bool Read(wxInputStream& stream, std::vector<unsigned char>& chunk, bool& isProgram);
    bool WriteFile(const wxString& path, const void* chunk, std::int32_t size, bool isProgram,
                   const std::string& name);
    bool ReadFile(const wxString& path, std::vector<unsigned char>& chunk, bool& isProgram);
    // The same through the save or open dialog of the environment's user interface, where errors the user
    // must see are shown. Load succeeds only for a file of the requested kind. False when cancelled.
    bool Save(const void* chunk, std::int32_t size, bool isProgram, const std::string& name);
    bool Load(std::vector<unsigned char>& chunk, bool isProgram);

    std::int32_t GetReadFormatVersion() const { return m_readFormatVersion; }
    std::int32_t GetReadPluginVersion() const { return m_readPluginVersion; }
    std::int32_t GetReadParameterCount() const { return m_readParameterCount; }
    // Name from the last program file read, at most 23 bytes; empty after a bank.
    const std::string& GetProgramName() const { return m_programName; }
    const wxString& GetPath() const { return m_path; }
    const std::string& GetLastError() const { return m_error.Get(); }

private:
    std::int32_t m_formatVersion;
    std::int32_t m_uniqueId;
    std::int32_t m_pluginVersion;
    std::int32_t m_programCount;
    std::int32_t m_parameterCount;
    std::int32_t m_readFormatVersion = 0;
    std::int32_t m_readPluginVersion = 0;
    std::int32_t m_readParameterCount = 0;
    std::string m_programName;
    wxString m_path;
    CFileError m_error;
};
