#include "tools/resgen/vmBitmapArt.h"

#include "tools/resgen/vmPixelFont.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace
{
constexpr vmRgb kInk{30, 30, 30};
constexpr vmRgb kBorder{70, 70, 70};
constexpr vmRgb kFaceTop{222, 222, 222};
constexpr vmRgb kFaceBottom{155, 155, 155};
constexpr vmRgb kShadow{10, 10, 10};
constexpr vmRgb kTitle{225, 225, 225};
constexpr vmRgb kLightBlue{120, 190, 255};
constexpr vmRgb kBlue{40, 120, 255};
constexpr vmRgb kDeepBlue{30, 80, 210};
constexpr vmRgb kOrange{255, 150, 20};
constexpr vmRgb kGrey{170, 170, 170};
constexpr double kPi = 3.14159265358979323846;

// A rectangular face with a border and transparent corners: tabs and the small square buttons.
void DrawButtonFace(vmPixelCanvas& canvas)
{
    const int w = canvas.GetWidth(), h = canvas.GetHeight();
    canvas.FillVerticalGradient(0, 0, w, h, kFaceTop, kFaceBottom);
    canvas.FrameRect(0, 0, w, h, kBorder);
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}})
        canvas.ClearToMask(x, y);
}

// Connects the points of y = f(x) for x in [x0, x1].
template <typename Curve> void DrawCurve(vmPixelCanvas& canvas, int x0, int x1, const vmRgb& colour, Curve f)
{
    int lastY = static_cast<int>(std::lround(f(x0)));
    for (int x = x0 + 1; x <= x1; ++x)
    {
        const int y = static_cast<int>(std::lround(f(x)));
        canvas.Line(x - 1, lastY, x, y, colour);
        lastY = y;
    }
}

// Text with a dark shadow one pixel down and right, centred in the canvas, each font pixel sx by sy.
void DrawShadowedTitle(vmPixelCanvas& canvas, const std::string& text, const vmRgb& colour, int sx, int sy,
                       int y, int height)
{
    const vmPixelFont& font = vmPixelFont::Regular();
    const int w = canvas.GetWidth() - 1;
    font.DrawCentred(canvas, text, 1, y + 1, w, height, kShadow, sx, sy);
    font.DrawCentred(canvas, text, 0, y, w, height, colour, sx, sy);
}

// Recolours the pixels of one colour inside a band of rows with a top-to-bottom gradient.
void ShadeRows(vmPixelCanvas& canvas, const vmRgb& from, int y0, int y1, const vmRgb& top,
               const vmRgb& bottom)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x)
            if (canvas.GetPixel(x, y) == from)
                canvas.Plot(x, y, MixRgb(top, bottom, (y - y0) / double(y1 - y0)));
}

void DrawEffectTitle(vmPixelCanvas& canvas, const char* text)
{
    DrawShadowedTitle(canvas, text, kTitle, 1, 2, 0, canvas.GetHeight() - 1);
}

// A button face with a pictogram: the tabs of the main window (the button draws its label over the face,
// right of the pictogram) and the square buttons of the copy/paste bar and the random buttons.
template <void (*Pictogram)(vmPixelCanvas&)> void DrawFaceWith(vmPixelCanvas& canvas)
{
    DrawButtonFace(canvas);
    Pictogram(canvas);
}

void SlidersPictogram(vmPixelCanvas& c)
{
    const int knobs[] = {9, 5, 7};
    for (int i = 0; i < 3; ++i)
    {
        c.Line(4 + 3 * i, 3, 4 + 3 * i, 11, kInk);
        c.FillRect(3 + 3 * i, knobs[i], 3, 2, kInk);
    }
}

void SinePictogram(vmPixelCanvas& c)
{
    DrawCurve(c, 3, 11, kInk, [](int x) { return 7 - 3.5 * std::sin(2 * kPi * (x - 3) / 8); });
}

void ShaperPictogram(vmPixelCanvas& c)
{
    DrawCurve(c, 3, 11, kInk, [](int x) { return 7 - 4 * std::tanh(2.5 * (x - 7) / 4.0); });
    c.FrameRect(2, 2, 11, 11, kBorder);
}

