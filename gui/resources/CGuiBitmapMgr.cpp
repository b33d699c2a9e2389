#include "gui/resources/CGuiBitmapMgr.h"

#include "gui/resources/CGuiBitmap.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

CGuiBitmapMgr::CGuiBitmapMgr()
{
    // The embedded bitmaps are BMP files; the toolkit always has that decoder, and GetBitmap's users only
    // need it. Other decoders are added by whoever needs them.
    if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr)
        wxImage::AddHandler(new wxBMPHandler);
}

CGuiBitmapMgr::~CGuiBitmapMgr() = default;

void CGuiBitmapMgr::RegisterBinaryResources(const BinaryResourceEntry* pTable, int count)
{
    for (int i = 0; pTable != nullptr && i < count; ++i)
        if (HasResourceType(pTable[i], "BMP"))
            RegisterBinaryResource(pTable[i].name, pTable[i].pData, pTable[i].size);
}

void CGuiBitmapMgr::RegisterBinaryResource(const char* name, const std::uint8_t* pData, std::uint32_t size)
{
    if (name == nullptr || name[0] == '\0' || m_bitmaps.count(name) != 0)
        return;
    wxImage image;
    if (pData != nullptr && size > 0)
    {
        // A decoding error must not reach the toolkit's log: in a GUI program that opens a message box.
        wxLogNull quiet;
        wxMemoryInputStream stream(pData, size);
        image.LoadFile(stream, wxBITMAP_TYPE_ANY);
    }
    m_bitmaps.emplace(name, std::make_unique<CGuiBitmap>(image));
}

CGuiBitmap* CGuiBitmapMgr::GetBitmap(const std::string& name) const
{
    const auto it = m_bitmaps.find(name);
    return it != m_bitmaps.end() ? it->second.get() : nullptr;
}
