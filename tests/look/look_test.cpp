// The look of the pages in a real Qt WebEngine view: the menu script library drawing and opening
// the subject menus, the pictures of pages and windows, and the fonts that stand in for Tahoma.
// Most checks run on the real start page that zarvel-cli writes for a copy of the sample data
// folder; a hand-made menu page covers titles and trees that the sample does not have.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/core/cp1256.h"
#include "app/window/window_layout.h"
#include "tests/look/menu_page.h"

using zarvel::look::Subject;
namespace app = zarvel::app;

namespace {

// How long a wait for the page may take before it counts as a failure. Only a failing test waits
// that long; a loaded machine may need several seconds for what takes milliseconds alone.
constexpr int kPatience = 60000;

// Records what the page's scripts report; an uncaught exception arrives as an error message.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (level == ErrorMessageLevel) {
            errors << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
        }
    }
};

// Marks the page settled once its layout asks for no picture or font that has not arrived: lays
// out, waits for the load or error of each picture still coming and for the font set, and goes
// round again, since a layout may ask for a font face that the last one did not need.
const char* kSettle = R"(
    (function () {
        window.zlookSettled = 'waiting';
        var pictures = function () {
            return [].concat(Array.prototype.slice.call(document.images),
                             window.zlookBackgrounds || []);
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
                window.zlookSettled = 'settled';
                return;
            }
            Promise.all(coming.map(arrived).concat([document.fonts.ready])).then(function () {
                setTimeout(round, 0);
            });
        };
        round();
    })())";

// Whether the page settled, and what it still waits for; a document that replaced the one the
// test filled has lost the mark.
const char* kSettledState = R"(
    (function () {
        var coming = [].concat(Array.prototype.slice.call(document.images),
                               window.zlookBackgrounds || [])
            .filter(function (i) { return !i.complete; })
            .map(function (i) { return i.src; });
        return JSON.stringify({mark: String(window.zlookSettled), address: location.href,
                               backgrounds: typeof window.zlookBackgrounds,
                               fonts: document.fonts.status, pictures: coming});
    })())";

// What `zarvel-cli render` prints for one page.
struct Rendered {
    QString address;
    QString content;
    QString google;
};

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

// Runs the event loop for a while without sleeping: the browser's work runs on this thread too.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits on the clock until ready() holds, or kPatience has passed; the outcome is the look that
// saw it hold. QTRY_* counts its steps rather than the time and asks once more after its loop,
// so a page state that changed in between fails it although it held.
bool waitFor(const std::function<bool()>& ready) {
    QDeadlineTimer deadline(kPatience);
    while (!ready()) {
        if (deadline.hasExpired()) {
            return false;
        }
        pump(20);
    }
    return true;
}

// A folder as the pages name it: absolute, "/" separators, unsafe characters percent-encoded.
std::string pagePath(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded(QUrl::RemoveScheme).toStdString();
}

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

// The menus that a menu page defines, in order: name -> items, each "?id=N" and, for an item
// that opens a submenu with items, ">" and that submenu's name.
QMap<QString, QStringList> definedMenus(const QString& page) {
    static const QRegularExpression menuRe(R"re(with\(milonic=new menuname\("([^"]*)"\)\))re");
    static const QRegularExpression itemRe(R"re(aI\("([^"]*)"\);)re");
    static const QRegularExpression showRe(R"(^showmenu=([^;]*);)");
    static const QRegularExpression urlRe(R"(;url=[^;]*(\?id=\d+);$)");
    QMap<QString, QStringList> raw;
    QStringList names;
    auto menus = menuRe.globalMatch(page);
    QList<QRegularExpressionMatch> found;
    while (menus.hasNext()) {
        found << menus.next();
    }
    for (int i = 0; i < found.size(); ++i) {
        const qsizetype end = i + 1 < found.size() ? found[i + 1].capturedStart() : page.size();
        const QString body = page.mid(found[i].capturedEnd(), end - found[i].capturedEnd());
        QStringList items;
        auto it = itemRe.globalMatch(body);
        while (it.hasNext()) {
            const QString item = it.next().captured(1);
            items << urlRe.match(item).captured(1) + "\t" + showRe.match(item).captured(1);
        }
        raw[found[i].captured(1)] = items;
    }
    QMap<QString, QStringList> menusOut;
    for (auto m = raw.begin(); m != raw.end(); ++m) {
        QStringList items;
        for (const QString& item : m.value()) {
            const QString url = item.section('\t', 0, 0);
            const QString sub = item.section('\t', 1);
            const bool opens = raw.contains(sub) && !raw[sub].isEmpty() && sub != "Main Menu";
            items << (opens ? url + ">" + sub : url);
        }
        menusOut[m.key()] = items;
    }
    return menusOut;
}

// The subject tree of the hand-made page. Titles carry what real ones may: letters outside
// Windows-1256 (they become character references), a double quote, a backslash, a long title.
const std::vector<Subject>& handMadeSubjects() {
    static const std::vector<Subject> subjects = {
        {1, 0, "احکام"},
        {2, 0,
         "پرسش‌های \"کوتاه\" و بلند درباره‌ی موضوعات "
         "گوناگون "
         "\\ "
         "آزمایشی"},
        {11, 1, "نماز"},
        {111, 11, "نماز جمعه"},
        // A subject whose parent is missing: its submenu is defined but never opened.
        {40, 99, "بی‌پدر"},
        {41, 40, "فرزند"},
    };
    return subjects;
}

// A large collection's tree: 3,000 subjects in six levels, each one's parent taken in turn from
// the level above, so that every subject above the last level has children.
std::vector<Subject> largeSubjects() {
    std::vector<Subject> subjects;
    int first = 1;
    int above = 0;
    int aboveSize = 0;
    for (const int size : {10, 40, 150, 400, 900, 1500}) {
        for (int k = 0; k < size; ++k) {
            const int id = first + k;
            subjects.push_back(
                {id, aboveSize ? above + k % aboveSize : 0, "موضوع " + std::to_string(id)});
        }
        above = first;
        aboveSize = size;
        first += size;
    }
    return subjects;
}

// The ids of the children of a subject, in order.
QStringList childrenOf(const std::vector<Subject>& subjects, int id) {
    QStringList ids;
    for (const auto& s : subjects) {
        if (s.parent == id) {
            ids << QString::number(s.id);
        }
    }
    return ids;
}

// The menu items on every page, as JSON: each menu's items ("?id=N" and ">" its submenu), the
// main menu's look, and the items that no menu holds.
const char* kDrawnMenus = R"(
    (function () {
        function items(m) {
            return Array.prototype.map.call(m.querySelectorAll('.zmenu-item'), function (e) {
                var sub = e.getAttribute('data-submenu');
                return e.getAttribute('data-url').replace(/^.*\?/, '?') + (sub ? '>' + sub : '');
            });
        }
        var menus = {}, hidden = [], main = document.getElementById('zmenu-Main Menu');
        Array.prototype.forEach.call(document.querySelectorAll('.zmenu'), function (m) {
            menus[m.getAttribute('data-menu')] = items(m);
            if (m !== main && (m.id !== 'zmenu-' + m.getAttribute('data-menu') ||
                               getComputedStyle(m).display !== 'none' ||
                               !m.classList.contains('zmenu-sub')))
                hidden.push(m.id);
        });
        var loose = Array.prototype.filter.call(document.querySelectorAll('.zmenu-item'),
            function (e) { return !e.closest('.zmenu-sub') && e.closest('.zmenu') !== main; });
        var arrows = Array.prototype.every.call(document.querySelectorAll('.zmenu-item'),
            function (e) { return !!e.querySelector('img.zmenu-arrow') === e.hasAttribute('data-submenu'); });
        var header = document.querySelector('img[src$="menu_header.jpg"]').getBoundingClientRect();
        var footer = document.querySelector('img[src$="menu_footer.jpg"]').getBoundingClientRect();
        var box = main.getBoundingClientRect();
        return JSON.stringify({
            menus: menus, notHidden: hidden, loose: loose.length, arrows: arrows,
            mainClass: main.className, mainShown: getComputedStyle(main).display,
            mainWidth: box.width, between: box.top >= header.bottom && box.bottom <= footer.top});
    })())";

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void startPageDrawsEachMenuWhenFirstOpened();
    void hoverOpensSubmenusToTheLeft_data();
    void hoverOpensSubmenusToTheLeft();
    void clickFollowsTheItemUrl_data();
    void clickFollowsTheItemUrl();
    void contentPagesShowRightToLeft_data();
    void contentPagesShowRightToLeft();
    void menuOpenOnTheStartPage();

    void titlesAreDrawnAsTheyAreStored();
    void largeMenuBuildsOnlyWhatIsOpened();
    void emptySubjectTableGivesAnEmptyMainMenu();
    void submenusStayInsideTheView_data();
    void submenusStayInsideTheView();
    void itemStringsAreSplitAtPairEnds_data();
    void itemStringsAreSplitAtPairEnds();

    void pagesAskForTahomaAndGetNotoFonts_data();
    void pagesAskForTahomaAndGetNotoFonts();
    void picturesHaveTheSizesTheirPlacesNeed_data();
    void picturesHaveTheSizesTheirPlacesNeed();
    void buttonsBlendWithTheFrame_data();
    void buttonsBlendWithTheFrame();
    void controlsSitOnPlainLightPlaces();
    void frameStretchesWhereItIsPlain();

