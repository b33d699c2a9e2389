/*
 * Turns a link's kind and path into one URL, built from four text parameters of the global
 * settings. MakeLinkUrl drives it: mail links branch off to MakeMailUrl, while the others take the
 * stored address through SanitiseAddress, gain the encoded path and suffix, and pass a last test
 * for local pages. An empty string means "open nothing" at each stage, so callers have to test for
 * it. The defaults build on one another in the same way, from help folder to product address to
 * home address.
 */
#include "engine/instance/CGuiHyperlinkMgr.h"

#include "engine/core/params/CParameter.h"
#include "engine/instance/vmWebAddresses.h"
#include "platform/os/UserDataDirectory.h"

#include <cctype>
#include <cstring>

namespace
{
constexpr const char* kMailScheme = "mailto:";
constexpr const char* kEmptySubject = "?Subject=Feedback";
// Characters of an address that keep their meaning; quotes and backslashes are not among them, as a URL
// handler's command line would read them as quoting.
constexpr const char* kAddressCharacters = ":/?#[]@!$&()*+,;=%";
// '?', '&' and '=' are left out, so a stored address cannot add mail fields of its own: "a@b?cc=c"
// becomes "a@b%3Fcc%3Dc".
constexpr const char* kMailboxCharacters = "@+";
constexpr const char* kPathCharacters = "/";

bool IsUnreserved(unsigned char c)
{
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Whether text has prefix at offset, ignoring the case of text (prefix is in lower case).
bool HasIgnoringCase(const std::string& text, size_t offset, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // The offset is compared first, because the unsigned subtraction would wrap for an offset
    // beyond the end.
    if (offset > text.size() || text.size() - offset < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[offset + i])) != prefix[i])
            return false;
    return true;
}

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    return HasIgnoringCase(text, 0, prefix);
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    // The length test has to come first: for a text shorter than the suffix the offset would wrap
    // to a huge number.
    return text.size() >= length && HasIgnoringCase(text, text.size() - length, suffix);
}

// A local address opens nothing but a web page: a desktop's handler would run a program or script it named.
bool IsLocalPageOrWebAddress(const std::string& url)
{
    if (!StartsWithIgnoringCase(url, "file://"))
        return true;
    return EndsWithIgnoringCase(url, ".html") || EndsWithIgnoringCase(url, ".htm");
}
} // namespace

CGuiHyperlinkMgr::CGuiHyperlinkMgr(CModuleEnv* pEnv, int id, const std::string& name,
                                   const CLayoutRow* pLayout)
    : CParamContainer(pEnv, id, name, pLayout)
{
    m_pHome = MakeText(kHomeUrlId, "URL Home", DefaultHomeUrl());
    m_pProduct = MakeText(kProductUrlId, "URL Product", DefaultProductUrl());
    // The name's spelling is what settings files carry.
    m_pSuffix = MakeText(kSuffixId, "URL File Sufffix", vmWebAddresses::kPageSuffix);
    m_pMail = MakeText(kMailAddressId, "Mail Address", vmWebAddresses::kFeedbackMail);
}

CParameter* CGuiHyperlinkMgr::MakeText(int id, const char* name, const std::string& text)
{
    return new CParameter(this, PAR_STORE_GLOBAL, 0, id, name, text);
}

std::string CGuiHyperlinkMgr::GetHelpDirectory()
{
    // Without a data directory the result stays empty, and both default addresses follow suit
    // instead of pointing at a folder under the root.
    const std::string dataDirectory = GetUserDataDirectory();
    return dataDirectory.empty() ? std::string() : dataDirectory + "/" + vmWebAddresses::kHelpFolder;
}

std::string CGuiHyperlinkMgr::DefaultProductUrl()
{
    const std::string folder = GetHelpDirectory();
    return folder.empty() ? std::string() : "file://" + folder;
}

std::string CGuiHyperlinkMgr::DefaultHomeUrl()
{
    const std::string folder = DefaultProductUrl();
    return folder.empty() ? std::string() : folder + "/" + vmWebAddresses::kHomePage;
}

