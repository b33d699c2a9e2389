#pragma once
// The standalone program's settings: a wxFileConfig at $XDG_CONFIG_HOME/VirmolSolo/VirmolSolo.conf (else
// ~/.config/VirmolSolo/VirmolSolo.conf), named explicitly so that the toolkit does not put a file of its own
// into the home folder. Users and scripts may write the file before the first start (a driver and MIDI
// inputs chosen in advance). Every write is flushed at once: the program may be ended at any time.
//
// A folder that is missing and cannot be made, or that is read-only: the program starts with the defaults
// and what the file holds, says so once, and leaves the file as it is.
//
// Main thread only.

#include "standalone/host/CHostSingleton.h"

#include <wx/fileconf.h>

#include <map>
#include <string>

class CHostConfiguration : public wxFileConfig, public CHostSingleton<CHostConfiguration>
{
public:
    static constexpr const char* kDriverNameKey = "ASIO Driver Name";
    static constexpr const char* kMidiInputsKey = "MIDI Input Devs";
    static constexpr const char* kActiveProgramKey = "Active Program";
    static constexpr const char* kActivePluginKey = "Active Plugin";

    // The settings file's path as the environment gives it now.
    static std::string FilePath();

    // The file FilePath() names now.
    CHostConfiguration();
    ~CHostConfiguration() override;

    std::string ReadText(const char* key, const std::string& fallback = std::string()) const;
    // Writes and flushes; a file that cannot be written is reported once (the value stays in memory).
    void WriteText(const char* key, const std::string& value);

    // The entries of a group of the file ("[ALSA]": the settings of an audio driver's panel), by key.
    std::map<std::string, std::string> ReadGroup(const std::string& group);
    // Writes the entries into the group (others there stay) and flushes, as WriteText.
    void WriteGroup(const std::string& group, const std::map<std::string, std::string>& entries);

private:
    void FlushOrReport();
    void ReportUnwritableOnce();

    std::string m_path;
    bool m_reported = false;
};
