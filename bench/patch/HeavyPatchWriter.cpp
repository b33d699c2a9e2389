// virmol_heavy_patch <file>: writes the heavy patch of the benchmarks (bench/HeavyPatch.h) as Virmol's preset
// chunk, the bytes a host stores for one program, so that a host can load it into the plug-in (vsthost
// render --chunk) and play exactly what the benchmarks play.

#include "bench/HeavyPatch.h"
#include "tests/support/TestEnv.h"

#include <wx/init.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: virmol_heavy_patch <file>\n");
        return 2;
    }
    wxInitializer toolkit; // files, paths and the log of the instance
    auto plugin = testsupport::MakePlugIn();
    benchsupport::SetUpHeavyPatch(*plugin);
    void* pChunk = nullptr;
    const vst::int32 size = plugin->getChunk(&pChunk, true);
    std::ofstream file(argv[1], std::ios::binary);
    if (size <= 0 || pChunk == nullptr || !file.write(static_cast<const char*>(pChunk), size) ||
        !file.flush())
    {
        std::fprintf(stderr, "virmol_heavy_patch: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
