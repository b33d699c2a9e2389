/*
 * Turns the outcome of a file operation into a stored message, which also goes to the log when
 * there is an environment.
 */
#include "engine/core/programs/CFileError.h"

#include "engine/core/env/CModuleEnv.h"
#include "engine/core/programs/CAtomicFileWriter.h"

#include <cstdio>

bool CFileError::Set(const std::string& text)
{
    m_text = text;
    if (m_pEnv != nullptr)
        m_pEnv->Log(m_text.c_str());
    return false;
}

bool CFileError::SetForPath(const char* format, const wxString& path)
{
    char text[2048];
    // The UTF-8 copy of the path lives until this statement ends. A message longer than 2047 bytes
    // is cut, not written past the buffer.
    std::snprintf(text, sizeof text, format, static_cast<const char*>(path.utf8_str()));
    return Set(text);
}

bool CFileError::WriteFile(const wxString& path, const void* bytes, std::size_t size)
{
    switch (CAtomicFileWriter::WriteFile(path, bytes, size))
    {
    case CAtomicFileWriter::Result::kOk:
        return true;
    case CAtomicFileWriter::Result::kCannotOpen:
        return SetForPath("File '%s' cannot be opened", path);
    case CAtomicFileWriter::Result::kWriteFailed:
        break;
    }
    return SetForPath("File '%s': write operation failed", path);
}
