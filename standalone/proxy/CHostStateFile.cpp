/*
 * Loads and stores one bank file, and moves or copies it to a free name beside it when its content
 * cannot be taken over whole. Read sets an unreadable file aside itself. After a successful Read,
 * the caller calls SetAside or KeepCopy if applying the chunk failed or was incomplete, and does
 * so before the first Write. When neither a rename nor a copy works, both set m_keepFile, and
 * Write then refuses for the rest of the object's life.
 */
#include "standalone/proxy/CHostStateFile.h"

#include "engine/core/programs/CProgramFileIO.h"
#include "standalone/host/CHostUi.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <utility>

namespace
{
// More damaged files of one second than anybody keeps.
constexpr int kMaxDamagedNumber = 999;

// Counts directories and symbolic links too. A link is not followed, so one whose target is
// missing still occupies its name.
bool NameIsTaken(const std::string& path)
{
    return wxFileName::Exists(wxString::FromUTF8(path), wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
}

// Local time to the second: two files kept within one second get the same stamp, and
// FreeNameBeside tells them apart by number.
std::string TimeStamp()
{
    return std::string(wxDateTime::Now().Format("%Y%m%d-%H%M%S").utf8_str());
}
} // namespace

CHostStateFile::CHostStateFile(CProgramFileIO& io, std::string path) : m_io(io), m_path(std::move(path)) {}

bool CHostStateFile::Read(std::vector<unsigned char>& chunk)
{
    chunk.clear();
    // Only an absent name is a plain "no bank yet"; whatever exists but cannot be read goes on to
    // SetAside.
    if (!NameIsTaken(m_path))
        return false;
    bool isProgram = false;
    // A file that holds a single program is refused as well, since the caller applies the chunk as
    // a whole bank.
    if (m_io.ReadFile(wxString::FromUTF8(m_path), chunk, isProgram) && !isProgram && !chunk.empty())
        return true;
    chunk.clear();
    SetAside();
    return false;
}

std::string CHostStateFile::FreeNameBeside(const std::string& path, const std::string& kind,
                                           const std::string& stamp)
{
    const std::string base = path + "." + kind + "-" + stamp;
    if (!NameIsTaken(base))
        return base;
    // The unnumbered name counts as the first, so numbering runs from "-2" to "-999".
    for (int number = 2; number <= kMaxDamagedNumber; ++number)
    {
        const std::string numbered = base + "-" + std::to_string(number);
        if (!NameIsTaken(numbered))
            return numbered;
    }
    return std::string();
}

void CHostStateFile::SetAside()
{
    const wxLogNull quiet; // the box says it
    const std::string kept = FreeNameBeside(m_path, "damaged", TimeStamp());
    // The last argument forbids replacing a file that took the name since it was looked up. After
    // the rename the path is free, so a later Write creates a new file there.
    if (!kept.empty() && wxRenameFile(wxString::FromUTF8(m_path), wxString::FromUTF8(kept), false))
    {
        hostui::ShowBox("The bank in " + m_path + " cannot be read. It is kept as " + kept +
                            "; the program starts with the factory bank.",
                        kCaption);
        return;
    }
    m_keepFile = true;
    hostui::ShowBox("The bank in " + m_path +
                        " cannot be read, nor can it be renamed to keep it. The program starts with the "
                        "factory bank and saves no bank over that file.",
                    kCaption);
}

void CHostStateFile::KeepCopy(const std::string& detail)
{
    const wxLogNull quiet; // the box says it
    const std::string partly = "Not every program of the bank in " + m_path +
                               " could be read as it was written (damaged, or made by a later version); "
                               "those programs start as defaults or sound different. ";
    const std::string end = detail.empty() ? std::string() : "\n\n" + detail;
    const std::string kept = FreeNameBeside(m_path, "kept", TimeStamp());
    // Never over another file: a name taken meanwhile fails the copy rather than replacing what it names.
    if (!kept.empty() && wxCopyFile(wxString::FromUTF8(m_path), wxString::FromUTF8(kept), false))
    {
        hostui::ShowBox(partly + "The file as it was is kept as " + kept + "." + end, kCaption);
        return;
    }
    m_keepFile = true;
    hostui::ShowBox(partly + "No copy of the file can be kept, so the program saves no bank over it." + end,
                    kCaption);
}

bool CHostStateFile::Write(const void* chunk, std::int32_t size)
{
    // No box here: the user was told when the flag was set.
    if (m_keepFile)
        return false;
    if (m_io.WriteFile(wxString::FromUTF8(m_path), chunk, size, false, std::string()))
    {
        // Success arms the report again, so the next series of failures shows one box of its own.
        m_writeFailureReported = false;
        return true;
    }
    if (!m_writeFailureReported)
    {
        m_writeFailureReported = true;
        hostui::ShowBox("The bank cannot be saved to " + m_path +
                            ". The program runs on and tries again after the next change and at exit.",
                        kCaption);
    }
    return false;
}
