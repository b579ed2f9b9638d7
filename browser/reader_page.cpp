#include "browser/reader_page.h"

#include <QPointer>
#include <QVariant>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "browser/page_guards.h"

namespace zarvel::browser {

ReaderPage::ReaderPage(PageFiles files, QObject* parent)
    : QWebEnginePage(parent), files_(files), filter_(std::move(files)) {
    QWebEngineSettings& s = *settings();
    // The page's own scripts, pictures and style sheets are files; the filter keeps to them.
    s.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s.setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s.setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // Without the reader's click a script opens no window at all. The blank one it may open
    // during a click lives a moment, with the page's policy, its loads through the same filter.
    s.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    profile()->setUrlRequestInterceptor(&filter_);
    scripts().insert(contentPolicyScript());
    scripts().insert(linkActivationScript());
    // No window is kept: its address goes the way of a link's.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { follow(request.requestedUrl()); });
}

ReaderPage::~ReaderPage() {
    profile()->setUrlRequestInterceptor(nullptr);
}

bool ReaderPage::isReaderAddress(const QUrl& url) const {
    return files_.isStartPage(localFile(url));
}

void ReaderPage::follow(const QUrl& url) {
    if (!isReaderAddress(url)) {
        followIfClicked(url);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, url] { load(url); }, Qt::QueuedConnection);
}

void ReaderPage::followIfClicked(const QUrl& url) {
    runJavaScript(takeActivatedLinkScript(url), kGuardWorld,
                  [page = QPointer<ReaderPage>(this), url](const QVariant& clicked) {
                      // No answer: the page went away, and its click with it.
                      if (!page || !clicked.toBool()) return;
                      QMetaObject::invokeMethod(
                          page,
                          [page, url] {
                              if (url.isLocalFile())
                                  emit page->linkRefused(url);
                              else
                                  emit page->externalLinkRequested(url);
                          },
                          Qt::QueuedConnection);
                  });
}

bool ReaderPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The reader's pages have no frames; a blank one a script makes stays blank.
    if (!isMainFrame) return url.scheme() == QLatin1String("about");
    if (isReaderAddress(url)) return true;
    if (type == NavigationTypeLinkClicked) followIfClicked(url);
    return false;
}

QWebEnginePage* ReaderPage::createWindow(WebWindowType) {
    return nullptr;
}

}  // namespace zarvel::browser
