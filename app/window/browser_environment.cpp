#include "app/window/browser_environment.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>

namespace zarvel::app {

void prepareBrowserEnvironment() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The browser's own log, errors included, only when it is asked for.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level") && !flags.contains("--enable-logging")) {
        flags.prepend(flags.isEmpty() ? "--log-level=3" : "--log-level=3 ");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    // Below the rules of QT_LOGGING_RULES, which win.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

}  // namespace zarvel::app
