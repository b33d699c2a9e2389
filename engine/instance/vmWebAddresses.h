#pragma once
// Every address the editor opens or mails to, in one place: the help pages, the feedback mailbox of the main
// window's mail button and the text of the information window's link. The help pages are our own: the editor
// installs them into the "Help" folder of the user data directory and its links open them there as file
// addresses (the home links the contents page, the product's links a page per path).

namespace vmWebAddresses
{
// The folder of the user data directory that holds the help pages.
constexpr const char* kHelpFolder = "Help";
// The contents page, which the home links open.
constexpr const char* kHomePage = "index.html";
constexpr const char* kPageSuffix = ".html";
constexpr const char* kFeedbackMail = "feedback@example.org";
// What the information window's home link shows.
constexpr const char* kHomeText = "Virmol help pages";
// The home and product addresses earlier builds stored in the global settings: placeholders of a web site
// that never was. A settings file that still holds them gets the help pages instead.
constexpr const char* kRetiredHomeUrl = "https://www.example.org";
constexpr const char* kRetiredProductUrl = "https://www.example.org/virmol";
} // namespace vmWebAddresses
