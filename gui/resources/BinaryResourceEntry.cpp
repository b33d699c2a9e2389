/*
 * Looks up embedded files by name with a linear scan and compares their fixed-width type fields.
 */
#include "gui/resources/BinaryResourceEntry.h"

#include <cstring>

const BinaryResourceEntry* FindBinaryResource(const BinaryResourceEntry* pTable, int count, const char* name)
{
    if (pTable == nullptr || name == nullptr)
        return nullptr;
    // The length test refuses a name of 32 or more characters, which strncmp alone could match on
    // its first 32.
    for (int i = 0; i < count; ++i)
        if (std::strncmp(pTable[i].name, name, sizeof pTable[i].name) == 0 &&
            std::strlen(name) < sizeof pTable[i].name)
            return &pTable[i];
    return nullptr;
}

bool HasResourceType(const BinaryResourceEntry& entry, const char* type)
{
    const std::size_t length = std::strlen(type);
    if (length >= sizeof entry.type)
        return false;
    char padded[sizeof entry.type] = {};
    std::memcpy(padded, type, length);
    return std::memcmp(entry.type, padded, sizeof padded) == 0;
}