void EnvelopePictogram(vmPixelCanvas& c)
{
    const int points[][2] = {{3, 11}, {5, 3}, {7, 7}, {10, 7}, {11, 11}};
    for (int i = 1; i < 5; ++i)
        c.Line(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1], kInk);
}

void StepsPictogram(vmPixelCanvas& c)
{
    const int heights[] = {5, 8, 3};
    for (int i = 0; i < 3; ++i)
        c.FillRect(3 + 3 * i, 12 - heights[i], 2, heights[i], kInk);
}

void KeysPictogram(vmPixelCanvas& c)
{
    c.FillRect(3, 4, 10, 8, kOffWhite);
    c.FrameRect(3, 4, 10, 8, kInk);
    for (int x : {6, 9})
        c.Line(x, 4, x, 11, kInk);
    for (int x : {5, 8})
        c.FillRect(x, 4, 2, 4, kInk);
}

void InfoPictogram(vmPixelCanvas& c)
{
    c.Disc(7.5, 7.5, 4.6, kBlue);
    c.Plot(7, 5, kOffWhite);
    c.Line(7, 7, 7, 10, kOffWhite);
}

void PagesPictogram(vmPixelCanvas& c)
{
    for (int offset : {0, 3})
    {
        c.FillRect(4 + offset, 3 + offset, 7, 8, kOffWhite);
        c.FrameRect(4 + offset, 3 + offset, 7, 8, kInk);
    }
}

void ClipboardPictogram(vmPixelCanvas& c)
{
    c.FillRect(4, 4, 9, 10, vmRgb{150, 110, 60});
    c.FrameRect(4, 4, 9, 10, kInk);
    c.FillRect(6, 7, 5, 5, kOffWhite);
    c.FillRect(6, 3, 5, 3, kInk);
}

void FolderPictogram(vmPixelCanvas& c)
{
    const vmRgb folder{230, 190, 80};
    c.FillRect(3, 4, 5, 3, folder);
    c.FrameRect(3, 4, 5, 3, kInk);
    c.FillRect(3, 6, 11, 7, folder);
    c.FrameRect(3, 6, 11, 7, kInk);
}

void DiskPictogram(vmPixelCanvas& c)
{
    c.FillRect(3, 3, 11, 11, vmRgb{60, 90, 150});
    c.FrameRect(3, 3, 11, 11, kInk);
    c.FillRect(6, 3, 5, 4, vmRgb{200, 200, 200});
    c.FillRect(5, 9, 7, 4, kOffWhite);
}

void DiePictogram(vmPixelCanvas& c)
{
    c.FillRect(3, 3, 11, 11, kOffWhite);
    c.FrameRect(3, 3, 11, 11, kInk);
    for (auto [x, y] : {std::pair{5, 5}, {10, 5}, {5, 10}, {10, 10}, {7, 7}})
        c.FillRect(x, y, 2, 2, kInk);
}

// A triangle with its flat side at the left edge pointing right, or mirrored.
template <bool kPointsRight> void DrawArrow(vmPixelCanvas& c)
{
    for (int y = 0; y < 11; ++y)
    {
        const int width = 6 - std::abs(y - 5);
        for (int x = 1; x <= width; ++x)
            c.Plot(kPointsRight ? x : 6 - x, y, kGrey);
    }
}

// A round lamp per frame: frame 0 off, frame 1 on.
void DrawLamps(vmPixelCanvas& c, const vmRgb& rim, const vmRgb (&face)[2], const vmRgb (&light)[2])
{
    const int size = c.GetWidth();
    const double r = size / 2.0;
    for (int frame = 0; frame < 2; ++frame)
    {
        const double cy = r + frame * size;
        c.Disc(r, cy, r - 0.5, rim);
        c.Disc(r, cy, r - 1.5, face[frame]);
        c.Disc(r - 1.2, cy - 1.2, size / 8.0, light[frame]);
    }
}

void DrawSwitch(vmPixelCanvas& c)
{
    DrawLamps(c, kInk, {{70, 70, 70}, {60, 150, 255}}, {{110, 110, 110}, {190, 225, 255}});
}

