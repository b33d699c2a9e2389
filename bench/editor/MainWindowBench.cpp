// The plug-in's main window in process, on a display (Xvfb will do): building it (every module's controls,
// the tab buttons and links; the toolkit already running) and a full repaint of it with all its panels and
// controls. Milliseconds per open or repaint. Runs in virmol_controls_bench, which starts the toolkit.
//
// The repaint draws into a bitmap what the paint handlers draw: the backgrounds of the window and its panels
// and every control that draws through Draw (value controls, labels, buttons); the text links, which paint
// only in their handler, are left out. GTK 3 paints on its frame clock, so asking the window to update at
// once would measure nothing.

#include "engine/instance/CPlugIn.h"
#include "gui/controls/CGuiParamValueControl.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/env/CGuiBackgroundRenderer.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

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

// One control's own drawing at its place in the window at origin (nothing for windows that draw only in
// their paint handler).
void DrawControl(wxDC& dc, wxWindow& control, const wxPoint& origin)
{
    dc.SetDeviceOrigin(origin.x + control.GetPosition().x, origin.y + control.GetPosition().y);
    if (auto* value = dynamic_cast<CGuiParamValueControl*>(&control))
        value->Draw(dc);
    else if (auto* label = dynamic_cast<CGuiParamLabel*>(&control))
        label->Draw(dc);
    else if (auto* button = dynamic_cast<CGuiParamButton*>(&control))
        button->Draw(dc);
}

// The window's background at origin, then its children: panels recursively, controls drawn.
void PaintTree(wxDC& dc, CGuiWindow& window, const wxPoint& origin)
{
    dc.SetDeviceOrigin(origin.x, origin.y);
    if (CGuiBackgroundRenderer* renderer = window.GetRenderer())
        renderer->Paint(dc, wxPoint(0, 0), window.GetClientSize(), window.GetOffset());
    for (wxWindow* child : window.GetChildren())
    {
        if (auto* panel = dynamic_cast<CGuiWindow*>(child))
            PaintTree(dc, *panel, origin + panel->GetPosition());
        else
            DrawControl(dc, *child, origin);
    }
    dc.SetDeviceOrigin(0, 0);
}

void BM_MainWindowFullRepaint(benchmark::State& state)
{
    CEditorInProcess editor;
    editor.Open();
    wxBitmap bitmap(editor.Main().GetClientSize(), 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        PaintTree(dc, editor.Main(), wxPoint(0, 0)); // the window, its seven panels and their controls
}
BENCHMARK(BM_MainWindowFullRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
