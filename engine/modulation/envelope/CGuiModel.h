#pragma once
// The part of a module that its editor views show, with the views' own state (zoom, scroll, grid) kept as
// opaque bytes that travel with the module in programs, so a view reopens as it was left, also after the
// program went through a host with no editor open.
//
// Stream (version 1): int32 1, int32 entry count (1), then per entry int32 0, int32 length and the view
// bytes. Reading bounds the count and every length by the bytes left; damaged or short data leaves the
// view bytes as they were.
//
// Owned by its module (a CEnvelope). Views attach and detach on the GUI thread; the stream is read and
// written on host or GUI threads.

#include "engine/core/programs/CStreamable.h"

#include <vector>

// What the model needs of a view; the editor's view windows implement it.
class CGuiModelView
{
public:
    virtual ~CGuiModelView() = default;
    virtual void OnModelChanged() = 0;
    virtual void SetModelEnabled(bool enabled) = 0;
    virtual void SetViewSelected(bool /*selected*/) {}
    // The view's own state, which the model keeps as bytes.
    virtual CStreamable& GetViewState() = 0;
};

class CGuiModel : public CStreamable
{
public:
    static constexpr int kVersion = 1;

    explicit CGuiModel(int version = kVersion) : CStreamable(version) {}

    void AttachView(CGuiModelView* pView);
    void DetachView(CGuiModelView* pView);
    // Keeps the state of pView (every view when null) as the view bytes.
    void StoreViews(CGuiModelView* pView);
    // Gives the view bytes to pView (every view when null); without bytes the views reset.
    void LoadViews(CGuiModelView* pView);
    void NotifyViews();
    void SetViewsSelected(bool selected);
    void SetModelEnabled(bool enabled);
    bool IsModelEnabled() const { return m_enabled; }

    const std::vector<unsigned char>& GetViewData() const { return m_viewData; }
    void SetViewData(std::vector<unsigned char> data) { m_viewData = std::move(data); }

    void WriteData() override;
    void ReadData(int version) override;
    void Reset() override;

protected:
    // The model part of a derived class's stream.
    void WriteModelData();
    void ReadModelData();
    // The same in two steps, for a class that applies its whole record only once all of it was read.
    struct ModelPart
    {
        bool valid = false;   // the part was read whole (or held no model data)
        bool present = false; // it carried view bytes
        std::vector<unsigned char> viewData;
    };
    bool ReadModelPart(ModelPart& part);
    void ApplyModelPart(ModelPart& part);

private:
    std::vector<unsigned char> m_viewData;
    bool m_enabled = true;
    std::vector<CGuiModelView*> m_views;
};