void DrawRecord(vmPixelCanvas& c)
{
    DrawLamps(c, vmRgb{40, 40, 40}, {{105, 105, 105}, {225, 30, 30}}, {{150, 150, 150}, {255, 140, 140}});
}

void DrawMidiSocket(vmPixelCanvas& c)
{
    c.Disc(7.5, 7.5, 7.3, vmRgb{190, 190, 190});
    c.Disc(7.5, 7.5, 5.9, vmRgb{60, 60, 60});
    for (int i = 0; i < 5; ++i) // the five pins of the socket along its upper arc
    {
        const double angle = kPi + i * kPi / 4;
        c.Plot(static_cast<int>(std::lround(7 + 3.6 * std::cos(angle))),
               static_cast<int>(std::lround(7 + 3.6 * std::sin(angle))), kOffWhite);
    }
    c.FillRect(7, 12, 2, 2, vmRgb{190, 190, 190});
}

void DrawEnvelopeLetter(vmPixelCanvas& c)
{
    c.FillRect(1, 3, 13, 9, vmRgb{245, 245, 245});
    c.FrameRect(1, 3, 13, 9, kInk);
    c.Line(1, 3, 7, 8, kInk);
    c.Line(13, 3, 7, 8, kInk);
}

void DrawIcon(vmPixelCanvas& c)
{
    c.FillRect(0, 0, 16, 16, kBlue);
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}})
        c.ClearToMask(x, y);
    vmPixelFont::Regular().DrawCentred(c, "V", 0, 0, 16, 14, kOffWhite);
    c.Line(4, 13, 11, 13, kOrange);
}

void DrawVirmolSmall(vmPixelCanvas& c)
{
    DrawShadowedTitle(c, "VIRMOL", kBlue, 1, 2, 1, 18);
    ShadeRows(c, kBlue, 2, 16, kLightBlue, kDeepBlue);
}

void DrawVirmolNorm(vmPixelCanvas& c)
{
    DrawShadowedTitle(c, "VIRMOL", kBlue, 4, 4, 4, 28);
    ShadeRows(c, kBlue, 4, 31, kLightBlue, kDeepBlue);
    for (int thickness = 0; thickness < 2; ++thickness)
        DrawCurve(c, 21, 161, kOrange,
                  [thickness](int x) { return 42 + thickness - 4 * std::sin(4 * kPi * (x - 21) / 140.0); });
    vmPixelFont::Regular().DrawCentred(c, "SYNTHESIZER", 0, 52, c.GetWidth(), 7, kGrey);
}

void DrawMakerLogo(vmPixelCanvas& c)
{
    c.Disc(52.5, 32, 26, kOrange, 22);
    DrawCurve(c, 33, 72, kBlue, [](int x) { return 32 - 9 * std::sin(2 * kPi * (x - 33) / 39.0); });
    DrawShadowedTitle(c, "ORVEL", vmRgb{200, 200, 200}, 2, 2, 64, 14);
    DrawShadowedTitle(c, "KADE", kOrange, 2, 2, 82, 14);
}

// Buttons of the modulation units, drawn as one-ink shapes that the editor tints.
void DrawInvert(vmPixelCanvas& c)
{
    c.FrameRect(1, 1, 4, 4, kInk); // " --- ": not inverted
    c.FillRect(1, 7, 4, 4, kInk);  // "inv"
}

void DrawCombination(vmPixelCanvas& c)
{
    const char* modes[] = {"S1", "S2", "VCA", "1+2", "1X2", "MAX", "MIN"};
    for (int i = 0; i < 7; ++i)
        vmPixelFont::Micro().DrawCentred(c, modes[i], 0, 22 * i, 14, 22, kInk);
}

void DrawPlusMinus(vmPixelCanvas& c)
{
    DrawCurve(c, 1, 7, kInk, [](int x) { return 4 - 1.5 * std::sin(2 * kPi * (x - 1) / 6); }); // " ~ "
    c.Line(4, 10, 4, 16, kInk);                                                                // " + "
    c.Line(1, 13, 7, 13, kInk);
    c.Line(1, 22, 7, 22, kInk); // " - "
}

template <const char* kText> void DrawTitle(vmPixelCanvas& c)
{
    DrawEffectTitle(c, kText);
}