private:
    Rendered render(const QStringList& args);
    void loadStart();
    void loadHandMade(const std::vector<Subject>& subjects);
    QMap<QString, QStringList> handMadeMenus();
    void load(const QUrl& url);
    void fill(const Rendered& page);
    void settle();
    QVariant js(const QString& script);
    QPoint itemCentre(int id);
    void hover(const QString& step);
    void saveShot(const QString& name);
    void expectNoErrors() const;
    void ensureLibrary();

    QString sourceDir_;
    QString templateDir_;
    QString artifacts_;
    QString cli_;
    QTemporaryDir temp_;
    QString dataCopy_;
    Rendered home_;
    std::unique_ptr<QWebEngineView> view_;
    RecordingPage* page_ = nullptr;
};

void LookTest::initTestCase() {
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
    page_ = new RecordingPage(view_.get());
    view_->setPage(page_);
    view_->resize(899, 505);  // the browser's place in the main window
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

Rendered LookTest::render(const QStringList& args) {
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

// Loads url as a new document and waits for its end. Loading the address already shown can
// end in a second navigation that drops the scripts run meanwhile, so that one goes through a
// blank page first.
void LookTest::load(const QUrl& url) {
    if (page_->url() == url) {
        load(QUrl("about:blank"));
    }
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    page_->errors.clear();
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
                 qPrintable(js(kSettledState).toString()));
    }
}

void LookTest::loadStart() {
    QVERIFY(!home_.address.isEmpty());
    load(QUrl(home_.address));
}

// For checks that need only the menu library and its font sheet in some page.
void LookTest::ensureLibrary() {
    if (!js("typeof zmenu === 'object'").toBool()) {
        loadStart();
    }
}

void LookTest::loadHandMade(const std::vector<Subject>& subjects) {
    const QString index = temp_.filePath("hand-made.html");
    const std::string page = zarvel::look::buildMenuPage(
        readFile(templateDir_ + "/head.html"), readFile(templateDir_ + "/tail.html"), subjects,
        pagePath(dataCopy_ + "/"), pagePath(index));
    QFile out(index);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string bytes = zarvel::text::encodeCp1256(page);
    QCOMPARE(out.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    out.close();
    load(QUrl::fromLocalFile(index));
}

QMap<QString, QStringList> LookTest::handMadeMenus() {
    return definedMenus(QString::fromStdString(
        zarvel::text::decodeCp1256(readFile(temp_.filePath("hand-made.html")))));
}

// Fills the two cells as the reader does after a load; the HTML goes in as JSON-encoded text.
void LookTest::fill(const Rendered& page) {
    js("(function (content, google) {"
       "  document.getElementById('page_content').innerHTML = content;"
       "  document.getElementById('google').innerHTML = google;"
       "}).apply(null, " +
       toJson({page.content, page.google}) + ")");
    // Cells with a background attribute load their pictures apart from document.images.
    js(R"(window.zlookBackgrounds = Array.prototype.map.call(
              document.querySelectorAll('#page_content [background]'), function (e) {
                  var i = new Image();
                  i.src = e.getAttribute('background');
                  return i;
              }))");
    settle();
    const bool complete =
        js("[].concat(Array.prototype.slice.call(document.images), window.zlookBackgrounds)"
           "  .every(function (i) { return i.complete; }) && document.fonts.status === 'loaded'")
            .toBool();
    QVERIFY2(complete, qPrintable(js(kSettledState).toString()));
}

