#pragma once

#include <atomic>
#include <filesystem>

#include <QWebEngineUrlRequestInterceptor>

#include "browser/page_files.h"

class QUrl;

namespace zarvel {
struct ViewerState;
}

namespace zarvel::browser {

// The page files of the reader's pages.
PageFiles pageFilesOf(const ViewerState& state);

// The file of a local address without a host, its parameters left out; empty for any other.
std::filesystem::path localFile(const QUrl& url);

// Lets a page load its own files and nothing else: no other file, and no address of any
// network (http, https, ws, ftp...), whatever asks for it (a script, a picture, a style sheet, a
// font, a frame). The first few refusals are reported on standard error.
class PageRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    explicit PageRequestFilter(PageFiles files, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    PageFiles files_;
    std::atomic<int> refused_ = 0;
};

}  // namespace zarvel::browser
