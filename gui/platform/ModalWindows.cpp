#include "gui/platform/ModalWindows.h"

#include <wx/dialog.h>

#include <gtk/gtk.h>

namespace guiplatform
{
bool EndModalDialog(wxDialog& dialog)
{
    // The desktop's own dialogs (message boxes, file and colour choosers) run until they answer a response;
    // their Cancel response also ends those that the toolkit runs in its own modal loop.
    GtkWidget* widget = dialog.GetHandle();
    if (widget != nullptr && GTK_IS_DIALOG(widget))
    {
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
        return true;
    }
    if (!dialog.IsModal())
        return false;
    dialog.EndModal(wxID_CANCEL);
    return true;
}

void CloseOpenMenus()
{
    // A menu lives in a pop-up window of its own, which the list of top-level windows includes.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next)
    {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(child))
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
    g_list_free(windows);
}

bool IsInsideNestedLoop()
{
    // The main loop dispatches at depth 1; a loop run from inside one of its dispatches is one deeper.
    return g_main_depth() > 1;
}
} // namespace guiplatform
