// The program as a whole: the failure box and its line on standard error, start-up behind the
// splash, and the `zarvel` program run on broken data folders and without a display.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/core/failure.h"
#include "app/engine/reader.h"
#include "app/window/exception_handler.h"
#include "app/window/splash_form.h"
#include "app/window/start_up.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

// A copy of the sample data folder, changed by `edit` (a sed-like pair: text, replacement in
// settings.ini; or a file to remove).
struct DataCopy {
    // The copy is deleted with the object, so a test may break its files freely.
    QTemporaryDir folder;

    DataCopy() {
        const QDir from(QStringLiteral(ZARVEL_SAMPLE_DATA));
        QDir().mkpath(path());
        for (const char* name : {"settings.ini", "sample.mdb"})
            QFile::copy(from.filePath(QString::fromLatin1(name)),
                        QDir(path()).filePath(QString::fromLatin1(name)));
    }
    QString path() const { return folder.filePath(QStringLiteral("data")); }
    // Fails the test when the text is not in settings.ini, so a row cannot run on unchanged
    // settings by mistake. It has to return void because QVERIFY leaves the function with a plain
    // return.
    void replaceInSettings(const QString& text, const QString& with) {
        QFile file(QDir(path()).filePath(QStringLiteral("settings.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString settings = QString::fromUtf8(file.readAll());
        file.close();
        QVERIFY(settings.contains(text));
        settings.replace(text, with);
        // Opened again with Truncate, so that a shorter text leaves no old tail behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(settings.toUtf8());
    }
};

engine::Reader::Options options(const QString& dataFolder) {
    engine::Reader::Options o;
    o.dataFolder = dataFolder.toStdString();
    return o;
}

// A splash that exists but is hidden does not count; null means that none is on the screen.
app::TSplashForm* shownSplash() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* splash = qobject_cast<app::TSplashForm*>(w); splash && splash->isVisible())
            return splash;
    }
    return nullptr;
}

struct Run {
    // Stays -1 for a program that did not start, ran out of time or crashed; the tests below
    // expect 1 or 2, so it cannot pass for either.
    int status = -1;
    QString errors;
};