// Waits until the page has laid out what it holds and every picture and font that asks for has
// arrived. Polling a plain "all complete, fonts loaded" read can pass in the moment between a
// change and the layout that asks for a new font, and fail when read again; the page itself
// waits for the load events and the font set, lays out again, and only marks itself settled
// when nothing new was asked for. The wait is on the clock, not on counted steps.
void LookTest::settle() {
    js(kSettle);
    QString state;
    QVERIFY2(waitFor([&] {
                 state = js(kSettledState).toString();
                 return parseObject(state)["mark"].toString() == "settled";
             }),
             qPrintable("the page never settled: " + state));
}

QVariant LookTest::js(const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page_->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(kPatience, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        qWarning("script timed out: %s", qPrintable(script.left(200)));
    }
    return result;
}

void LookTest::expectNoErrors() const {
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
}

QPoint LookTest::itemCentre(int id) {
    const QVariantList r = js(QStringLiteral(R"(
        (function () {
            var items = document.querySelectorAll('.zmenu-item');
            for (var i = 0; i < items.length; i++) {
                if (/\?id=%1$/.test(items[i].getAttribute('data-url'))) {
                    var r = items[i].getBoundingClientRect();
                    return [r.left + r.width / 2, r.top + r.height / 2, r.width];
                }
            }
            return [];
        })())")
                                  .arg(id))
                               .toList();
    if (r.size() != 3 || r[2].toDouble() <= 0) {
        return {};
    }
    return {int(r[0].toDouble()), int(r[1].toDouble())};
}

// One pointer step: "away" moves onto the content cell, a number onto that subject's item.
void LookTest::hover(const QString& step) {
    QWidget* target = view_->focusProxy();
    QVERIFY(target);
    const QPoint at = step == "away" ? QPoint(120, 400) : itemCentre(step.toInt());
    QVERIFY2(!at.isNull(), qPrintable("no visible item for subject " + step));
    QTest::mouseMove(target, at);
    QTest::qWait(350);  // past the page's open and close delays of 100 ms
    // On a busy machine the page's timers may run late: wait for the submenu the item opens,
    // which is built when it first opens, or for every submenu to close.
    if (step != "away") {
        const QString shows = QStringLiteral(
                                  "(function () { var e = document.querySelector("
                                  "'.zmenu-item[data-url$=\"?id=%1\"][data-submenu]');"
                                  "  var m = e && document.getElementById("
                                  "'zmenu-' + e.getAttribute('data-submenu'));"
                                  "  return !e || (!!m && getComputedStyle(m).display !== 'none');"
                                  "})()")
                                  .arg(step);
        QVERIFY2(waitFor([&] { return js(shows).toBool(); }),
                 qPrintable("subject " + step + " shows no submenu"));
    } else {
        // Away from the menu every submenu closes, once the page's close delay has run.
        QVERIFY2(waitFor([&] {
                     return js("Array.prototype.every.call(document.querySelectorAll('.zmenu-sub'),"
                               "  function (m) { return getComputedStyle(m).display === 'none'; })")
                         .toBool();
                 }),
                 "a submenu stays open with the pointer away from the menus");
    }
}

// A frame that has not been painted yet comes out as one flat colour.
static bool looksPainted(const QImage& shot) {
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7) {
        for (int x = 0; x < shot.width(); x += 7) {
            colours.insert(shot.pixel(x, y));
        }
    }
    return colours.size() > 20;
}

// The view paints some time after the page changed: wait for a painted frame that stays the same.
void LookTest::saveShot(const QString& name) {
    QImage shot;
    QImage previous;
    QDeadlineTimer deadline(kPatience);
    do {
        QTest::qWait(150);
        previous = shot;
        shot = view_->grab().toImage();
    } while ((!looksPainted(shot) || shot != previous) && !deadline.hasExpired());
    QVERIFY2(looksPainted(shot), qPrintable(name + " looks unpainted"));
    QVERIFY(shot.save(artifacts_ + "/" + name + ".png"));
}

// At load only the main menu is built, its arrows taken from the model. Hovering, depth first,
// every item that opens a submenu builds each one once, with the items the page defines for it.
void LookTest::startPageDrawsEachMenuWhenFirstOpened() {
    loadStart();
    expectNoErrors();
    const QMap<QString, QStringList> defined = definedMenus(
        QString::fromStdString(zarvel::text::decodeCp1256(readFile(dataCopy_ + "/Tirmand.html"))));
    QVERIFY(defined.contains("Main Menu"));
    QVERIFY2(defined.size() > 3, "the sample has no nested submenus to show");

    QJsonObject got = parseObject(js(kDrawnMenus));
    QCOMPARE(QStringList(got["menus"].toObject().keys()), QStringList{"Main Menu"});
    QCOMPARE(got["menus"].toObject()["Main Menu"].toVariant().toStringList(), defined["Main Menu"]);
    QVERIFY2(got["arrows"].toBool(), "an arrow is missing, or stands on an item without submenu");
    QCOMPARE(got["mainClass"].toString(), QString("zmenu zmenu-main"));
    QCOMPARE(got["mainShown"].toString(), QString("block"));
    QCOMPARE(got["mainWidth"].toInt(), 156);
    QVERIFY2(got["between"].toBool(), "the main menu is not between the menu header and footer");
    QVERIFY(js("!!document.getElementById('zmenu-layer')").toBool());

    hover("away");
    QStringList reached{"Main Menu"};
    std::function<void(const QString&)> visit = [&](const QString& menu) {
        for (const QString& item : defined[menu]) {
            const QString sub = item.section('>', 1);
            if (sub.isEmpty() || reached.contains(sub) || QTest::currentTestFailed()) {
                continue;
            }
            reached << sub;
            hover(item.section('>', 0, 0).section('=', 1));
            visit(sub);
        }
    };
    visit("Main Menu");
    hover("away");
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(reached.size() > 3, "no nested submenu was reached");

    got = parseObject(js(kDrawnMenus));
    const QJsonObject menus = got["menus"].toObject();
    reached.sort();
    QCOMPARE(QStringList(menus.keys()), reached);
    for (const QString& name : reached) {
        QCOMPARE(menus[name].toVariant().toStringList(), defined[name]);
    }
    QCOMPARE(got["notHidden"].toVariant().toStringList(), QStringList{});
    QCOMPARE(got["loose"].toInt(), 0);
    QVERIFY2(got["arrows"].toBool(), "an arrow is missing, or stands on an item without submenu");
    expectNoErrors();
}

