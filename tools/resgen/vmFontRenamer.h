#pragma once
// Gives a TrueType font a family name of its own. The editor creates its two fonts by face name ("Virmol
// Small", "Virmol Large"), so the embedded files must carry those names; the fonts' licence also asks that a
// modified font be renamed. The name records of the family, full, unique and PostScript names are replaced
// (in Macintosh Roman and Windows English); the copyright, licence and other records are kept. Table
// checksums and the head table's whole-file adjustment are recomputed.

#include <cstdint>
#include <string>
#include <vector>

bool RenameTrueTypeFamily(const std::vector<std::uint8_t>& font, const std::string& family,
                          std::vector<std::uint8_t>& renamed, std::string& error);
