#include "gui/platform/PopupMenu.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace guiplatform
{
// The GTK menu and what its signals reach. The menu is destroyed with this record, never from inside its own
// signals (GTK deactivates the menu before it activates the item), and the choice goes out from an idle call
// of the toolkit's loop, where its handler may do anything (close the window the control sits in).
struct CPopupMenu::Native
{
    static constexpr const char* kIdKey = "virmol-menu-id";

    GtkWidget* pMenu = nullptr;
    std::function<void(int)> chosen;
    bool shown = false;
    int chosenId = 0;
    guint delivery = 0;

    static void OnActivate(GtkMenuItem* item, gpointer data)
    {
        auto* native = static_cast<Native*>(data);
        native->chosenId = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kIdKey));
        if (native->delivery == 0)
            native->delivery = g_idle_add(&Native::Deliver, native);
    }

    static gboolean Deliver(gpointer data)
    {
        auto* native = static_cast<Native*>(data);
        native->delivery = 0;
        // A copy: the handler may destroy the menu, and this record with it.
        const std::function<void(int)> chosen = native->chosen;
        if (chosen)
            chosen(native->chosenId);
        return G_SOURCE_REMOVE;
    }

    static void OnDeactivate(GtkMenuShell*, gpointer data) { static_cast<Native*>(data)->shown = false; }

    void AddItem(const wxMenuItem& item)
    {
        GtkWidget* widget = nullptr;
        if (item.IsSeparator())
            widget = gtk_separator_menu_item_new();
        else
        {
            const wxString label = item.GetItemLabelText();
            widget = item.IsCheckable() ? gtk_check_menu_item_new_with_label(label.utf8_str())
                                        : gtk_menu_item_new_with_label(label.utf8_str());
            if (item.IsCheckable())
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.IsChecked());
            g_object_set_data(G_OBJECT(widget), kIdKey, GINT_TO_POINTER(item.GetId()));
            g_signal_connect(widget, "activate", G_CALLBACK(&Native::OnActivate), this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(pMenu), widget);
        gtk_widget_show(widget);
    }
};

CPopupMenu::CPopupMenu(wxWindow& window, const wxMenu& menu, const wxPoint& position,
                       std::function<void(int id)> chosen)
    : m_pNative(std::make_unique<Native>())
{
    Native& native = *m_pNative;
    native.chosen = std::move(chosen);
    native.pMenu = gtk_menu_new();
    g_object_ref_sink(native.pMenu);
    for (const wxMenuItem* item : menu.GetMenuItems())
        native.AddItem(*item);
    g_signal_connect(native.pMenu, "deactivate", G_CALLBACK(&Native::OnDeactivate), &native);

    GtkWidget* widget = window.GetHandle();
    GtkWidget* top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkWindow* topWindow = top != nullptr ? gtk_widget_get_window(top) : nullptr;
    int x = 0, y = 0;
    if (topWindow == nullptr ||
        !gtk_widget_translate_coordinates(widget, top, position.x, position.y, &x, &y))
        return;
    // Attached to the control's top level, so that the menu follows the editor's frame wherever a host put
    // it; the current event (the click being handled) gives the grab its time.
    gtk_menu_attach_to_widget(GTK_MENU(native.pMenu), top, nullptr);
    const GdkRectangle at{x, y, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(native.pMenu), topWindow, &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    native.shown = gtk_widget_get_visible(native.pMenu);
}

CPopupMenu::~CPopupMenu()
{
    Native& native = *m_pNative;
    native.chosen = nullptr;
    if (native.delivery != 0)
        g_source_remove(native.delivery);
    if (native.shown)
        gtk_menu_popdown(GTK_MENU(native.pMenu));
    if (gtk_menu_get_attach_widget(GTK_MENU(native.pMenu)) != nullptr)
        gtk_menu_detach(GTK_MENU(native.pMenu));
    gtk_widget_destroy(native.pMenu);
    g_object_unref(native.pMenu);
}

bool CPopupMenu::IsShown() const
{
    return m_pNative->shown;
}
} // namespace guiplatform
