#pragma once

#include <QByteArray>
#include <QSettings>

namespace zarvel::app {

// What the window keeps between runs (its size and place, the zoom of the pages), in the user's
// own configuration folder ($XDG_CONFIG_HOME/zarvel/window.ini), never beside the data.
class WindowSettings {
public:
    WindowSettings();
    ~WindowSettings();

    QByteArray geometry() const;
    void setGeometry(const QByteArray& geometry);
    // 1.0 when none was kept.
    double zoom() const;
    bool hasZoom() const;
    void setZoom(double factor);
    // Where the last page was saved or printed to a file; empty when none was.
    QString exportFolder() const;
    void setExportFolder(const QString& folder);

    // Writes what changed; a file that cannot be written is reported on standard error, and
    // the reader goes on without it.
    void save();

    static QString filePath();

private:
    QSettings settings_;
};

}  // namespace zarvel::app