// Subjects of the sample: 10 has children 11 (with children 14, 15), 12 (with children) and 13;
// 30 has children; 50 has none.
void LookTest::hoverOpensSubmenusToTheLeft_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("open");

    QTest::newRow("item with children opens its submenu")
        << QStringList{"10"} << QStringList{"subMenu10"};
    QTest::newRow("item without children opens nothing") << QStringList{"50"} << QStringList{};
    QTest::newRow("nested submenu keeps its parents open")
        << QStringList{"10", "11"} << QStringList{"subMenu10", "subMenu11"};
    QTest::newRow("deepest item keeps the whole chain")
        << QStringList{"10", "11", "14"} << QStringList{"subMenu10", "subMenu11"};
    QTest::newRow("sibling with children swaps the nested submenu")
        << QStringList{"10", "11", "12"} << QStringList{"subMenu10", "subMenu12"};
    QTest::newRow("sibling without children closes the nested one")
        << QStringList{"10", "11", "13"} << QStringList{"subMenu10"};
    QTest::newRow("other main item closes every submenu")
        << QStringList{"10", "11", "50"} << QStringList{};
    QTest::newRow("another parent swaps the submenu")
        << QStringList{"10", "30"} << QStringList{"subMenu30"};
    QTest::newRow("leaving the menus closes them")
        << QStringList{"10", "11", "away"} << QStringList{};
    QTest::newRow("coming back from a submenu keeps it")
        << QStringList{"10", "11", "10"} << QStringList{"subMenu10"};
}

void LookTest::hoverOpensSubmenusToTheLeft() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, open);
    loadStart();
    hover("away");
    for (const QString& step : steps) {
        hover(step);
    }
    // Each open submenu hangs to the left of the item that opened it, by the page's offsets
    // (_subOffsetLeft=-2 overlaps the item by 2 px, _subOffsetTop=2 lowers it by 2 px).
    const QString state = R"(
        (function () {
            var open = [], misplaced = [];
            Array.prototype.forEach.call(document.querySelectorAll('.zmenu-sub'), function (m) {
                if (getComputedStyle(m).display === 'none') return;
                var name = m.getAttribute('data-menu');
                open.push(name);
                var opener = document.querySelector(
                    '.zmenu-item.zmenu-on[data-submenu="' + name + '"]');
                var r = m.getBoundingClientRect();
                var o = opener && opener.getBoundingClientRect();
                if (!o || Math.abs(r.right - (o.left + 2)) > 1 || Math.abs(r.top - (o.top + 2)) > 1)
                    misplaced.push(name);
            });
            return JSON.stringify({open: open.sort(), misplaced: misplaced});
        })())";
    open.sort();
    QStringList shown;
    waitFor([&] {
        shown = parseObject(js(state))["open"].toVariant().toStringList();
        return shown == open;
    });
    QCOMPARE(shown, open);
    expectNoErrors();
    QCOMPARE(parseObject(js(state))["misplaced"].toVariant().toStringList(), QStringList{});
}

void LookTest::clickFollowsTheItemUrl_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("id");

    QTest::newRow("main item without children") << QStringList{} << 50;
    QTest::newRow("main item with children") << QStringList{} << 10;
    QTest::newRow("item of a nested submenu") << QStringList{"10", "11"} << 14;
}

void LookTest::clickFollowsTheItemUrl() {
    QFETCH(QStringList, path);
    QFETCH(int, id);
    loadStart();
    hover("away");
    for (const QString& step : path) {
        hover(step);
    }
    const QPoint at = itemCentre(id);
    QVERIFY(!at.isNull());
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    QTest::mouseMove(view_->focusProxy(), at);
    QTest::mouseClick(view_->focusProxy(), Qt::LeftButton, {}, at);
    QVERIFY(loaded.wait(20000));
    const QString suffix = QStringLiteral("?id=%1").arg(id);
    QVERIFY2(page_->url().toString().endsWith(suffix), qPrintable(page_->url().toString()));
    // On the page it led to, that item is marked as the page shown once its menu is built.
    hover("away");
    for (const QString& step : path) {
        hover(step);
    }
    QString marked;
    waitFor([&] {
        marked = js("(function () { var e = document.querySelector('.zmenu-item.zmenu-page');"
                    "  return e ? e.getAttribute('data-url') : ''; })()")
                     .toString();
        return marked.endsWith(suffix);
    });
    QVERIFY2(marked.endsWith(suffix), qPrintable(marked));
    expectNoErrors();
}

// The four kinds of page, filled with what zarvel-cli builds for them; each leaves a screenshot.
void LookTest::contentPagesShowRightToLeft_data() {
    QTest::addColumn<QStringList>("args");

    // A question and a search phrase out of the home page's list of the newest questions.
    static const QRegularExpression questionRe(R"re(href="(\?id=\d+\?showId=\d+)">([^<]+)<)re");
    const QRegularExpressionMatch question = questionRe.match(home_.content);
    QVERIFY2(question.hasMatch(), "the home page lists no question");
    QMap<QString, int> firstWords;
    for (auto it = questionRe.globalMatch(home_.content); it.hasNext();) {
        ++firstWords[it.next().captured(2).section(' ', 0, 0)];
    }
    QString phrase;
    for (auto it = firstWords.begin(); it != firstWords.end(); ++it) {
        if (it.key().size() >= 2 && (phrase.isEmpty() || it.value() > firstWords[phrase])) {
            phrase = it.key();
        }
    }

    QTest::newRow("home") << QStringList{};
    QTest::newRow("subject") << QStringList{"?id=10"};
    QTest::newRow("question") << QStringList{question.captured(1)};
    QTest::newRow("search") << QStringList{"--search", phrase};
}

