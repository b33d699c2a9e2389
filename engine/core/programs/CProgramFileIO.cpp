/*
 * Turns an opaque chunk into the bytes of a preset or bank file and back, over a stream, a path or
 * a dialog. Writing always passes through BuildFile and reading through Read, so a change to the
 * header layout has to be made in both. The path versions wrap these two and keep the path and an
 * error text in the object; the dialog versions wrap the path versions and show that text.
 * Version, count and name from a read stay in the object until a later read succeeds.
 */
#include "engine/core/programs/CProgramFileIO.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/programs/CFileMgr.h"
#include "engine/core/programs/CStreamReader.h"
#include "engine/core/programs/vmByteOrder.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <limits>

namespace
{
// Part of the 52 counted header bytes of a preset: five integers from type to count (20), name
// (24), this padding (4) and the chunk size (4).
constexpr std::size_t kProgramNamePadding = 4;
// With the same five integers and the chunk size, 20 + 128 + 4 gives the 152 counted bytes of a
// bank.
constexpr std::size_t kBankReserved = 128;
} // namespace

CProgramFileIO::CProgramFileIO(CModuleEnv& env)
    : CProgramFileIO(kFormatVersion, env.GetEffectRecord().uniqueID, env.GetEffectRecord().version,
                     env.GetEffectRecord().numPrograms, env.GetEffectRecord().numParams, &env)
{
}

CProgramFileIO::CProgramFileIO(std::int32_t formatVersion, std::int32_t uniqueId, std::int32_t pluginVersion,
                               std::int32_t programCount, std::int32_t parameterCount, CModuleEnv* env)
    : m_formatVersion(formatVersion), m_uniqueId(uniqueId), m_pluginVersion(pluginVersion),
      m_programCount(programCount), m_parameterCount(parameterCount), m_error(env)
{
}

bool CProgramFileIO::BuildFile(const void* chunk, std::int32_t size, bool isProgram, const std::string& name,
                               std::vector<unsigned char>& file) const
{
    file.clear();
    const std::size_t headerSize = isProgram ? kProgramHeaderSize : kBankHeaderSize;
    // An empty chunk may come with a null pointer. The sum is taken in 64 bits because it could
    // overflow 32; the largest preset chunk that passes is 2147483647 - 52 = 2147483595 bytes.
    if (size < 0 || (size > 0 && chunk == nullptr) ||
        static_cast<std::int64_t>(size) + static_cast<std::int64_t>(headerSize) >
            std::numeric_limits<std::int32_t>::max())
        return false;
    // The extra 8 bytes are the magic and the byte size field, which the byte size itself leaves
    // out. A preset chunk of 100 bytes gives a byte size of 152 and a file of 160 bytes.
    file.reserve(headerSize + 8 + static_cast<std::size_t>(size));
    AppendInt32(file, kChunkMagic, true);
    AppendInt32(file, size + static_cast<std::int32_t>(headerSize), true);
    AppendInt32(file, isProgram ? kProgramType : kBankType, true);
    AppendInt32(file, m_formatVersion, true);
    AppendInt32(file, m_uniqueId, true);
    AppendInt32(file, m_pluginVersion, true);
    AppendInt32(file, isProgram ? m_parameterCount : m_programCount, true);
    if (isProgram)
    {
        // A name of 24 characters fills the field without a terminator.
        unsigned char field[kProgramNameSize + kProgramNamePadding] = {};
        // A longer name is cut to 24 bytes; a shorter one leaves the zeros of the initialised
        // field behind it.
        std::copy_n(name.begin(), std::min(name.size(), kProgramNameSize), field);
        file.insert(file.end(), field, field + sizeof field);
    }
    else
    {
        file.insert(file.end(), kBankReserved, 0);
    }
    AppendInt32(file, size, true);
    const unsigned char* begin = static_cast<const unsigned char*>(chunk);
    file.insert(file.end(), begin, begin + size);
    return true;
}

bool CProgramFileIO::Write(wxOutputStream& stream, const void* chunk, std::int32_t size, bool isProgram,
                           const std::string& name)
{
    std::vector<unsigned char> file;
    // A refused chunk ends the expression before the stream is touched, so no partial header is
    // written.
    return BuildFile(chunk, size, isProgram, name, file) && stream.WriteAll(file.data(), file.size());
}

