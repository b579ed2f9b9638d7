#include "tests/look/look_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace zarvel::look {

QString envPath(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        qFatal("%s is not set; run the test through ctest", name);
    }
    return QDir::cleanPath(value);
}

std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    return f.readAll().toStdString();
}

QString toJson(const QJsonArray& values) {
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

QJsonObject parseObject(const QVariant& json) {
    return QJsonDocument::fromJson(json.toString().toUtf8()).object();
}

namespace {

bool copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target)) {
            return false;
        }
    }
    return true;
}

}  // namespace

LookFixture::LookFixture() = default;
LookFixture::~LookFixture() = default;

void LookFixture::setUpView() {
    QVERIFY(temp_.isValid());
    sourceDir_ = envPath("ZARVEL_SOURCE_DIR");
    templateDir_ = sourceDir_ + "/resources/template";
    artifacts_ = envPath("ZARVEL_LOOK_ARTIFACTS");
    cli_ = envPath("ZARVEL_CLI");
    QVERIFY(QDir().mkpath(artifacts_));

    // The sample data folder, without a menu page of an earlier run: the CLI writes it anew.
    dataCopy_ = temp_.filePath("data");
    QVERIFY(copyFolder(sourceDir_ + "/data", dataCopy_));
    QFile::remove(dataCopy_ + "/Tirmand.html");
    home_ = render({});
    QVERIFY(QFile::exists(dataCopy_ + "/Tirmand.html"));

    view_ = std::make_unique<QWebEngineView>();
    page_ = new qt_test::RecordingPage(view_.get());
    view_->setPage(page_);
    view_->resize(899, 505);  // the browser's place in the main window
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

Rendered LookFixture::render(const QStringList& args) {
    QProcess cli;
    // The start page and the database snapshot go to private folders of the test's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString dir = temp_.filePath(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(name, dir);
    }
    cli.setProcessEnvironment(env);
    cli.start(cli_, QStringList{"render", "--data", dataCopy_} + args);
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        qWarning("zarvel-cli %s failed: %s", qPrintable(args.join(' ')),
                 cli.readAllStandardError().constData());
        return {};
    }
    const QJsonObject out = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    return {out["address"].toString(), out["page_content"].toString(), out["google"].toString()};
}

// Loading the address already shown can end in a second navigation that drops the scripts run
// meanwhile, so that one goes through a blank page first.
void LookFixture::load(const QUrl& url) {
    if (page_->url() == url) {
        load(QUrl("about:blank"));
    }
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    page_->clear();
    page_->load(url);
    // A load that an earlier click started may still report its end; wait for this one's.
    QDeadlineTimer deadline(20000);
    while (loaded.isEmpty() || page_->url() != url) {
        loaded.clear();
        QVERIFY2(loaded.wait(int(qMax<qint64>(1, deadline.remainingTime()))),
                 qPrintable("no load of " + url.toString()));
    }
    QVERIFY(loaded.last().first().toBool());
    if (url.isLocalFile()) {
        // Fonts come from a style sheet that the menu script links in; wait for them.
        settle();
        QVERIFY2(js("document.fonts.status === 'loaded'").toBool(),
                 qPrintable(qt_test::settleState(*page_)));
    }
}

void LookFixture::loadStart() {
    QVERIFY(!home_.address.isEmpty());
    load(QUrl(home_.address));
}

void LookFixture::ensureLibrary() {
    if (!js("typeof zmenu === 'object'").toBool()) {
        loadStart();
    }
}

// The HTML goes in as JSON-encoded text.
void LookFixture::fill(const Rendered& page) {
    js("(function (content, google) {"
       "  document.getElementById('page_content').innerHTML = content;"
       "  document.getElementById('google').innerHTML = google;"
       "}).apply(null, " +
       toJson({page.content, page.google}) + ")");
    // Cells with a background attribute load their pictures apart from document.images.
    js(R"(window.zarvelSettlePictures = Array.prototype.map.call(
              document.querySelectorAll('#page_content [background]'), function (e) {
                  var i = new Image();
                  i.src = e.getAttribute('background');
                  return i;
              }))");
    settle();
    const bool complete =
        js("[].concat(Array.prototype.slice.call(document.images), window.zarvelSettlePictures)"
           "  .every(function (i) { return i.complete; }) && document.fonts.status === 'loaded'")
            .toBool();
    QVERIFY2(complete, qPrintable(qt_test::settleState(*page_)));
}

void LookFixture::settle() {
    QVERIFY2(qt_test::settle(*page_, kPatience),
             qPrintable("the page never settled: " + qt_test::settleState(*page_)));
}

QVariant LookFixture::js(const QString& script) {
    return qt_test::runScript(*page_, script, kPatience);
}

void LookFixture::expectNoErrors() const {
    QVERIFY2(page_->errors().isEmpty(), qPrintable(page_->errors().join('\n')));
}

void LookFixture::saveShot(const QString& name) {
    const QImage shot = qt_test::grabSettled(*view_, kPatience);
    QVERIFY2(!shot.isNull(), qPrintable(name + " looks unpainted"));
    QVERIFY(shot.save(artifacts_ + "/" + name + ".png"));
}

}  // namespace zarvel::look
