#pragma once

#include <QUrl>
#include <QWebEnginePage>

namespace zarvel::browser {

// The reader's pages are files. A link to anything else (a web site, an e-mail address) is not
// followed in the reader: it is handed on, to be opened by the desktop's own programs, and the
// page shown stays. A link that asks for a new window opens in the reader's one view instead.
class ReaderPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ReaderPage(QObject* parent = nullptr);

    // Whether the reader shows this address itself.
    static bool isReaderAddress(const QUrl& url);

    // Shows the address, or hands it on when it is not the reader's. Queued: the requests
    // arrive inside the browser, where no dialog may run and no load may start.
    void follow(const QUrl& url);

signals:
    void externalLinkRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace zarvel::browser
