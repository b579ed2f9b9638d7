#include "app/window/print_style.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zarvel::app {

namespace {

// The page's own frame is the table of page_content: its first row the letter bar, its second
// the title bar, its last the frame's end. A question's own title, in bold, is the heading.
const char* const kPrintCss = R"CSS(
html, body { background: #fff !important; margin: 0 !important; }
#zarvel-print-title {
    display: block !important; margin: 0 0 4mm; padding-bottom: 2mm;
    border-bottom: 1px solid #888; font: bold 16pt Tahoma, sans-serif; color: #000;
}
#myBody > table > tbody > tr > td:not(#page_content),
#myBody > table > tbody > tr:not(:first-child),
.zmenu-layer, .zmenu-sub { display: none !important; }
#myBody > table, #page_content, #page_content table {
    width: 100% !important; height: auto !important;
}
#page_content { padding: 0 !important; }
#page_content > table > tbody > tr:first-child,
#page_content > table > tbody > tr:last-child { display: none !important; }
#page_content > table > tbody > tr > td { border: none !important; }
#page_content > table > tbody > tr:nth-child(2) td {
    background: none !important; padding: 0 0 3mm !important;
}
#page_content img[src$="images/center-right.jpg"],
#page_content img[src$="images/center-left.jpg"] { display: none !important; }
#page_content td[style*="font-weight:Bold"] { display: none !important; }
#page_content, #page_content td, #page_content a, #page_content font {
    font-size: 11pt !important; line-height: 1.8 !important;
}
a, a:link, a:visited { color: inherit !important; }
*, *:focus, *:focus-visible { outline: none !important; }
)CSS";

const char* const kScript = R"JS(
(function (title, css) {
    'use strict';
    var doc = document;
    if (!doc.body) {
        return false;
    }
    var style = doc.getElementById('zarvel-print-style');
    if (!style) {
        style = doc.createElement('style');
        style.id = 'zarvel-print-style';
        style.media = 'print';
        style.textContent = css;
        (doc.head || doc.documentElement).appendChild(style);
    }
    var heading = doc.getElementById('zarvel-print-title');
    if (!heading) {
        heading = doc.createElement('h1');
        heading.id = 'zarvel-print-title';
        heading.style.display = 'none';
        doc.body.insertBefore(heading, doc.body.firstChild);
    }
    heading.textContent = title;
    doc.title = title;
    return true;
}).apply(null, %1)
)JS";

}  // namespace

QString printStyleScript(const QString& title) {
    const QJsonArray args{title, QString::fromUtf8(kPrintCss)};
    return QString::fromUtf8(kScript).arg(
        QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
}

}  // namespace zarvel::app
