// Every text the editor draws fits inside its control, in the real fonts as the toolkit draws them. Every
// window is opened (each page of the paged ones, each effect's), each control's widest text is found by
// measuring every text it can show (each value of a gauge, each entry of a menu, "learn" and controller
// numbers, names, titles, captions), and that text is drawn as the control draws it: its ink stays inside the
// control, and a text that had to be narrowed to fit stays readable.

#include "engine/core/params/CParamOptionList.h"
#include "engine/core/params/CParameter.h"
#include "engine/modulation/CModulationUnit.h"
#include "gui/EveryWindowSupport.h"
#include "gui/WindowTestSupport.h"
#include "gui/controls/CGuiCurveDisplayWithMenu.h"
#include "gui/controls/CGuiParamGauge.h"
#include "gui/controls/CGuiParamOptionMenu.h"
#include "gui/controls/buttons/CGuiParamButton.h"
#include "gui/controls/text/CGuiParamLabel.h"
#include "gui/controls/text/Latin1Text.h"
#include "gui/links/CGuiHyperlink.h"
#include "gui/resources/CGuiFont.h"
#include "gui/resources/CGuiFontMgr.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <set>
#include <sstream>

namespace
{
// A narrowed text keeps at least this share of its width: below it the figures run together.
constexpr double kReadableNarrowing = 0.65;
// Room around the control in the test's drawing, where ink would be cut off in the editor.
constexpr int kMargin = 8;
// Values of a gauge's range whose texts are measured.
constexpr int kGaugeSteps = 1000;

// What one control shows: where its text goes, in which font and alignment, and every text it can show.
struct TextSpot
{
    std::string where;
    wxSize controlSize;
    wxRect area;
    const CGuiFont* font = nullptr;
    int flags = 0;
    std::set<wxString> texts;
};

// The texts of a value control beside its value: MIDI learn and the controller numbers it shows.
void AddMidiStateTexts(std::set<wxString>& texts)
{
    for (const char* text : {"learn", "-", "127", "PAR 8"})
        texts.insert(text);
}

std::set<wxString> GaugeTexts(const CParameter& parameter)
{
    std::set<wxString> texts;
    AddMidiStateTexts(texts);
    for (int step = 0; step <= kGaugeSteps; ++step)
    {
        char text[PAR_DISPLAY_TEXT_SIZE] = "";
        parameter.FormatValue(parameter.NormalisedToValue(static_cast<float>(step) / kGaugeSteps), text);
        texts.insert(wxString::From8BitData(text));
    }
    return texts;
}

std::set<wxString> MenuTexts(const CParameter& parameter)
{
    std::set<wxString> texts;
    AddMidiStateTexts(texts);
    if (const CParamOptionList* list = parameter.GetValueList())
        for (int i = 0; i < list->GetCount(CParamOptionList::kOrdinaryOnly); ++i)
            texts.insert(
                wxString::From8BitData(list->GetEntry(i, CParamOptionList::kOrdinaryOnly)->m_name.c_str()));
    return texts;
}

std::string Describe(wxWindow* control)
{
    std::ostringstream where;
    for (wxWindow* window = control->GetParent(); window != nullptr; window = window->GetParent())
        if (!window->GetLabel().empty())
        {
            where << window->GetLabel().utf8_string() << ": ";
            break;
        }
    where << wxString(control->GetClassInfo()->GetClassName()).utf8_string() << " at "
          << control->GetPosition().x << "," << control->GetPosition().y;
    if (const auto* parameterControl = dynamic_cast<const CGuiParamControl*>(control))
        if (const CParameter* parameter = parameterControl->GetParameter())
            where << " (" << parameter->GetName() << ")";
    return where.str();
}

class EditorTextFitTest : public guitest::EveryWindowTest
{
protected:
    CGuiFont* Font(int index) { return m_env.GetFontMgr()->GetFont(index); }

    // Every control of the window and of its child windows that draws text.
    void Collect(wxWindow* window)
    {
        guitest::ForEachDescendant(window, [this](wxWindow* control) { AddSpot(control); });
    }

