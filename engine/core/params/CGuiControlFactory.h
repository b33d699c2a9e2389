#pragma once
// Base of every parameter container: the container's layout table, which places its editor controls and
// decides which of its parameters are stored and automatable. The editor builds controls from the table
// through the virtual operations; the engine itself only reads the table (IsInLayout). Host and GUI thread.

#include <cstdint>

class CGuiControlBuilder;
class CGuiWindow;
class CParamContainer;
class CParameter;

// One row of a layout table: 20 bytes. A row whose x is negative ends the table; its y then says whether
// every parameter of the container is stored (1) or only those with a row (0).
struct CLayoutRow
{
    std::int32_t id;
    std::int32_t x;
    std::int32_t y;
    std::int32_t kind;
    float defaultValue;
};
static_assert(sizeof(CLayoutRow) == 20, "layout rows are shared as 20-byte records");

#define LAYOUT_END_ALL                                                                                       \
    {                                                                                                        \
        0, -1, 1, 0, 0.0f                                                                                    \
    }
#define LAYOUT_END_LISTED                                                                                    \
    {                                                                                                        \
        0, -1, 0, 0, 0.0f                                                                                    \
    }

// The two shared tables that hold only an end row: no controls, every parameter stored / none stored.
extern const CLayoutRow g_layoutAllParameters[];
extern const CLayoutRow g_layoutNoParameters[];

class CGuiControlFactory
{
public:
    explicit CGuiControlFactory(const CLayoutRow* pLayout);
    virtual ~CGuiControlFactory() = default;
    CGuiControlFactory(const CGuiControlFactory&) = delete;
    CGuiControlFactory& operator=(const CGuiControlFactory&) = delete;

    // Editor hooks, called on the GUI thread while a window builds and tears down a module's controls.
    // Modules override CreateControl for kinds of their own and fall back to this one, which hands the row to
    // the editor's builder of the standard kinds.
    virtual void DestroyGui() {}
    virtual void CreateGui(CGuiWindow* /*pWindow*/, int /*originX*/, int /*originY*/) {}
    virtual void CreateControl(CGuiWindow* pWindow, int id, int x, int y, int kind);
    virtual void FinishGui(CGuiWindow* /*pWindow*/, int /*originX*/, int /*originY*/) {}

    // Builds the controls of layout (the factory's own when null) into window: CreateGui, one CreateControl
    // per row at row position + origin + offset, FinishGui.
    void CreateControls(CGuiWindow* pWindow, int originX, int originY, const CLayoutRow* pLayout = nullptr);
    // A value gauge (see CGuiControlBuilder::CreateGauge); modules use it for gauges of their own sizes.
    void CreateGauge(CGuiWindow* pWindow, CParameter* pParameter, int x, int y, int kind, int width = 0,
                     int height = 0);
    // The container whose parameters the rows name; null for a bare factory.
    virtual CParamContainer* GetControlContainer() { return nullptr; }
    CGuiWindow* GetGuiWindow() const { return m_pWindow; }

    // The editor installs its builder when it starts (null: none). GUI thread.
    static void SetStandardControlBuilder(CGuiControlBuilder* pBuilder);
    static CGuiControlBuilder* GetStandardControlBuilder();

    // True when a row carries the id, or when the end row says every parameter is stored.
    bool IsInLayout(int id) const;
    // Rows before the end row.
    int GetLayoutRowCount() const;
    const CLayoutRow* GetLayout() const { return m_pLayout; }
    void SetOffset(int x, int y)
    {
        m_offsetX = x;
        m_offsetY = y;
    }

protected:
    static bool IsEndRow(const CLayoutRow& row) { return row.x < 0; }

    const CLayoutRow* m_pLayout;
    CGuiWindow* m_pWindow = nullptr;
    int m_offsetX = 0;
    int m_offsetY = 0;
};