bool CProgramFileIO::Read(wxInputStream& stream, std::vector<unsigned char>& chunk, bool& isProgram)
{
    chunk.clear();
    CStreamReader reader(stream);
    std::int32_t magic = 0, byteSize = 0, type = 0, formatVersion = 0, uniqueId = 0, pluginVersion = 0;
    std::int32_t count = 0, chunkSize = 0;
    if (!reader.ReadInt32BE(magic) || magic != kChunkMagic || !reader.ReadInt32BE(byteSize) ||
        !reader.ReadInt32BE(type) || (type != kProgramType && type != kBankType))
        return false;
    const bool program = type == kProgramType;
    // Only the unique id has to match. The format and plug-in versions are not compared, just kept
    // for the caller to judge through the getters.
    if (!reader.ReadInt32BE(formatVersion) || !reader.ReadInt32BE(uniqueId) || uniqueId != m_uniqueId ||
        !reader.ReadInt32BE(pluginVersion) || !reader.ReadInt32BE(count))
        return false;
    char name[kProgramNameSize] = {};
    if (program)
    {
        reader.ReadBytes(name, sizeof name);
        name[kProgramNameSize - 1] = '\0'; // the name field need not be terminated
        reader.Skip(kProgramNamePadding);
    }
    else
    {
        // A bank with fewer programs than this plug-in has is accepted.
        if (count > m_programCount)
            return false;
        reader.Skip(kBankReserved);
    }
    const std::int64_t headerSize = program ? kProgramHeaderSize : kBankHeaderSize;
    // The sum is 64-bit, so a huge chunk size cannot wrap around and pass. The byte size may fall
    // up to 4 bytes short: a preset chunk of 100 bytes needs at least 148, where BuildFile writes
    // 152. A larger value passes too.
    if (!reader.ReadInt32BE(chunkSize) || std::int64_t(byteSize) + 4 < headerSize + chunkSize ||
        !reader.ReadBlock(chunkSize, chunk))
        return false;
    // Results are stored only once the whole chunk is in, so a refused file leaves isProgram and
    // the values of the previous read unchanged.
    isProgram = program;
    m_readFormatVersion = formatVersion;
    m_readPluginVersion = pluginVersion;
    // A bank's count is a number of programs, so it must not replace the parameter count.
    if (program)
        m_readParameterCount = count;
    m_programName = program ? name : "";
    return true;
}

bool CProgramFileIO::WriteFile(const wxString& path, const void* chunk, std::int32_t size, bool isProgram,
                               const std::string& name)
{
    m_path = path;
    m_error.Clear();
    std::vector<unsigned char> file;
    // The bytes are built before the path is used, so a refused chunk leaves an existing file as
    // it was.
    if (!BuildFile(chunk, size, isProgram, name, file))
        return m_error.SetForPath("File '%s': write operation failed", path);
    return m_error.WriteFile(path, file.data(), file.size());
}

bool CProgramFileIO::ReadFile(const wxString& path, std::vector<unsigned char>& chunk, bool& isProgram)
{
    // Silences wxWidgets' own log messages until the function returns; a failed open is reported
    // through m_error instead.
    wxLogNull quiet;
    m_path = path;
    m_error.Clear();
    chunk.clear();
    if (!wxFileExists(path))
        return m_error.SetForPath("File '%s' cannot be opened", path);
    wxFileInputStream file(path);
    if (!file.IsOk())
        return m_error.SetForPath("File '%s' cannot be opened", path);
    // Read sets no error text, so a refused file returns false with GetLastError empty. Load
    // relies on this to tell a refusal from a failed open.
    return Read(file, chunk, isProgram);
}

namespace
{
const char* DialogWildcard(bool isProgram)
{
    return isProgram ? "FXP files (*.fxp)|*.fxp" : "FXB files (*.fxb)|*.fxb";
}
} // namespace

bool CProgramFileIO::Save(const void* chunk, std::int32_t size, bool isProgram, const std::string& name)
{
    CModuleEnv* env = m_error.GetEnv();
    std::string path;
    // Without an environment there is no user interface to ask, so the call fails silently, just
    // as when no file is chosen.
    if (env == nullptr ||
        !env->GetUi().ChooseFile(true, isProgram ? "Save program file" : "Save bank file",
                                 DialogWildcard(isProgram), name + (isProgram ? ".fxp" : ".fxb"), path))
        return false;
    if (WriteFile(wxString::FromUTF8(path), chunk, size, isProgram, name))
        return true;
    CFileMgr::ShowError(env, GetLastError());
    return false;
}

bool CProgramFileIO::Load(std::vector<unsigned char>& chunk, bool isProgram)
{
    chunk.clear();
    CModuleEnv* env = m_error.GetEnv();
    std::string path;
    if (env == nullptr || !env->GetUi().ChooseFile(false, isProgram ? "Read program file" : "Read bank file",
                                                   DialogWildcard(isProgram), "", path))
        return false;
    bool readProgram = false;
    const bool read = ReadFile(wxString::FromUTF8(path), chunk, readProgram);
    // The kind is known only after the file has been read, so a bank picked in the preset dialog
    // is read in full and then rejected here.
    if (read && readProgram == isProgram)
        return true;
    // Nothing is read, and the user hears why: the file could not be opened, or it is no file of the kind
    // asked for (a bank where a preset was asked for, the other way round, or no such file at all).
    chunk.clear();
    const std::string kind = isProgram ? "preset" : "bank";
    // An error text from ReadFile is shown as it is. A successful read of the wrong kind, or a
    // refusal without text, gets the "is not a" message: a bank loaded as a preset gives "is not a
    // preset file".
    CFileMgr::ShowError(env, read || GetLastError().empty() ? "File '" + path + "' is not a " + kind + " file"
                                                            : GetLastError());
    return false;
}
