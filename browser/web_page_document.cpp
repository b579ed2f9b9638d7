#include "browser/web_page_document.h"

#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/core/failure.h"
#include "browser/page_scripts.h"

namespace zarvel::browser {

WebPageDocument::WebPageDocument(QWebEngineView& view, FailureSink onFailure)
    : view_(view), onFailure_(std::move(onFailure)), alive_(std::make_shared<bool>(true)) {}

WebPageDocument::~WebPageDocument() {
    *alive_ = false;
}

std::string WebPageDocument::address() const {
    return view_.url().toString(QUrl::FullyEncoded).toStdString();
}

void WebPageDocument::setInnerHtml(std::string_view id, std::string html, Done done) {
    run(setInnerHtmlScript(id, html), [done = std::move(done)](const ScriptAnswer& answer) {
        if (done) done(answer.kind == ScriptAnswer::Kind::Found);
    });
}

void WebPageDocument::scrollToOrigin() {
    run(scrollToOriginScript(), [](const ScriptAnswer&) {});
}

void WebPageDocument::selectedText(std::function<void(const QString&)> done) {
    run(selectedTextScript(),
        [done = std::move(done)](const ScriptAnswer& answer) { done(answer.text); });
}

void WebPageDocument::caretPoint(std::function<void(std::optional<QPoint>)> done) {
    const qreal zoom = view_.zoomFactor();
    view_.page()->runJavaScript(
        caretPointScript(), QWebEngineScript::ApplicationWorld,
        [alive = alive_, zoom, done = std::move(done)](const QVariant& result) {
            if (!*alive) return;
            const std::optional<QPointF> point = readPoint(result);
            done(point ? std::optional<QPoint>((*point * zoom).toPoint()) : std::nullopt);
        });
}

void WebPageDocument::run(const QString& script,
                          std::function<void(const ScriptAnswer&)> onAnswer) {
    // The reader's own scripts run in a world of their own, where the page's scripts cannot
    // change what they rely on.
    view_.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                [alive = alive_, sink = onFailure_,
                                 onAnswer = std::move(onAnswer)](const QVariant& result) {
                                    if (!*alive) return;
                                    // No answer: the document was replaced before the script ran.
                                    // Its successor is filled after its own load, so there is
                                    // nothing left to do for this one.
                                    const std::optional<ScriptAnswer> answer = readAnswer(result);
                                    if (!answer) return;
                                    try {
                                        if (answer->kind == ScriptAnswer::Kind::Failure)
                                            throw Failure(answer->text.toStdString());
                                        onAnswer(*answer);
                                    } catch (...) {
                                        sink(std::current_exception());
                                    }
                                });
}

}  // namespace zarvel::browser
