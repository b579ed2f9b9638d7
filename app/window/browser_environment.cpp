#include "app/window/browser_environment.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>

namespace zarvel::app {

void prepareBrowserEnvironment() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Below the rules of QT_LOGGING_RULES, which win.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

}  // namespace zarvel::app
