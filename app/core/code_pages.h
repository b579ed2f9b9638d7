#pragma once

namespace zarvel {

// The code page of Persian Windows, taken for Jet 3 text when nothing better is known.
constexpr int kPersianCodePage = 1256;

// Whether `codePage` is one of the Windows ANSI code pages that Jet 3 files are written in
// (874, 932, 936, 949, 950, 1250 to 1258).
bool isWindowsCodePage(int codePage);

// The code page Jet 3 text is read in: `chosen` (from the settings) when not 0, else
// `declared` (the file's header) when it is a Windows code page, else Windows-1256.
int jet3CodePage(int declared, int chosen);

}  // namespace zarvel
