// The plug-in's main window in process, on a display (Xvfb will do): building it (every module's controls,
// the tab buttons and links; the toolkit already running) and a full repaint of it with all its panels and
// controls. Milliseconds per open or repaint. Runs in virmol_controls_bench, which starts the toolkit.

#include "engine/core/instance/CPlugIn.h"
#include "gui/env/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include <memory>

namespace
{
class CEditorInProcess
{
public:
    CEditorInProcess() : m_plugIn(testsupport::MakePlugIn(false)), m_env(m_plugIn.get(), true) {}
    ~CEditorInProcess()
    {
        Close();
        wxTheApp->ProcessPendingEvents();
    }

    // Open until the first paint is done.
    void Open()
    {
        m_frame = new CGuiPluginMainFrame(&m_env, nullptr, "bench");
        m_env.open(m_frame);
        m_frame->Show();
        m_env.GetMainWindow()->Update();
    }
    void Close()
    {
        if (m_env.isOpen())
            m_env.close();
    }
    CGuiWindow& Main() { return *m_env.GetMainWindow(); }

private:
    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CGuiPluginMainFrame* m_frame = nullptr;
};

void BM_MainWindowOpen(benchmark::State& state)
{
    CEditorInProcess editor;
    for (auto _ : state)
    {
        editor.Open();
        state.PauseTiming();
        editor.Close();
        wxTheApp->ProcessPendingEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowOpen)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MainWindowFullRepaint(benchmark::State& state)
{
    CEditorInProcess editor;
    editor.Open();
    for (auto _ : state)
    {
        editor.Main().Refresh(true);
        editor.Main().Update(); // the window, its seven panels and every control, now
    }
}
BENCHMARK(BM_MainWindowFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
