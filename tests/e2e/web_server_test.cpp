// The web edition in a real browser (Qt WebEngine as the client): the reader's journey through
// the served pages, and two clients at once.

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/engine/reader.h"
#include "server/http_server.h"
#include "server/site.h"
#include "tests/e2e/reader_harness.h"
#include "tests/support/qt/page_waits.h"
#include "tests/support/qt/recording_page.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

namespace fs = std::filesystem;

// The bundled data folder served on a free port of 127.0.0.1.
class Served {
public:
    Served() {
        const fs::path root = folder_.path().toStdString();
        fs::copy(ZARVEL_SAMPLE_DATA, root / "data", fs::copy_options::recursive);
        engine::Reader::Options o;
        o.dataFolder = root / "data";
        o.cacheFolder = root / "cache";
        o.startPageFolder = root / "pages";
        site_ = std::make_unique<server::Site>(o, server::Site::Options{});
        http_ = std::make_unique<server::HttpServer>(
            [this](const server::HttpRequest& r) { return site_->answer(r); }, "127.0.0.1", 0,
            server::HttpServer::Limits{});
        thread_ = std::thread([this] { http_->run(4); });
    }
    ~Served() {
        http_->stop();
        thread_.join();
    }
    QString url(const QString& target) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(http_->port()).arg(target);
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<server::Site> site_;
    std::unique_ptr<server::HttpServer> http_;
    std::thread thread_;
};

// One reader's browser, with a profile of its own.
struct Client {
    QWebEngineProfile profile;
    // A refused script or style shows in its console.
    qt_test::RecordingPage* page = nullptr;
    QWebEngineView view;
    // Counts finished loads, failed ones too, so a test must still check the address or the
    // content.
    int loads = 0;

    explicit Client(const QString& name, QSize size = {1000, 800}) : profile(name) {
        page = new qt_test::RecordingPage(&profile, &view);
        view.setPage(page);
        QObject::connect(&view, &QWebEngineView::loadFinished, [this](bool) { ++loads; });
        view.resize(size);
        view.show();
    }

    QVariant js(const QString& script) { return qt_test::runScript(*page, script); }
    QString text(const QString& selector) {
        return js(QStringLiteral("(function(){var e=document.querySelector('%1');"
                                 "return e ? e.textContent : '(none)';})()")
                      .arg(selector))
            .toString();
    }
    QString address() { return view.url().toString(QUrl::FullyEncoded); }

