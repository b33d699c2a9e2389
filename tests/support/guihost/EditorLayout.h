#pragma once
// Places of the editor's main window that the tests and benchmarks press, drag and read: they follow its
// layout, and live here once so that a change of the layout is made in one place.

namespace guihost::editorlayout
{
constexpr int kWidth = 870;
constexpr int kHeight = 650;
// LFO 1 "Rate": its host parameter and the middle of its gauge.
constexpr int kLfo1RateParameter = 4;
constexpr int kLfo1RateGaugeX = 428;
constexpr int kLfo1RateGaugeY = 535;
// The part of its row the gauge and its neighbours draw in: a repaint of the gauge shows there.
constexpr int kLfo1RateRowX = 380;
constexpr int kLfo1RateRowY = 525;
constexpr int kLfo1RateRowWidth = 320;
constexpr int kLfo1RateRowHeight = 25;
} // namespace guihost::editorlayout
