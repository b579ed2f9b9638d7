#include "browser/page_requests.h"

#include <cstdio>

#include <QByteArray>
#include <QUrl>

#include "app/core/viewer_state.h"

namespace zarvel::browser {

namespace fs = std::filesystem;

namespace {

constexpr int kReported = 3;
constexpr qsizetype kReportedLength = 200;

}  // namespace

PageFiles pageFilesOf(const ViewerState& state) {
    // dataDir is in the pages' form: percent-encoded, ending in "/".
    const QByteArray folder =
        QByteArray::fromPercentEncoding(QByteArray::fromStdString(state.dataDir));
    return {fs::absolute(state.indexFile).lexically_normal(), fs::path(folder.toStdString())};
}

fs::path localFile(const QUrl& url) {
    if (!url.isLocalFile() || !url.host().isEmpty()) return {};
    return fs::path(url.toLocalFile().toStdString());
}

PageRequestFilter::PageRequestFilter(PageFiles files, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), files_(std::move(files)) {}

void PageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (files_.admits(localFile(info.requestUrl()))) return;
    info.block(true);
    const int refused = ++refused_;
    if (refused > kReported + 1) return;
    if (refused > kReported) {
        std::fputs("zarvel: further requests of the page refused, not reported\n", stderr);
        return;
    }
    // Percent-encoded: nothing of the page's choosing reaches the terminal as it is.
    const QByteArray address = info.requestUrl().toEncoded().left(kReportedLength);
    std::fprintf(stderr, "zarvel: the page asked for %s, which is not one of its files; refused\n",
                 address.constData());
}

}  // namespace zarvel::browser
