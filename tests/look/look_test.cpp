// The look of the pages in a real Qt WebEngine view: the menu script library drawing and opening
// the subject menus, the pictures of pages and windows, and the fonts that stand in for Tahoma.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <string>

#include "cp1256.h"
#include "menu_page.h"

using zarvel::look::Subject;

namespace {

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

// A folder as the pages name it: absolute, "/" separators, ending in "/", unsafe characters
// percent-encoded.
std::string pagePath(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded(QUrl::RemoveScheme).toStdString();
}

// The subject tree of the hand-made page. Titles carry what real ones do: letters outside
// Windows-1256 (they become character references), a double quote, a backslash, a long title.
const std::vector<Subject>& sampleSubjects() {
    static const std::vector<Subject> subjects = {
        {1, 0, "احکام"},
        {2, 0, "اعتقادات"},
        {3, 0,
         "پرسش‌های \"کوتاه\" و بلند درباره‌ی موضوعات گوناگون "
         "\\ "
         "آزمایشی"},
        {11, 1, "نماز"},
        {12, 1, "روزه"},
        {111, 11, "نماز جمعه"},
        {31, 3, "زیرموضوع"},
        // A subject whose parent is missing: its submenu is defined but never opened.
        {40, 99, "بی‌پدر"},
        {41, 40, "فرزند"},
    };
    return subjects;
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void mainMenuHoldsTheTopLevelSubjects();
    void submenusHoldTheChildrenAndStayHidden();
    void hoverOpensSubmenusToTheLeft_data();
    void hoverOpensSubmenusToTheLeft();
    void clickFollowsTheItemUrl_data();
    void clickFollowsTheItemUrl();
    void itemStringsAreSplitAtPairEnds_data();
    void itemStringsAreSplitAtPairEnds();
    void emptySubjectTableGivesAnEmptyMainMenu();
    void pagesAskForTahomaAndGetNotoFonts_data();
    void pagesAskForTahomaAndGetNotoFonts();
    void picturesHaveTheSizesTheirPlacesNeed_data();
    void picturesHaveTheSizesTheirPlacesNeed();
    void screenshots();

private:
    void loadSubjects(const std::vector<Subject>& subjects);
    void loadPage(const QString& path);
    QVariant js(const QString& script);
    QPoint itemCentre(int id);
    void hover(const QString& step);
    void saveShot(const QString& name);

    QString dataDir_;
    QString templateDir_;
    QString artifacts_;
    QTemporaryDir temp_;
    std::unique_ptr<QWebEngineView> view_;
    RecordingPage* page_ = nullptr;
};

void LookTest::initTestCase() {
    QVERIFY(temp_.isValid());
    dataDir_ = envPath("ZARVEL_DATA_DIR");
    templateDir_ = envPath("ZARVEL_TEMPLATE_DIR");
    artifacts_ = envPath("ZARVEL_LOOK_ARTIFACTS");
    QVERIFY(QDir().mkpath(artifacts_));

    view_ = std::make_unique<QWebEngineView>();
    page_ = new RecordingPage(view_.get());
    view_->setPage(page_);
    view_->resize(899, 505);  // the browser's place in the main window
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void LookTest::init() {
    loadSubjects(sampleSubjects());
}

void LookTest::loadSubjects(const std::vector<Subject>& subjects) {
    const QString index = temp_.filePath("mTemp.html");
    const std::string page = zarvel::look::buildMenuPage(
        readFile(templateDir_ + "/head.html"), readFile(templateDir_ + "/tail.html"), subjects,
        pagePath(dataDir_ + "/"), pagePath(index));
    QFile out(index);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string bytes = zarvel::text::encodeCp1256(page);
    QCOMPARE(out.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    out.close();
    loadPage(index);
}

void LookTest::loadPage(const QString& path) {
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    page_->errors.clear();
    page_->load(QUrl::fromLocalFile(path));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    // Fonts come from a style sheet that the menu script links in; wait for them.
    QTRY_VERIFY_WITH_TIMEOUT(js("document.fonts.status === 'loaded'").toBool(), 10000);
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
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) {
        qWarning("script timed out: %s", qPrintable(script.left(200)));
    }
    return result;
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

void LookTest::saveShot(const QString& name) {
    QImage shot;
    QTRY_VERIFY2_WITH_TIMEOUT(looksPainted(shot = view_->grab().toImage()),
                              qPrintable(name + " looks unpainted"), 10000);
    QVERIFY(shot.save(artifacts_ + "/" + name + ".png"));
}

void LookTest::mainMenuHoldsTheTopLevelSubjects() {
    const QJsonDocument got = QJsonDocument::fromJson(js(R"(
        (function () {
            var main = document.getElementById('zmenu-Main Menu');
            var loose = Array.prototype.filter.call(document.querySelectorAll('.zmenu-item'),
                function (e) { return !e.closest('.zmenu-sub') && e.closest('.zmenu') !== main; });
            var header = document.querySelector('img[src$="menu_header.jpg"]').getBoundingClientRect();
            var footer = document.querySelector('img[src$="menu_footer.jpg"]').getBoundingClientRect();
            var box = main.getBoundingClientRect();
            var items = Array.prototype.map.call(main.querySelectorAll('.zmenu-item'), function (e) {
                return {url: e.getAttribute('data-url').replace(/^.*\?/, '?'),
                        submenu: e.getAttribute('data-submenu') || '',
                        arrow: !!e.querySelector('img.zmenu-arrow'),
                        dir: getComputedStyle(e.querySelector('.zmenu-text')).direction,
                        text: e.querySelector('.zmenu-text').textContent};
            });
            return JSON.stringify({
                mainClass: main.className, shown: getComputedStyle(main).display,
                width: box.width, between: box.top >= header.bottom && box.bottom <= footer.top,
                loose: loose.length, items: items});
        })())")
                                                          .toString()
                                                          .toUtf8());
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
    QCOMPARE(got["mainClass"].toString(), QString("zmenu zmenu-main"));
    QCOMPARE(got["shown"].toString(), QString("block"));
    QCOMPARE(got["width"].toInt(), 156);
    QVERIFY2(got["between"].toBool(), "the main menu is not between the menu header and footer");
    QCOMPARE(got["loose"].toInt(), 0);

    struct Expected {
        const char* url;
        const char* submenu;
        QString text;
    };
    const Expected expected[] = {
        {"?id=1", "subMenu1", QStringLiteral("احکام")},
        {"?id=2", "", QStringLiteral("اعتقادات")},
        {"?id=3", "subMenu3",
         QStringLiteral("پرسش‌های \"کوتاه\" و بلند درباره‌ی موضوعات گوناگون "
                        "\\ "
                        "آزمایشی")},
    };
    const QJsonArray items = got["items"].toArray();
    QCOMPARE(items.size(), 3);
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject it = items[i].toObject();
        QCOMPARE(it["url"].toString(), QString(expected[i].url));
        QCOMPARE(it["submenu"].toString(), QString(expected[i].submenu));
        QCOMPARE(it["arrow"].toBool(), *expected[i].submenu != '\0');
        QCOMPARE(it["dir"].toString(), QString("rtl"));
        // The hidden letter follows every title.
        QCOMPARE(it["text"].toString(), expected[i].text + QStringLiteral("ي"));
    }
}

void LookTest::submenusHoldTheChildrenAndStayHidden() {
    const QJsonObject got = QJsonDocument::fromJson(js(R"(
        (function () {
            var out = {};
            Array.prototype.forEach.call(document.querySelectorAll('.zmenu-sub'), function (m) {
                out[m.getAttribute('data-menu')] = {
                    id: m.id, display: getComputedStyle(m).display,
                    items: Array.prototype.map.call(m.querySelectorAll('.zmenu-item'), function (e) {
                        return e.getAttribute('data-url').replace(/^.*\?/, '?') +
                               (e.getAttribute('data-submenu') ? '>' + e.getAttribute('data-submenu') : '');
                    })};
            });
            return JSON.stringify(out);
        })())")
                                                        .toString()
                                                        .toUtf8())
                                .object();
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
    const QMap<QString, QStringList> expected = {
        {"subMenu1", {"?id=11>subMenu11", "?id=12"}},
        {"subMenu11", {"?id=111"}},
        {"subMenu3", {"?id=31"}},
        {"subMenu40", {"?id=41"}},
    };
    QCOMPARE(QStringList(got.keys()), QStringList(expected.keys()));
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QJsonObject menu = got[it.key()].toObject();
        QCOMPARE(menu["id"].toString(), "zmenu-" + it.key());
        QCOMPARE(menu["display"].toString(), QString("none"));
        QCOMPARE(menu["items"].toVariant().toStringList(), it.value());
    }
}

void LookTest::hoverOpensSubmenusToTheLeft_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("open");