void LookTest::contentPagesShowRightToLeft() {
    QFETCH(QStringList, args);
    const Rendered page = render(args);
    QVERIFY(!page.address.isEmpty());
    QVERIFY2(!page.content.isEmpty(), "zarvel-cli filled no page_content");
    load(QUrl(page.address));
    fill(page);
    const QJsonObject got = parseObject(js(R"(
        (function () {
            var cell = document.getElementById('page_content');
            var broken = Array.prototype.filter.call(document.images, function (i) {
                return !i.naturalWidth;
            }).map(function (i) { return i.getAttribute('src'); });
            return JSON.stringify({dir: getComputedStyle(cell).direction, broken: broken,
                                   persian: /[\u0600-\u06FF]/.test(cell.textContent)});
        })())"));
    expectNoErrors();
    QCOMPARE(got["dir"].toString(), QString("rtl"));
    QVERIFY(got["persian"].toBool());
    QCOMPARE(got["broken"].toVariant().toStringList(), QStringList{});
    saveShot(QStringLiteral("page-%1").arg(QTest::currentDataTag()));
}

void LookTest::menuOpenOnTheStartPage() {
    loadStart();
    fill(home_);
    hover("10");
    hover("11");
    saveShot("page-home-menu-open");
    expectNoErrors();
}

void LookTest::titlesAreDrawnAsTheyAreStored() {
    loadHandMade(handMadeSubjects());
    expectNoErrors();
    const QJsonObject drawn = parseObject(js(kDrawnMenus));
    const QJsonObject menus = drawn["menus"].toObject();
    QCOMPARE(menus["Main Menu"].toVariant().toStringList(),
             (QStringList{"?id=1>subMenu1", "?id=2"}));
    // The orphan's submenu is in the model, but nothing opens it, so it is never built.
    QVERIFY(js("zmenu.menus.subMenu40._items.length === 1").toBool());
    QVERIFY(!menus.contains("subMenu40"));
    QCOMPARE(drawn["notHidden"].toVariant().toStringList(), QStringList{});

    hover("2");  // the long title: its tooltip shows it whole
    const QJsonObject got = parseObject(js(R"(
        (function () {
            var e = document.querySelectorAll('#zmenu-Main\\ Menu .zmenu-item')[1];
            var t = e.querySelector('.zmenu-text');
            return JSON.stringify({text: t.textContent, tooltip: e.title,
                                   cut: t.scrollWidth > t.clientWidth, height: e.offsetHeight});
        })())"));
    const QString title = QStringLiteral(
        "پرسش‌های \"کوتاه\" و بلند درباره‌ی موضوعات "
        "گوناگون "
        "\\ "
        "آزمایشی");
    QCOMPARE(got["text"].toString(), title + QStringLiteral("ي"));  // the hidden letter stays
    QVERIFY(got["cut"].toBool());
    QCOMPARE(got["tooltip"].toString(), title);
    QCOMPARE(got["height"].toInt(), 28);  // as high as the item pictures
    hover("1");
    hover("11");
    saveShot("hand-made-menu-open");
    expectNoErrors();
}

// A large menu page loads with only the main menu built. Hovering down to the sixth level, across
// to a sibling and back builds the submenus on the way, each once, and shows exactly the chain
// hovered, beside its openers and inside the view.
void LookTest::largeMenuBuildsOnlyWhatIsOpened() {
    const std::vector<Subject> subjects = largeSubjects();
    loadHandMade(subjects);
    expectNoErrors();
    const QMap<QString, QStringList> defined = handMadeMenus();
    QCOMPARE(defined.size(), 1 + 1500);  // the main menu and every subject above the last level

    QJsonObject got = parseObject(js(kDrawnMenus));
    QCOMPARE(QStringList(got["menus"].toObject().keys()), QStringList{"Main Menu"});
    QCOMPARE(got["menus"].toObject()["Main Menu"].toVariant().toStringList(), defined["Main Menu"]);
    QVERIFY(got["arrows"].toBool());
    QCOMPARE(js("document.getElementById('zmenu-layer').children.length").toInt(), 0);

    // The first child of the first child, and so on: subject 1 down to a subject with none.
    QStringList path{"1"};
    while (!childrenOf(subjects, path.last().toInt()).isEmpty()) {
        path << childrenOf(subjects, path.last().toInt()).first();
    }
    QCOMPARE(path.size(), 6);
    const QString sibling = childrenOf(subjects, 1)[1];
    auto menusOf = [](const QStringList& ids) {
        QStringList names;
        for (const QString& id : ids) {
            names << "subMenu" + id;
        }
        return names;
    };
    struct Step {
        QString hover;
        QStringList open;
    };
    std::vector<Step> steps;
    for (int i = 0; i < path.size(); ++i) {
        steps.push_back({path[i], menusOf(path.mid(0, std::min<qsizetype>(i + 1, 5)))});
    }
    steps.push_back({sibling, menusOf({"1", sibling})});
    steps.push_back({path[1], menusOf({"1", path[1]})});
    steps.push_back({"away", {}});

    const QString state = R"(
        (function () {
            var built = [], open = [], misplaced = [];
            var view = document.body;
            Array.prototype.forEach.call(document.querySelectorAll('.zmenu-sub'), function (m) {
                var name = m.getAttribute('data-menu');
                built.push(name);
                if (getComputedStyle(m).display === 'none') return;
                open.push(name);
                var opener = document.querySelector(
                    '.zmenu-item.zmenu-on[data-submenu="' + name + '"]');
                var r = m.getBoundingClientRect();
                var o = opener && opener.getBoundingClientRect();
                var beside = o && (Math.abs(r.right - (o.left + 2)) <= 1 ||
                                   Math.abs(r.left - (o.right - 2)) <= 1);
                if (!beside || r.left < 0 || r.top < 0 || r.right > view.clientWidth ||
                    r.bottom > view.clientHeight)
                    misplaced.push(name);
            });
            return JSON.stringify({built: built.sort(), open: open.sort(), misplaced: misplaced});
        })())";
    // The submenus built since the last call; each gets a mark that a rebuild would lose.
    const QString fresh = R"(
        Array.prototype.filter.call(document.querySelectorAll('.zmenu-sub'), function (m) {
            var seen = m.zlookSeen;
            m.zlookSeen = true;
            return !seen;
        }).map(function (m) { return m.getAttribute('data-menu'); }).sort())";
    QStringList built;
    hover("away");
    for (const Step& step : steps) {
        hover(step.hover);
        QStringList open = step.open;
        open.sort();
        QStringList shown;
        waitFor([&] {
            got = parseObject(js(state));
            shown = got["open"].toVariant().toStringList();
            return shown == open;
        });
        QCOMPARE(shown, open);
        QStringList opened;
        for (const QString& name : open) {
            if (!built.contains(name)) {
                opened << name;
                built << name;
            }
        }
        built.sort();
        QCOMPARE(js(fresh).toStringList(), opened);
        QCOMPARE(got["built"].toVariant().toStringList(), built);
        QCOMPARE(got["misplaced"].toVariant().toStringList(), QStringList{});
    }

    got = parseObject(js(kDrawnMenus));
    const QJsonObject menus = got["menus"].toObject();
    QCOMPARE(menus.size(), 1 + built.size());
    for (const QString& name : built) {
        QCOMPARE(menus[name].toVariant().toStringList(), defined[name]);
    }
    QCOMPARE(got["notHidden"].toVariant().toStringList(), QStringList{});
    expectNoErrors();
}

