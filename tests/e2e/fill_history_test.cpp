// The fill and the history in the real browser with the delays users get: a load that begins
// while the fill of the page before it waits, the return after a link that cannot be shown, and
// the waits of the window a user starts. Times are only ever checked from below: a loaded
// machine makes everything later, never earlier.

#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/image_button.h"
#include "app/window/search_edit.h"
#include "app/window/splash_form.h"
#include "app/window/start_up.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The history as letters, one per entry, by the addresses given names.
QString historyLetters(const ViewerState& state, const std::map<std::string, char>& names) {
    QString letters;
    for (const std::string& entry : state.historyUrls) {
        const auto it = names.find(entry);
        letters += it == names.end() ? QLatin1Char('?') : QLatin1Char(it->second);
    }
    return letters;
}

void click(ReaderHarness& h, const char* button) {
    h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>(button));
}

// Puts a link to `address` at the top of the shown content.
void addLink(ReaderHarness& h, const QString& id, const QString& address) {
    h.js(
        "var a = document.createElement('a'); a.id = arguments[0]; a.href = arguments[1];"
        "a.textContent = arguments[0];"
        "document.getElementById('page_content').prepend(a);",
        {id, address});
}

// Watches the page and the fill timer of the window: calls `atCompletion` after the window has
// taken each finished load (its count then runs) and `atFill` after the window has begun each
// fill (the page's answer is still to come), and keeps, per fill, the time since the last
// finished load. That time is taken from before the window starts its count, so it can only
// be longer than the count.
class FillWatch : public QObject {
public:
    explicit FillWatch(ReaderHarness& h) {
        // The page reports a finished load to loadFinished first, then to loadingChanged, where
        // the window's own handler, connected before these, runs.
        connect(h.view().page(), &QWebEnginePage::loadFinished, this,
                [this] { sinceLoad_.start(); });
        connect(h.view().page(), &QWebEnginePage::loadingChanged, this,
                [this](const QWebEngineLoadingInfo& load) {
                    if (load.status() == QWebEngineLoadingInfo::LoadSucceededStatus && atCompletion)
                        atCompletion();
                });
        connect(h.form().findChild<QTimer*>("Timer1"), &QTimer::timeout, this, [this] {
            delays << (sinceLoad_.isValid() ? sinceLoad_.elapsed() : -1);
            if (atFill) atFill();
        });
    }

    std::function<void()> atCompletion;
    std::function<void()> atFill;
    QList<qint64> delays;

private:
    QElapsedTimer sinceLoad_;
};

// Runs `act` once, soon, from the event loop.
void soon(QObject* context, std::function<void()> act) {
    QMetaObject::invokeMethod(context, std::move(act), Qt::QueuedConnection);
}

constexpr std::chrono::milliseconds kUserDelay = app::kFillDelay;

}  // namespace

class FillHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(!app::programFailed(), "a failure reached the failure handler"); }

    // S, A, B are filled; then a first move, and a second one while the first one's page waits
    // for its fill or while the fill waits for the page's answer. The first page's fill is
    // called off: only the second page is filled and recorded, once, a whole delay after its
    // own load, and the position stays where the moves put it.
    void aNewLoadCallsOffThePendingFill_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<int>("index");
        QTest::addColumn<QChar>("forward");  // shown after a forward then

        QTest::newRow("back, back while the count runs") << "back"
                                                         << "back"
                                                         << "count"
                                                         << "SABS" << 0 << QChar('A');
        QTest::newRow("back, back while the fill runs") << "back"
                                                        << "back"
                                                        << "fill"
                                                        << "SABS" << 0 << QChar('A');
        // The back's jump goes to the first fill, whatever its cause.
        QTest::newRow("back, home while the count runs") << "back"
                                                         << "home"
                                                         << "count"
                                                         << "SABS" << 1 << QChar('B');
        QTest::newRow("return after a bad link, back while the count runs")
            << "bad link"
            << "back"
            << "count"
            << "SABA" << 1 << QChar('B');
    }

    void aNewLoadCallsOffThePendingFill() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, during);
        QFETCH(QString, letters);
        QFETCH(int, index);
        QFETCH(QChar, forward);
        ReaderHarness h(kUserDelay);
        QVERIFY(h.start());
        const std::string S = h.pageAddress(""), A = h.pageAddress("?id=10"),
                          B = h.pageAddress("?id=12");
        const std::map<std::string, char> names = {{S, 'S'}, {A, 'A'}, {B, 'B'}};
        h.view().setUrl(QUrl(u(A)));
        QVERIFY(h.waitForEntries(2));
        h.view().setUrl(QUrl(u(B)));
        QVERIFY(h.waitForEntries(3));

        FillWatch watch(h);
        bool armed = false;
        const auto secondMove = [&] {
            armed = false;
            click(h, second == QLatin1String("back") ? "JvImage3" : "JvImage2");
        };
        if (during == QLatin1String("count")) {
            watch.atCompletion = [&] {
                if (armed) soon(this, secondMove);
            };
        } else {
            watch.atFill = [&] {
                if (armed) secondMove();
            };
        }

        int boxes = 0;
        {
            BoxWatcher watcher([&](QMessageBox& box) {
                // The return's load is the first move.
                armed = true;
                box.buttons().first()->click();
            });
            if (first == QLatin1String("back")) {
                armed = true;
                click(h, "JvImage3");
            } else {
                addLink(h, QStringLiteral("bad-link"), QStringLiteral("?id=abc"));
                QVERIFY(h.clickElement("document.getElementById('bad-link')"));
            }
            QVERIFY(h.waitForEntries(static_cast<std::size_t>(letters.size())));
            QVERIFY(h.noFillFollows());
            boxes = watcher.seen().count;
        }
        QCOMPARE(boxes, first == QLatin1String("back") ? 0 : 1);
        QVERIFY(!armed);  // the second move was made
        QCOMPARE(historyLetters(h.state(), names), letters);
        QCOMPARE(h.state().historyIndex, index);
        const std::string shown = second == QLatin1String("back")
                                      ? h.state().historyUrls[static_cast<std::size_t>(index)]
                                      : S;
        QCOMPARE(h.address(), shown);
        QVERIFY(h.shows("page_content", h.expectedPage(shown, {}).content));
        QVERIFY(!watch.delays.isEmpty());
        QVERIFY2(
            watch.delays.last() >= kUserDelay.count(),
            qPrintable(QStringLiteral("filled %1 ms after its load").arg(watch.delays.last())));

        // Forward goes on from the position, as after any move.
        const std::size_t entries = h.state().historyUrls.size();
        click(h, "JvImage4");
        QVERIFY(h.waitForEntries(entries + 1));
        QCOMPARE(h.state().historyIndex, index + 1);
        QCOMPARE(historyLetters(h.state(), names), letters + forward);
        QCOMPARE(h.address(), h.state().historyUrls.back());
    }

    // A search run on a bad page before its fill records the bad address as the current entry.
    // The return after the bad page's fill passes over it to the entry before: one message, and
    // the reader goes on from there.
    void theReturnNeverLoadsTheBadAddress() {
        ReaderHarness h(kUserDelay);
        QVERIFY(h.start());
        const std::string S = h.pageAddress(""), A = h.pageAddress("?id=10"),
                          bad = h.pageAddress("?id=abc");
        const std::map<std::string, char> names = {{S, 'S'}, {A, 'A'}, {bad, 'X'}};
        h.view().setUrl(QUrl(u(A)));
        QVERIFY(h.waitForEntries(2));
        auto& box = h.control<app::SearchEdit>("what_txt");
        box.setText(QStringLiteral("حافظه"));

        FillWatch watch(h);
        bool searched = false;
        watch.atCompletion = [&] {
            if (searched || h.address() != bad) return;
            searched = true;
            soon(this, [&] { click(h, "searchBtn"); });
        };
        addLink(h, QStringLiteral("bad-link"), QStringLiteral("?id=abc"));
        BoxWatcher watcher;
        QVERIFY(h.clickElement("document.getElementById('bad-link')"));
        QVERIFY(h.waitForEntries(4));
        QVERIFY(h.noFillFollows());
        QVERIFY(searched);
        QCOMPARE(watcher.seen().count, 1);
        QCOMPARE(watcher.seen().text, QStringLiteral("اين پيوند قابل نمايش نيست"));
        QCOMPARE(historyLetters(h.state(), names), QStringLiteral("SAXA"));
        QCOMPARE(h.state().historyIndex, 1);
        QCOMPARE(h.address(), A);
        QVERIFY(h.shows("page_content", h.expectedPage(A, {}).content));

        click(h, "JvImage3");
        QVERIFY(h.waitForEntries(5));
        QCOMPARE(h.address(), S);
        QCOMPARE(h.state().historyIndex, 0);
        QCOMPARE(watcher.seen().count, 1);
    }

    // The program's own start: the splash for 2.5 s at least while the reader opens and the
    // window loads the start page, then the window, which fills the page a whole second after
    // it is shown and the page has loaded.
    void theWindowAUserStartsKeepsTheDelays() {
        ReaderHarness fixture;  // only for its data folder and private cache and runtime folders
        QElapsedTimer clock;
        clock.start();
        qint64 splashShown = -1;
        qint64 splashGone = -1;
        // The splash is made inside the start-up: its showing and hiding are seen as they come.
        struct SplashEvents : QObject {
            std::function<void(QEvent::Type)> seen;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // By name: it is hidden as it is destroyed, when it is a TSplashForm no more.
                if (watched->objectName() == QLatin1String("SplashForm") &&
                    (event->type() == QEvent::Show || event->type() == QEvent::Hide))
                    seen(event->type());
                return false;
            }
        } events;
        events.seen = [&](QEvent::Type type) {
            if (type == QEvent::Show && splashShown < 0) splashShown = clock.elapsed();
            if (type == QEvent::Hide && splashGone < 0) splashGone = clock.elapsed();
        };
        qApp->installEventFilter(&events);

        engine::Reader::Options options;
        options.dataFolder = fixture.dataFolder().toStdString();
        bool firstFilled = false;
        options.firstFilled = [&] { firstFilled = true; };
        app::StartedReader started = app::startReader(std::move(options));
        const qint64 returned = clock.elapsed();
        qApp->removeEventFilter(&events);
        QVERIFY(splashShown >= 0);
        QVERIFY(splashGone >= 0);
        QVERIFY(splashGone <= returned);
        QVERIFY2(
            splashGone - splashShown >= app::kSplashTime.count(),
            qPrintable(QStringLiteral("the splash stayed %1 ms").arg(splashGone - splashShown)));
        QCOMPARE(app::kSplashTime, std::chrono::milliseconds(2500));

        app::TmainForm& window = *started.window;
        auto* view = window.findChild<QWebEngineView*>("WebBrowser1");
        auto* timer = window.findChild<QTimer*>("Timer1");
        QVERIFY(view && timer);
        // Its load began behind the splash; its fill waits for the window.
        QVERIFY2(view->url().toString().contains(QStringLiteral("mTemp.html")),
                 qPrintable(view->url().toString()));
        QVERIFY(!firstFilled);
        QVERIFY(!timer->isActive());
        // The start page loads behind the splash: the fill's delay counts from the later of the
        // load's end and the window's showing.
        QElapsedTimer sinceReady;
        qint64 filledAfter = -1;
        connect(view->page(), &QWebEnginePage::loadFinished, this, [&] { sinceReady.start(); });
        connect(timer, &QTimer::timeout, this, [&] {
            if (filledAfter < 0 && sinceReady.isValid()) filledAfter = sinceReady.elapsed();
        });
        sinceReady.start();
        window.show();
        QVERIFY(waitUntil([&] { return firstFilled; }));
        QCOMPARE(started.reader->state().historyUrls.size(), std::size_t(1));
        QVERIFY2(filledAfter >= 1000,
                 qPrintable(
                     QStringLiteral("filled %1 ms after the load and the show").arg(filledAfter)));
        QCOMPARE(app::kFillDelay, std::chrono::milliseconds(1000));
        started.window.reset();
    }
};

ZARVEL_E2E_MAIN(FillHistoryTest)
#include "fill_history_test.moc"
