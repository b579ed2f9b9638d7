#include "app/window/reader_menu.h"

#include <cmath>

#include <QLocale>

namespace zarvel::app {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The commands that open a part of the menu, or the menu itself, are not entries of it.
bool listed(Command c) {
    return c != Command::Menu && c != Command::ContextMenu && c != Command::RecentCollections;
}

// A rule between the groups, after these.
bool endsGroup(Command c) {
    return c == Command::OpenCollection || c == Command::Forward || c == Command::History ||
           c == Command::SubjectMenu || c == Command::ZoomReset || c == Command::Copy ||
           c == Command::About;
}

}  // namespace

QString percentText(double factor) {
    return QLocale(QLocale::Persian, QLocale::Iran).toString(std::lround(factor * 100)) +
           QStringLiteral("٪");
}

ReaderMenu::ReaderMenu(QWidget* parent, const std::vector<std::filesystem::path>& recent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("readerMenu"));
    setLayoutDirection(Qt::RightToLeft);
    for (const CommandText& c : readerCommands()) {
        if (c.command == Command::RecentCollections) {
            QMenu* sub = addMenu(fromUtf8(c.name));
            sub->setObjectName(QStringLiteral("recentCollections"));
            sub->setLayoutDirection(Qt::RightToLeft);
            for (const std::filesystem::path& path : recent) {
                const QString file = QString::fromStdString(path.string());
                QAction* a = sub->addAction(file);
                connect(a, &QAction::triggered, this, [this, file] { emit recentChosen(file); });
            }
            if (recent.empty()) sub->setEnabled(false);
            continue;
        }
        if (!listed(c.command)) continue;
        // After a tab: the column of keys.
        QAction* a = addAction(fromUtf8(c.name) +
                               (c.keys.empty() ? QString() : QLatin1Char('\t') + fromUtf8(c.keys)));
        const Command command = c.command;
        connect(a, &QAction::triggered, this, [this, command] { emit commandChosen(command); });
        entries_.emplace_back(command, a);
        if (endsGroup(command)) addSeparator();
    }
}

QAction* ReaderMenu::entry(Command command) const {
    for (const auto& [c, a] : entries_)
        if (c == command) return a;
    return nullptr;
}

void ReaderMenu::showZoom(double factor) {
    const CommandText& reset = commandText(Command::ZoomReset);
    entry(Command::ZoomReset)
        ->setText(fromUtf8(reset.name) + QStringLiteral(" (") + percentText(factor) +
                  QStringLiteral(")\t") + fromUtf8(reset.keys));
}

}  // namespace zarvel::app
