/*
 * Carries view state between the attached views and one byte buffer saved with the program.
 * Writing first collects the state from the views; reading parses into a ModelPart, and only a
 * valid part is applied and handed back to them. The buffer outlives the views, so with none
 * attached the bytes held last are written again.
 */
#include "engine/modulation/envelope/CGuiModel.h"

#include "engine/core/programs/CByteOutputStream.h"

#include <wx/mstream.h>

#include <algorithm>

namespace
{
constexpr std::int32_t kModelMarker = 1;
// Each entry holds at least its two int32 fields.
constexpr std::int64_t kMinEntryBytes = 8;
} // namespace

void CGuiModel::AttachView(CGuiModelView* pView)
{
    if (pView == nullptr || std::find(m_views.begin(), m_views.end(), pView) != m_views.end())
        return;
    m_views.push_back(pView);
    // A view attached late has missed earlier calls, so it gets the current state at once.
    pView->SetModelEnabled(m_enabled);
}

void CGuiModel::DetachView(CGuiModelView* pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

void CGuiModel::StoreViews(CGuiModelView* pView)
{
    for (CGuiModelView* view : m_views)
    {
        if (pView != nullptr && view != pView)
            continue;
        // Each pass replaces the buffer: with several views and a null argument, the view attached
        // last is the one kept.
        CByteOutputStream out;
        view->GetViewState().WriteToStream(out);
        m_viewData = out.TakeBytes();
    }
}

void CGuiModel::LoadViews(CGuiModelView* pView)
{
    for (CGuiModelView* view : m_views)
    {
        if (pView != nullptr && view != pView)
            continue;
        if (m_viewData.empty())
            view->GetViewState().Reset();
        else
        {
            wxMemoryInputStream in(m_viewData.data(), m_viewData.size());
            view->GetViewState().ReadFromStream(in);
        }
        view->OnModelChanged();
    }
}

void CGuiModel::NotifyViews()
{
    for (CGuiModelView* view : m_views)
        view->OnModelChanged();
}

void CGuiModel::SetViewsSelected(bool selected)
{
    for (CGuiModelView* view : m_views)
        view->SetViewSelected(selected);
}

void CGuiModel::SetModelEnabled(bool enabled)
{
    m_enabled = enabled;
    for (CGuiModelView* view : m_views)
        view->SetModelEnabled(enabled);
}

void CGuiModel::WriteData()
{
    WriteModelData();
}

void CGuiModel::ReadData(int /*version*/)
{
    ReadModelData();
}

void CGuiModel::WriteModelData()
{
    StoreViews(nullptr);
    WriteInt(kModelMarker);
    WriteInt(1);
    WriteInt(0);
    WriteInt(static_cast<std::int32_t>(m_viewData.size()));
    WriteBytes(m_viewData.data(), m_viewData.size());
}

bool CGuiModel::ReadModelPart(ModelPart& part)
{
    part = ModelPart{};
    if (ReadInt() != kModelMarker)
        return !WasReadShort(); // another marker: nothing of ours follows
    const std::int32_t count = ReadInt();
    const std::int64_t remaining = RemainingBytes();
    // With 20 bytes left at most two entries pass. A negative remaining count skips this bound and
    // leaves detection to the loop.
    if (count < 0 || (remaining >= 0 && count > remaining / kMinEntryBytes))
    {
        MarkReadShort();
        return false;
    }
    for (std::int32_t i = 0; i < count && !WasReadShort(); ++i)
    {
        ReadInt();
        const std::int32_t length = ReadInt();
        // An empty entry leaves present false; after a short read, the loop condition ends the
        // loop.
        if (length <= 0 || WasReadShort())
            continue;
        if (!ReadBytes(length, part.viewData))
            return false;
        part.present = true;
    }
    if (WasReadShort())
        return false;
    part.valid = true;
    return true;
}

void CGuiModel::ApplyModelPart(ModelPart& part)
{
    if (!part.valid)
        return;
    // A valid part without view bytes keeps the current ones, and the views are still reloaded
    // from them.
    if (part.present)
        m_viewData = std::move(part.viewData);
    LoadViews(nullptr);
}

void CGuiModel::ReadModelData()
{
    // Damaged data leaves the view bytes as they were.
    ModelPart part;
    if (ReadModelPart(part))
        ApplyModelPart(part);
}

void CGuiModel::Reset()
{
    // Cleared first, because LoadViews resets the views only when the buffer is empty.
    m_viewData.clear();
    LoadViews(nullptr);
}
