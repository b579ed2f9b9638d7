#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// a failure of a script (no HTML document, no body) goes to the failure sink. Writes that are
// held (a fill's page strip and content) reach the page as one script: one trip to the page and
// one lookup set-up for them all.
class WebPageDocument : public content::PageDocument {
public:
    WebPageDocument(QWebEngineView& view, FailureSink onFailure);
    ~WebPageDocument() override;
    WebPageDocument(const WebPageDocument&) = delete;
    WebPageDocument& operator=(const WebPageDocument&) = delete;

    std::string address() const override;
    void setInnerHtml(std::string_view id, std::string html, Done done = {}) override;
    void scrollToOrigin() override;
    void holdWrites() override;
    void releaseWrites() noexcept override;

    // The text selected in the page, once the page has answered.
    void selectedText(std::function<void(const QString&)> done);

    // Where the caret is on the view, the zoom taken in, once the page has answered; nothing
    // when there is none in sight (or no page to ask).
    void caretPoint(std::function<void(std::optional<QPoint>)> done);

private:
    struct Write {
        std::string id;
        std::string html;
        Done done;
    };

    void run(const QString& script, std::function<void(const ScriptAnswer&)> onAnswer);
    // Sends the writes not sent yet; every other script goes after them.
    void sendWrites();
    // An answer of the page to one of the document's scripts: handled, or its failure sunk.
    void answer(const ScriptAnswer& answer,
                const std::function<void(const ScriptAnswer&)>& onAnswer);

    QWebEngineView& view_;
    FailureSink onFailure_;
    // Answers that arrive after this object has gone (the view answers pending scripts while
    // it is torn down) are dropped.
    std::shared_ptr<bool> alive_;
    std::vector<Write> writes_;  // held, not sent yet
    int holds_ = 0;
};

}  // namespace zarvel::browser