void LookTest::emptySubjectTableGivesAnEmptyMainMenu() {
    loadHandMade({});
    expectNoErrors();
    QCOMPARE(js("document.querySelectorAll('.zmenu').length").toInt(), 1);
    QCOMPARE(js("document.getElementById('zmenu-Main Menu').children.length").toInt(), 0);
    QVERIFY(js("!!document.getElementById('page_content') && !!document.getElementById('google')")
                .toBool());
    hover("away");
    expectNoErrors();
}

void LookTest::submenusStayInsideTheView_data() {
    QTest::addColumn<int>("children");
    QTest::addColumn<bool>("scrolls");

    // The opening item is the ninth, near the middle of the 505 px high view.
    QTest::newRow("would reach below the view: moved up") << 15 << false;
    QTest::newRow("higher than the view: scrolls") << 25 << true;
}

void LookTest::submenusStayInsideTheView() {
    QFETCH(int, children);
    QFETCH(bool, scrolls);
    std::vector<Subject> subjects;
    for (int i = 1; i <= 8; ++i) {
        subjects.push_back({i, 0, "موضوع " + std::to_string(i)});
    }
    subjects.push_back({9, 0, "فهرست بلند"});
    for (int i = 1; i <= children; ++i) {
        subjects.push_back({900 + i, 9, "زیرموضوع " + std::to_string(i)});
    }
    loadHandMade(subjects);
    hover("away");
    hover("9");
    const QJsonObject got = parseObject(js(R"(
        (function () {
            var m = document.getElementById('zmenu-subMenu9').getBoundingClientRect();
            var o = document.querySelector('[data-submenu="subMenu9"]').getBoundingClientRect();
            var el = document.getElementById('zmenu-subMenu9');
            return JSON.stringify({top: m.top, bottom: m.bottom, view: document.body.clientHeight,
                                   beside: Math.abs(m.right - (o.left + 2)) <= 1,
                                   scrolls: el.scrollHeight > el.clientHeight});
        })())"));
    expectNoErrors();
    QVERIFY(got["top"].toDouble() >= 0);
    QVERIFY(got["bottom"].toDouble() <= got["view"].toDouble());
    QVERIFY2(got["beside"].toBool(), QJsonDocument(got).toJson().constData());
    QCOMPARE(got["scrolls"].toBool(), scrolls);
}

void LookTest::itemStringsAreSplitAtPairEnds_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("showmenu");

    QTest::newRow("generator item with submenu")
        << "showmenu=subMenu5;text=a&#1740;b;url=/x/mTemp.html?id=5;"
        << "a&#1740;b"
        << "/x/mTemp.html?id=5"
        << "subMenu5";
    QTest::newRow("references ending in ; stay in the text")
        << "text=&quot;x&quot; &#92; y&amp;z;url=u?id=1;"
        << "&quot;x&quot; &#92; y&amp;z"
        << "u?id=1"
        << "";
    QTest::newRow("hidden letter with its own ; inside")
        << "text=t<font style='color:white;font-size:0px;'>&#1610;</font>;url=u;"
        << "t<font style='color:white;font-size:0px;'>&#1610;</font>"
        << "u"
        << "";
    QTest::newRow("a url= inside the text is not the url") << "text=a&quot;url=b;url=/p?id=3;"
                                                           << "a&quot;url=b"
                                                           << "/p?id=3"
                                                           << "";
    QTest::newRow("no closing ;") << "text=x;url=y"
                                  << "x"
                                  << "y"
                                  << "";
    QTest::newRow("empty string") << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("unknown names stay in the value") << "text=a;color=red;url=b;"
                                                     << "a;color=red"
                                                     << "b"
                                                     << "";
}

void LookTest::itemStringsAreSplitAtPairEnds() {
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, showmenu);
    ensureLibrary();
    const QJsonObject got =
        QJsonDocument::fromJson(
            js("JSON.stringify(zmenu.parseItem(" +
               QString::fromUtf8(QJsonDocument(QJsonArray{item}).toJson(QJsonDocument::Compact))
                   .mid(1)
                   .chopped(1) +
               "))")
                .toString()
                .toUtf8())
            .object();
    QCOMPARE(got["text"].toString(), text);
    QCOMPARE(got["url"].toString(), url);
    QCOMPARE(got["showmenu"].toString(), showmenu);
}

