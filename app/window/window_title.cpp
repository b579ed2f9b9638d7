#include "app/window/window_title.h"

#include "content/plain_text.h"

namespace zarvel::app {

namespace {

constexpr std::size_t kPageTitleLimit = 70;
const QString kDash = QStringLiteral(" \u2013 ");

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString windowTitleOf(std::string_view page, std::string_view collection) {
    QString title;
    if (!page.empty()) title = fromUtf8(content::shortened(page, kPageTitleLimit)) + kDash;
    if (!collection.empty()) title += fromUtf8(collection) + kDash;
    return title + QStringLiteral("Zarvel");
}

}  // namespace zarvel::app
