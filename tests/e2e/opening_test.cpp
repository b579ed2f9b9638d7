// Opening collections as people do: Ctrl+O over the page and its dialog, and the program
// started without a collection, which opens the one opened last (or the sample).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/core/build_info.h"
#include "app/core/folders.h"
#include "app/window/collection_chooser.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

app::CollectionDialog* shownDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<app::CollectionDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

QStringList entriesOf(app::CollectionDialog& dialog) {
    QStringList entries;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("recentCollections"));
    for (int i = 0; list && i < list->count(); ++i) entries << list->item(i)->text();
    return entries;
}

// Runs `act` on the dialog once it is shown; the dialog's own loop runs the looks.
void whenShown(const std::function<void(app::CollectionDialog&)>& act) {
    auto* look = new QTimer;
    look->setInterval(10);
    QObject::connect(look, &QTimer::timeout, [look, act] {
        if (app::CollectionDialog* d = shownDialog()) {
            look->stop();
            look->deleteLater();
            act(*d);
        }
    });
    look->start();
}

// A data folder of the sample's settings and database alone, inside `at`.
QString makeCollection(const QString& at) {
    const QDir from(QStringLiteral(ZARVEL_SAMPLE_DATA));
    QDir().mkpath(at);
    for (const char* name : {"settings.ini", "sample.mdb"})
        QFile::copy(from.filePath(QString::fromLatin1(name)),
                    QDir(at).filePath(QString::fromLatin1(name)));
    return at;
}

// The start page folder of a data folder under `runtime`, as the reader names it.
QString startPageOf(const QString& runtime, const QString& dataFolder) {
    const std::string key = std::filesystem::weakly_canonical(dataFolder.toStdString()).string();
    return QDir(runtime).filePath(QStringLiteral("zarvel/") +
                                  QString::fromStdString(hashName(key)) +
                                  QStringLiteral("/mTemp.html"));
}

}  // namespace

class OpeningTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlOOverThePageOffersTheRecentCollections() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString other = makeCollection(h.folder().filePath(QStringLiteral("other")));
        app::CollectionChooser chooser(
            h.form(), {other.toStdString() + "/sample.mdb", h.dataFolder().toStdString()});
        QString chosen;
        connect(&chooser, &app::CollectionChooser::chosen, this,
                [&](const QString& path) { chosen = path; });

        QStringList shown;
        whenShown([&](app::CollectionDialog& dialog) {
            shown = entriesOf(dialog);
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("recentCollections"));
            list->setCurrentRow(0);
            dialog.findChild<QPushButton*>(QStringLiteral("openRecent"))->click();
        });
        h.pageWidget().setFocus();
        QTimer::singleShot(0, &h.form(), [&] {
            QTest::keyClick(&h.pageWidget(), Qt::Key_O, Qt::ControlModifier);
        });
        QVERIFY2(waitUntil([&] { return !chosen.isEmpty(); }),
                 "Ctrl+O over the page chose nothing");
        QCOMPARE(shown, QStringList({other + QStringLiteral("/sample.mdb"), h.dataFolder()}));
        QCOMPARE(chosen, other + QStringLiteral("/sample.mdb"));
    }

    void aChoiceThatIsNotACollectionSaysWhyAndTheDialogStays() {
        QTemporaryDir tmp;
        const QString gone = tmp.filePath(QStringLiteral("gone.mdb"));
        const QString good = makeCollection(tmp.filePath(QStringLiteral("data")));
        app::CollectionDialog dialog(nullptr, {gone.toStdString(), good.toStdString()});
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("recentCollections"));
        auto* open = dialog.findChild<QPushButton*>(QStringLiteral("openRecent"));
        QCOMPARE(list->currentRow(), 0);
        {
            BoxWatcher boxes;
            open->click();
            QCOMPARE(boxes.seen().count, 1);
            QCOMPARE(boxes.seen().icon, QMessageBox::Warning);
            // Which one, in Persian, and the failure's own words as its details.
            QCOMPARE(
                boxes.seen().text,
                QStringLiteral("آنچه باز شد مجموعه‌ای نیست که زارول "
                               "بتواند نشان دهد."));
            QVERIFY2(boxes.seen().informativeText.startsWith(gone),
                     qPrintable(boxes.seen().informativeText));
            QVERIFY2(boxes.seen().detailedText.contains(gone + QStringLiteral(" does not exist")),
                     qPrintable(boxes.seen().detailedText));
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        list->setCurrentRow(1);
        open->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen(), good);
    }

    // Without a collection named, the first of the recent ones that still is one opens, and
    // goes first in the list; with no list at all, the sample that came with the program.
    void withoutArgumentsTheLastCollectionOpens() {
        QTemporaryDir home;
        const QString older = makeCollection(home.filePath(QStringLiteral("older")));
        const QString latest = makeCollection(home.filePath(QStringLiteral("latest")));
        const QString gone = home.filePath(QStringLiteral("gone/q.mdb"));
        const QString list = home.filePath(QStringLiteral("config/zarvel/recent-collections"));
        QDir().mkpath(QFileInfo(list).path());
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            (gone + '\n' + latest + QStringLiteral("/sample.mdb\n") + older + '\n').toUtf8());
        file.close();

        const QString runtime = home.filePath(QStringLiteral("runtime"));
        runUntil(home, startPageOf(runtime, latest));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 latest + QStringLiteral("/sample.mdb\n") + gone + '\n' + older + '\n');
        file.close();

        QFile::remove(list);
        runUntil(home, startPageOf(runtime, QString::fromLatin1(build::kSourceData)));
        // The sample, opened for want of another, is not a collection opened by choice.
        QVERIFY(!QFile::exists(list));
    }

private:
    // The program on `home`'s folders, until its window has filled the start page `page`
    // (the start page is written while the splash still shows); then it is ended.
    void runUntil(const QTemporaryDir& home, const QString& page) {
        QProcessEnvironment env = e2e::programEnvironment(home);
        const QString filled = home.filePath(QStringLiteral("first-fill.mark"));
        QFile::remove(filled);
        env.insert(QStringLiteral("ZARVEL_BENCH_FIRST_FILL"), filled);
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(qEnvironmentVariable("ZARVEL_PROGRAM"), QStringList());
        const bool opened = waitUntil(
            [&] { return QFile::exists(filled) || program.state() == QProcess::NotRunning; }, 60s);
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished();
        QVERIFY2(opened && running, qPrintable(QStringLiteral("no filled page ") + page));
        QVERIFY2(QFile::exists(page), qPrintable(QStringLiteral("no start page ") + page));
    }
};

ZARVEL_E2E_MAIN(OpeningTest)
#include "opening_test.moc"
