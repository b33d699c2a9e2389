#pragma once
// The targets of the editor's help links and of the feedback mail: the home and product addresses, the page
// suffix and the mail address, kept as text parameters in the global settings file (container "Hyperlink
// Manager"). A link stores only its kind and a path; this manager turns both into the address the desktop's
// URL handler opens. By default the home address is the contents page of the help pages installed in the user
// data directory and the product address their folder (file addresses); settings that still hold the
// placeholders of earlier builds get these instead.
//
// Addresses come from a file a user can edit, so what leaves here is always one plain URL: only http, https,
// file and mailto addresses are answered, a file address only when it names a web page (".html", ".htm"),
// and every character a URL handler or a command line could read as a separator or quote (blanks, quotes,
// controls, '%' not starting an escape, bytes above 127) is percent-encoded. Created by the plug-in
// (container 5) on the host's thread; read on the GUI thread.

#include "engine/core/params/CParamContainer.h"

#include <string>

class CParameter;

class CGuiHyperlinkMgr : public CParamContainer
{
public:
    static constexpr int kContainerId = 5;

    // Parameter ids (stored in the global settings file).
    static constexpr int kHomeUrlId = 1;
    static constexpr int kProductUrlId = 2;
    static constexpr int kSuffixId = 3;
    static constexpr int kMailAddressId = 4;

    // Link kinds.
    static constexpr int kNoLink = -1;
    static constexpr int kHomeLink = 1;
    static constexpr int kProductLink = 2;
    static constexpr int kMailLink = 4;

    CGuiHyperlinkMgr(CModuleEnv* pEnv, int id, const std::string& name, const CLayoutRow* pLayout);
    ~CGuiHyperlinkMgr() override = default;

    // The folder the help pages are installed in (in the user data directory); empty without one.
    static std::string GetHelpDirectory();
    // The defaults of the home and product addresses: the help pages' contents page and their folder.
    static std::string DefaultHomeUrl();
    static std::string DefaultProductUrl();

    // A home or product address that is a retired placeholder becomes its default.
    void OnValueChanged(int parameterId, float value) override;

    void SetHomeUrl(const std::string& url);
    void SetProductUrl(const std::string& url);
    void SetMailAddress(const std::string& address);

    // Kind 2 the product address, kind 4 the mail address, any other kind the home address.
    std::string GetUrl(int kind) const;
    std::string GetSuffix() const;

    // What a link of the kind with the path opens: for kinds 1 and 2 the address, followed by the path and
    // the suffix when the path is not empty; for kind 4 the feedback mail with the path as subject. Empty
    // when the kind opens nothing or the stored address is not one we open.
    std::string MakeLinkUrl(int kind, const std::string& path) const;
    // "mailto:<address>?subject=<subject>", or "?Subject=Feedback" for an empty subject; the subject is
    // percent-encoded ("Virmol 1.11" gives "Virmol%201.11").
    std::string MakeMailUrl(const std::string& subject) const;

    // Keeps unreserved characters and those of keep; every other byte becomes %XX.
    static std::string PercentEncode(const std::string& text, const char* keep);

private:
    CParameter* MakeText(int id, const char* name, const std::string& text);
    // The stored address with its unsafe characters encoded, or empty when its scheme is not one we open.
    static std::string SanitiseAddress(const std::string& address, bool mail);

    CParameter* m_pHome = nullptr;
    CParameter* m_pProduct = nullptr;
    CParameter* m_pSuffix = nullptr;
    CParameter* m_pMail = nullptr;
};
