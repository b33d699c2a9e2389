#pragma once
// The editor's bitmaps by name, decoded once from the embedded resource tables. The first registration of
// a name wins, so the plug-in's table cannot replace a framework bitmap. A name never registered yields
// null, which every user of a bitmap tolerates (nothing is drawn).
//
// Owned by the editor environment. GUI thread only.

#include "gui/resources/BinaryResourceEntry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CGuiBitmap;

class CGuiBitmapMgr
{
public:
    CGuiBitmapMgr();
    ~CGuiBitmapMgr();
    CGuiBitmapMgr(const CGuiBitmapMgr&) = delete;
    CGuiBitmapMgr& operator=(const CGuiBitmapMgr&) = delete;

    // Registers every entry of type "BMP".
    void RegisterBinaryResources(const BinaryResourceEntry* pTable, int count);
    // Decodes data (any image format the toolkit reads) with white as mask colour; bytes that cannot be
    // decoded give an empty bitmap under the name. An empty name or one already registered is ignored.
    void RegisterBinaryResource(const char* name, const std::uint8_t* pData, std::uint32_t size);

    CGuiBitmap* GetBitmap(const std::string& name) const;
    int GetCount() const { return static_cast<int>(m_bitmaps.size()); }

private:
    std::map<std::string, std::unique_ptr<CGuiBitmap>> m_bitmaps;
};
