#pragma once

namespace zarvel::app {

// What screen readers are shown of the program (through AT-SPI on Linux): its shown windows,
// and in the reader's window its shown controls, each with its role and Persian name. What is
// hidden is not there: the list of subject ids behind the scope list, a closed find bar, the
// browser's windows that are never shown; nor is the frame's picture, which is decoration. The
// find bar is a tool bar. Installed once, before anything asks.
void installWindowAccessibility();

}  // namespace zarvel::app
