#pragma once
// Modal dialogs and menus, ended from outside: a program that is asked to end (a signal) closes every dialog
// and menu the user has open before it closes its windows, and waits until the loops that ran them have
// returned. Only this layer knows which dialogs the toolkit draws itself (ended with EndModal) and which are
// the desktop's own (ended with the desktop's cancel response).
//
// GUI thread only.

class wxDialog;

namespace guiplatform
{
// Ends a dialog shown with ShowModal as its Cancel button would; false when it is not showing modally.
bool EndModalDialog(wxDialog& dialog);
// Closes every open menu, popped up or dropped down from a menu bar, as Escape would.
void CloseOpenMenus();
// True while the caller runs inside a loop nested in the main loop (a modal dialog, a popped-up menu):
// windows closed now would be deleted under the code that waits for that loop to return.
bool IsInsideNestedLoop();
} // namespace guiplatform
