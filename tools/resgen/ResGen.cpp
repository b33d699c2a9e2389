// Builds the editor's embedded resources at build time: draws every bitmap (vmBitmapArt) into a BMP file,
// renames the two TrueType fonts to the editor's face names, and writes a C++ source with the bytes, the two
// resource tables and the table of the help pages, plus the BMP files themselves for a look at what was
// drawn.
//
// Usage: virmol_resgen <out dir> <small font.ttf> <large font.ttf> <font licence file> <help folder>
//        [<help page>...]   (the pages' paths inside the help folder)
#include "tools/resgen/vmBitmapArt.h"
#include "tools/resgen/vmBmpEncoder.h"
#include "tools/resgen/vmFontRenamer.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The framework's table lists its two fonts after the three modulation unit buttons.
constexpr std::size_t kEditorFontPosition = 3;

struct Resource
{
    std::string name;
    std::string type;
    vmResourceTable table;
    std::vector<std::uint8_t> bytes;
};

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool Fail(const std::string& what)
{
    std::fprintf(stderr, "virmol_resgen: %s\n", what.c_str());
    return false;
}

bool DrawBitmaps(const std::string& outDir, std::vector<Resource>& resources)
{
    for (const vmBitmapArt& art : GetBitmapArt())
    {
        if (art.height % art.frames != 0)
            return Fail(std::string(art.name) + ": height is no multiple of the frame count");
        vmPixelCanvas canvas(art.width, art.height);
        art.draw(canvas);
        Resource resource{art.name, "BMP", art.table, {}};
        std::string error;
        if (!EncodeBmp(canvas, art.bitsPerPixel, resource.bytes, error))
            return Fail(std::string(art.name) + ": " + error);
        if (!WriteFile(outDir + "/bitmaps/" + art.name + ".bmp", resource.bytes))
            return Fail(std::string("cannot write ") + art.name + ".bmp");
        resources.push_back(std::move(resource));
    }
    return true;
}

bool AddFont(const std::string& path, const std::string& family, std::vector<Resource>& fonts)
{
    std::vector<std::uint8_t> original;
    if (!ReadFile(path, original) || original.empty())
        return Fail("cannot read the font " + path);
    Resource font{family, "FON", vmResourceTable::kEditor, {}};
    std::string error;
    if (!RenameTrueTypeFamily(original, family, font.bytes, error))
        return Fail(path + ": " + error);
    fonts.push_back(std::move(font));
    return true;
}

void WriteByteArray(std::ostream& out, const std::string& symbol, const std::vector<std::uint8_t>& bytes)
{
    out << "alignas(4) const std::uint8_t " << symbol << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out << (i % 24 == 0 ? "\n" : "") << static_cast<unsigned>(bytes[i]) << ',';
    out << "};\n";
}

struct HelpPage
{
    std::string path;
    std::vector<std::uint8_t> bytes;
};

bool ReadHelpPages(const std::string& folder, char** paths, int count, std::vector<HelpPage>& pages)
{
    for (int i = 0; i < count; ++i)
    {
        HelpPage page{paths[i], {}};
        if (!ReadFile(folder + "/" + page.path, page.bytes) || page.bytes.empty())
            return Fail("cannot read the help page " + page.path);
        pages.push_back(std::move(page));
    }
    return true;
}

void WriteHelpPages(std::ostream& out, const std::vector<HelpPage>& pages)
{
    out << "namespace\n{\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        WriteByteArray(out, "kPage" + std::to_string(i), pages[i].bytes);
    // One entry more than there are pages, so that the table exists without any.
    out << "const HelpPageEntry kHelpPages[] = {\n";
    for (std::size_t i = 0; i < pages.size(); ++i)
        out << "    {\"" << pages[i].path << "\", kPage" << i << ", " << pages[i].bytes.size() << "},\n";
    out << "    {nullptr, nullptr, 0}};\n} // namespace\n\n"
           "HelpPageTable GetHelpPageTable()\n{\n"
           "    return {kHelpPages, "
        << pages.size() << "};\n}\n";
}

void WriteTable(std::ostream& out, const char* symbol, const std::vector<Resource>& resources,
                vmResourceTable table)
{
    out << "const BinaryResourceEntry " << symbol << "[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i)
        if (resources[i].table == table)
            out << "    {\"" << resources[i].name << "\", \"" << resources[i].type << "\", 0, kData" << i
                << ", " << resources[i].bytes.size() << "},\n";
    out << "};\n";
}

bool WriteSource(const std::string& path, const std::vector<Resource>& resources,
                 const std::vector<std::uint8_t>& licence, const std::vector<HelpPage>& pages)
{
    std::ofstream out(path, std::ios::trunc);
    out << "// Generated by tools/resgen; do not edit.\n#include \"gui/resources/GuiResourceTables.h\"\n\n"
           "namespace\n{\n";
    for (std::size_t i = 0; i < resources.size(); ++i)
        WriteByteArray(out, "kData" + std::to_string(i), resources[i].bytes);
    WriteByteArray(out, "kLicence", licence);
    WriteTable(out, "kEditorTable", resources, vmResourceTable::kEditor);
    WriteTable(out, "kPlugInTable", resources, vmResourceTable::kPlugIn);
    out << "} // namespace\n\n"
           "BinaryResourceTable GetEditorResourceTable()\n{\n"
           "    return {kEditorTable, static_cast<int>(sizeof kEditorTable / sizeof kEditorTable[0])};\n}\n\n"
           "BinaryResourceTable GetPlugInResourceTable()\n{\n"
           "    return {kPlugInTable, static_cast<int>(sizeof kPlugInTable / sizeof kPlugInTable[0])};\n}\n\n"
           "std::string_view GetFontLicenceText()\n{\n"
           "    return {reinterpret_cast<const char*>(kLicence), sizeof kLicence};\n}\n\n";
    WriteHelpPages(out, pages);
    return static_cast<bool>(out.flush());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: virmol_resgen <out dir> <small font.ttf> <large font.ttf> <licence> "
                             "<help folder> [<help page>...]\n");
        return 2;
    }
    const std::string outDir = argv[1];
    std::vector<Resource> resources, fonts;
    std::vector<std::uint8_t> licence;
    std::vector<HelpPage> pages;
    if (!DrawBitmaps(outDir, resources) || !AddFont(argv[3], "Virmol Large", fonts) ||
        !AddFont(argv[2], "Virmol Small", fonts) || !ReadHelpPages(argv[5], argv + 6, argc - 6, pages))
        return 1;
    if (!ReadFile(argv[4], licence) || licence.empty())
    {
        Fail(std::string("cannot read the font licence ") + argv[4]);
        return 1;
    }
    resources.insert(resources.begin() + kEditorFontPosition, fonts.begin(), fonts.end());
    if (!WriteSource(outDir + "/VirmolGuiResources.cpp", resources, licence, pages))
    {
        Fail("cannot write the source");
        return 1;
    }
    return 0;
}
