#include "gui/resources/CGuiFontMgr.h"

#include "gui/resources/CGuiFont.h"
#include "gui/resources/GuiResourceTables.h"

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace
{
struct SlotStyle
{
    const char* name;
    int pointSize;
    wxPoint offset;
};

// No offsets: the faces' boxes already leave room above the capitals, and a small text moved down a row would
// lose its descenders at the bottom edge of the 10-pixel controls.
const SlotStyle kSlotStyles[CGuiFontMgr::kSlotCount] = {{"Virmol Small", 6, wxPoint(0, 0)},
                                                        {"Virmol Large", 10, wxPoint(0, 0)}};
const char* const kFallbackFace = "Sans Serif";
const char* const kLicenceFileName = "Virmol Fonts Licence.txt";

int SlotOf(const char* name)
{
    for (int slot = 0; slot < CGuiFontMgr::kSlotCount; ++slot)
        if (std::strcmp(name, kSlotStyles[slot].name) == 0)
            return slot;
    return -1;
}

// The slot's font in face, as large in pixels as its point size is at the layout's resolution.
wxFont MakeFont(int slot, const char* face, double fontResolution)
{
    const double points = kSlotStyles[slot].pointSize * CGuiFontMgr::kLayoutResolution / fontResolution;
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT).FaceName(face));
}

bool FileHolds(const std::string& path, const std::uint8_t* pData, std::size_t size)
{
    wxFFile file;
    {
        wxLogNull quiet;
        if (!file.Open(path, "rb") || file.Length() != static_cast<wxFileOffset>(size))
            return false;
    }
    // A block at a time: a buffer of the whole file would be allocated and cleared at every editor start.
    constexpr std::size_t kBlockSize = 64 * 1024;
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[kBlockSize]);
    for (std::size_t at = 0; at < size; at += kBlockSize)
    {
        const std::size_t count = std::min(kBlockSize, size - at);
        if (file.Read(block.get(), count) != count || std::memcmp(block.get(), pData + at, count) != 0)
            return false;
    }
    return true;
}

// The toolkit's private font list belongs to the process: each file is added to it once, however many
// instances of the editor start.
bool AddPrivateFontOnce(const std::string& path)
{
    static std::mutex s_mutex;
    static std::set<std::string> s_added;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_added.count(path) != 0)
        return true;
    wxLogNull quiet; // a failure is ours to report, not a message box of the toolkit's
    if (!wxFont::AddPrivateFont(path))
        return false;
    s_added.insert(path);
    return true;
}
} // namespace

CGuiFontMgr::CGuiFontMgr(std::string directory, LogFunction log, double fontResolution)
    : m_directory(std::move(directory)), m_log(std::move(log)),
      m_fontResolution(fontResolution > 0.0 ? fontResolution : kLayoutResolution)
{
}

CGuiFontMgr::~CGuiFontMgr() = default;

void CGuiFontMgr::RegisterBinaryResources(const BinaryResourceEntry* pTable, int count)
{
    for (int i = 0; pTable != nullptr && i < count; ++i)
        if (HasResourceType(pTable[i], "FON"))
            RegisterBinaryResource(pTable[i].name, pTable[i].pData, pTable[i].size);
}

bool CGuiFontMgr::RegisterBinaryResource(const char* name, const std::uint8_t* pData, std::uint32_t size)
{
    const int slot = name != nullptr ? SlotOf(name) : -1;
    if (slot < 0 || m_pFonts[slot] || pData == nullptr || size == 0)
        return false;
    m_log(std::string("CGuiFontMgr::RegisterBinaryResource(") + name + ")");
    if (m_directory.empty())
    {
        m_log("CGuiFontMgr::RegisterBinaryResource: no user data directory, the font is not installed");
        return false;
    }

    const std::string path = GetFontPath(name);
    const FileState state = EnsureFileHolds(path, pData, size);
    if (state == FileState::kRewritten)
        m_log("CGuiFontMgr::RegisterBinaryResource: replaced a stale or damaged " + path);
    if (state == FileState::kWritten || state == FileState::kRewritten)
        WriteLicence();
    if (state == FileState::kFailed || !AddPrivateFontOnce(path))
    {
        m_log("CGuiFontMgr::RegisterBinaryResource: cannot install " + path +
              ", the toolkit substitutes a face");
        return false;
    }
    m_pFonts[slot] = std::make_unique<CGuiFont>(MakeFont(slot, kSlotStyles[slot].name, m_fontResolution),
                                                kSlotStyles[slot].offset);
    return true;
}

CGuiFont* CGuiFontMgr::GetFont(int index)
{
    if (index < 0 || index >= kSlotCount)
        return nullptr;
    if (!m_pFonts[index])
        m_pFonts[index] = std::make_unique<CGuiFont>(MakeFont(index, kFallbackFace, m_fontResolution),
                                                     kSlotStyles[index].offset);
    return m_pFonts[index].get();
}

std::string CGuiFontMgr::GetFontPath(const char* name) const
{
    return m_directory + "/" + name + ".FON";
}

CGuiFontMgr::FileState CGuiFontMgr::EnsureFileHolds(const std::string& path, const std::uint8_t* pData,
                                                    std::size_t size)
{
    const bool existed = wxFile::Exists(path);
    if (existed && FileHolds(path, pData, size))
        return FileState::kReused;
    // Written beside and renamed over the old file: a reader never sees half a font, and a write cut short
    // leaves the old file for the next start to find different and replace.
    wxLogNull quiet;
    wxTempFile file(path);
    if (!file.IsOpened() || !file.Write(pData, size) || !file.Commit())
        return FileState::kFailed;
    return existed ? FileState::kRewritten : FileState::kWritten;
}

void CGuiFontMgr::WriteLicence()
{
    const std::string_view licence = GetFontLicenceText();
    const std::string path = m_directory + "/" + kLicenceFileName;
    if (EnsureFileHolds(path, reinterpret_cast<const std::uint8_t*>(licence.data()), licence.size()) ==
        FileState::kFailed)
        m_log("CGuiFontMgr::RegisterBinaryResource: cannot write " + path);
}
