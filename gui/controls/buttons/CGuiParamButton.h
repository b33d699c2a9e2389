#pragma once
// The editor's bitmap and text button. Bound to a list parameter it steps the parameter through its entries
// and shows the entry's frame of a vertical frame strip (an on/off switch, a mode selector); without one it
// counts its own frames and only announces clicks (tab buttons, the copy/paste bar, file buttons). Either
// way a click that acts sends event 10 with the button's id to its listeners.
//
// Two ways to act: on press (no face, Control resets), or on release inside the button (a shaded face that
// fills while the button is held; releasing outside sends nothing, so a click can still be taken back).
// Buttons set their parameter directly: only the value gauge reports edits to the host as automation.
//
// GUI thread only; a parameter changed on another thread is shown at the editor's next tick.

#include "gui/controls/CGuiControl.h"
#include "gui/controls/CGuiParamControl.h"
#include "gui/controls/CGuiShadedBar.h"
#include "gui/palette/CGuiColorUser.h"

#include <string>

class CGuiBitmap;

class CGuiParamButton : public CGuiControl, public CGuiParamControl, public CGuiColorUser
{
public:
    // A tint index that draws the bitmap as it is.
    static constexpr int kNoTint = -1;
    // Size of a button before its bitmap sizes it.
    static constexpr int kInitialSize = 10;

    // A bitmap button (no bitmap when bitmapName is empty or unknown), sized to the bitmap; bound to
    // pParameter (or null), with one frame per entry of the parameter's value list.
    CGuiParamButton(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position,
                    const std::string& bitmapName, int id, vmEventListener* pListener,
                    const wxString& label = wxString(), const wxPoint& labelOffset = wxPoint(0, 0));
    // A text button of the given size without bitmap.
    CGuiParamButton(CGuiWindow* pWindow, CParameter* pParameter, const wxPoint& position, const wxSize& size,
                    const wxString& label, int id, vmEventListener* pListener,
                    const wxPoint& labelOffset = wxPoint(0, 0));
    ~CGuiParamButton() override;

    // Frames stacked in the bitmap; with a bitmap the button becomes one frame high. Also bounds the frame
    // index of a button without parameter.
    void SetFrameCount(int frameCount);
    void SetFrameIndex(int frameIndex);
    // Palette indices of the silhouette colour when enabled and when disabled; kNoTint draws the bitmap.
    void SetStateColours(int enabledTint, int disabledTint);
    void SetActOnPress(bool actOnPress);

    const wxString& GetCaption() const { return m_label; }
    // Where the label is centred: the button's size from the label offset on.
    wxRect GetLabelArea() const { return wxRect(m_labelOffset, GetClientSize()); }
    int GetFrameCount() const { return m_frameCount; }
    int GetFrameIndex() const { return m_frameIndex; }
    bool IsActOnPress() const { return m_actOnPress; }
    bool IsPressed() const { return m_pressed; }
    const CGuiBitmap* GetBitmap() const { return m_pBitmap; }
    // The frame of the strip shown now: the parameter's list position (its value without a list), else the
    // button's own frame index.
    int GetShownFrame() const;

    // The index after frameIndex, back to 0 after the last of frameCount frames.
    static int NextFrameIndex(int frameIndex, int frameCount);

    // The whole look into dc (the paint handler's work; tests draw into bitmaps): background, face, frame,
    // label.
    virtual void Draw(wxDC& dc);

    void OnColourChanged(int index, const wxColour& colour) override;

protected:
    void Redraw() override;
    // The button's click: the parameter's next list entry or the next frame (reset: the default or frame 0),
    // then event 10.
    void Act(bool reset);

private:
    void BindButtonEvents();
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void HandleActOnPress(const wxMouseEvent& event);
    void HandleActOnRelease(const wxMouseEvent& event);
    void SetPressed(bool pressed);
    void ReleaseCapture();
    void PaintFace(wxDC& dc);
    void PaintFrame(wxDC& dc);
    void PaintLabel(wxDC& dc);

    CGuiBitmap* m_pBitmap = nullptr;
    int m_frameCount = 1;
    int m_frameIndex = 0;
    int m_enabledTint = kNoTint;
    int m_disabledTint = kNoTint;
    bool m_actOnPress = false;
    bool m_pressed = false;
    // True from a press that captured the mouse to its release: only such a release can act.
    bool m_tracking = false;
    wxString m_label;
    wxPoint m_labelOffset;
    CGuiShadedBar m_face;
};
