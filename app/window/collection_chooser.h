#pragma once

#include <exception>
#include <filesystem>
#include <vector>

#include <QDialog>

class QListWidget;
class QShortcut;

namespace zarvel::app {

// Says, in a box over `parent`, why `path` cannot be opened as a collection.
void sayNotACollection(QWidget* parent, const QString& path, std::exception_ptr failure);

// The dialog that Ctrl+O opens: the collections opened last, and buttons for a database file
// or a data folder. What is chosen is checked first; a choice that is not a collection says
// why, and the dialog stays open.
class CollectionDialog : public QDialog {
    Q_OBJECT
public:
    CollectionDialog(QWidget* parent, const std::vector<std::filesystem::path>& recent);

    // The collection chosen, once the dialog was accepted.
    const QString& chosen() const { return chosen_; }

private:
    void take(const QString& path);
    void openFile();
    void openFolder();

    QListWidget* recent_ = nullptr;
    QString startFolder_;
    QString chosen_;
};

// Ctrl+O on the reader's window. `chosen` carries a collection checked to be one.
class CollectionChooser : public QObject {
    Q_OBJECT
public:
    CollectionChooser(QWidget& window, std::vector<std::filesystem::path> recent);

signals:
    void chosen(const QString& path);

private:
    void open();
    // A collection named elsewhere (the menu), checked first.
    void take(const QString& path);

    QWidget& window_;
    std::vector<std::filesystem::path> recent_;
};

}  // namespace zarvel::app