    QTest::newRow("item with children opens its submenu")
        << QStringList{"1"} << QStringList{"subMenu1"};
    QTest::newRow("item without children opens nothing") << QStringList{"2"} << QStringList{};
    QTest::newRow("nested submenu keeps its parents open")
        << QStringList{"1", "11"} << QStringList{"subMenu1", "subMenu11"};
    QTest::newRow("deepest item keeps the whole chain")
        << QStringList{"1", "11", "111"} << QStringList{"subMenu1", "subMenu11"};
    QTest::newRow("sibling closes the other branch")
        << QStringList{"1", "11", "12"} << QStringList{"subMenu1"};
    QTest::newRow("other main item closes every submenu")
        << QStringList{"1", "11", "2"} << QStringList{};
    QTest::newRow("another parent swaps the submenu")
        << QStringList{"1", "3"} << QStringList{"subMenu3"};
    QTest::newRow("leaving the menus closes them")
        << QStringList{"1", "11", "away"} << QStringList{};
    QTest::newRow("coming back from a submenu keeps it")
        << QStringList{"1", "11", "1"} << QStringList{"subMenu1"};
}

void LookTest::hoverOpensSubmenusToTheLeft() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, open);
    hover("away");
    for (const QString& step : steps) {
        hover(step);
    }
    // Each open submenu hangs to the left of the item that opened it, by the page's offsets
    // (_subOffsetLeft=-2 overlaps the item by 2 px, _subOffsetTop=2 lowers it by 2 px).
    const QJsonObject got = QJsonDocument::fromJson(js(R"(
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
            return JSON.stringify({open: open, misplaced: misplaced});
        })())")
                                                        .toString()
                                                        .toUtf8())
                                .object();
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
    QStringList shown = got["open"].toVariant().toStringList();
    shown.sort();
    open.sort();
    QCOMPARE(shown, open);
    QCOMPARE(got["misplaced"].toVariant().toStringList(), QStringList{});
}

