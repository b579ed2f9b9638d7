#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include "browser/page_requests.h"

namespace zarvel::browser {

// The reader's pages are files, and their text is a collection's, which may carry scripts: the
// page is locked down so that no script of it can read a file that is not one of the page's
// own, reach any network, or open an address without the reader's click.
//
// The page shows the reader's start page (with any parameters) and nothing else. A link to
// another address (a web site, an e-mail address) is not followed in the reader: when the
// reader clicked it (the mouse or a key, not a script), it is handed on to be opened by the
// desktop's own programs, and the page shown stays; a script's navigation, window.open, a
// redirect, a meta refresh or a form is refused. A link that asks for a new window opens in
// the reader's one view instead.
class ReaderPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The filter goes on the page's profile, so that it also sees a window the page opens; a
    // reader page is the only page of its profile.
    explicit ReaderPage(PageFiles files, QObject* parent = nullptr);
    ~ReaderPage() override;

    // Whether the reader shows this address itself: the start page, with any parameters.
    bool isReaderAddress(const QUrl& url) const;

signals:
    // A link to another program's address, clicked by the reader.
    void externalLinkRequested(const QUrl& url);
    // A link to a file that is none of the reader's pages, clicked by the reader.
    void linkRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Shows the reader's address; hands another on when the reader clicked a link to it, else
    // refuses it. Queued: the requests arrive inside the browser, where no dialog may run and
    // no load may start.
    void follow(const QUrl& url);
    // Asks the page whether the reader's last click was on a link to this address.
    void followIfClicked(const QUrl& url);

    PageFiles files_;
    PageRequestFilter filter_;
};

}  // namespace zarvel::browser
