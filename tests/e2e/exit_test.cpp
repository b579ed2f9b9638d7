// Ending the program: the exit button (also while a page loads), closing the window, and a
// failure. Each case runs in a process of its own, since the end of the event loop is for good.

#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "app/window/image_button.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

class ExitTest : public QObject {
    Q_OBJECT

private slots:
    void exitButtonEndsTheProgramWhileAPageLoads() {
        ReaderHarness h;
        QVERIFY(h.start());
        bool loading = false;
        bool clicked = false;
        bool loadingAtClick = false;
        // Pressed as soon as the load has begun, not found by looking now and then: a quick load
        // could begin and end between two looks.
        connect(&h.view(), &QWebEngineView::loadStarted, this, [&] {
            loading = true;
            if (clicked) return;
            clicked = true;
            QMetaObject::invokeMethod(
                this,
                [&] {
                    loadingAtClick = loading;
                    h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>("JvImage1"));
                },
                Qt::QueuedConnection);
        });
        connect(&h.view(), &QWebEngineView::loadFinished, this, [&] { loading = false; });
        QTimer::singleShot(0, this, [&] {
            h.view().setUrl(QUrl(QString::fromStdString(h.pageAddress("?id=17"))));
        });
        QTimer::singleShot(30000, this, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(clicked);
        QVERIFY(loadingAtClick);
        QVERIFY(!app::programFailed());
    }

    void closingTheWindowEndsTheProgram() {
        ReaderHarness h;
        QVERIFY(h.start());
        QTimer::singleShot(0, this, [&] { h.form().close(); });
        QTimer::singleShot(30000, this, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!app::programFailed());
    }

    void failureInThePageEndsTheProgram() {
        ReaderHarness h;
        QVERIFY(h.start());
        // A page without a body: the search's first script fails.
        h.js("document.documentElement.removeChild(document.body);");
        BoxWatcher watcher;
        QTimer::singleShot(0, this, [&] {
            QTest::keyClicks(&h.control<QWidget>("what_txt"), QStringLiteral("ab"));
            h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>("searchBtn"));
        });
        QTimer::singleShot(30000, this, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 1);
        QVERIFY(app::programFailed());
        QCOMPARE(watcher.seen().count, 1);
        // Said in Persian, with what to do, and the failure's own words for a report.
        QCOMPARE(watcher.seen().title, QStringLiteral("خطا"));
        QCOMPARE(watcher.seen().icon, QMessageBox::Critical);
        QCOMPARE(
            watcher.seen().text,
            QStringLiteral("خطایی پیش آمد که زارول نمی‌تواند با آن "
                           "ادامه دهد."));
        QVERIFY2(watcher.seen().informativeText.endsWith(
                     QStringLiteral("زارول بسته می‌شود.")),
                 qPrintable(watcher.seen().informativeText));
        QVERIFY2(watcher.seen().detailedText.startsWith(QStringLiteral("zarvel ")),
                 qPrintable(watcher.seen().detailedText));
        QVERIFY(watcher.seen().buttons.contains(
            QStringLiteral("باز کردن مجموعه‌ای دیگر…")));
        QVERIFY(watcher.seen().buttons.contains(QStringLiteral("کپی جزئیات")));
        QVERIFY(watcher.seen().buttons.contains(QStringLiteral("بستن")));
    }
};

ZARVEL_E2E_MAIN(ExitTest)
#include "exit_test.moc"
