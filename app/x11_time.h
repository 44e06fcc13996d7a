// The X server's current time, for presenting windows when no input event
// gave one (a window presented with time 0 may never become active).
#pragma once

#include <gtk/gtk.h>

namespace tembrix {

guint32 presentationTime(GtkWidget* realizedWidget);

}  // namespace tembrix