void LookTest::pagesAskForTahomaAndGetNotoFonts_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("other");  // an installed font that must measure differently

    const QString persian =
        QStringLiteral("گنجینه پرسش‌ها و پاسخ‌ها ۱۲۳");
    const QString latin = QStringLiteral("Zarvel reader, page 12 of 40");
    QTest::newRow("Tahoma, Persian") << "Tahoma" << 400 << persian << "Noto Sans Arabic"
                                     << "Noto Naskh Arabic";
    QTest::newRow("Tahoma, Persian bold") << "Tahoma" << 700 << persian << "Noto Sans Arabic"
                                          << "Noto Naskh Arabic";
    QTest::newRow("Tahoma, Latin") << "Tahoma" << 400 << latin << "Noto Sans"
                                   << "DejaVu Sans";
    QTest::newRow("tahoma in lower case") << "tahoma" << 400 << persian << "Noto Sans Arabic"
                                          << "Noto Naskh Arabic";
    QTest::newRow("Verdana, Persian") << "Verdana" << 400 << persian << "Noto Sans Arabic"
                                      << "Noto Naskh Arabic";
    QTest::newRow("Arial, Persian bold") << "Arial" << 700 << persian << "Noto Sans Arabic"
                                         << "Noto Naskh Arabic";
    QTest::newRow("Arial, Latin bold") << "Arial" << 700 << latin << "Noto Sans"
                                       << "DejaVu Sans";
}

void LookTest::pagesAskForTahomaAndGetNotoFonts() {
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, sample);
    QFETCH(QString, installed);
    QFETCH(QString, other);
    ensureLibrary();
    const QString args =
        QString::fromUtf8(QJsonDocument(QJsonArray{family, weight, sample, installed, other})
                              .toJson(QJsonDocument::Compact));
    const QVariantList widths = js(R"(
        (function (family, weight, sample, installed, other) {
            function width(f) {
                var s = document.createElement('span');
                s.style.cssText = 'position:absolute;white-space:nowrap;font-size:40px;font-weight:' +
                                  weight + ';font-family:' + f;
                s.textContent = sample;
                document.body.appendChild(s);
                var w = s.getBoundingClientRect().width;
                s.remove();
                return w;
            }
            return [width(family), width('"' + installed + '"'), width('"' + other + '"')];
        }).apply(null, )" + args + ")")
                                    .toList();
    QCOMPARE(widths.size(), 3);
    QVERIFY2(qAbs(widths[1].toDouble() - widths[2].toDouble()) > 1,
             "the two installed fonts measure alike; is one missing?");
    QCOMPARE(widths[0].toDouble(), widths[1].toDouble());
}

void LookTest::picturesHaveTheSizesTheirPlacesNeed_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");

    // Pages: menu pieces are as wide as the items (156) and items are 28 high; the alphabet
    // cells are 22 x 20; the title bar is tall enough for its header line.
    const QString p = "data/images/";
    QTest::newRow("menu header") << p + "menu_header.jpg" << QSize(156, 34);
    QTest::newRow("menu footer") << p + "menu_footer.jpg" << QSize(156, 12);
    QTest::newRow("menu item") << p + "menu_bg.jpg" << QSize(156, 28);
    QTest::newRow("menu item, hovered") << p + "menu-over.jpg" << QSize(156, 28);
    QTest::newRow("submenu arrow") << p + "arrow.gif" << QSize(7, 9);
    QTest::newRow("alphabet cell") << p + "abcd.jpg" << QSize(22, 20);
    QTest::newRow("title bar, right") << p + "center-right.jpg" << QSize(10, 32);
    QTest::newRow("title bar, middle") << p + "center-back.jpg" << QSize(10, 32);
    QTest::newRow("title bar, left") << p + "center-left.jpg" << QSize(10, 32);
    QTest::newRow("subject folder") << p + "folder.gif" << QSize(16, 16);
    QTest::newRow("footer, left") << p + "footer_left.jpg" << QSize(16, 23);
    QTest::newRow("footer, right") << p + "footer_right.jpg" << QSize(16, 23);
    QTest::newRow("breadcrumb separator") << p + "sep.gif" << QSize(8, 10);
    // Windows: the places of the main window's controls.
    const QString w = "resources/pictures/";
    QTest::newRow("frame") << w + "frame.jpg" << QSize(905, 756);
    QTest::newRow("exit") << w + "exit.jpg" << QSize(25, 26);
    QTest::newRow("home") << w + "home.jpg" << QSize(25, 26);
    QTest::newRow("search") << w + "search.jpg" << QSize(19, 18);
    QTest::newRow("back") << w + "back.jpg" << QSize(20, 22);
    QTest::newRow("forward") << w + "forward.jpg" << QSize(20, 20);
    // Twice the size, for screens of high density.
    QTest::newRow("frame, twice") << w + "frame@2x.jpg" << QSize(1810, 1512);
    QTest::newRow("exit, twice") << w + "exit@2x.jpg" << QSize(50, 52);
    QTest::newRow("home, twice") << w + "home@2x.jpg" << QSize(50, 52);
    QTest::newRow("search, twice") << w + "search@2x.jpg" << QSize(38, 36);
    QTest::newRow("back, twice") << w + "back@2x.jpg" << QSize(40, 44);
    QTest::newRow("forward, twice") << w + "forward@2x.jpg" << QSize(40, 40);
    QTest::newRow("splash") << w + "splash.jpg" << QSize(571, 492);
    QTest::newRow("icon") << w + "zarvel.png" << QSize(256, 256);
}

void LookTest::picturesHaveTheSizesTheirPlacesNeed() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QString root = sourceDir_;
    const QImage image(root + "/" + file);
    QVERIFY2(!image.isNull(), qPrintable(file + " cannot be read"));
    QCOMPARE(image.size(), size);
}

// The buttons are drawn over the frame where they sit; their corners show the frame through.
void LookTest::buttonsBlendWithTheFrame_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("frameFile");

    const struct {
        const char* name;
        QPoint place;
    } buttons[] = {{"exit", {824, 129}},
                   {"home", {794, 118}},
                   {"search", {523, 152}},
                   {"back", {2, 156}},
                   {"forward", {24, 165}}};
    for (const auto& b : buttons) {
        const QString name = QLatin1String(b.name);
        QTest::newRow(b.name) << name + ".jpg" << b.place << "frame.jpg";
        QTest::newRow(qPrintable(name + ", twice"))
            << name + "@2x.jpg" << b.place * 2 << "frame@2x.jpg";
    }
}

