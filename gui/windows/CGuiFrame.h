#pragma once
// The small tool frame a floating module window lives in. It floats above the host's window (transient for
// the host's top-level), follows the editor frame when the host's window moves, is placed from its position
// tracker in screen coordinates and kept on the screen, and tells its listeners event 21 when the user
// closes it with its close box.

#include "engine/core/events/vmEventListener.h"
#include "engine/core/events/vmEventSource.h"

#include <wx/minifram.h>

class CGuiPluginMainFrame;
class CGuiPositionTracker;
class CGuiServices;

class CGuiFrame : public wxMiniFrame, public vmEventListener, public vmEventSource
{
public:
    static constexpr int kFloatingFrameId = 4711;

    // Registers with the environment's editor frame; with a tracker, placed at the editor frame's screen
    // position plus the tracker's offset, clamped to the screen (the tracker keeps the corrected offset).
    CGuiFrame(CGuiServices* pGuiEnv, const wxString& title, const wxPoint& position, const wxSize& size,
              vmEventListener* listener, CGuiPositionTracker* tracker);
    ~CGuiFrame() override;

    // Leaves the editor frame at once: the toolkit deletes the frame only at its next idle time.
    bool Destroy() override;
    // Placement from the tracker (see the constructor); again once the frame has its final size.
    void PlaceFromTracker();

    // Event 21 from the editor frame: it goes away, stop following it.
    int OnEvent(int event, int value, void* sender) override;

    // Where a frame of this size goes so that it lies on a screen of screenSize: flush with the edge it
    // crossed.
    static wxPoint ClampToScreen(const wxPoint& position, const wxSize& frameSize, const wxSize& screenSize);

private:
    void LeaveEditorFrame();
    void OnClose(wxCloseEvent& event);
    void OnMove(wxMoveEvent& event);

    CGuiServices* m_pGuiEnv;
    CGuiPositionTracker* m_pTracker;
    CGuiPluginMainFrame* m_pEditorFrame; // null once it announced event 21
};