void LookTest::clickFollowsTheItemUrl_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("id");

    QTest::newRow("main item without children") << QStringList{} << 2;
    QTest::newRow("main item with children") << QStringList{} << 1;
    QTest::newRow("item of a nested submenu") << QStringList{"1", "11"} << 111;
}

void LookTest::clickFollowsTheItemUrl() {
    QFETCH(QStringList, path);
    QFETCH(int, id);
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
    // On the page it led to, that item is marked as the page shown.
    QTRY_COMPARE(js("(function () { var e = document.querySelector('.zmenu-item.zmenu-page');"
                    "  return e ? e.getAttribute('data-url') : ''; })()")
                     .toString()
                     .endsWith(suffix),
                 true);
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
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

void LookTest::emptySubjectTableGivesAnEmptyMainMenu() {
    loadSubjects({});
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
    QCOMPARE(js("document.querySelectorAll('.zmenu').length").toInt(), 1);
    QCOMPARE(js("document.getElementById('zmenu-Main Menu').children.length").toInt(), 0);
    QVERIFY(js("!!document.getElementById('page_content') && !!document.getElementById('google')")
                .toBool());
    hover("away");
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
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
    QTest::newRow("footer, left") << p + "footer_left.jpg" << QSize(16, 16);
    QTest::newRow("footer, right") << p + "footer_right.jpg" << QSize(16, 16);
    QTest::newRow("breadcrumb separator") << p + "sep.gif" << QSize(8, 10);
    // Windows: the places of the main window's controls.
    const QString w = "resources/pictures/";
    QTest::newRow("frame") << w + "frame.jpg" << QSize(905, 756);
    QTest::newRow("exit") << w + "exit.jpg" << QSize(25, 26);
    QTest::newRow("home") << w + "home.jpg" << QSize(25, 26);
    QTest::newRow("search") << w + "search.jpg" << QSize(19, 18);
    QTest::newRow("back") << w + "back.jpg" << QSize(20, 22);
    QTest::newRow("forward") << w + "forward.jpg" << QSize(20, 20);
    QTest::newRow("splash") << w + "splash.jpg" << QSize(571, 492);
    QTest::newRow("icon") << w + "zarvel.png" << QSize(256, 256);
}

void LookTest::picturesHaveTheSizesTheirPlacesNeed() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QString root = QFileInfo(dataDir_).dir().path();
    const QImage image(root + "/" + file);
    QVERIFY2(!image.isNull(), qPrintable(file + " cannot be read"));
    QCOMPARE(image.size(), size);
}

void LookTest::screenshots() {
    saveShot("menu-closed");
    hover("1");
    hover("11");
    saveShot("menu-open");
    hover("away");
    QVERIFY2(page_->errors.isEmpty(), qPrintable(page_->errors.join('\n')));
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