    void AddSpot(wxWindow* control)
    {
        TextSpot spot;
        spot.where = Describe(control);
        spot.controlSize = control->GetClientSize();
        spot.font = Font(CGuiFontMgr::kSmall);
        if (dynamic_cast<CGuiCurveDisplayWithMenu*>(control) != nullptr)
            return; // draws its curve, no text
        if (auto* gauge = dynamic_cast<CGuiParamGauge*>(control))
        {
            spot.area = gauge->GetTextArea();
            if (const CParameter* parameter = gauge->GetParameter())
                spot.texts = GaugeTexts(*parameter);
        }
        else if (auto* menu = dynamic_cast<CGuiParamOptionMenu*>(control))
        {
            spot.area = menu->GetTextArea();
            if (const CParameter* parameter = menu->GetParameter())
                spot.texts = MenuTexts(*parameter);
        }
        else if (auto* label = dynamic_cast<CGuiParamLabel*>(control))
        {
            spot.area = wxRect(spot.controlSize);
            spot.font = Font(label->GetFontIndex());
            spot.flags = label->GetAlignment();
            spot.texts.insert(Latin1ToWx(label->GetShownText()));
        }
        else if (auto* link = dynamic_cast<CGuiHyperlink*>(control))
        {
            spot.area = wxRect(spot.controlSize);
            spot.font = link->GetTextFont();
            spot.flags = link->GetAlignment();
            spot.texts.insert(wxString::FromUTF8(link->GetText()));
        }
        else if (auto* button = dynamic_cast<CGuiParamButton*>(control))
        {
            spot.area = button->GetLabelArea();
            spot.texts.insert(button->GetCaption());
        }
        spot.texts.erase(wxString());
        if (!spot.texts.empty() && spot.font != nullptr)
            m_spots.push_back(spot);
    }

    // The first matrix unit's target gauge with every target the unit offers.
    void CollectMatrixUnitTargets()
    {
        CModulationUnit* unit = m_plugIn->GetModulationUnit(0);
        CParameter* modules = unit->FindParameter(CModulationUnit::kTargetModuleId);
        CParameter* targets = unit->FindParameter(CModulationUnit::kTargetParameterId);
        for (const int module : ListValues(*modules))
        {
            modules->SetValue(static_cast<float>(module));
            for (const int target : ListValues(*targets))
            {
                targets->SetValue(static_cast<float>(target));
                Collect(Main()->GetPanel(CPlugInWindow::EPanel::ModulationUnits));
            }
        }
    }

    static std::vector<int> ListValues(const CParameter& parameter)
    {
        std::vector<int> values;
        const CParamOptionList* list = parameter.GetValueList();
        for (int i = 0; list != nullptr && i < list->GetCount(CParamOptionList::kOrdinaryOnly); ++i)
            values.push_back(list->GetEntry(i, CParamOptionList::kOrdinaryOnly)->m_valueId);
        return values;
    }

    // The widest of the spot's texts as the font draws it in the spot's area.
    wxString Widest(wxDC& dc, const TextSpot& spot)
    {
        wxString widest;
        int widestWidth = -1;
        for (const wxString& text : spot.texts)
        {
            const int width = spot.font->FitText(dc, text, INT_MAX).size.x;
            if (width > widestWidth)
            {
                widest = text;
                widestWidth = width;
            }
        }
        return widest;
    }

    std::vector<TextSpot> m_spots;
};

// The ink of text drawn by font into area of a control of size, as the control draws it, in a canvas with
// kMargin around the control: the bounds of what is not black, in the control's coordinates.
wxRect InkOfText(const CGuiFont& font, const wxString& text, const wxSize& size, const wxRect& area,
                 int flags)
{
    wxBitmap canvas(size.x + 2 * kMargin, size.y + 2 * kMargin, 24);
    {
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        font.DrawText(dc, text, wxRect(area.GetPosition() + wxPoint(kMargin, kMargin), area.GetSize()),
                      flags);
    }
    const wxImage image = canvas.ConvertToImage();
    wxRect ink;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetGreen(x, y) > 40)
            {
                const wxRect pixel(x - kMargin, y - kMargin, 1, 1);
                ink = ink.IsEmpty() ? pixel : ink.Union(pixel);
            }
    return ink;
}
} // namespace

TEST_F(EditorTextFitTest, TheWidestTextOfEveryControlFitsInsideItAndStaysReadable)
{
    VisitEveryWindow([this](wxWindow* window) { Collect(window); });
    CollectMatrixUnitTargets();
    ASSERT_GT(m_spots.size(), 500u);

    wxBitmap scratch(4, 4);
    wxMemoryDC measure(scratch);
    std::set<std::string> reported;
    for (const TextSpot& spot : m_spots)
    {
        const wxString widest = Widest(measure, spot);
        const CGuiFont::Fit fit = spot.font->FitText(measure, widest, spot.area.width, spot.flags);
        const wxRect ink = InkOfText(*spot.font, widest, spot.controlSize, spot.area, spot.flags);
        const bool inside = wxRect(spot.controlSize).Contains(ink);
        const bool readable = fit.narrowing >= kReadableNarrowing;
        // One report per kind of failure, not one per gauge of a column.
        const std::string failure = widest.utf8_string() + " in " + std::to_string(spot.area.width);
        if ((!inside || !readable) && reported.insert(failure).second)
            ADD_FAILURE() << spot.where << " (" << spot.controlSize.x << "x" << spot.controlSize.y << "): \""
                          << widest.utf8_string() << "\" ink " << ink.x << "," << ink.y << " " << ink.width
                          << "x" << ink.height << ", narrowed to " << fit.narrowing;
    }
}
