#pragma once

#include <span>
#include <string_view>

namespace zarvel {

// The desktop reader's commands, for its menu and its page of keys: what each is called in the
// window, in Persian, and its key as the page of keys shows it (empty: the menu alone).
enum class Command {
    OpenCollection,
    RecentCollections,
    Home,
    Back,
    Forward,
    ToggleFavourite,
    Favourites,
    History,
    SearchBox,
    FindInPage,
    SubjectMenu,
    ZoomIn,
    ZoomOut,
    ZoomReset,
    Print,
    SaveAsPdf,
    Copy,
    ContextMenu,
    Settings,
    Menu,
    Shortcuts,
    About,
    Exit,
};

struct CommandText {
    Command command;
    std::string_view name;
    std::string_view keys;
};

// Every command, in the order the menu and the page of keys list them.
std::span<const CommandText> readerCommands();
const CommandText& commandText(Command command);

}  // namespace zarvel
