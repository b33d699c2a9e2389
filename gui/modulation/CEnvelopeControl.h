#pragma once
// The envelope editor's drawing surface for one spline envelope: shows the curve, its points, grid and
// markers (CEnvelopePainter) and edits them with the mouse (CEnvelopeEditLogic). It is a view of the
// envelope's model: its zoom, scroll, grid and snap travel with the program, it loads them when it opens
// and stores them when it closes.
//
// A program load, a table rendered elsewhere or the envelope switched on or off reach it on whatever thread
// did it: those only raise a flag, and the editor's next timer tick repaints. Mouse, paint and timer: GUI
// thread.

#include "engine/modulation/envelope/CEnvelopeViewState.h"
#include "engine/modulation/envelope/CGuiModel.h"
#include "gui/controls/CGuiControl.h"
#include "gui/env/CGuiIdleEventListener.h"
#include "gui/modulation/logic/CEnvelopeEditLogic.h"
#include "gui/palette/CGuiColorUser.h"

#include <atomic>

class CEnvelope;

class CEnvelopeControl : public CGuiControl,
                         public CGuiColorUser,
                         public CGuiIdleEventListener,
                         public CGuiModelView
{
public:
    static constexpr int kControlId = 4711;

    CEnvelopeControl(CGuiWindow* pWindow, const wxPoint& position, const wxSize& size, CEnvelope& envelope);
    // Stores the view state into the envelope's model, so the next program written and the next opening
    // keep it.
    ~CEnvelopeControl() override;

    // CGuiModelView: any thread.
    void OnModelChanged() override;
    void SetModelEnabled(bool enabled) override;
    CStreamable& GetViewState() override { return m_state; }

    void OnColourChanged(int index, const wxColour& colour) override;
    // The editor's timer: repaints once after any number of changes.
    void OnIdle() override;

    // Grid Mode 0 ("None") or 1..8 lines per beat, and Snap to Grid, as the view's menus set them.
    void SetGridMode(int mode);
    void SetSnap(bool snap);

    const CEnvelopeViewState& GetState() const { return m_state; }
    const CEnvelopeEditLogic& GetLogic() const { return m_logic; }
    bool IsRepaintPending() const { return m_repaintPending.load(std::memory_order_acquire); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void RequestRepaint() { m_repaintPending.store(true, std::memory_order_release); }
    void EndDrag();

    CEnvelope& m_envelope;
    CEnvelopeViewState m_state;
    CEnvelopeEditLogic m_logic;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_repaintPending{false};
};
