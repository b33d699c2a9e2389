#pragma once
// Opens an address with the desktop's URL handler: help pages in the browser, "mailto:" in the mail program.
// The toolkit hands the address to the handler as one argument of its own (never through a shell), and the
// hyperlink manager has encoded every blank and quote in it. Tests put a recorder in place of the handler.
//
// GUI thread: links call it from their mouse handlers. Nothing waits for the handler to finish.

#include <functional>
#include <string>

class CGuiLinkLauncher
{
public:
    // Answers whether the handler could be started.
    using Launch = std::function<bool(const std::string& url)>;

    CGuiLinkLauncher();

    // An empty launch restores the desktop's handler.
    void SetLaunch(Launch launch);
    // An empty address (a link that opens nothing, an address the manager refused) starts nothing.
    bool Open(const std::string& url) const;

private:
    Launch m_launch;
};