    // Runs the action (a click) and waits for the page it opens.
    bool follow(const QString& script) {
        const int before = loads;
        js(script);
        return waitUntil([&] { return loads > before; });
    }
    bool open(const QString& url) {
        const int before = loads;
        view.setUrl(QUrl(url));
        return waitUntil([&] { return loads > before; });
    }
    // The middle of the element, brought into view; nothing when there is none.
    std::optional<QPoint> centreOf(const QString& selector) {
        const QVariantList rect =
            js(QStringLiteral("(function(){var e=document.querySelector('%1'); if(!e) return [];"
                              "e.scrollIntoView({block:'center'}); var r=e.getBoundingClientRect();"
                              "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                   .arg(selector))
                .toList();
        if (rect.size() != 2) return std::nullopt;
        return QPoint(static_cast<int>(rect[0].toDouble()), static_cast<int>(rect[1].toDouble()));
    }
    QWidget* target() { return view.focusProxy() ? view.focusProxy() : &view; }

    // A click of the mouse on the element, as a person makes it (the browser's own back then
    // counts the page as visited).
    bool clickLink(const QString& selector) {
        const std::optional<QPoint> at = centreOf(selector);
        if (!at) return false;
        const int before = loads;
        QTest::mouseClick(target(), Qt::LeftButton, {}, *at);
        return waitUntil([&] { return loads > before; });
    }
    // A finger's tap on the element: a touch, no pointer that could hover first.
    bool tap(const QString& selector) {
        static QPointingDevice* finger = QTest::createTouchDevice();
        const std::optional<QPoint> at = centreOf(selector);
        if (!at) return false;
        QTest::touchEvent(target(), finger).press(0, *at);
        QTest::touchEvent(target(), finger).release(0, *at);
        return true;
    }
    // A tap on a link, and the page it opens.
    bool tapLink(const QString& selector) {
        const int before = loads;
        return tap(selector) && waitUntil([&] { return loads > before; });
    }

    // What a reader on this screen could not use: a page wider than the screen, text on a plain
    // ground in too little contrast (under 4.5:1, 3:1 for large text; text on a picture is
    // left to the eye), and on a phone, text under 14 px and controls or links of the
    // navigation under 44 px (a check box counts with its label; links inside an answer's text
    // are part of its lines).
    QString unusable(bool phone) {
        const QVariant found = js(qt_test::callScript(QStringLiteral(R"js(
            var phone = arguments[0], out = ['checked'];
            var de = document.documentElement;
            if (de.scrollWidth > de.clientWidth)
                out.push('scrolls sideways: ' + de.scrollWidth + ' > ' + de.clientWidth);
            function rgba(text) {
                var v = (text.match(/[\d.]+/g) || [0, 0, 0, 0]).map(Number);
                return v.length < 4 ? v.concat([1]) : v;
            }
            function over(top, under) {
                return [0, 1, 2].map(function (k) {
                    return top[k] * top[3] + under[k] * (1 - top[3]);
                }).concat([1]);
            }
            // The plain colour behind an element, or null where a picture is behind it.
            function ground(e) {
                var layers = [];
                for (var a = e; a; a = a.parentElement) {
                    var style = getComputedStyle(a);
                    if (style.backgroundImage !== 'none') return null;
                    var c = rgba(style.backgroundColor);
                    if (c[3] > 0) layers.push(c);
                    if (c[3] >= 1) break;
                }
                return layers.reduceRight(function (under, c) { return over(c, under); },
                                          [255, 255, 255, 1]);
            }
            function luminance(c) {
                var v = c.slice(0, 3).map(function (x) {
                    x /= 255;
                    return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4);
                });
                return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
            }
            var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (var n = walk.nextNode(); n; n = walk.nextNode()) {
                var e = n.parentElement;
                var text = n.textContent.trim();
                if (!text || !e.getClientRects().length) continue;
                var style = getComputedStyle(e);
                if (style.visibility === 'hidden') continue;
                var size = parseFloat(style.fontSize);
                if (phone && size < 14) out.push(size + ' px: ' + text.slice(0, 40));
                var back = ground(e);
                if (!back) continue;
                var fore = luminance(over(rgba(style.color), back)), behind = luminance(back);
                var ratio = (Math.max(fore, behind) + 0.05) / (Math.min(fore, behind) + 0.05);
                var large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
                if (ratio < (large ? 3 : 4.5))
                    out.push('contrast ' + ratio.toFixed(2) + ': ' + text.slice(0, 40));
            }
            if (!phone) return out.join(' | ');
            document.querySelectorAll('a[href], button, input, select').forEach(function (e) {
                if (e.id === 'skip-link' || e.closest('td.Answer')) return;
                var r = e.getBoundingClientRect();
                if (!r.width || !r.height) return;
                if (e.type === 'checkbox') {
                    var label = document.querySelector('label[for="' + e.id + '"]');
                    var l = label ? label.getBoundingClientRect() : {height: 0};
                    if (l.height < 44) out.push('check box label ' + l.height);
                    return;
                }
                if (r.width < 44 || r.height < 44)
                    out.push(Math.round(r.width) + 'x' + Math.round(r.height) + ': ' +
                             (e.id || e.getAttribute('href') || e.textContent.trim()));
            });
            return out.join(' | ');
        )js"),
                                                      {phone}));
        const QString problems = found.toString();
        if (!problems.startsWith(QStringLiteral("checked"))) return QStringLiteral("(not checked)");
        return problems.mid(10);
    }
};

const QString kPhrase = QStringLiteral("شماره");
// The narrowest screen with the window's layout: its frame, the page's margins, a scroll bar.
constexpr int kWideLayout = 930;

}  // namespace

