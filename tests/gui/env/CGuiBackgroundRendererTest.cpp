// Line renderers: stripes in palette colours that continue across nested windows, and repaints of exactly the
// windows whose renderer follows a changed palette entry.

#include "gui/env/CGuiBackgroundRenderer.h"
#include "engine/instance/CPlugIn.h"
#include "gui/main/CGuiEnv.h"
#include "gui/palette/CGuiColorTable.h"
#include "gui/windows/CGuiPluginMainFrame.h"
#include "gui/windows/CGuiWindow.h"
#include "gui/windows/CGuiWindowMgr.h"
#include "support/TestEnv.h"

#include "gui/GuiEventLoop.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

using guitest::RunEventLoop;

namespace
{
// Paints the renderer into a bitmap and answers the colour of a pixel.
wxColour PaintedPixel(CGuiBackgroundRenderer& renderer, const wxPoint& offset, int x, int y)
{
    wxBitmap bitmap(40, 20, 24);
    {
        wxMemoryDC dc(bitmap);
        renderer.Paint(dc, wxPoint(0, 0), wxSize(40, 20), offset);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

class CancellingDialog : public CGuiColourDialogSink
{
public:
    bool ChooseColour(wxWindow*, const wxColour&, const std::vector<wxColour>&, wxColour&) override
    {
        ++shown;
        return false;
    }
    int shown = 0;
};

// An editor whose main window is a bare striped window: the plug-in's main window carries controls that
// follow every palette entry, and would hide what the renderers alone repaint.
class CBareGuiEnv : public CGuiEnv
{
public:
    explicit CBareGuiEnv(CAEEnv* pEffect) : CGuiEnv(pEffect, 870, 650, true) {}
    ~CBareGuiEnv() override { close(); }
    CGuiWindow* CreateMainWindow() override
    {
        auto* window = new CGuiWindow(this, "Bare", wxPoint(0, 0), wxSize(870, 650));
        window->SetBackgroundRenderer(0);
        return window;
    }
    void DestroyMainWindow(CGuiWindow* pWindow) override { pWindow->Destroy(); }
};

// Counts a window's paints and collects what they covered; the painting stays the window's.
struct PaintCounter
{
    explicit PaintCounter(wxWindow* window)
    {
        window->Bind(wxEVT_PAINT,
                     [this, window](wxPaintEvent& event)
                     {
                         ++paints;
                         covered.Union(window->GetUpdateRegion().GetBox());
                         event.Skip();
                     });
    }
    int paints = 0;
    wxRect covered;
};
} // namespace

TEST(CGuiBackgroundRendererLines, StripesInPaletteColoursContinueAcrossNestedWindows)
{
    CGuiColorTable table;
    CGuiBackgroundRendererLines renderer(&table, 2, 3);
    const struct
    {
        int offsetY;
        int row;
        int index;
    } cases[] = {{0, 0, 2}, {0, 1, 3},  {0, 0 + 18, 2}, {1, 0, 3}, {1, 1, 2},
                 {7, 4, 3}, {-1, 0, 3}, {-1, 1, 2},     {-4, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(PaintedPixel(renderer, wxPoint(0, c.offsetY), 0, c.row), table.GetColour(c.index))
            << c.offsetY << "/" << c.row;
    // Every column, the first one too.
    EXPECT_EQ(PaintedPixel(renderer, wxPoint(0, 0), 39, 0), table.GetColour(2));

    CGuiBackgroundRenderer plain;
    EXPECT_EQ(PaintedPixel(plain, wxPoint(0, 0), 5, 5), *wxWHITE);
}

TEST(CGuiBackgroundRendererLines, AChangedPaletteEntryRepaintsOnlyTheWindowsThatUseIt)
{
    auto plugIn = testsupport::MakePlugIn(false);
    CBareGuiEnv env(plugIn.get());
    auto* frame = new CGuiPluginMainFrame(&env, nullptr, "host");
    env.open(frame);
    frame->Show();
    CGuiWindowMgr panel("Panel", wxSize(200, 100), 1);
    panel.Init(nullptr, false, nullptr, wxPoint(0, 0));
    panel.OpenWindow(env.GetMainWindow(), wxPoint(10, 10));
    ASSERT_NE(panel.GetWindow(), nullptr);
    RunEventLoop(200);

    PaintCounter mainPaints(env.GetMainWindow());
    PaintCounter panelPaints(panel.GetWindow());
    env.GetColorTable()->NotifyUsers(4, wxColour(200, 0, 0)); // renderer 1: the panel only
    RunEventLoop(200);
    EXPECT_GE(panelPaints.paints, 1);
    // The toolkit may redraw the main window under the panel, but nothing of it beyond.
    const wxRect panelArea(wxPoint(10, 10), wxSize(200, 100));
    EXPECT_TRUE(mainPaints.paints == 0 || panelArea.Contains(mainPaints.covered))
        << mainPaints.covered.x << "," << mainPaints.covered.width;
    const int mainBefore = mainPaints.paints;

    auto dialog = std::make_unique<CancellingDialog>();
    CancellingDialog* shown = dialog.get();
    env.GetColorTable()->SetDialogSink(std::move(dialog));
    const int panelBefore = panelPaints.paints;
    EXPECT_FALSE(env.GetColorTable()->EditColour(env.GetMainWindow(), 2));
    RunEventLoop(200);
    EXPECT_EQ(shown->shown, 1);
    EXPECT_EQ(mainPaints.paints, mainBefore);
    EXPECT_EQ(panelPaints.paints, panelBefore);
    panel.CloseWindow();
    env.close();
}