void LookTest::buttonsBlendWithTheFrame() {
    QFETCH(QString, file);
    QFETCH(QPoint, place);
    QFETCH(QString, frameFile);
    const QString dir = sourceDir_ + "/resources/pictures/";
    const QImage frame(dir + frameFile);
    const QImage button(dir + file);
    QVERIFY(!frame.isNull() && !button.isNull());
    const int w = button.width() - 1;
    const int h = button.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        const QColor a = button.pixelColor(corner);
        const QColor b = frame.pixelColor(place + corner);
        const int diff =
            qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        QVERIFY2(diff < 40,
                 qPrintable(QStringLiteral("%1 corner %2,%3 differs from the frame by %4")
                                .arg(file)
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(diff)));
    }
}

// Every control of the main window sits where the frame is light and plain (the label is
// transparent, green text), at the places the window itself takes them from; a mock of the
// window with the home page goes to the artifacts.
void LookTest::controlsSitOnPlainLightPlaces() {
    const QString dir = sourceDir_ + "/resources/pictures/";
    const QImage frame = QImage(dir + "frame.jpg").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), app::kDesignedClientSize);

    const auto at = [](const char* name) { return app::controlPlace(name).designed; };
    QWidget window;
    window.setFixedSize(app::kDesignedClientSize);
    auto picture = [&](const QString& file, const QRect& place) {
        auto* label = new QLabel(&window);
        label->setPixmap(QPixmap(dir + file));
        label->setGeometry(place);
    };
    picture("frame.jpg", at("header_image"));
    picture("exit.jpg", at("JvImage1"));
    picture("home.jpg", at("JvImage2"));
    picture("search.jpg", at("searchBtn"));
    picture("back.jpg", at("JvImage3"));
    picture("forward.jpg", at("JvImage4"));
    auto* label = new QLabel(QStringLiteral("جستجوي دقيق"), &window);
    label->setStyleSheet("color: green; font-size: 12px; background: transparent;");
    label->setLayoutDirection(Qt::RightToLeft);
    label->setGeometry(at("Label2"));
    auto* what = new QLineEdit(QStringLiteral("نماز"), &window);
    what->setLayoutDirection(Qt::RightToLeft);
    what->setGeometry(at("what_txt"));
    auto* where = new QComboBox(&window);
    where->addItem(QStringLiteral("همه موضوعات"));
    where->setLayoutDirection(Qt::RightToLeft);
    where->setGeometry(at("where_cmb2"));
    auto* exact = new QCheckBox(&window);
    exact->setLayoutDirection(Qt::RightToLeft);
    exact->setGeometry(at("exact_chbox"));
    loadStart();
    fill(home_);
    saveShot("page-home-for-window");
    auto* browser = new QLabel(&window);
    browser->setPixmap(QPixmap(artifacts_ + "/page-home-for-window.png"));
    browser->setGeometry(at("WebBrowser1"));
    QVERIFY(window.grab().save(artifacts_ + "/window.png"));

    // Every shown control of the table but the frame itself; the hidden id list has no look.
    int checked = 0;
    for (const app::ControlPlace& p : app::controlPlaces()) {
        if (p.name == "header_image" || p.name == "whereId_cmb") continue;
        ++checked;
        double sum = 0;
        double squares = 0;
        int n = 0;
        // The frame may outline a place along its edge; inside it stays plain.
        const QRect inside = p.designed.adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const double v = qGray(frame.pixel(x, y));
                sum += v;
                squares += v * v;
                ++n;
            }
        }
        const double mean = sum / n;
        const double spread = std::sqrt(qMax(0.0, squares / n - mean * mean));
        QVERIFY2(mean > 200 && spread < 8,
                 qPrintable(QStringLiteral("%1: the frame under it has mean %2, spread %3")
                                .arg(QLatin1String(p.name.data(), p.name.size()))
                                .arg(mean)
                                .arg(spread)));
    }
    QCOMPARE(checked, 10);
}

// The frame stretches by repeating one column and the rows behind the browser: they must be
// plain, or the grown window would show a smear where the frame has a picture.
void LookTest::frameStretchesWhereItIsPlain() {
    const QImage frame =
        QImage(sourceDir_ + "/resources/pictures/frame.jpg").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!frame.isNull());
    const auto differs = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    };
    // The column that repeats looks like its neighbours on every row: the frame has nothing
    // there that its repetition would smear.
    const int c = app::kFrameStretchColumn;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = c - 15; x <= c + 15; x += 5) {
            QVERIFY2(differs(frame.pixel(c, y), frame.pixel(x, y)) < 24,
                     qPrintable(
                         QStringLiteral("row %1: column %2 differs from %3").arg(y).arg(c).arg(x)));
        }
    }
    // So does the footer's second column.
    const int f = app::kFooterStretchColumn;
    for (int y = app::kFrameStretchRows.bottom() + 1; y < frame.height(); ++y) {
        for (int x = f - 15; x <= f + 15; x += 5) {
            QVERIFY2(differs(frame.pixel(f, y), frame.pixel(x, y)) < 24,
                     qPrintable(QStringLiteral("footer row %1: column %2 differs from %3")
                                    .arg(y)
                                    .arg(f)
                                    .arg(x)));
        }
    }
    // The rows that stretch are one row repeated, the browser's outline included, so that a
    // taller window draws them alike.
    const QRect rows = app::kFrameStretchRows;
    QCOMPARE(rows.top(), app::controlPlace("WebBrowser1").designed.top());
    QCOMPARE(rows.bottom(), app::controlPlace("WebBrowser1").designed.bottom());
    const int middle = rows.center().y();
    for (int y = rows.top() + 1; y < rows.bottom(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            QVERIFY2(differs(frame.pixel(x, y), frame.pixel(x, middle)) < 24,
                     qPrintable(QStringLiteral("row %1 differs from row %2 at column %3")
                                    .arg(y)
                                    .arg(middle)
                                    .arg(x)));
        }
    }
}

int main(int argc, char** argv) {
    // Qt WebEngine's sandbox refuses to run as root; only then is it switched off.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    LookTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "look_test.moc"
