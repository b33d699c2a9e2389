#include "gui/controls/text/Latin1Text.h"

wxString Latin1ToWx(const std::string& latin1)
{
    wxString text;
    text.reserve(latin1.size());
    // Code points, not chars: the toolkit would read a char above 127 in the locale's own encoding.
    for (const char byte : latin1)
        text += wxUniChar(static_cast<wxUniChar::value_type>(static_cast<unsigned char>(byte)));
    return text;
}

std::string WxToLatin1(const wxString& text)
{
    std::string latin1;
    latin1.reserve(text.length());
    for (const wxUniChar character : text)
    {
        const wxUniChar::value_type code = character.GetValue();
        latin1 += code < 256 ? static_cast<char>(code) : kUnstorableCharacter;
    }
    return latin1;
}
