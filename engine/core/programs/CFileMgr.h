#pragma once
// Reads and writes the system's data files (module data "vmd", custom waves "vmw", global settings) with or
// without file dialogs, and remembers the last directory a user chose. Its one parameter (id 1, a global
// setting) holds that directory, so each module's file manager - under the container id its module gives
// it - finds its own directory again in the next session.
//
// Errors are shown as modal boxes ("<product> File Manager Error") only when asked; every failure leaves the
// caller's state unchanged. GUI thread, or the host thread that builds and destroys the instance.

#include "engine/core/params/CParamContainer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CFileMgr : public CParamContainer
{
public:
    static constexpr int kDirectoryId = 1;

    CFileMgr(CModuleEnv* pEnv, int id, const std::string& initialDirectory);

    static bool WriteDataFile(CModuleEnv* pEnv, const void* bytes, std::size_t size, const std::string& path,
                              const std::string& extension, bool showErrors);
    // bytes receives the payload, whole or not at all.
    static bool ReadDataFile(CModuleEnv* pEnv, std::vector<std::uint8_t>& bytes, const std::string& path,
                             const std::string& extension, bool showErrors);

    // Save and open dialogs in the last directory, wildcard "*.<extension>"; false when cancelled.
    bool Save(const void* bytes, std::size_t size, const std::string& title, const std::string& extension);
    bool Load(std::vector<std::uint8_t>& bytes, const std::string& title, const std::string& extension);

    std::string GetLastDirectory() const;

    // The file managers' modal error box.
    static void ShowError(CModuleEnv* pEnv, const std::string& text);

private:
    bool ChooseFile(bool save, const std::string& title, const std::string& extension, std::string& path);

    CParameter* m_pDirectory;
};
