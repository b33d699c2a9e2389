#pragma once
// The user data directory of a test program (font files, logs, settings the instances write): a scratch
// folder of the program's own below XDG_DATA_HOME (else /tmp), exported as XDG_DATA_HOME for the program's
// life and removed with everything in it when the program ends.

#include <wx/filename.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>

class ScratchDataHome
{
public:
    ScratchDataHome()
    {
        const char* parent = std::getenv("XDG_DATA_HOME");
        m_path =
            std::string(parent != nullptr && parent[0] == '/' ? parent : "/tmp") + "/virmol-gui-tests-XXXXXX";
        m_ready = mkdtemp(m_path.data()) != nullptr && setenv("XDG_DATA_HOME", m_path.c_str(), 1) == 0;
    }
    ~ScratchDataHome()
    {
        if (m_ready)
            wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
    }
    ScratchDataHome(const ScratchDataHome&) = delete;
    ScratchDataHome& operator=(const ScratchDataHome&) = delete;

    bool IsReady() const { return m_ready; }

private:
    std::string m_path;
    bool m_ready = false;
};
