#include "app/core/reader_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zarvel {

namespace {

using C = Command;

constexpr std::array<CommandText, 23> kCommands{{
    {C::OpenCollection, "باز کردن مجموعه…", "Ctrl+O"},
    {C::RecentCollections, "مجموعه‌های اخیر", ""},
    {C::Home, "صفحه اصلی", "Alt+Home"},
    {C::Back, "صفحه قبل", "Alt+Left"},
    {C::Forward, "صفحه بعد", "Alt+Right"},
    {C::ToggleFavourite, "افزودن یا برداشتن علاقه‌مندی", "Ctrl+D"},
    {C::Favourites, "علاقه‌مندی‌ها", "Ctrl+Shift+D"},
    {C::History, "تاریخچه", "Ctrl+H"},
    {C::SearchBox, "رفتن به جعبه جستجو", "Ctrl+K"},
    {C::FindInPage, "یافتن در صفحه", "Ctrl+F"},
    {C::SubjectMenu, "منوی موضوعات", "F10"},
    {C::ZoomIn, "بزرگ‌نمایی", "Ctrl++"},
    {C::ZoomOut, "کوچک‌نمایی", "Ctrl+-"},
    {C::ZoomReset, "اندازه اصلی", "Ctrl+0"},
    {C::Print, "چاپ…", "Ctrl+P"},
    {C::SaveAsPdf, "ذخیره به صورت PDF…", "Ctrl+S"},
    {C::Copy, "کپی", "Ctrl+C"},
    {C::ContextMenu, "منوی کپی روی صفحه", "Shift+F10"},
    {C::Settings, "تنظیمات…", "Ctrl+,"},
    {C::Menu, "منوی برنامه", "Alt+M"},
    {C::Shortcuts, "میان‌برهای صفحه‌کلید", "F1"},
    {C::About, "درباره زارول", ""},
    {C::Exit, "خروج از برنامه", ""},
}};

}  // namespace

std::span<const CommandText> readerCommands() {
    return kCommands;
}

const CommandText& commandText(Command command) {
    const auto* it = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const CommandText& c) { return c.command == command; });
    if (it == kCommands.end()) std::abort();  // every command is in the table
    return *it;
}

}  // namespace zarvel
