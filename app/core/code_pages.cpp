#include "app/core/code_pages.h"

#include <algorithm>
#include <array>

namespace zarvel {

namespace {

constexpr std::array<int, 14> kWindowsCodePages = {874,  932,  936,  949,  950,  1250, 1251,
                                                   1252, 1253, 1254, 1255, 1256, 1257, 1258};

}  // namespace

bool isWindowsCodePage(int codePage) {
    return std::find(kWindowsCodePages.begin(), kWindowsCodePages.end(), codePage) !=
           kWindowsCodePages.end();
}

int jet3CodePage(int declared, int chosen) {
    if (chosen != 0) return chosen;
    return isWindowsCodePage(declared) ? declared : kPersianCodePage;
}

}  // namespace zarvel
