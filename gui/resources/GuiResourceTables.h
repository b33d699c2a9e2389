#pragma once
// The embedded resource tables, generated at build time by tools/resgen (bitmaps drawn in code, the two
// fonts renamed from free TrueType fonts, the help pages of the source tree's help folder).

#include "gui/resources/BinaryResourceEntry.h"

#include <cstdint>
#include <string_view>

// The framework's table: the modulation unit buttons, the two fonts "Virmol Large" and "Virmol Small", the
// effect titles, the maker's logo and the shared buttons.
BinaryResourceTable GetEditorResourceTable();
// The plug-in's own bitmaps: product logos, its tabs, the random, MIDI-number and mail buttons, its icon.
BinaryResourceTable GetPlugInResourceTable();
// The licence of the embedded fonts; it travels with them (written beside the font files).
std::string_view GetFontLicenceText();

// One file of the help pages (a page or their style sheet) by its path inside the help folder
// ("overview.html", "effects/kadeverb.html").
struct HelpPageEntry
{
    const char* path;
    const std::uint8_t* pData;
    std::uint32_t size; // bytes
};

struct HelpPageTable
{
    const HelpPageEntry* pEntries;
    int count;
};

HelpPageTable GetHelpPageTable();