// Only an exact match with the retired text is replaced, so any other stored address stays as it
// is. The null tests cover a change that arrives before the constructor has set the member.
void CGuiHyperlinkMgr::OnValueChanged(int parameterId, float /*value*/)
{
    if (parameterId == kHomeUrlId && m_pHome != nullptr &&
        m_pHome->GetText() == vmWebAddresses::kRetiredHomeUrl)
        m_pHome->SetText(DefaultHomeUrl(), true);
    else if (parameterId == kProductUrlId && m_pProduct != nullptr &&
             m_pProduct->GetText() == vmWebAddresses::kRetiredProductUrl)
        m_pProduct->SetText(DefaultProductUrl(), true);
}

void CGuiHyperlinkMgr::SetHomeUrl(const std::string& url)
{
    m_pHome->SetText(url, true);
}

void CGuiHyperlinkMgr::SetProductUrl(const std::string& url)
{
    m_pProduct->SetText(url, true);
}

void CGuiHyperlinkMgr::SetMailAddress(const std::string& address)
{
    m_pMail->SetText(address, true);
}

std::string CGuiHyperlinkMgr::GetUrl(int kind) const
{
    if (kind == kProductLink)
        return m_pProduct->GetText();
    if (kind == kMailLink)
        return m_pMail->GetText();
    // Unknown kinds, kNoLink among them, end here too, which is why MakeLinkUrl turns them away
    // before it asks.
    return m_pHome->GetText();
}

std::string CGuiHyperlinkMgr::GetSuffix() const
{
    return m_pSuffix->GetText();
}

std::string CGuiHyperlinkMgr::PercentEncode(const std::string& text, const char* keep)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char character : text)
    {
        // As a signed char, a byte above 127 would be negative and index kHex out of bounds below;
        // unsigned, 0xE9 gives 14 and 9, hence "%E9".
        const auto c = static_cast<unsigned char>(character);
        // strchr also finds the terminating zero of keep, so a zero byte is excluded first and
        // comes out as "%00".
        if (IsUnreserved(c) || (c != 0 && std::strchr(keep, c) != nullptr))
        {
            encoded += character;
            continue;
        }
        encoded += '%';
        encoded += kHex[c >> 4];
        encoded += kHex[c & 15];
    }
    return encoded;
}

std::string CGuiHyperlinkMgr::SanitiseAddress(const std::string& address, bool mail)
{
    if (mail)
        return address.find('@') != std::string::npos ? PercentEncode(address, kMailboxCharacters)
                                                      : std::string();
    // The scheme is tested ignoring case but returned as it was typed; an address without one of
    // these schemes is refused, not completed.
    if (!StartsWithIgnoringCase(address, "http://") && !StartsWithIgnoringCase(address, "https://") &&
        !StartsWithIgnoringCase(address, "file://"))
        return std::string();
    return PercentEncode(address, kAddressCharacters);
}

std::string CGuiHyperlinkMgr::MakeMailUrl(const std::string& subject) const
{
    const std::string address = SanitiseAddress(GetUrl(kMailLink), true);
    if (address.empty())
    {
        LogF("MakeMailUrl(): no usable mail address '%s'", GetUrl(kMailLink).c_str());
        return std::string();
    }
    const std::string query = subject.empty() ? kEmptySubject : "?subject=" + PercentEncode(subject, "");
    return kMailScheme + address + query;
}

std::string CGuiHyperlinkMgr::MakeLinkUrl(int kind, const std::string& path) const
{
    if (kind == kMailLink)
        return MakeMailUrl(path);
    if (kind != kHomeLink && kind != kProductLink)
        return std::string();
    std::string url = SanitiseAddress(GetUrl(kind), false);
    if (url.empty())
    {
        LogF("MakeLinkUrl(%d): not a web address '%s'", kind, GetUrl(kind).c_str());
        return url;
    }
    if (!path.empty())
        url += PercentEncode(path, kPathCharacters) + PercentEncode(GetSuffix(), kPathCharacters);
    // Tested only now because the default product address is a folder: it is refused alone, and
    // passes once a path and a page suffix complete it.
    if (!IsLocalPageOrWebAddress(url))
    {
        LogF("MakeLinkUrl(%d): a local address that is no web page '%s'", kind, url.c_str());
        return std::string();
    }
    return url;
}
