#pragma once
// The editor's two fonts: slot 0 "Virmol Small" (6 points) and slot 1 "Virmol Large" (10 points), points at
// 96 dots per inch as the editor's layout is in pixels: on a desktop that lays text out at another resolution
// the fonts keep their sizes in pixels, so that texts still fit their controls. The
// embedded font files are written to the user data directory (as "<name>.FON", with their licence beside
// them), registered privately with the toolkit for this process, and created by face name. A file already
// there is used only when it holds exactly the embedded bytes; a stale or damaged one (an older build, a
// write cut short) is replaced. A slot never filled answers a "Sans Serif" fallback.
//
// Owned by the editor environment. GUI thread only, after the toolkit's GUI has started (the faces are
// registered with its font system).

#include "gui/resources/BinaryResourceEntry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CGuiFont;

class CGuiFontMgr
{
public:
    static constexpr int kSmall = 0;
    static constexpr int kLarge = 1;
    static constexpr int kSlotCount = 2;
    // The resolution the fonts' point sizes are meant at.
    static constexpr double kLayoutResolution = 96.0;

    using LogFunction = std::function<void(const std::string& line)>;

    // What became of a file that must hold given bytes.
    enum class FileState
    {
        kWritten,   // there was none
        kReused,    // it held the bytes already
        kRewritten, // it held other bytes
        kFailed     // it could not be written
    };

    // directory: where the font files go (the user data directory); log: the environment's log;
    // fontResolution: dots per inch of the toolkit's text.
    CGuiFontMgr(std::string directory, LogFunction log, double fontResolution = kLayoutResolution);
    ~CGuiFontMgr();
    CGuiFontMgr(const CGuiFontMgr&) = delete;
    CGuiFontMgr& operator=(const CGuiFontMgr&) = delete;

    // Registers every entry of type "FON".
    void RegisterBinaryResources(const BinaryResourceEntry* pTable, int count);
    void RegisterBinaryResources(const BinaryResourceTable& table)
    {
        RegisterBinaryResources(table.pEntries, table.count);
    }
    // The name picks the slot ("Virmol Small" 0, "Virmol Large" 1); other names and filled slots are
    // ignored. Answers whether the slot now holds the embedded face.
    bool RegisterBinaryResource(const char* name, const std::uint8_t* pData, std::uint32_t size);

    // Font 0 or 1 (the fallback when the slot is empty); null for other indices.
    CGuiFont* GetFont(int index);

    std::string GetFontPath(const char* name) const;
    // Makes the file at path hold exactly the given bytes, replacing it atomically when it differs.
    static FileState EnsureFileHolds(const std::string& path, const std::uint8_t* pData, std::size_t size);

private:
    void WriteLicence();

    std::string m_directory;
    LogFunction m_log;
    double m_fontResolution;
    std::unique_ptr<CGuiFont> m_pFonts[kSlotCount];
};
