#pragma once
// The envelope of the VST chunk: hosts store and hand back a marker (the int32 -2, bytes FE FF FF FF)
// followed by the zip archive of the bank or of one preset. The marker tells our archives from anything
// else a host might hand over (old formats, another plug-in's data, a truncated project).
//
// Owned by the program manager, which builds chunks through it. Host or GUI thread.

#include <cstddef>
#include <cstdint>
#include <vector>

class CVstChunk
{
public:
    static constexpr std::int32_t kMarker = -2;
    static constexpr std::size_t kMarkerSize = 4;

    // Bytes put in front of every chunk built here; replaced by a copy, removed by null or size <= 0.
    void SetChunkHeader(const void* bytes, std::int32_t size);
    const std::vector<unsigned char>& GetChunkHeader() const { return m_header; }
    // The header followed by the archive.
    std::vector<unsigned char> BuildChunk(const void* archive, std::size_t size) const;

    static std::vector<unsigned char> MakeMarker();
    // Finds the archive behind the marker. False for null data, fewer than four bytes or a first word
    // other than the marker.
    static bool FindArchive(const void* data, std::int64_t size, const unsigned char*& archive,
                            std::size_t& archiveSize);

private:
    std::vector<unsigned char> m_header;
};
