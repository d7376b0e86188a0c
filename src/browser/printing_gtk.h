// A print that fails after the print dialog (a printer that refuses the job,
// a file that cannot be written) is logged and said to the user, in a
// message over the window; the engine itself says nothing of it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

void sayWhenPrintingFails(WebKitPrintOperation* operation, GtkWindow* parent);
