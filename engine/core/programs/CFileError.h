#pragma once
// The error text of the last file operation: kept for the caller, who shows it to the user when it should
// (a message box belongs to the editor), and written to the instance's log when there is one.

#include "engine/core/services/vmCompiler.h"

#include <wx/string.h>

#include <cstddef>
#include <string>

class CModuleEnv;

class CFileError
{
public:
    explicit CFileError(CModuleEnv* env) : m_pEnv(env) {}

    // Both return false, so that a failing operation can end with `return error.Set(...)`.
    bool Set(const std::string& text);
    bool SetForPath(const char* format, const wxString& path) VM_PRINTF_FORMAT(2, 0);
    // Replaces the file at path atomically with the bytes; on failure sets "File '%s' cannot be opened" or
    // "File '%s': write operation failed".
    bool WriteFile(const wxString& path, const void* bytes, std::size_t size);
    void Clear() { m_text.clear(); }
    const std::string& Get() const { return m_text; }
    CModuleEnv* GetEnv() const { return m_pEnv; }

private:
    CModuleEnv* m_pEnv;
    std::string m_text;
};
