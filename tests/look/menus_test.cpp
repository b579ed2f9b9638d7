// The menu script library in a real Qt WebEngine view: drawing the subject menus, opening and
// closing the submenus under the pointer, following an item. Most checks run on the real start
// page that zarvel-cli writes for a copy of the sample data folder; a hand-made menu page covers
// titles and trees that the sample does not have.

#include <functional>
#include <string>
#include <vector>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/core/cp1256.h"
#include "tests/look/look_fixture.h"
#include "tests/look/menu_page.h"
#include "tests/support/qt/event_waits.h"

using namespace zarvel::look;
using zarvel::qt_test::waitUntil;

namespace {

// A folder as the pages name it: absolute, "/" separators, unsafe characters percent-encoded.
std::string pagePath(const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded(QUrl::RemoveScheme).toStdString();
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

class MenusTest : public QObject, private LookFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpView(); }

    void startPageDrawsEachMenuWhenFirstOpened();
    void hoverOpensSubmenusToTheLeft_data();
    void hoverOpensSubmenusToTheLeft();
    void clickFollowsTheItemUrl_data();
    void clickFollowsTheItemUrl();
    void menuOpenOnTheStartPage();

    void titlesAreDrawnAsTheyAreStored();
    void largeMenuBuildsOnlyWhatIsOpened();
    void emptySubjectTableGivesAnEmptyMainMenu();
    void submenusStayInsideTheView_data();
    void submenusStayInsideTheView();
    void itemStringsAreSplitAtPairEnds_data();
    void itemStringsAreSplitAtPairEnds();

private:
    void loadHandMade(const std::vector<Subject>& subjects);
    QMap<QString, QStringList> handMadeMenus();
    QPoint itemCentre(int id);
    void hover(const QString& step);
};

void MenusTest::loadHandMade(const std::vector<Subject>& subjects) {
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

QMap<QString, QStringList> MenusTest::handMadeMenus() {
    return definedMenus(QString::fromStdString(
        zarvel::text::decodeCp1256(readFile(temp_.filePath("hand-made.html")))));
}

QPoint MenusTest::itemCentre(int id) {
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

// One pointer step: "away" moves onto the content cell, a number onto that subject's item. The
// step is done once the page's timers have acted on it: away from the menus every submenu has
// closed; on an item, the item is lit, the menus above it stay open, its own submenu (if it has
// one) is open and nothing else is.
void MenusTest::hover(const QString& step) {
    QWidget* target = view_->focusProxy();
    QVERIFY(target);
    const QPoint at = step == "away" ? QPoint(120, 400) : itemCentre(step.toInt());
    QVERIFY2(!at.isNull(), qPrintable("no visible item for subject " + step));
    QTest::mouseMove(target, at);
    if (step != "away") {
        const QString settled = QStringLiteral(R"(
            (function () {
                var shown = function (m) { return !!m && getComputedStyle(m).display !== 'none'; };
                var e = document.querySelector('.zmenu-item[data-url$="?id=%1"]');
                if (!e || !e.classList.contains('zmenu-on')) return false;
                var depth = 0;
                for (var m = e.closest('.zmenu'); m && m.classList.contains('zmenu-sub');) {
                    if (!shown(m)) return false;
                    ++depth;
                    var opener = document.querySelector(
                        '.zmenu-item[data-submenu="' + m.getAttribute('data-menu') + '"]');
                    m = opener && opener.closest('.zmenu');
                }
                var sub = e.getAttribute('data-submenu');
                if (sub && !shown(document.getElementById('zmenu-' + sub))) return false;
                var open = Array.prototype.filter.call(document.querySelectorAll('.zmenu-sub'),
                                                       shown);
                return open.length === depth + (sub ? 1 : 0);
            })())")
                                    .arg(step);
        QVERIFY2(waitUntil([&] { return js(settled).toBool(); }, kPatience),
                 qPrintable("the menus never settled on subject " + step));
    } else {
        QVERIFY2(waitUntil(
                     [&] {
                         return js("Array.prototype.every.call(document.querySelectorAll("
                                   "'.zmenu-sub'), function (m) {"
                                   "  return getComputedStyle(m).display === 'none'; })")
                             .toBool();
                     },
                     kPatience),
                 "a submenu stays open with the pointer away from the menus");
    }
}

// At load only the main menu is built, its arrows taken from the model. Hovering, depth first,
// every item that opens a submenu builds each one once, with the items the page defines for it.
void MenusTest::startPageDrawsEachMenuWhenFirstOpened() {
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
void MenusTest::hoverOpensSubmenusToTheLeft_data() {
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

void MenusTest::hoverOpensSubmenusToTheLeft() {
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
    waitUntil(
        [&] {
            shown = parseObject(js(state))["open"].toVariant().toStringList();
            return shown == open;
        },
        kPatience);
    QCOMPARE(shown, open);
    expectNoErrors();
    QCOMPARE(parseObject(js(state))["misplaced"].toVariant().toStringList(), QStringList{});
}

void MenusTest::clickFollowsTheItemUrl_data() {
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("id");

    QTest::newRow("main item without children") << QStringList{} << 50;
    QTest::newRow("main item with children") << QStringList{} << 10;
    QTest::newRow("item of a nested submenu") << QStringList{"10", "11"} << 14;
}

void MenusTest::clickFollowsTheItemUrl() {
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
    waitUntil(
        [&] {
            marked = js("(function () { var e = document.querySelector('.zmenu-item.zmenu-page');"
                        "  return e ? e.getAttribute('data-url') : ''; })()")
                         .toString();
            return marked.endsWith(suffix);
        },
        kPatience);
    QVERIFY2(marked.endsWith(suffix), qPrintable(marked));
    expectNoErrors();
}

void MenusTest::menuOpenOnTheStartPage() {
    loadStart();
    fill(home_);
    hover("10");
    hover("11");
    saveShot("page-home-menu-open");
    expectNoErrors();
}

void MenusTest::titlesAreDrawnAsTheyAreStored() {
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
void MenusTest::largeMenuBuildsOnlyWhatIsOpened() {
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
        waitUntil(
            [&] {
                got = parseObject(js(state));
                shown = got["open"].toVariant().toStringList();
                return shown == open;
            },
            kPatience);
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

void MenusTest::emptySubjectTableGivesAnEmptyMainMenu() {
    loadHandMade({});
    expectNoErrors();
    QCOMPARE(js("document.querySelectorAll('.zmenu').length").toInt(), 1);
    QCOMPARE(js("document.getElementById('zmenu-Main Menu').children.length").toInt(), 0);
    QVERIFY(js("!!document.getElementById('page_content') && !!document.getElementById('google')")
                .toBool());
    hover("away");
    expectNoErrors();
}

void MenusTest::submenusStayInsideTheView_data() {
    QTest::addColumn<int>("children");
    QTest::addColumn<bool>("scrolls");

    // The opening item is the ninth, near the middle of the 505 px high view.
    QTest::newRow("would reach below the view: moved up") << 15 << false;
    QTest::newRow("higher than the view: scrolls") << 25 << true;
}

void MenusTest::submenusStayInsideTheView() {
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

void MenusTest::itemStringsAreSplitAtPairEnds_data() {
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

void MenusTest::itemStringsAreSplitAtPairEnds() {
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

ZARVEL_LOOK_MAIN(MenusTest)

#include "menus_test.moc"
