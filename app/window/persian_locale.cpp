#include "app/window/persian_locale.h"

#include <cstdio>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zarvel::app {

namespace {

const QLocale& persian() {
    static const QLocale locale(QLocale::Persian, QLocale::Iran);
    return locale;
}

}  // namespace

void usePersian(QCoreApplication& application) {
    QLocale::setDefault(persian());
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&application);
    if (translator->load(persian(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
        return;
    }
    delete translator;
    std::fprintf(stderr,
                 "zarvel: Qt's Persian translation (qtbase_fa.qm, in Debian's "
                 "qt6-translations-l10n) is not in %s; Qt's dialogs stay in English\n",
                 qPrintable(folder));
}

QString persianNumber(long long n) {
    return persian().toString(n);
}

}  // namespace zarvel::app
