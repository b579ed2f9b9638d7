#pragma once

#include <QString>

class QWebEnginePage;

namespace zarvel::app {

// The reader's own style beside the page (the page's bytes stay as they are): the size of its
// text, when one is set (0: as the pages set it), the dark theme's colours, and the page in the
// middle of a wide window. Put into every page as it is made ready, and into the shown one at
// once.
void setPageLook(QWebEnginePage& page, int fontSize, bool dark);

// The style sheet of it, empty for none.
QString pageLookStyle(int fontSize, bool dark);

}  // namespace zarvel::app
