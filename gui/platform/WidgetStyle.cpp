#include "gui/platform/WidgetStyle.h"

#include <wx/window.h>

#include <gtk/gtk.h>

namespace guiplatform
{
namespace
{
// One provider for every field of the process; the toolkit keeps a reference per widget it styles.
GtkStyleProvider* NoTransitionProvider()
{
    static GtkCssProvider* provider = []
    {
        GtkCssProvider* created = gtk_css_provider_new();
        gtk_css_provider_load_from_data(created, "* { transition: none; }", -1, nullptr);
        return created;
    }();
    return GTK_STYLE_PROVIDER(provider);
}
} // namespace

void DisableStyleTransitions(wxWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    if (widget == nullptr)
        return;
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), NoTransitionProvider(),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A multi-line field styles its text view inside the scrolled window that GetHandle gives.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer)
            {
                gtk_style_context_add_provider(gtk_widget_get_style_context(child), NoTransitionProvider(),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            },
            nullptr);
}
} // namespace guiplatform
