#pragma once
// Shared set-up of the tests that load the built Virmol.so through the test host: every test process runs
// headless (no display, as on render servers and CI) and writes its logs to a fresh scratch folder.

#include "tools/vsthost/VstHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace virmoltest
{

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The editor proxy's lines in the instances' logs of folder, each with its line end, in order; the logs are
// removed, so that the next instance's lines are its own whatever number it takes.
inline std::string TakeEditorProxyLines(const std::filesystem::path& folder)
{
    std::string lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Virmol_", 0) != 0 || name.find("_Log.txt") == std::string::npos)
            continue;
        const std::string log = ReadFile(entry.path());
        for (auto at = log.find("CEditorProxy::"); at != std::string::npos;
             at = log.find("CEditorProxy::", at + 1))
            lines += log.substr(at, log.find('\n', at) + 1 - at);
        std::filesystem::remove(entry.path());
    }
    return lines;
}

class PluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        char scratch[] = "/tmp/virmol-plugin-test-XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        m_dataHome = scratch;
        setenv("XDG_DATA_HOME", scratch, 1);
        std::string error;
        m_library = vsthost::PluginLibrary::Open(VIRMOL_PLUGIN_PATH, error);
        ASSERT_NE(m_library, nullptr) << error;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dataHome, ignored);
    }

    std::unique_ptr<vsthost::HostedPlugin> CreateInstance(vsthost::HostOptions options = {})
    {
        std::string error;
        auto plugin = vsthost::HostedPlugin::Create(*m_library, options, error);
        EXPECT_NE(plugin, nullptr) << error;
        return plugin;
    }

    std::filesystem::path DataDirectory() const { return m_dataHome / "Virmol"; }

    std::filesystem::path m_dataHome;
    std::unique_ptr<vsthost::PluginLibrary> m_library;
};

} // namespace virmoltest
