#pragma once
// The real desktop behind the seam: it opens links through the terminal view's opener, which
// sits above the widget kit, so it lives with the program rather than beside the seam.
#include "ui/kit/desktop.h"

namespace korvix {

// The real desktop: the file manager through a file URL, the browser, a non-blocking folder dialog.
Desktop system_desktop();

// Fills every empty member of `desktop` with the real one.
Desktop complete_desktop(Desktop desktop);

}  // namespace korvix
