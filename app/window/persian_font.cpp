#include "app/window/persian_font.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace zarvel::app {

QString persianFontFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : {"Tahoma", "Noto Sans Arabic", "Noto Naskh Arabic",
                                      "Vazirmatn", "Vazir", "DejaVu Sans"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name, Qt::CaseInsensitive)) return name;
        }
        return QGuiApplication::font().family();
    }();
    return family;
}

QFont persianFont(int pixelHeight) {
    QFont font(persianFontFamily());
    font.setPixelSize(pixelHeight);
    return font;
}

}  // namespace zarvel::app
