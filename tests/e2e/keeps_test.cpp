// What the reader keeps, in the real window: favourites added with Ctrl+D and the star, listed,
// followed and removed; the history, there again after a restart.

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "app/core/kept_pages.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/image_button.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The first question of the latest ones, as its link on the home page names it.
const QString kFirstQuestion =
    QStringLiteral("document.querySelector('#page_content a[href*=\"showId=\"]')");

bool endsWith(const std::string& address, std::string_view end) {
    return address.ends_with(end);
}

}  // namespace

class KeepsTest : public QObject {
    Q_OBJECT

private:
    // A key over the page, where readers press it.
    static void key(ReaderHarness& h, Qt::Key k, Qt::KeyboardModifiers mods) {
        QTest::keyClick(&h.pageWidget(), k, mods);
    }

private slots:
    void favouritesAddListFollowAndRemove() {
        ReaderHarness h;
        QVERIFY(h.start());
        auto& star = h.control<app::ImageButton>("starBtn");
        // The latest questions are no favourite; the star says so.
        const auto says = [&star](const char* what) {
            return star.accessibleName() == QString::fromUtf8(what) &&
                   star.toolTip().endsWith(QStringLiteral("(Ctrl+D)"));
        };
        const char* const none = "این صفحه علاقه‌مندی نمی‌شود";
        const char* const add = "افزودن به علاقه‌مندی‌ها";
        const char* const remove = "برداشتن از علاقه‌مندی‌ها";
        QVERIFY(says(none));

        const QString title =
            h.js(QStringLiteral("return %1.textContent").arg(kFirstQuestion)).toString();
        QVERIFY(!title.isEmpty());
        QVERIFY(h.nextPage([&] { QVERIFY(h.clickElement(kFirstQuestion)); }));
        const std::string question = h.address();
        QVERIFY(question.find("showId=") != std::string::npos);
        QVERIFY(says(add));

        key(h, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(says(remove));
        QCOMPARE(h.reader().favourites()->entries().size(), std::size_t{1});
        QCOMPARE(u(h.reader().favourites()->entries()[0].title), title);

        // Listed, on a page of its own that back and forward know.
        QVERIFY(h.nextPage([&] { key(h, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }));
        QVERIFY(endsWith(h.address(), "?view=favourites"));
        QVERIFY(h.innerHtml(QStringLiteral("page_content")).contains(title));
        QVERIFY(h.form().windowTitle().startsWith(QStringLiteral("علاقه‌مندی‌ها")));
        QVERIFY(says(none));

        // Followed.
        const QString link =
            QStringLiteral("document.querySelector('#page_content a[href*=\"showId=\"]')");
        QVERIFY(h.nextPage([&] { QVERIFY(h.clickElement(link)); }));
        QCOMPARE(h.address(), question);
        QVERIFY(says(remove));

        // Removed with the star, then added again and removed from the list's page.
        star.click();
        QVERIFY(says(add));
        QVERIFY(h.reader().favourites()->entries().empty());
        star.click();
        QVERIFY(says(remove));
        QVERIFY(h.nextPage([&] { key(h, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }));
        const QString removeLink = QStringLiteral("document.querySelector('a.zarvel-remove')");
        QVERIFY(h.nextPage([&] { QVERIFY(h.clickElement(removeLink)); }));
        QVERIFY(h.reader().favourites()->entries().empty());
        QVERIFY(endsWith(h.state().historyUrls.back(), "?view=favourites"));
        QVERIFY(!h.innerHtml(QStringLiteral("page_content")).contains(title));
        QVERIFY(says(none));

        // Back goes to the list, not to the removal.
        QVERIFY(h.nextPage([&] { key(h, Qt::Key_Left, Qt::AltModifier); }));
        QVERIFY(endsWith(h.address(), "?view=favourites"));
    }

    void historyAfterARestart() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString title =
            h.js(QStringLiteral("return %1.textContent").arg(kFirstQuestion)).toString();
        QVERIFY(h.nextPage([&] { QVERIFY(h.clickElement(kFirstQuestion)); }));
        QVERIFY(h.restart());
        QVERIFY(h.nextPage([&] { key(h, Qt::Key_H, Qt::ControlModifier); }));
        QVERIFY(endsWith(h.address(), "?view=history"));
        const QString html = h.innerHtml(QStringLiteral("page_content"));
        QVERIFY(html.contains(QStringLiteral("امروز")));
        QVERIFY2(html.contains(title), qPrintable(html));
    }

    void lastPageAfterARestart() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.nextPage([&] { QVERIFY(h.clickElement(kFirstQuestion)); }));
        const std::string question = h.address();
        QVERIFY(h.restart());
        QCOMPARE(h.address(), question);
        QCOMPARE(h.state().historyUrls.size(), std::size_t{1});
    }

    // The program ended by the system (logout, shutdown) ends as its exit button ends it: the
    // window's size and place are kept, and the next run opens the page shown last.
    void sigtermKeepsTheWindowAndThePage() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = programEnvironment(home);
        const QString filled = home.filePath(QStringLiteral("filled"));
        env.insert(QStringLiteral("ZARVEL_BENCH_FIRST_FILL"), filled);
        const auto run = [&](const QStringList& args) {
            QFile::remove(filled);
            QProcess program;
            program.setProcessEnvironment(env);
            program.setProcessChannelMode(QProcess::ForwardedChannels);
            program.start(qEnvironmentVariable("ZARVEL_PROGRAM"),
                          QStringList{QStringLiteral("--new-window")} + args);
            const bool shown = waitUntil(
                [&] { return QFile::exists(filled) || program.state() == QProcess::NotRunning; },
                60s);
            const bool running = program.state() == QProcess::Running;
            program.terminate();  // SIGTERM
            const bool ended = program.waitForFinished(60000);
            if (!ended) program.kill();
            QVERIFY2(shown && running, "the first page was never filled");
            QVERIFY2(ended, "SIGTERM did not end the program");
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
        };
        run({QStringLiteral("--page"), QStringLiteral("?id=32")});
        if (QTest::currentTestFailed()) return;
        const QSettings window(home.filePath(QStringLiteral("config/zarvel/window.ini")),
                               QSettings::IniFormat);
        QVERIFY(!window.value(QStringLiteral("window/geometry")).toByteArray().isEmpty());

        // The next run opens that subject, which goes into the history again: a new file.
        const QString history = QDir(home.filePath(QStringLiteral("share/zarvel/collections")))
                                    .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                                    .value(0)
                                    .filePath() +
                                QStringLiteral("/history");
        QVERIFY2(QFile::exists(history), qPrintable(history));
        const auto inode = [&] {
            struct stat st {};
            return ::stat(QFile::encodeName(history).constData(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        run({});
        QVERIFY(inode() != before);
    }
};

ZARVEL_E2E_MAIN(KeepsTest)

#include "keeps_test.moc"
