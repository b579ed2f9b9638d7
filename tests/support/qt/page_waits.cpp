#include "tests/support/qt/page_waits.h"

#include <memory>
#include <optional>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWebEnginePage>
#include <QWidget>

#include "tests/support/qt/event_waits.h"

namespace zarvel::qt_test {

namespace {

// The page's side of settle(): lays out, waits for the load or error of each picture still
// coming and for the font set, and goes round again, since a layout may ask for a font face that
// the last one did not need.
const char* kSettle = R"(
    (function () {
        window.zarvelSettled = 'waiting';
        var pictures = function () {
            return [].concat(Array.prototype.slice.call(document.images),
                             window.zarvelSettlePictures || []);
        };
        var arrived = function (i) {
            return new Promise(function (done) {
                i.addEventListener('load', done);
                i.addEventListener('error', done);
                if (i.complete) done();
            });
        };
        var round = function () {
            void (document.body && document.body.offsetHeight);
            var coming = pictures().filter(function (i) { return !i.complete; });
            if (!coming.length && document.fonts.status === 'loaded') {
                window.zarvelSettled = 'settled';
                return;
            }
            Promise.all(coming.map(arrived).concat([document.fonts.ready])).then(function () {
                setTimeout(round, 0);
            });
        };
        round();
    })())";

const char* kSettleState = R"(
    (function () {
        var coming = [].concat(Array.prototype.slice.call(document.images),
                               window.zarvelSettlePictures || [])
            .filter(function (i) { return !i.complete; })
            .map(function (i) { return i.src; });
        return JSON.stringify({mark: String(window.zarvelSettled), address: location.href,
                               fonts: document.fonts.status, pictures: coming});
    })())";

bool looksPainted(const QImage& shot) {
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7) {
        for (int x = 0; x < shot.width(); x += 7) {
            colours.insert(shot.pixel(x, y));
        }
    }
    return colours.size() > 20;
}

}  // namespace

void prepareWebEngine() {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QVariant runScript(QWebEnginePage& page, const QString& script, std::chrono::milliseconds timeout) {
    // Shared with the callback, which may still come after the wait gave up.
    const auto answer = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    if (!waitUntil([&] { return answer->has_value(); }, timeout)) {
        qWarning("no answer from the page to: %s", qPrintable(script.left(200)));
        return {};
    }
    return **answer;
}

QString callScript(const QString& body, const QJsonArray& args) {
    return QStringLiteral("(function () {\n%1\n}).apply(null, %2)")
        .arg(body, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
}

bool settle(QWebEnginePage& page, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    const auto left = [&] {
        return std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
    };
    runScript(page, QString::fromLatin1(kSettle), left());
    return waitUntil(
        [&] {
            const QVariant state = runScript(page, QString::fromLatin1(kSettleState), left());
            return QJsonDocument::fromJson(state.toString().toUtf8())
                       .object()[QStringLiteral("mark")]
                       .toString() == QLatin1String("settled");
        },
        left());
}

QString settleState(QWebEnginePage& page) {
    return runScript(page, QString::fromLatin1(kSettleState)).toString();
}

QImage grabSettled(QWidget& widget, std::chrono::milliseconds timeout) {
    QImage shot;
    QImage previous;
    const QDeadlineTimer deadline(timeout);
    do {
        pump(150ms);
        previous = shot;
        shot = widget.grab().toImage();
    } while ((!looksPainted(shot) || shot != previous) && !deadline.hasExpired());
    return looksPainted(shot) ? shot : QImage();
}

}  // namespace zarvel::qt_test
