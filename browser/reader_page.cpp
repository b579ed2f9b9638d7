#include "browser/reader_page.h"

namespace zarvel::browser {

namespace {

// Stands in for a new window: takes the first address asked of it to the reader's page and
// goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    explicit NewWindowCatcher(ReaderPage& target) : QWebEnginePage(&target), target_(target) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && !done_) {
            done_ = true;
            target_.follow(url);
            deleteLater();
        }
        return false;
    }

private:
    ReaderPage& target_;
    bool done_ = false;
};

}  // namespace

ReaderPage::ReaderPage(QObject* parent) : QWebEnginePage(parent) {}

bool ReaderPage::isReaderAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("about");
}

void ReaderPage::follow(const QUrl& url) {
    QMetaObject::invokeMethod(
        this,
        [this, url] {
            if (isReaderAddress(url))
                load(url);
            else
                emit externalLinkRequested(url);
        },
        Qt::QueuedConnection);
}

bool ReaderPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    if (!isMainFrame || isReaderAddress(url)) return true;
    follow(url);
    return false;
}

QWebEnginePage* ReaderPage::createWindow(WebWindowType) {
    return new NewWindowCatcher(*this);
}

}  // namespace zarvel::browser
