#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QPoint>
#include <QString>

#include "content/page_document.h"

class QVariant;
class QWebEngineView;

namespace zarvel::browser {

struct ScriptAnswer;

// Receives a failure that arose in a callback of the browser, where it must not be thrown.
using FailureSink = std::function<void(std::exception_ptr)>;

// The page shown in a Qt WebEngine view, as the engine reaches it. The address is the view's;
// every document operation is a page script, run in the order of the calls, and its answer
// comes back in a callback of the browser: the `done` of setInnerHtml is called from there, and
// a failure of a script (no HTML document, no body) goes to the failure sink.
class WebPageDocument : public content::PageDocument {
public:
    WebPageDocument(QWebEngineView& view, FailureSink onFailure);
    ~WebPageDocument() override;
    WebPageDocument(const WebPageDocument&) = delete;
    WebPageDocument& operator=(const WebPageDocument&) = delete;

    std::string address() const override;
    void setInnerHtml(std::string_view id, std::string html, Done done = {}) override;
    void scrollToOrigin() override;

    // The text selected in the page, once the page has answered.
    void selectedText(std::function<void(const QString&)> done);

    // Where the caret is on the view, the zoom taken in, once the page has answered; nothing
    // when there is none in sight (or no page to ask).
    void caretPoint(std::function<void(std::optional<QPoint>)> done);

private:
    void run(const QString& script, std::function<void(const ScriptAnswer&)> onAnswer);

    QWebEngineView& view_;
    FailureSink onFailure_;
    // Answers that arrive after this object has gone (the view answers pending scripts while
    // it is torn down) are dropped.
    std::shared_ptr<bool> alive_;
};

}  // namespace zarvel::browser