// The program, with private cache and runtime folders and its failure box closing itself.
Run runProgram(const QStringList& args, const QTemporaryDir& home,
               const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    QProcessEnvironment env = e2e::programEnvironment(home);
    // Applied last, so that a test can take away variables that programEnvironment has just set.
    if (adjust) adjust(env);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("ZARVEL_PROGRAM"), args);
    Run run;
    // False also for a program that could not be started. The second wait lets the killed process
    // end before its QProcess is destroyed.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    // After a crash exitCode has no meaning, hence the look at exitStatus first.
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void failureLine() {
        QCOMPARE(app::failureLine(std::make_exception_ptr(Failure("The database is gone"))),
                 std::string("zarvel: The database is gone"));
        QCOMPARE(app::failureLine(std::make_exception_ptr(42)),
                 std::string("zarvel: a failure without a description"));
    }

    void splashWhileTheReaderStarts() {
        DataCopy data;
        QTemporaryDir home;
        // The reader runs in this process here, so the variables are set on the process itself,
        // before anything is opened.
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());

        // What the splash looks like while start-up runs.
        QStringList progress;
        QTimer look;
        // A timer of this thread fires only while events are processed, so what it collects shows
        // that openReader keeps them going and the splash alive. Each text is kept once, in the
        // order it first appeared.
        connect(&look, &QTimer::timeout, this, [&] {
            app::TSplashForm* splash = shownSplash();
            if (!splash) return;
            const QString text = splash->findChild<QLabel*>(QStringLiteral("progress"))->text();
            if (!text.isEmpty() && !progress.contains(text)) progress << text;
            // Taken while just one text has been seen; further looks in that span write over the
            // same picture.
            if (splash->size() == QSize(571, 492) && progress.size() == 1)
                splash->grab().save(artifactsFolder() + "/splash.png");
        });
        look.start(5);

        QElapsedTimer time;
        time.start();
        auto splash = std::make_unique<app::TSplashForm>();
        std::unique_ptr<engine::Reader> reader =
            app::openReader(*splash, options(data.path()), std::chrono::milliseconds(700));
        // The reader may be ready sooner; start-up still has to last the 700 ms asked for.
        QVERIFY(time.elapsed() >= 700);
        QVERIFY(reader);
        look.stop();
        QVERIFY(shownSplash() == splash.get());  // until the caller takes it away
        QVERIFY(!progress.isEmpty());
        QVERIFY2(progress.last().contains(QLatin1String("qa")), qPrintable(progress.join('|')));
    }

    void splashShape() {
        app::TSplashForm splash;
        QCOMPARE(splash.size(), QSize(571, 492));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(splash.geometry().center(), screen.center());
    }

    void startUpFailureReachesTheCaller() {
        DataCopy data;
        QVERIFY(QFile::remove(QDir(data.path()).filePath(QStringLiteral("settings.ini"))));
        // The splash lives inside the try block, so the exception destroys it on the way out and
        // none is left for the last check to find.
        try {
            app::TSplashForm splash;
            app::openReader(splash, options(data.path()), std::chrono::milliseconds(0));
            QFAIL("start-up went on without its settings");
        } catch (const Failure& failure) {
            QVERIFY(QString::fromUtf8(failure.what()).contains(QLatin1String("settings.ini")));
        }
        QVERIFY(!shownSplash());
    }

    // The failure's own text goes to standard error; the box says in Persian what kind of
    // failure it was.
    void brokenDataFolderEndsTheProgram_data() {
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<qint64>("flip");  // a byte of sample.mdb whose lowest bit is flipped
        const QString settings = QStringLiteral("پرونده تنظیمات این مجموعه (settings.ini) نیست");
        const QString database = QStringLiteral("پرونده پایگاه داده این مجموعه پیدا نشد");
        QTest::newRow("no settings file") << "settings.ini"
                                          << ""
                                          << ""
                                          << "settings.ini is missing" << settings << qint64(-1);
        QTest::newRow("no database file") << "sample.mdb"
                                          << ""
                                          << ""
                                          << "sample.mdb is missing" << database << qint64(-1);
        QTest::newRow("a database name that is not there")
            << ""
            << "db_name=sample.mdb"
            << "db_name=elsewhere.mdb"
            << "elsewhere.mdb" << database << qint64(-1);
        QTest::newRow("a column name that is no plain name")
            << ""
            << "title=gtitle"
            << "title=g title"
            << "is not a plain name" << settings << qint64(-1);
        QTest::newRow("a table that is not there (at activation)")
            << ""
            << "tbl_subjects=groups"
            << "tbl_subjects=nosuchtable"
            << "nosuchtable" << settings << qint64(-1);
        QTest::newRow("a damaged database")
            << ""
            << "db_name=sample.mdb"
            << "db_name=junk.sqlite"
            << "junk.sqlite" << QStringLiteral("پرونده پایگاه داده این مجموعه آسیب دیده است")
            << qint64(-1);
        // Its catalog's property lists then never end for libmdb.
        QTest::newRow("an Access file with a damaged catalog")
            << ""
            << ""
            << ""
            << "sample.mdb is damaged: reading it did not end"
            << QStringLiteral("پرونده پایگاه داده این مجموعه آسیب دیده است")
            << qint64(14 * 4096 + 2857);
    }

    void brokenDataFolderEndsTheProgram() {
        QFETCH(QString, remove);
        QFETCH(QString, text);
        QFETCH(QString, with);
        QFETCH(QString, said);
        QFETCH(QString, reason);
        QFETCH(qint64, flip);
        DataCopy data;
        if (!remove.isEmpty()) QVERIFY(QFile::remove(QDir(data.path()).filePath(remove)));
        if (flip >= 0) {
            QFile file(QDir(data.path()).filePath(QStringLiteral("sample.mdb")));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(flip));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(flip));
            QVERIFY(file.putChar(char(byte ^ 1)));
        }
        if (!text.isEmpty()) data.replaceInSettings(text, with);
        QFile junk(QDir(data.path()).filePath(QStringLiteral("junk.sqlite")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'x'));
        junk.close();
        QTemporaryDir home;
        const Run run = runProgram({QStringLiteral("--data"), data.path()}, home);
        QCOMPARE(run.status, 1);
        // The failure's own text, then the box that was shown.
        const QStringList lines = run.errors.split(QLatin1Char('\n'));
        const auto failure = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QLatin1String("zarvel: ")) && line.contains(said);
        });
        QVERIFY2(failure != lines.end(), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QStringLiteral("zarvel: failure box: ") + reason),
                 qPrintable(run.errors));
    }

    void missingDataFolder() {
        QTemporaryDir home;
        const Run run = runProgram({QStringLiteral("--data"), home.filePath("nowhere")}, home);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QLatin1String("does not exist")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(
                     QStringLiteral("zarvel: failure box: آنچه باز شد مجموعه‌ای "
                                    "نیست که زارول بتواند نشان دهد.")),
                 qPrintable(run.errors));
    }

    // A display has one reader window: a later zarvel on it hands its request to the reader
    // that has it and ends, and --new-window opens a window of its own. A reader killed leaves
    // its socket behind, which stops nobody.
    void oneWindowForTheDisplay() {
        DataCopy first;
        DataCopy second;
        QTemporaryDir home;
        const QString filled = home.filePath(QStringLiteral("filled"));
        const auto withMark = [](const QString& mark) {
            return [mark](QProcessEnvironment& env) {
                env.insert(QStringLiteral("ZARVEL_BENCH_FIRST_FILL"), mark);
            };
        };
        const auto startReader = [&](QProcess& program, const QStringList& args,
                                     const QString& mark) {
            QProcessEnvironment env = e2e::programEnvironment(home);
            withMark(mark)(env);
            program.setProcessEnvironment(env);
            program.start(qEnvironmentVariable("ZARVEL_PROGRAM"), args);
            return waitUntil([&] { return QFile::exists(mark); }, 60s);
        };
        QProcess reader;
        QVERIFY(startReader(reader, {QStringLiteral("--data"), first.path()}, filled));
        // Named after the display.
        const QStringList sockets =
            QDir(home.filePath(QStringLiteral("runtime/zarvel")))
                .entryList({QStringLiteral("window-*.socket")}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QString socket = home.filePath(QStringLiteral("runtime/zarvel/") + sockets.front());

        // Without a collection: its window comes to the front.
        QVERIFY(QFile::remove(filled));
        Run later = runProgram({}, home, withMark(filled));
        QCOMPARE(later.status, 0);
        QCOMPARE(reader.state(), QProcess::Running);
        QVERIFY(!QFile::exists(filled));

        // With another: the reader starts again on it.
        later = runProgram({second.path()}, home, withMark(filled));
        QCOMPARE(later.status, 0);
        QVERIFY(waitUntil([&] { return QFile::exists(filled); }, 60s));
        QCOMPARE(reader.state(), QProcess::Running);
        QFile recent(home.filePath(QStringLiteral("config/zarvel/recent-collections")));
        QVERIFY(recent.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(recent.readLine()).trimmed(), second.path());

        // One that is no collection: said, and the reader stays as it was.
        later = runProgram({home.filePath(QStringLiteral("nowhere.mdb"))}, home);
        QCOMPARE(later.status, 1);
        QVERIFY2(later.errors.contains(QLatin1String("nowhere.mdb does not exist")),
                 qPrintable(later.errors));
        QCOMPARE(reader.state(), QProcess::Running);

        // A window of its own.
        const QString ownFilled = home.filePath(QStringLiteral("own-filled"));
        QProcess own;
        QVERIFY(startReader(
            own, {QStringLiteral("--new-window"), QStringLiteral("--data"), first.path()},
            ownFilled));
        own.terminate();
        QVERIFY(own.waitForFinished(30000));
        QCOMPARE(reader.state(), QProcess::Running);

        // Killed, the reader leaves its socket; the next takes the window all the same, and a
        // later one hands on to it.
        reader.kill();
        QVERIFY(reader.waitForFinished(30000));
        QVERIFY(QFile::exists(socket));
        const QString nextFilled = home.filePath(QStringLiteral("next-filled"));
        QProcess next;
        QVERIFY(startReader(next, {QStringLiteral("--data"), first.path()}, nextFilled));
        later = runProgram({}, home);
        QCOMPARE(later.status, 0);
        QCOMPARE(next.state(), QProcess::Running);
        next.terminate();
        QVERIFY(next.waitForFinished(30000));
    }

    void noDisplay() {
        QTemporaryDir home;
        // The offscreen platform set by programEnvironment has to go along with the two display
        // names, or the program would still have a platform to run on.
        const Run run = runProgram({}, home, [](QProcessEnvironment& env) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
        });
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.startsWith(QLatin1String("zarvel: no display")),
                 qPrintable(run.errors));
        // With no display there is nowhere to show a box, so the line on standard error has to do.
        QVERIFY(!run.errors.contains(QLatin1String("failure box")));
    }

    // On the display the tests have: the offscreen platform has no graphics for the browser,
    // which says so.
    void startsWithoutTheBrowsersNoise() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("needs an X display");
        QTemporaryDir home;
        const QString mark = home.filePath(QStringLiteral("filled"));
        QProcessEnvironment env = e2e::programEnvironment(home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        env.insert(QStringLiteral("ZARVEL_BENCH_FIRST_FILL"), mark);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("ZARVEL_PROGRAM"),
                      {QStringLiteral("--data"), QStringLiteral(ZARVEL_SAMPLE_DATA)});
        QVERIFY(waitUntil([&] { return QFile::exists(mark); }, 60s));
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QStringList lines =
            QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'));
        // Chromium's notice of the sandbox that the program itself turns off for root.
        lines.removeAll(QStringLiteral("Sandboxing disabled by user."));
        lines.removeAll(QString());
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void unexpectedArgument() {
        QTemporaryDir home;
        const Run run = runProgram({QStringLiteral("--colour")}, home);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.errors.contains(QLatin1String("usage: zarvel [--new-window] [--data DIR]")),
                 qPrintable(run.errors));
        // The command line speaks English, as its usage does.
        QVERIFY2(run.errors.startsWith(QLatin1String("zarvel: Unknown option 'colour'.")),
                 qPrintable(run.errors));
    }
};

ZARVEL_E2E_MAIN(ProgramTest)
#include "program_test.moc"
