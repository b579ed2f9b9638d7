#include "app/window/window_settings.h"

#include <QStandardPaths>

#include "app/core/messages.h"

namespace zarvel::app {

namespace {

const QString kGeometry = QStringLiteral("window/geometry");
const QString kZoom = QStringLiteral("page/zoom");
const QString kExportFolder = QStringLiteral("page/export_folder");

}  // namespace

QString WindowSettings::filePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zarvel/window.ini");
}

WindowSettings::WindowSettings() : settings_(filePath(), QSettings::IniFormat) {}

WindowSettings::~WindowSettings() {
    save();
}

QByteArray WindowSettings::geometry() const {
    return settings_.value(kGeometry).toByteArray();
}

void WindowSettings::setGeometry(const QByteArray& geometry) {
    settings_.setValue(kGeometry, geometry);
}

double WindowSettings::zoom() const {
    bool ok = false;
    const double factor = settings_.value(kZoom, 1.0).toDouble(&ok);
    return ok ? factor : 1.0;
}

bool WindowSettings::hasZoom() const {
    return settings_.contains(kZoom);
}

void WindowSettings::setZoom(double factor) {
    settings_.setValue(kZoom, factor);
}

QString WindowSettings::exportFolder() const {
    return settings_.value(kExportFolder).toString();
}

void WindowSettings::setExportFolder(const QString& folder) {
    settings_.setValue(kExportFolder, folder);
}

void WindowSettings::save() {
    settings_.sync();
    if (settings_.status() != QSettings::NoError) {
        messages::error("the window settings cannot be written to " +
                        settings_.fileName().toStdString());
    }
}

}  // namespace zarvel::app
