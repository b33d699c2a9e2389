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

// The editor proxy's lines of an instance's log, each with its line end, in order.
inline std::string EditorProxyLines(const std::string& log)
{
    std::string lines;
    for (auto at = log.find("CEditorProxy::"); at != std::string::npos;
         at = log.find("CEditorProxy::", at + 1))
        lines += log.substr(at, log.find('\n', at) + 1 - at);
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