class WebServerTest : public QObject {
    Q_OBJECT

private slots:
    void aReadersJourneyThroughTheServedPages_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(390, 844);
        QTest::newRow("phone on its side") << QSize(844, 390);
        QTest::newRow("desktop") << QSize(1366, 768);
    }

    // On a phone the reader taps: the menu's tree, its branches, the pages. On a desktop the
    // menu opens as the window's does.
    void aReadersJourneyThroughTheServedPages() {
        QFETCH(QSize, size);
        const bool phone = size.width() < kWideLayout;
        const QString shots = artifactsFolder() + (phone ? "/web-phone-" : "/web-desktop-");
        Served served;
        Client c(QStringLiteral("first"), size);
        // A page just loaded may not have its style and layout yet on a busy machine: what is
        // unusable must stay so for a while to count.
        const auto usable = [&] {
            QString problems;
            const bool ok = waitUntil(
                [&] {
                    problems = c.unusable(phone);
                    return problems.isEmpty();
                },
                std::chrono::seconds(10));
            if (!ok) qWarning("%s: %s", qPrintable(c.address()), qPrintable(problems));
            return ok;
        };
        const auto go = [&](const QString& selector) {
            return phone ? c.tapLink(selector) : c.clickLink(selector);
        };

        // Home: the latest questions, the chrome above.
        QVERIFY(c.open(served.url(QStringLiteral("/"))));
        QVERIFY(c.text(QStringLiteral("#page_content")).contains(QStringLiteral("آخرين سوالات")));
        QCOMPARE(c.js(QStringLiteral("document.compatMode")).toString(),
                 QStringLiteral("CSS1Compat"));
        QCOMPARE(c.js(QStringLiteral("getComputedStyle(document.body).direction")).toString(),
                 QStringLiteral("rtl"));
        QCOMPARE(c.js(QStringLiteral("document.characterSet")).toString(), QStringLiteral("UTF-8"));
        QVERIFY(c.js(QStringLiteral("document.title")).toString() == QStringLiteral("Velmora"));
        QVERIFY(usable());
        // The page's policy lets a tool on the page read robots.txt, as search tools do.
        c.js(
            QStringLiteral("fetch('robots.txt').then(function (r) { window.robots = r.status; },"
                           " function (e) { window.robots = String(e); })"));
        QVERIFY(waitUntil([&] { return !c.js(QStringLiteral("window.robots")).isNull(); }));
        QCOMPARE(c.js(QStringLiteral("window.robots")).toInt(), 200);
        qt_test::grabSettled(c.view).save(shots + QStringLiteral("home.png"));

        if (phone) {
            // The menu behind its button; the desktop's menu is not drawn in the way.
            QVERIFY(!c.js(QStringLiteral("!!document.querySelector('#zarvel-menu .zmenu-main')"
                                         " && document.querySelector('.zmenu-main').offsetHeight"))
                         .toBool());
            QVERIFY(c.tap(QStringLiteral("#menu-button")));
            QVERIFY(waitUntil([&] {
                return c.js(QStringLiteral("document.querySelectorAll('#menu-tree .ztree-link')"
                                           ".length"))
                           .toInt() > 0;
            }));
            QCOMPARE(c.js(QStringLiteral("document.getElementById('menu-button')"
                                         ".getAttribute('aria-expanded')"))
                         .toString(),
                     QStringLiteral("true"));
            QVERIFY(usable());
            // A branch opens by a tap on its button, and shows the subjects below it.
            const QString branch =
                QStringLiteral("#menu-tree .ztree-link[href$=\"?id=10\"] + .ztree-toggle");
            QVERIFY(c.tap(branch));
            QVERIFY(waitUntil([&] {
                return c
                    .js(QStringLiteral("(function(){var l=document.querySelector("
                                       "'#menu-tree .ztree .ztree .ztree-link[href$=\"?id=11\"]');"
                                       "return !!l && l.offsetHeight > 0;})()"))
                    .toBool();
            }));
            QCOMPARE(c.js(QStringLiteral("document.querySelector('%1').getAttribute("
                                         "'aria-expanded')")
                              .arg(branch))
                         .toString(),
                     QStringLiteral("true"));
            QVERIFY(usable());
            qt_test::grabSettled(c.view).save(shots + QStringLiteral("menu.png"));
            QVERIFY(c.tapLink(QStringLiteral("#menu-tree .ztree-link[href$=\"?id=10\"]")));
        } else {
            // The menu drawn by its scripts, in its column.
            const bool drawn = waitUntil([&] {
                return c.js(QStringLiteral(
                                "document.querySelectorAll('.zmenu-main .zmenu-item').length"))
                           .toInt() > 0;
            });
            QVERIFY2(drawn, qPrintable(c.page->texts().join(QStringLiteral("\n"))));
            QVERIFY(c.js(QStringLiteral("document.getElementById('menu-button').offsetHeight"))
                        .toInt() == 0);
            QVERIFY(
                c.follow(QStringLiteral("document.querySelector('.zmenu-main "
                                        ".zmenu-item[data-url$=\"?id=10\"]').click()")));
        }
        // A subject from the menu.
        QVERIFY(c.address().endsWith(QStringLiteral("/?id=10")));
        QVERIFY(c.text(QStringLiteral("#page_content"))
                    .contains(QStringLiteral("سخت‌افزار")));
        QVERIFY(usable());

        // A subject of three pages, and its strip.
        QVERIFY(c.open(served.url(QStringLiteral("/?id=17"))));
        QVERIFY(usable());
        qt_test::grabSettled(c.view).save(shots + QStringLiteral("subject.png"));
        QVERIFY(go(QStringLiteral("#google a[href$=\"?id=17?page=2\"]")));
        QVERIFY(c.address().endsWith(QStringLiteral("/?id=17?page=2")));
        QCOMPARE(c.text(QStringLiteral("#google font[color=red]")), QStringLiteral("2"));

        // A letter of the bar.
        QVERIFY(go(QStringLiteral("#page_content a.abcd[href$=\"?id=2?alphabet=1\"]")));
        QVERIFY(c.address().endsWith(QStringLiteral("/?id=2?alphabet=1")));
        QVERIFY(usable());

        // The search form, in a scope, exact on.
        c.js(QStringLiteral("document.getElementById('what_txt').value = '%1';"
                            "document.getElementById('where_cmb2').value = '10';"
                            "document.getElementById('exact_chbox').checked = true;")
                 .arg(kPhrase));
        QVERIFY(phone ? c.tapLink(QStringLiteral("#searchBtn"))
                      : c.follow(QStringLiteral("document.getElementById('searchBtn').click()")));
        QVERIFY(c.address().contains(QStringLiteral("phrase=")));
        QVERIFY(c.address().contains(QStringLiteral("scope=10")));
        QVERIFY(c.address().contains(QStringLiteral("exact=1")));
        QVERIFY(c.text(QStringLiteral("#page_content")).contains(QStringLiteral("جستجوي عبارت")));
        QCOMPARE(c.js(QStringLiteral("document.getElementById('what_txt').value")).toString(),
                 kPhrase);
        QVERIFY(usable());
        qt_test::grabSettled(c.view).save(shots + QStringLiteral("results.png"));

        // Page 2 of the results: the address says everything.
        QVERIFY(go(QStringLiteral("#google a[href*=\"?id=-1?page=2\"]")));
        const QString page2 = c.address();
        QVERIFY(page2.contains(QStringLiteral("?id=-1?page=2?phrase=")));
        QVERIFY(c.text(QStringLiteral("#page_content")).contains(QStringLiteral("2 از")));

        // A question of it, and its back link.
        QVERIFY(go(QStringLiteral("#page_content a[href*=\"showId=\"]")));
        const QString question = c.address();
        QVERIFY(question.contains(QStringLiteral("backPage=2")));
        QVERIFY(c.text(QStringLiteral(".Answer")) != QStringLiteral("(none)"));
        QVERIFY(usable());
        QVERIFY(go(QStringLiteral("#page_content a[href*=\"?id=-1?page=2\"]")));
        QCOMPARE(c.address(), page2);
        QVERIFY(c.text(QStringLiteral("#page_content")).contains(QStringLiteral("جستجوي عبارت")));

        // The browser's own back.
        const int before = c.loads;
        c.view.back();
        QVERIFY(waitUntil([&] { return c.loads > before; }));
        QCOMPARE(c.address(), question);
        QVERIFY(waitUntil(
            [&] { return c.text(QStringLiteral(".Answer")) != QStringLiteral("(none)"); }));
        qt_test::grabSettled(c.view).save(shots + QStringLiteral("question.png"));

        // Nothing the pages asked for was refused.
        for (const QString& m : c.page->texts()) {
            QVERIFY2(!m.contains(QStringLiteral("Content Security Policy")), qPrintable(m));
        }
    }

    void aTapOpensTheWideMenusSubmenuBeforeItsLink_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("tablet") << QSize(1366, 768);
        QTest::newRow("large phone on its side") << QSize(932, 430);
    }

    // A tablet, or a large phone turned on its side, shows the wide layout: a finger has no hover,
    // so a first tap on a subject with subjects below opens them, and a tap on one of those, or on
    // a subject without, goes there.
    void aTapOpensTheWideMenusSubmenuBeforeItsLink() {
        QFETCH(QSize, size);
        Served served;
        Client c(QStringLiteral("tablet"), size);
        QVERIFY(c.open(served.url(QStringLiteral("/"))));
        const QString item = QStringLiteral(".zmenu-main .zmenu-item[data-url$=\"?id=10\"]");
        QVERIFY(waitUntil([&] {
            return c.js(QStringLiteral("!!document.querySelector('%1')").arg(item)).toBool();
        }));
        const QString home = c.address();
        QVERIFY(c.tap(item));
        const QString sub = QStringLiteral("#zmenu-subMenu10.zmenu-open");
        QVERIFY(waitUntil([&] {
            return c.js(QStringLiteral("!!document.querySelector('%1')").arg(sub)).toBool();
        }));
        pump(300ms);
        QCOMPARE(c.address(), home);
        // A level further down the same way, then a subject without subjects below.
        QVERIFY(c.tap(sub + QStringLiteral(" .zmenu-item[data-url$=\"?id=11\"]")));
        QVERIFY(waitUntil([&] {
            return c.js(QStringLiteral("!!document.querySelector('#zmenu-subMenu11.zmenu-open')"))
                .toBool();
        }));
        QCOMPARE(c.address(), home);
        QVERIFY(c.tapLink(sub + QStringLiteral(" .zmenu-item[data-url$=\"?id=13\"]")));
        QVERIFY(c.address().endsWith(QStringLiteral("/?id=13")));
        // A tap beside the menu closes it; a top subject without subjects below goes at once.
        QVERIFY(c.tap(item));
        QVERIFY(waitUntil([&] {
            return c.js(QStringLiteral("!!document.querySelector('%1')").arg(sub)).toBool();
        }));
        QVERIFY(c.tap(QStringLiteral("#page_content")));
        QVERIFY(waitUntil([&] {
            return !c.js(QStringLiteral("!!document.querySelector('%1')").arg(sub)).toBool();
        }));
        QVERIFY(c.tapLink(QStringLiteral(".zmenu-main .zmenu-item[data-url$=\"?id=50\"]")));
        QVERIFY(c.address().endsWith(QStringLiteral("/?id=50")));
    }

    // On a phone the tree opens down to the subject of the page it is opened on, that
    // subject marked; on a letter's page, whose "id=" is the letter's, it opens closed.
    void thePhonesTreeOpensOnThePagesSubject() {
        Served served;
        Client c(QStringLiteral("phone"), QSize(390, 844));
        const QString shown = QStringLiteral(
            "(function(){var l=document.querySelector('#menu-tree .ztree-link[href$=\"?id=17\"]');"
            "return l && l.offsetHeight > 0 ? l.getAttribute('aria-current') : 'hidden';})()");
        struct Case {
            QString target, mark;
            int open;  // branches open
        };
        for (const Case& k :
             {Case{QStringLiteral("/?id=17?page=2"), QStringLiteral("location"), 2},
              Case{QStringLiteral("/?id=17"), QStringLiteral("page"), 2},
              Case{QStringLiteral("/?id=17?alphabet=1"), QStringLiteral("hidden"), 0}}) {
            QVERIFY(c.open(served.url(k.target)));
            QVERIFY(c.tap(QStringLiteral("#menu-button")));
            QVERIFY(waitUntil([&] {
                return c.js(QStringLiteral("document.querySelectorAll('#menu-tree .ztree-link')"
                                           ".length"))
                           .toInt() > 0;
            }));
            QCOMPARE(c.js(shown).toString(), k.mark);
            QCOMPARE(c.js(QStringLiteral("document.querySelectorAll('#menu-tree "
                                         ".ztree-toggle[aria-expanded=\"true\"]').length"))
                         .toInt(),
                     k.open);
        }
    }

    // Narrower than the window's frame, the page turns to the layout of its own rather than
    // scroll sideways; from there up it is the window's, which then fits.
    void theLayoutTurnsWhereTheWindowsFrameNoLongerFits() {
        Served served;
        Client c(QStringLiteral("widths"));
        QVERIFY(c.open(served.url(QStringLiteral("/?id=17"))));
        for (const int width : {320, 700, 844, kWideLayout - 1, kWideLayout, 1024}) {
            c.view.resize(width, 700);
            const bool narrow = width < kWideLayout;
            QVERIFY2(waitUntil([&] {
                         return c.js(QStringLiteral("innerWidth")).toInt() == width &&
                                c.js(QStringLiteral("document.getElementById('menu-button')"
                                                    ".offsetHeight > 0"))
                                        .toBool() == narrow;
                     }),
                     qPrintable(QString::number(width)));
            QCOMPARE(c.js(QStringLiteral("document.documentElement.scrollWidth")).toInt(),
                     c.js(QStringLiteral("document.documentElement.clientWidth")).toInt());
        }
    }

    void twoClientsAtOnceSeeEachTheirOwnPages() {
        Served served;
        Client a(QStringLiteral("a"));
        Client b(QStringLiteral("b"));
        // Both counts are taken and both loads started before any waiting, so the requests can
        // overlap at the server.
        const int aBefore = a.loads, bBefore = b.loads;
        a.view.setUrl(QUrl(served.url(QStringLiteral("/?id=17?page=3"))));
        // This address joins its parts with an ampersand, as a form does; QUrl encodes the Persian
        // phrase.
        b.view.setUrl(QUrl(served.url(QStringLiteral("/?phrase=%1&scope=-1").arg(kPhrase))));
        QVERIFY(waitUntil([&] { return a.loads > aBefore && b.loads > bBefore; }));
        QVERIFY(!a.text(QStringLiteral("#page_content")).contains(QStringLiteral("جستجوي عبارت")));
        QCOMPARE(a.text(QStringLiteral("#google font[color=red]")), QStringLiteral("3"));
        QVERIFY(b.text(QStringLiteral("#page_content")).contains(QStringLiteral("جستجوي عبارت")));
        // A search state shared between clients would put b's phrase into a's form.
        QCOMPARE(a.js(QStringLiteral("document.getElementById('what_txt').value")).toString(),
                 QString());
        QCOMPARE(b.js(QStringLiteral("document.getElementById('what_txt').value")).toString(),
                 kPhrase);
    }
};

ZARVEL_E2E_MAIN(WebServerTest)

#include "web_server_test.moc"