constexpr char kChorusTitle[] = "KADE CHORUS";
constexpr char kVerbTitle[] = "KADE VERB";
constexpr char kPhaserTitle[] = "KADE PHASER";
constexpr char kEchoeTitle[] = "KADE ECHOE";
constexpr char kFilterTitle[] = "KADE FILTER";
constexpr char kFormantTitle[] = "KADE FORMANT";
} // namespace

const std::vector<vmBitmapArt>& GetBitmapArt()
{
    using T = vmResourceTable;
    static const std::vector<vmBitmapArt> art = {
        {"ModulButtonInvert", T::kEditor, 6, 12, 24, 2, DrawInvert},
        {"ModulButtonMode", T::kEditor, 14, 154, 24, 7, DrawCombination},
        {"ModulButtonPlusMinus", T::kEditor, 9, 27, 24, 3, DrawPlusMinus},
        {"KadeChorus", T::kEditor, 78, 17, 24, 1, DrawTitle<kChorusTitle>},
        {"KadeVerb", T::kEditor, 60, 17, 24, 1, DrawTitle<kVerbTitle>},
        {"OrvelKadeLogo", T::kEditor, 105, 100, 24, 1, DrawMakerLogo},
        {"KadePhaser", T::kEditor, 79, 17, 24, 1, DrawTitle<kPhaserTitle>},
        {"KadeEchoe", T::kEditor, 67, 17, 24, 1, DrawTitle<kEchoeTitle>},
        {"KadeFilter", T::kEditor, 64, 17, 24, 1, DrawTitle<kFilterTitle>},
        {"KadeFormant", T::kEditor, 84, 17, 24, 1, DrawTitle<kFormantTitle>},
        {"ButtonCopy", T::kEditor, 17, 17, 24, 1, DrawFaceWith<PagesPictogram>},
        {"ButtonInfo", T::kEditor, 80, 15, 24, 1, DrawFaceWith<InfoPictogram>},
        {"ButtonKeyboard", T::kEditor, 80, 15, 24, 1, DrawFaceWith<KeysPictogram>},
        {"ButtonPaste", T::kEditor, 17, 17, 24, 1, DrawFaceWith<ClipboardPictogram>},
        {"ButtonRead", T::kEditor, 17, 17, 24, 1, DrawFaceWith<FolderPictogram>},
        {"ButtonWrite", T::kEditor, 17, 17, 24, 1, DrawFaceWith<DiskPictogram>},
        {"ButtonNext", T::kEditor, 7, 11, 24, 1, DrawArrow<true>},
        {"ButtonPrev", T::kEditor, 7, 11, 24, 1, DrawArrow<false>},
        {"ButtonSwitchOn", T::kEditor, 11, 22, 24, 2, DrawSwitch},
        {"ButtonRecord", T::kEditor, 17, 34, 4, 2, DrawRecord},
        {"VirmolSmall", T::kPlugIn, 60, 20, 24, 1, DrawVirmolSmall},
        {"ButtonEnvelopes", T::kPlugIn, 80, 15, 24, 1, DrawFaceWith<EnvelopePictogram>},
        {"ButtonParams", T::kPlugIn, 80, 15, 24, 1, DrawFaceWith<SlidersPictogram>},
        {"ButtonWaveLab", T::kPlugIn, 80, 15, 24, 1, DrawFaceWith<SinePictogram>},
        {"ButtonRandom", T::kPlugIn, 17, 17, 24, 1, DrawFaceWith<DiePictogram>},
        {"ButtonSequencer", T::kPlugIn, 80, 15, 24, 1, DrawFaceWith<StepsPictogram>},
        {"ButtonShapers", T::kPlugIn, 80, 15, 24, 1, DrawFaceWith<ShaperPictogram>},
        {"VirmolNorm", T::kPlugIn, 182, 62, 24, 1, DrawVirmolNorm},
        {"ButtonShowMidiId", T::kPlugIn, 15, 15, 8, 1, DrawMidiSocket},
        {"OrvelKadeIcon", T::kPlugIn, 16, 16, 24, 1, DrawIcon},
        {"ButtonEmailSmall", T::kPlugIn, 15, 15, 24, 1, DrawEnvelopeLetter},
    };
    return art;
}
