#pragma once
// Shared pieces of the engine's unit tests: an instance on a silent host, its log text, and small
// recorders for what parameters tell their listeners, controls and containers.

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParamControl.h"
#include "engine/core/params/CValueListener.h"
#include "engine/instance/CAEEnv.h"
#include "platform/os/UserDataDirectory.h"
#include "support/TestEnv.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace enginetest
{

using testsupport::SilentHost;

inline std::unique_ptr<testsupport::CTestEnv> MakeInstance(bool logging = true)
{
    return testsupport::MakeEnv(logging);
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string LogPath(int instance, const char* kind = "Log")
{
    return GetUserDataDirectory() + "/Virmol_" + std::to_string(instance) + "_" + kind + ".txt";
}

// The instance's log as far as it was written (the writer thread has written and flushed every line
// logged so far).
inline std::string CurrentLog(CAEEnv& env)
{
    env.Log("-- test reads the log --", true);
    env.FlushLog();
    return ReadText(LogPath(env.GetInstanceNumber()));
}

// Registers with the environment's container manager, which deletes it at teardown unless the test does.
class TestContainer : public CParamContainer
{
public:
    TestContainer(CAEEnv* pEnv, int id, const CLayoutRow* pLayout = g_layoutAllParameters,
                  const std::string& name = "Test")
        : CParamContainer(pEnv, id, name, pLayout)
    {
    }
    void OnValueChanged(int parameterId, float value) override { changes.emplace_back(parameterId, value); }

    std::vector<std::pair<int, float>> changes;
};

class RecordingListener : public CValueListener
{
public:
    void OnValue(int id, float value) override { values.emplace_back(id, value); }
    std::vector<std::pair<int, float>> values;
};

class RecordingControl : public CParamControl
{
public:
    void UpdateValue() override { ++updates; }
    void SetEnabled(bool enabled) override { this->enabled = enabled; }
    void SetMidiState(int state) override { states.push_back(state); }

    int updates = 0;
    bool enabled = true;
    std::vector<int> states;
};

} // namespace enginetest
