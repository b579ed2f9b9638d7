#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QMenu>

#include "app/core/reader_commands.h"

class QAction;

namespace zarvel::app {

// The menu of every command of the window, with its key (the image button beside back and
// forward, and Alt+M): Persian, right to left. The recent collections are a submenu of their
// own; the zoom's entries show the level.
class ReaderMenu : public QMenu {
    Q_OBJECT
public:
    ReaderMenu(QWidget* parent, const std::vector<std::filesystem::path>& recent);

    // The entry of a command; null for one the menu does not list (itself, and the Copy menu).
    QAction* entry(Command command) const;
    // The zoom's level, shown beside its reset, as "۱۲۵٪".
    void showZoom(double factor);

signals:
    void commandChosen(Command command);
    void recentChosen(const QString& path);

private:
    std::vector<std::pair<Command, QAction*>> entries_;
};

// "۱۲۵٪"
QString percentText(double factor);

}  // namespace zarvel::app
