/*
 * Joins a stored header and an archive into a chunk, and locates the archive behind a marker.
 * BuildChunk adds whatever SetChunkHeader stored, so FindArchive recovers the archive only if that
 * header was exactly the bytes of MakeMarker.
 */
#include "engine/core/programs/CVstChunk.h"

#include "engine/core/programs/vmByteOrder.h"

void CVstChunk::SetChunkHeader(const void* bytes, std::int32_t size)
{
    m_header.clear();
    if (bytes != nullptr && size > 0)
    {
        const unsigned char* begin = static_cast<const unsigned char*>(bytes);
        m_header.assign(begin, begin + size);
    }
}

std::vector<unsigned char> CVstChunk::BuildChunk(const void* archive, std::size_t size) const
{
    std::vector<unsigned char> chunk(m_header);
    // A null archive gives a chunk of the header alone.
    if (archive != nullptr)
    {
        const unsigned char* begin = static_cast<const unsigned char*>(archive);
        chunk.insert(chunk.end(), begin, begin + size);
    }
    return chunk;
}

std::vector<unsigned char> CVstChunk::MakeMarker()
{
    std::vector<unsigned char> marker;
    AppendInt32(marker, kMarker, false);
    return marker;
}

bool CVstChunk::FindArchive(const void* data, std::int64_t size, const unsigned char*& archive,
                            std::size_t& archiveSize)
{
    archive = nullptr;
    archiveSize = 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    // Null and size are tested first because Int32FromBytes reads four bytes.
    if (bytes == nullptr || size < static_cast<std::int64_t>(kMarkerSize) ||
        Int32FromBytes(bytes, false) != kMarker)
        return false;
    // Points into the caller's buffer and is valid only as long as that is. Exactly four bytes
    // succeed with an archive size of 0.
    archive = bytes + kMarkerSize;
    archiveSize = static_cast<std::size_t>(size) - kMarkerSize;
    return true;
}
