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
    writes_.push_back({std::string(id), std::move(html), std::move(done)});
    if (holds_ == 0) sendWrites();
}

void WebPageDocument::holdWrites() {
    ++holds_;
}

void WebPageDocument::releaseWrites() noexcept {
    if (holds_ > 0 && --holds_ > 0) return;
    try {
        sendWrites();
    } catch (...) {
        onFailure_(std::current_exception());
    }
}

void WebPageDocument::sendWrites() {
    if (writes_.empty()) return;
    std::vector<Write> writes = std::move(writes_);
    writes_.clear();
    std::vector<InnerHtmlWrite> list;
    list.reserve(writes.size());
    for (const Write& write : writes) list.push_back({write.id, write.html});
    const QString script = setInnerHtmlScript(list);
    for (Write& write : writes) write.html.clear();  // in the script now
    view_.page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [this, alive = alive_, writes = std::move(writes)](const QVariant& result) {
            if (!*alive) return;
            // No answer: the document was replaced before the script ran (see run()).
            const std::optional<std::vector<ScriptAnswer>> answers =
                readAnswers(result, writes.size());
            if (!answers) return;
            for (std::size_t i = 0; i < writes.size(); ++i) {
                answer((*answers)[i], [&done = writes[i].done](const ScriptAnswer& a) {
                    if (done) done(a.kind == ScriptAnswer::Kind::Found);
                });
                if (!*alive) return;
            }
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
    sendWrites();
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
    sendWrites();
    // The reader's own scripts run in a world of their own, where the page's scripts cannot
    // change what they rely on.
    view_.page()->runJavaScript(
        script, QWebEngineScript::ApplicationWorld,
        [this, alive = alive_, onAnswer = std::move(onAnswer)](const QVariant& result) {
            if (!*alive) return;
            // No answer: the document was replaced before the script ran. Its successor is
            // filled after its own load, so there is nothing left to do for this one.
            if (const std::optional<ScriptAnswer> a = readAnswer(result)) answer(*a, onAnswer);
        });
}

void WebPageDocument::answer(const ScriptAnswer& answer,
                             const std::function<void(const ScriptAnswer&)>& onAnswer) {
    try {
        if (answer.kind == ScriptAnswer::Kind::Failure) throw Failure(answer.text.toStdString());
        onAnswer(answer);
    } catch (...) {
        onFailure_(std::current_exception());
    }
}

}  // namespace zarvel::browser
