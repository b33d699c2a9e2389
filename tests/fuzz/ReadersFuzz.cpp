// libFuzzer target over every reader of stored data: the chunk marker, the zip archive (located, listed,
// entries read, updated), fxp and fxb files, data files and blobs. Besides the sanitizers' checks it aborts
// when a reader reports success with more bytes than it was given, or when an update writes an archive that
// cannot be read back.

#include "engine/core/CDataFile.h"
#include "engine/core/CProgramBlob.h"
#include "engine/core/CProgramFileIO.h"
#include "engine/core/CVstChunk.h"
#include "engine/core/CZipChunk.h"

#include <wx/init.h>
#include <wx/mstream.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadArchive(const unsigned char* bytes, std::size_t size)
{
    CZipChunk zip;
    if (!zip.OpenForRead(bytes, size))
        return;
    std::vector<std::string> names;
    zip.ListEntries(names);
    std::vector<unsigned char> content;
    for (const char* pattern : {"00_*.dat", "05_*.dat", "31_*.dat", "*"})
        if (zip.ReadEntry(pattern, content))
            Check(content.size() <= static_cast<std::size_t>(CZipChunk::kMaxEntrySize));
        else
            Check(content.empty());

    CZipChunk update;
    if (!update.OpenForUpdate(bytes, size, "05_*.dat"))
        return;
    update.AddEntry("05_fuzz.dat", "new", 3);
    std::vector<unsigned char> updated;
    Check(update.Finish(updated));
    CZipChunk reread;
    Check(reread.OpenForRead(updated.data(), updated.size()) && reread.ListEntries(names));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wxInitializer wx;
    const unsigned char* archive = nullptr;
    std::size_t archiveSize = 0;
    if (CVstChunk::FindArchive(data, static_cast<std::int64_t>(size), archive, archiveSize))
        ReadArchive(archive, archiveSize);
    ReadArchive(data, size);

    CProgramFileIO io(1, 0x4D7E6D73, 1, 32, 92);
    wxMemoryInputStream fileStream(data, size);
    std::vector<unsigned char> chunk;
    bool isProgram = false;
    if (io.Read(fileStream, chunk, isProgram))
        Check(chunk.size() + 60 <= size);
    else
        Check(chunk.empty());

    CDataFile dataFile;
    wxMemoryInputStream dataStream(data, size);
    std::vector<unsigned char> payload;
    if (dataFile.Read(dataStream, payload, "fuzz", "vmd"))
        Check(payload.size() + 25 <= size);
    else
        Check(payload.empty());

    const unsigned char* stream = nullptr;
    std::size_t length = 0;
    if (CProgramBlob::Unwrap(data, size, stream, length))
        Check(length + CProgramBlob::kHeaderSize <= size);
    return 0;
}
