#pragma once

#include <QString>

namespace zarvel::app {

// A page script that makes the shown page print as a clean document: on paper and in a PDF
// the page's content alone, full width, headed by `title`, without the reader's frame (the
// subject menu, the page strip, the letter bar, the pictures and lines of the page's frame)
// and without a focus ring; on the screen nothing changes. The document takes `title` as its
// own, for the PDF's properties. Its value is true once done.
QString printStyleScript(const QString& title);

}  // namespace zarvel::app
