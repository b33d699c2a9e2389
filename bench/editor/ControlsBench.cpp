// The editor's value controls in process, on a display (Xvfb will do): a full repaint of a window holding
// 60 gauges, and one step of a gauge drag (the mouse motion, the value through the host automation path and
// the gauge's repaint). Times are per repaint or step, in milliseconds.
//
// The painting is drawn into a bitmap of the window's size, as the paint handlers draw (GTK 3 paints on its
// frame clock, so asking the window to update at once measures nothing reliable).

#include "engine/core/params/CParamContainer.h"
#include "engine/core/params/CParameter.h"
#include "engine/instance/CPlugIn.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/env/CGuiBackgroundRenderer.h"
#include "gui/main/CPlugInGuiEnv.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int kGaugeCount = 60;
constexpr int kColumns = 6;

class CBenchModule : public CParamContainer
{
public:
    explicit CBenchModule(CAEEnv* pEnv) : CParamContainer(pEnv, -1, "Bench", nullptr)
    {
        for (int id = 0; id < kGaugeCount; ++id)
            new CParameter(this, PAR_STORE_PROGRAM, 0, id, "Gauge", id / static_cast<float>(kGaugeCount),
                           FormatPercent);
    }
};

// An open editor with a window of 60 gauges in rows of six.
class CGaugeWindow
{
public:
    CGaugeWindow()
        : m_plugIn(testsupport::MakePlugIn(false)), m_env(m_plugIn.get(), true), m_module(m_plugIn.get())
    {
        auto* frame = new CGuiPluginMainFrame(&m_env, nullptr, "bench");
        m_env.open(frame);
        frame->Show();
        m_window = new CGuiWindow(m_env.GetMainWindow(), "Gauges", wxPoint(0, 0), wxSize(400, 300), false,
                                  nullptr, nullptr);
        m_window->SetBackgroundRenderer(1);
        for (int id = 0; id < kGaugeCount; ++id)
            m_gauges.push_back(new CGuiParamGauge(
                m_window, m_module.FindParameter(id),
                wxPoint(10 + 60 * (id % kColumns), 10 + 20 * (id / kColumns)), wxSize(46, 11)));
        wxTheApp->ProcessPendingEvents();
        m_window->Update();
    }
    ~CGaugeWindow()
    {
        m_env.close();
        wxTheApp->ProcessPendingEvents();
    }

    CGuiWindow& Window() { return *m_window; }
    // The window's background and every gauge, each at its place, as a repaint of the window draws them.
    void PaintAll(wxDC& dc)
    {
        m_window->GetRenderer()->Paint(dc, wxPoint(0, 0), m_window->GetClientSize(), m_window->GetOffset());
        for (CGuiParamGauge* gauge : m_gauges)
            PaintGauge(dc, *gauge);
    }
    static void PaintGauge(wxDC& dc, CGuiParamGauge& gauge)
    {
        dc.SetDeviceOrigin(gauge.GetPosition().x, gauge.GetPosition().y);
        gauge.Draw(dc);
        dc.SetDeviceOrigin(0, 0);
    }
    CGuiParamGauge& Gauge(int index) { return *m_gauges[static_cast<std::size_t>(index)]; }

private:
    std::unique_ptr<CPlugIn> m_plugIn;
    CPlugInGuiEnv m_env;
    CBenchModule m_module;
    CGuiWindow* m_window = nullptr;
    std::vector<CGuiParamGauge*> m_gauges;
};

void BM_RepaintWindowOfSixtyGauges(benchmark::State& state)
{
    CGaugeWindow editor;
    wxBitmap bitmap(editor.Window().GetClientSize(), 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        editor.PaintAll(dc);
}
BENCHMARK(BM_RepaintWindowOfSixtyGauges)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GaugeDragStep(benchmark::State& state)
{
    CGaugeWindow editor;
    CGuiParamGauge& gauge = editor.Gauge(30);
    wxBitmap bitmap(editor.Window().GetClientSize(), 24);
    wxMemoryDC dc(bitmap);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_leftDown = true;
    gauge.OnMouse(down);
    int x = 0;
    int direction = 1;
    for (auto _ : state)
    {
        // Back and forth over the whole range, a pixel per step.
        x += direction;
        if (x == 200 || x == 0)
            direction = -direction;
        wxMouseEvent move(wxEVT_MOTION);
        move.m_leftDown = true;
        move.SetPosition(wxPoint(x, 0));
        gauge.OnMouse(move);
        CGaugeWindow::PaintGauge(dc, gauge); // the repaint the step asked for
    }
    wxMouseEvent up(wxEVT_LEFT_UP);
    gauge.OnMouse(up);
}
BENCHMARK(BM_GaugeDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        std::fprintf(stderr, "The controls benchmark needs a display (DISPLAY; Xvfb will do).\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char name[] = "virmol_controls_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
