/*
 * Joins the file dialogs, the data file format and the error box. Save and Load ask for a path
 * through ChooseFile, then pass it to the static read and write methods, which need no file
 * manager object. Those use a fresh CDataFile per call, so no error text carries over between
 * operations. The directory parameter is the state that links one dialog to the next.
 */
#include "engine/core/programs/CFileMgr.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/env/vmUiServices.h"
#include "engine/core/params/CParameter.h"
#include "engine/core/programs/CDataFile.h"

#include <wx/filename.h>

CFileMgr::CFileMgr(CModuleEnv* pEnv, int id, const std::string& initialDirectory)
    : CParamContainer(pEnv, id, "FileMgr", g_layoutAllParameters),
      m_pDirectory(new CParameter(this, PAR_STORE_GLOBAL, 0, kDirectoryId, "", initialDirectory))
{
}

void CFileMgr::ShowError(CModuleEnv* pEnv, const std::string& text)
{
    // pEnv must not be null here, although CDataFile accepts a null one.
    pEnv->GetUi().ShowMessage(text, pEnv->GetProductName() + " File Manager Error",
                              vmUiServices::kButtonOk | vmUiServices::kIconError);
}

bool CFileMgr::WriteDataFile(CModuleEnv* pEnv, const void* bytes, std::size_t size, const std::string& path,
                             const std::string& extension, bool showErrors)
{
    CDataFile file(pEnv);
    if (file.WriteDataFile(bytes, size, wxString::FromUTF8(path), extension))
        return true;
    // The text is taken while the local CDataFile still exists. With showErrors false no box
    // appears, but the failure has already been logged.
    if (showErrors)
        ShowError(pEnv, file.GetLastError());
    return false;
}

bool CFileMgr::ReadDataFile(CModuleEnv* pEnv, std::vector<std::uint8_t>& bytes, const std::string& path,
                            const std::string& extension, bool showErrors)
{
    CDataFile file(pEnv);
    if (file.ReadDataFile(bytes, wxString::FromUTF8(path), extension))
        return true;
    if (showErrors)
        ShowError(pEnv, file.GetLastError());
    return false;
}

std::string CFileMgr::GetLastDirectory() const
{
    return m_pDirectory->GetText();
}

bool CFileMgr::ChooseFile(bool save, const std::string& title, const std::string& extension,
                          std::string& path)
{
    if (!GetEnv()->GetUi().ChooseFile(save, title, "*." + extension, "", path, GetLastDirectory()))
        return false;
    // Stored as soon as a file is chosen, so the directory is remembered even if the read or write
    // then fails. Choosing "/waves/a.vmw" stores "/waves".
    m_pDirectory->SetText(wxFileName(wxString::FromUTF8(path)).GetPath().utf8_string(), true);
    return true;
}

bool CFileMgr::Save(const void* bytes, std::size_t size, const std::string& title,
                    const std::string& extension)
{
    std::string path;
    // A cancelled dialog stops the chain before anything is written and shows no box. A failed
    // write also returns false, after its box.
    return ChooseFile(true, title, extension, path) &&
           WriteDataFile(GetEnv(), bytes, size, path, extension, true);
}

bool CFileMgr::Load(std::vector<std::uint8_t>& bytes, const std::string& title, const std::string& extension)
{
    std::string path;
    return ChooseFile(false, title, extension, path) && ReadDataFile(GetEnv(), bytes, path, extension, true);
}
