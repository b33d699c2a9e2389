#pragma once
// The files compiled into the program (bitmaps, fonts): constant tables of entries, each naming one file by
// its base name and upper-case extension. The tables are generated at build time by tools/resgen.

#include <cstdint>

struct BinaryResourceEntry
{
    char name[32]; // the file's base name, zero-terminated and zero-padded
    char type[4];  // the file's extension in upper case, zero-padded: "BMP", "FON"
    std::uint32_t reserved;
    const std::uint8_t* pData;
    std::uint32_t size; // bytes
};

struct BinaryResourceTable
{
    const BinaryResourceEntry* pEntries;
    int count;
};

// The first entry whose name equals name exactly (case-sensitive), or null.
const BinaryResourceEntry* FindBinaryResource(const BinaryResourceEntry* pTable, int count, const char* name);

// Whether the entry's type is the given one: all four bytes compared, so "BMP" does not match "BMPX".
bool HasResourceType(const BinaryResourceEntry& entry, const char* type);
