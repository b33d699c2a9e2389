// The envelope editor's drawing cost, in process: a full repaint of a 100-point envelope into the view's
// buffer, and one drag step (the point moves, the 60000-unit table is rendered again, the view repaints).
// Targets: a repaint well inside a 60 Hz frame (16 ms), a drag step inside 4 ms.
// Needs a display (Xvfb will do):  DISPLAY=:n build/release/bench/virmol_envelope_editor_bench

#include "engine/modulation/envelope/CEnvelope.h"
#include "engine/modulation/envelope/CEnvelopeViewState.h"
#include "gui/modulation/CEnvelopePainter.h"
#include "gui/modulation/ModulationPalette.h"
#include "gui/modulation/logic/CEnvelopeEditLogic.h"
#include "gui/palette/CGuiColorTable.h"
#include "support/TestEnv.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
// The control inside an envelope view of the 800-pixel "Envelopes" window.
constexpr int kWidth = 655;
constexpr int kHeight = 98;
constexpr int kPoints = 100;

struct EnvelopeEditor
{
    EnvelopeEditor()
        : env(testsupport::MakeEnv(false)),
          envelope(new CEnvelope(env.get(), 181, CEnvelope::kLayout, "ENV 1", true)), logic(*envelope, state),
          bitmap(kWidth, kHeight, 24), palette(ModulationPalette::From(colours))
    {
        // 100 points across the first 3000 units, zoomed so that all of them are on screen.
        CEnvelopeDescSpline& curve = envelope->GetCurve();
        for (int i = 0; curve.GetPointCount() < kPoints && i < 4 * kPoints; ++i)
            curve.InsertPoint(5.0f + 29.0f * static_cast<float>(i % kPoints), 0.2f + 0.006f * (i % kPoints),
                              i % 2);
        envelope->RenderTable();
        state.SetZoom(5.0f);
        state.SetSnap(false);
        logic.SetSize(kWidth, kHeight);
    }
    void Paint()
    {
        wxMemoryDC dc(bitmap);
        CEnvelopePainter::Paint(dc, logic, *envelope, palette, nullptr, true);
    }

    std::unique_ptr<testsupport::CTestEnv> env;
    CEnvelope* envelope; // deleted by the container manager
    CEnvelopeViewState state;
    CEnvelopeEditLogic logic;
    wxBitmap bitmap;
    CGuiColorTable colours;
    ModulationPalette palette;
};

void BM_EnvelopeRepaint100Points(benchmark::State& state)
{
    EnvelopeEditor editor;
    for (auto _ : state)
        editor.Paint();
    state.counters["points"] = editor.envelope->GetCurve().GetPointCount();
}
BENCHMARK(BM_EnvelopeRepaint100Points)->Unit(benchmark::kMillisecond);

void BM_EnvelopeDragStep100Points(benchmark::State& state)
{
    EnvelopeEditor editor;
    const EnvelopeGeometry::Frame frame = editor.logic.GetFrame();
    const CEvlSplinePoint* point = editor.envelope->GetCurve().GetPoint(kPoints / 2);
    const int x = EnvelopeGeometry::TimeToX(frame, point->m_time);
    const int y = EnvelopeGeometry::LevelToY(frame, point->m_level);
    if (!editor.logic.Press(x, y, GuiModifiers{}))
    {
        state.SkipWithError("the point was not hit");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        // Up and down by a few pixels, as a hand moves.
        editor.logic.Drag(x, y + (++step % 2 == 0 ? 3 : -3), GuiModifiers{});
        editor.Paint();
    }
    editor.logic.Release();
}
BENCHMARK(BM_EnvelopeDragStep100Points)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        std::fprintf(stderr, "This benchmark draws with the toolkit: it needs a display (Xvfb will do).\n");
        return 1;
    }
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char name[] = "virmol_envelope_editor_bench";
    char* wxArgv[] = {name, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "The toolkit cannot start on display %s.\n", display);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
