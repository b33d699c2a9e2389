#pragma once
// Every address the editor opens or mails to, in one place: the defaults of the hyperlink manager's text
// parameters, the feedback mailbox of the main window's mail button and the web-site line of the information
// window. Documentation addresses (example.org) until a deployment gives real ones.

namespace vmWebAddresses
{
constexpr const char* kHomeUrl = "https://www.example.org";
constexpr const char* kProductUrl = "https://www.example.org/virmol";
constexpr const char* kPageSuffix = ".html";
constexpr const char* kFeedbackMail = "feedback@example.org";
// What the information window's web-site link shows.
constexpr const char* kHomeText = "www.example.org";
} // namespace vmWebAddresses
