#include "app/window/page_look.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "app/window/dark_theme.h"

namespace zarvel::app {

namespace {

const QString kName = QStringLiteral("zarvel-page-look");

// Puts the style into a style element of its own at the end of the head, or takes it away.
QString lookScript(const QString& style) {
    const QString argument =
        QString::fromUtf8(QJsonDocument(QJsonArray{style}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function (style) {"
               "var e = document.getElementById('zarvel-page-look');"
               "if (!style) { if (e) e.remove(); return true; }"
               "if (!e) {"
               "  e = document.createElement('style');"
               "  e.id = 'zarvel-page-look';"
               "  (document.head || document.documentElement).appendChild(e);"
               "}"
               "e.textContent = style;"
               "return true;"
               "})(") +
           argument.mid(1, argument.size() - 2) + QStringLiteral(")");
}

}  // namespace

QString pageLookStyle(int fontSize, bool dark) {
    // On a wide window the menu and the page stand in the middle, not against the right edge
    // with an empty band on the left.
    const QString colours = QStringLiteral(
                                "@media screen { #myBody > table { width: auto !important; "
                                "float: none !important; margin-left: auto !important; "
                                "margin-right: auto !important; } "
                                "#page_content { width: auto !important; } }") +
                            (dark ? darkPageStyle() : QString());
    if (fontSize <= 0) return colours;
    // Over the sizes the pages' own styles and attributes give their text.
    const QString px = QString::number(fontSize) + QStringLiteral("px");
    return QStringLiteral(
               "#page_content, #page_content td, #page_content a, "
               "#page_content font, #page_content .Title, #page_content .Answer, "
               "#page_content p, #page_content span, #page_content div "
               "{ font-size: ") +
           px + QStringLiteral(" !important; line-height: 1.6 !important; }") + colours;
}

void setPageLook(QWebEnginePage& page, int fontSize, bool dark) {
    QWebEngineScriptCollection& scripts = page.scripts();
    for (const QWebEngineScript& old : scripts.find(kName)) scripts.remove(old);
    const QString script = lookScript(pageLookStyle(fontSize, dark));
    QWebEngineScript ready;
    ready.setName(kName);
    ready.setInjectionPoint(QWebEngineScript::DocumentReady);
    ready.setWorldId(QWebEngineScript::ApplicationWorld);
    ready.setRunsOnSubFrames(false);
    ready.setSourceCode(script);
    scripts.insert(ready);
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

}  // namespace zarvel::app
