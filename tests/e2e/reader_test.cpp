// The desktop reader in the real browser, driven as a person would: the window, the start page,
// links, history, search, the context menu and copy, bad links and links to other programs.

#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/image_button.h"
#include "app/window/persian_font.h"
#include "app/window/search_edit.h"
#include "browser/fill_cycle.h"
#include "page/start_page.h"
#include "search/search_command.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString linkIn(const char* cell, const char* hrefEnd) {
    return QStringLiteral("document.querySelector('#%1 a[href$=\"%2\"]')")
        .arg(QLatin1String(cell), QLatin1String(hrefEnd));
}

QString menuItem(const char* urlEnd) {
    return QStringLiteral("document.querySelector('.zmenu-main .zmenu-item[data-url$=\"%1\"]')")
        .arg(QLatin1String(urlEnd));
}

// The history as letters, one per entry, by the addresses given names.
QString historyLetters(ReaderHarness& h, const std::map<std::string, char>& names) {
    QString letters;
    for (const std::string& entry : h.state().historyUrls) {
        const auto it = names.find(entry);
        letters += it == names.end() ? QLatin1Char('?') : QLatin1Char(it->second);
    }
    return letters;
}

enum class Trigger { Enter, ShiftEnter, CtrlEnter, Button };

void typeInSearchBox(ReaderHarness& h, const QString& text) {
    auto& box = h.control<app::SearchEdit>("what_txt");
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    // Typed as a keyboard layout would: key events that carry their text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void runSearch(ReaderHarness& h, Trigger trigger) {
    auto& box = h.control<app::SearchEdit>("what_txt");
    switch (trigger) {
        case Trigger::Enter:
            QTest::keyClick(&box, Qt::Key_Return);
            break;
        case Trigger::ShiftEnter:
            QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
            break;
        case Trigger::CtrlEnter:
            QTest::keyClick(&box, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
            break;
        case Trigger::Button:
            h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>("searchBtn"));
            break;
    }
}

void chooseScope(ReaderHarness& h, int index) {
    auto& scope = h.control<QComboBox>("where_cmb2");
    scope.setFocus();
    while (scope.currentIndex() < index) QTest::keyClick(&scope, Qt::Key_Down);
}

void click(ReaderHarness& h, const char* button) {
    h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>(button));
}

}  // namespace

class ReaderTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(!app::programFailed(), "a failure reached the failure handler"); }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("rightToLeft");

        const auto row = [](const char* name, QRect geometry, bool shown, const char* hint,
                            bool rtl) {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry << shown
                                << QString::fromUtf8(hint) << rtl;
        };
        // The whole program is right to left; the places stay those of the design.
        row("header_image", {0, 0, 905, 756}, true, "", true);
        row("JvImage1", {824, 129, 25, 26}, true, "خروج از برنامه", true);
        row("JvImage2", {794, 118, 25, 26}, true, "صفحه اصلي", true);
        row("searchBtn", {523, 152, 19, 18}, true, "جستجو", true);
        row("Label2", {602, 173, 78, 14}, true, "", true);
        row("JvImage3", {2, 156, 20, 22}, true, "صفحه قبل", true);
        row("JvImage4", {24, 165, 20, 20}, true, "صفحه بعد", true);
        row("WebBrowser1", {2, 208, 899, 505}, true, "", true);
        row("what_txt", {524, 128, 172, 21}, true, "", true);
        row("whereId_cmb", {624, 99, 70, 22}, false, "", true);
        row("where_cmb2", {545, 150, 151, 22}, true, "", true);
        row("exact_chbox", {683, 172, 13, 17}, true, "", true);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(bool, shown);
        QFETCH(QString, hint);
        QFETCH(bool, rightToLeft);
        ReaderHarness h;
        QVERIFY(h.start());
        auto& control = h.control<QWidget>(name.toLatin1().constData());
        QCOMPARE(control.geometry(), geometry);
        QCOMPARE(control.isVisible(), shown);
        QCOMPARE(control.toolTip(), hint);
        QCOMPARE(control.layoutDirection() == Qt::RightToLeft, rightToLeft);
        if (qobject_cast<app::ImageButton*>(&control)) {
            QCOMPARE(control.cursor().shape(), Qt::PointingHandCursor);
            // Reached with Tab; a click leaves the focus where it was.
            QCOMPARE(control.focusPolicy(), Qt::TabFocus);
        }
    }

    // The task bar and the window switcher tell readers apart by the page and the collection.
    void windowTitleNamesThePageAndTheCollection() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString collection = QDir(h.folder().path()).dirName();
        struct Step {
            std::string parameters;
            QString page;
        };
        std::size_t entries = 1;
        for (const Step& step : {Step{"?id=17?showId=1077", QString()}, Step{"?id=17", QString()},
                                 Step{"?id=17?page=2", QString()},
                                 Step{"?id=2?alphabet=1", QStringLiteral("حرف ب")}}) {
            h.view().setUrl(QUrl(QString::fromStdString(h.pageAddress(step.parameters))));
            QVERIFY(h.waitForEntries(++entries));
            // What the page's own title bar or row says it is.
            const QString page =
                !step.page.isEmpty() ? step.page
                : step.parameters.find("showId") != std::string::npos
                    ? h.js(QStringLiteral("return document.querySelector('#page_content "
                                          "td[style*=\"font-weight:Bold\"]').innerText.trim();"))
                          .toString()
                    : h.js(QStringLiteral("var a = document.querySelectorAll('#page_content "
                                          "a.abcd[href*=\"?id=17\"]');"
                                          "return a[a.length - 1].innerText.trim();"))
                              .toString() +
                          (step.parameters.find("page=2") != std::string::npos
                               ? QStringLiteral("، صفحه 2 از 3")
                               : QString());
            QVERIFY(!page.isEmpty());
            QCOMPARE(h.form().windowTitle(),
                     page + QStringLiteral(" – ") + collection + QStringLiteral(" – Zarvel"));
        }
        typeInSearchBox(h, QStringLiteral("حافظه"));
        runSearch(h, Trigger::Enter);
        QVERIFY(h.waitForEntries(++entries));
        QCOMPARE(h.form().windowTitle(),
                 QStringLiteral("جستجوي حافظه – ") + collection + QStringLiteral(" – Zarvel"));
        click(h, "JvImage2");
        QVERIFY(h.waitForEntries(++entries));
        QCOMPARE(h.form().windowTitle(), collection + QStringLiteral(" – Zarvel"));
    }

    void window() {
        ReaderHarness h;
        QVERIFY(h.start());
        app::TmainForm& form = h.form();
        // The start page shows the latest questions: the collection's own page, named after
        // the folder that holds its data folder.
        QCOMPARE(form.windowTitle(),
                 QDir(h.folder().path()).dirName() + QStringLiteral(" – Zarvel"));
        QCOMPARE(form.size(), QSize(905, 756));
        // It can be resized and maximised, down to where the controls of the two sides meet.
        QCOMPARE(form.minimumSize(), QSize(640, 480));
        QVERIFY(form.maximumWidth() > 4000 && form.maximumHeight() > 4000);

        // Created in this order, which is also their order from back to front.
        QStringList order;
        for (QObject* child : form.children()) {
            if (qobject_cast<QWidget*>(child) && !qobject_cast<QMenu*>(child))
                order << child->objectName();
        }
        QCOMPARE(order, QStringList({"header_image", "JvImage1", "JvImage2", "searchBtn", "Label2",
                                     "JvImage3", "JvImage4", "WebBrowser1", "what_txt",
                                     "whereId_cmb", "where_cmb2", "exact_chbox", "suggestions",
                                     "findBar", "starBtn", "menuBtn"}));

        QCOMPARE(form.font().family(), app::persianFontFamily());
        QCOMPARE(form.font().pixelSize(), 12);
        QCOMPARE(h.control<QWidget>("what_txt").font().pixelSize(), 11);
        QCOMPARE(h.control<QLabel>("Label2").text(), QStringLiteral("جستجوي دقيق"));
        QCOMPARE(h.control<QLabel>("Label2").palette().color(QPalette::WindowText),
                 QColor(0, 128, 0));
        QVERIFY(!h.control<QCheckBox>("exact_chbox").isChecked());
        QVERIFY(h.control<QCheckBox>("exact_chbox").text().isEmpty());
        QVERIFY(!h.control<QComboBox>("where_cmb2").isEditable());

        // Tab moves on through the search controls and the image buttons to the browser.
        form.activateWindow();
        QVERIFY(waitUntil([&] { return form.isActiveWindow(); }));
        auto& box = h.control<QWidget>("what_txt");
        box.setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return box.hasFocus(); }));
        QStringList tabs;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            tabs << (focus && h.view().isAncestorOf(focus) ? QStringLiteral("WebBrowser1")
                     : focus                               ? focus->objectName()
                                                           : QString());
        }
        QCOMPARE(tabs,
                 QStringList({"where_cmb2", "exact_chbox", "JvImage1", "JvImage2", "searchBtn",
                              "JvImage3", "JvImage4", "starBtn", "menuBtn", "WebBrowser1"}));
        h.screenshot("window");
    }

    void startPageShowsLatestQuestions() {
        ReaderHarness h;
        QVERIFY(!QFile::exists(h.dataFolder() + "/Tirmand.html"));
        QVERIFY(h.start());
        const std::string start = h.pageAddress("");
        QCOMPARE(h.address(), start);
        QCOMPARE(h.state().historyUrls, std::vector<std::string>{start});
        QCOMPARE(h.state().historyIndex, 0);
        QVERIFY(h.shows("page_content", h.expectedPage(start, {}).content));
        QCOMPARE(h.js("return document.querySelectorAll('#page_content a[href*=\"showId=\"]')"
                      ".length;")
                     .toInt(),
                 10);
        QVERIFY(QFile::exists(h.dataFolder() + "/Tirmand.html"));

        // The two scope lists, side by side, with the first entry chosen.
        auto& titles = h.control<QComboBox>("where_cmb2");
        auto& ids = h.control<QComboBox>("whereId_cmb");
        const std::vector<page::ScopeEntry> entries =
            page::scopeEntries(h.reader().database(), h.reader().schema());
        QCOMPARE(titles.count(), static_cast<int>(entries.size()));
        QCOMPARE(ids.count(), titles.count());
        QCOMPARE(titles.itemText(0), QStringLiteral("همه گروه ها"));
        QCOMPARE(ids.itemText(0), QStringLiteral("-1"));
        for (int i = 0; i < titles.count(); ++i) {
            QCOMPARE(titles.itemText(i), u(entries[static_cast<std::size_t>(i)].title));
            QCOMPARE(ids.itemText(i), u(entries[static_cast<std::size_t>(i)].id));
        }
        QCOMPARE(titles.currentIndex(), 0);
        QCOMPARE(ids.currentIndex(), 0);
        h.screenshot("start-page");
    }

    void linksOpenTheirPages_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("to");
        QTest::newRow("menu item") << "" << menuItem("?id=50") << "?id=50";
        QTest::newRow("menu item with a submenu") << "" << menuItem("?id=10") << "?id=10";
        QTest::newRow("subject link") << "?id=10" << linkIn("page_content", "?id=12") << "?id=12";
        QTest::newRow("alphabet link")
            << "" << QStringLiteral("document.querySelector('#page_content a.abcd')")
            << "?id=1?alphabet=1";
        QTest::newRow("strip link")
            << "?id=17" << linkIn("google", "?id=17?page=2") << "?id=17?page=2";
        QTest::newRow("question link")
            << "?id=17" << linkIn("page_content", "?id=17?showId=1077") << "?id=17?showId=1077";
        QTest::newRow("breadcrumb link")
            << "?id=17" << linkIn("page_content", "?id=12") << "?id=12";
    }

    void linksOpenTheirPages() {
        QFETCH(QString, from);
        QFETCH(QString, element);
        QFETCH(QString, to);
        ReaderHarness h;
        QVERIFY(h.start());
        std::size_t entries = 1;
        if (!from.isEmpty()) {
            h.view().setUrl(QUrl(u(h.pageAddress(from.toStdString()))));
            QVERIFY(h.waitForEntries(++entries));
        }
        QVERIFY(h.clickElement(element));
        QVERIFY(h.waitForEntries(++entries));
        const std::string address = h.pageAddress(to.toStdString());
        QCOMPARE(h.address(), address);
        QCOMPARE(h.state().historyUrls.back(), address);
        const ReaderHarness::Expected expected = h.expectedPage(address, {});
        QVERIFY(h.shows("page_content", expected.content));
        QVERIFY(h.shows("google", expected.google));
        h.screenshot(QStringLiteral("link ") + QTest::currentDataTag());
    }

    void twoLoadsWithinTheDelayGiveOneFill() {
        ReaderHarness h(2000ms);
        QVERIFY(h.start());
        auto& timer = *h.form().findChild<QTimer*>("Timer1");
        QVERIFY(!timer.isActive());
        QCOMPARE(timer.interval(), 2000);
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
        const std::size_t entries = h.state().historyUrls.size();
        // Per completion: the count left before and after the window's handler, and the fills
        // so far. The page reports a finished load to loadFinished first, then to
        // loadingChanged, where the window's handler, connected before this one, runs.
        struct Seen {
            int before = -1;
            int after = -1;
            std::size_t fills = 0;
        };
        QList<Seen> seen;
        int before = -1;
        connect(h.view().page(), &QWebEnginePage::loadFinished, this,
                [&] { before = timer.isActive() ? timer.remainingTime() : -1; });
        connect(h.view().page(), &QWebEnginePage::loadingChanged, this,
                [&](const QWebEngineLoadingInfo& load) {
                    if (load.status() != QWebEngineLoadingInfo::LoadSucceededStatus) return;
                    seen << Seen{before, timer.isActive() ? timer.remainingTime() : -1,
                                 h.state().historyUrls.size() - entries};
                    // A link followed at once: the count has only just begun.
                    if (seen.size() == 1) {
                        QMetaObject::invokeMethod(
                            this, [&] { h.view().setUrl(QUrl(u(h.pageAddress("?id=10")))); },
                            Qt::QueuedConnection);
                    }
                });

        h.view().setUrl(QUrl(u(h.pageAddress("?id=50"))));
        QVERIFY(waitUntil([&] { return seen.size() == 2; }));
        QVERIFY(h.waitForEntries(entries + 1));
        QVERIFY(h.noFillFollows());
        QCOMPARE(seen.size(), 2);
        // The first completion started the count; the second load called it off as it began
        // (the first page's fill would have built the second page's content into it), and the
        // second completion started a count of its own.
        QCOMPARE(seen[0].before, -1);
        QVERIFY(seen[0].after > 0);
        QCOMPARE(seen[1].fills, std::size_t(0));
        QCOMPARE(seen[1].before, -1);
        QVERIFY(seen[1].after > 0);
        // One fill, of the second page.
        QVERIFY(!timer.isActive());
        const std::string shown = h.pageAddress("?id=10");
        QCOMPARE(h.state().historyUrls.back(), shown);
        QVERIFY(h.shows("page_content", h.expectedPage(shown, {}).content));
    }

    void historyFollowsTheWorkedSequence() {
        ReaderHarness h;
        QVERIFY(h.start());
        const std::string S = h.pageAddress(""), A = h.pageAddress("?id=10"),
                          B = h.pageAddress("?id=12"), C = h.pageAddress("?id=11");
        const std::map<std::string, char> names = {{S, 'S'}, {A, 'A'}, {B, 'B'}, {C, 'C'}};
        const auto expect = [&](const char* letters, int index, const std::string& shown) {
            QCOMPARE(historyLetters(h, names), QString::fromLatin1(letters));
            QCOMPARE(h.state().historyIndex, index);
            QCOMPARE(h.address(), shown);
        };
        const auto step = [&](auto act, std::size_t entries) {
            act();
            return h.waitForEntries(entries);
        };

        expect("S", 0, S);
        QVERIFY(step([&] { h.clickElement(menuItem("?id=10")); }, 2));
        expect("SA", 1, A);
        QVERIFY(step([&] { h.clickElement(linkIn("page_content", "?id=12")); }, 3));
        expect("SAB", 2, B);
        QVERIFY(step([&] { click(h, "JvImage3"); }, 4));
        expect("SABA", 1, A);
        QVERIFY(step([&] { click(h, "JvImage3"); }, 5));
        expect("SABAS", 0, S);
        click(h, "JvImage3");
        QVERIFY(h.noFillFollows());
        expect("SABAS", 0, S);
        QVERIFY(step([&] { click(h, "JvImage4"); }, 6));
        expect("SABASA", 1, A);
        QVERIFY(step([&] { click(h, "JvImage4"); }, 7));
        expect("SABASAB", 2, B);
        QVERIFY(step([&] { click(h, "JvImage4"); }, 8));
        expect("SABASABA", 3, A);
        QVERIFY(step([&] { h.clickElement(linkIn("page_content", "?id=11")); }, 9));
        expect("SABASABAC", 8, C);
        click(h, "JvImage4");
        QVERIFY(h.noFillFollows());
        expect("SABASABAC", 8, C);

        typeInSearchBox(h, QStringLiteral("حافظه"));
        QVERIFY(step([&] { runSearch(h, Trigger::Enter); }, 10));
        expect("SABASABACC", 9, C);
        QVERIFY(h.shows("page_content", h.expectedSearch(C, {"حافظه", false}, -1).content));
        h.screenshot("history-search-on-C");

        QVERIFY(step([&] { click(h, "JvImage3"); }, 11));
        expect("SABASABACCC", 8, C);
        QVERIFY(h.shows("page_content", h.expectedPage(C, {"حافظه", false}).content));
    }

    void keysAndMouseButtonsMoveInTheHistory() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.clickElement(menuItem("?id=10")));
        QVERIFY(h.waitForEntries(2));
        const std::string S = h.pageAddress(""), A = h.pageAddress("?id=10");

        QTest::keyClick(&h.pageWidget(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(h.waitForEntries(3));
        QCOMPARE(h.address(), S);
        QCOMPARE(h.state().historyIndex, 0);

        h.mouse(ReaderHarness::Mouse::Click, h.pageWidget(), Qt::ForwardButton);
        QVERIFY(h.waitForEntries(4));
        QCOMPARE(h.address(), A);
        QCOMPARE(h.state().historyIndex, 1);

        h.mouse(ReaderHarness::Mouse::Click, h.control<QWidget>("what_txt"), Qt::BackButton);
        QVERIFY(h.waitForEntries(5));
        QCOMPARE(h.address(), S);

        QTest::keyClick(&h.control<QWidget>("what_txt"), Qt::Key_Right, Qt::AltModifier);
        QVERIFY(h.waitForEntries(6));
        QCOMPARE(h.address(), A);
        QCOMPARE(h.state().historyIndex, 1);
        // The browser's own history was never walked: every load was the reader's.
        QVERIFY(h.noFillFollows());

        // Ctrl+K and Ctrl+L take the focus to the search box (Ctrl+F finds in the page).
        for (const Qt::Key key : {Qt::Key_K, Qt::Key_L}) {
            h.pageWidget().setFocus();
            QVERIFY(waitUntil([&] { return h.pageWidget().hasFocus(); }));
            QTest::keyClick(&h.pageWidget(), key, Qt::ControlModifier);
            QVERIFY(waitUntil([&] { return h.control<QWidget>("what_txt").hasFocus(); }));
        }
    }

    void homeButtonWritesAndShowsTheStartPage() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.clickElement(menuItem("?id=10")));
        QVERIFY(h.waitForEntries(2));
        const QString startFile = QString::fromStdString(h.reader().state().indexFile);
        QVERIFY(QFile::remove(startFile));
        click(h, "JvImage2");
        QVERIFY(h.waitForEntries(3));
        QVERIFY(QFile::exists(startFile));
        QCOMPARE(h.address(), h.pageAddress(""));
        QCOMPARE(h.state().historyIndex, 2);
        QVERIFY(h.shows("page_content", h.expectedPage(h.pageAddress(""), {}).content));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("scopeIndex");
        QTest::addColumn<int>("trigger");
        const auto row = [](const char* name, const char* text, bool exact, int scope,
                            Trigger trigger) {
            QTest::newRow(name) << QString::fromUtf8(text) << exact << scope
                                << static_cast<int>(trigger);
        };
        row("Enter, all subjects, several pages", "حافظه", false, 0, Trigger::Enter);
        row("Shift+Enter", "حافظه", false, 0, Trigger::ShiftEnter);
        row("Ctrl+Enter on the keypad", "رم", false, 0, Trigger::CtrlEnter);
        row("button, not exact", "رم", false, 0, Trigger::Button);
        row("button, exact", "رم", true, 0, Trigger::Button);
        row("Enter, exact", "حافظه رم", true, 0, Trigger::Enter);
        row("scope without results", "حافظه", false, 1, Trigger::Button);
        row("scope with its subtree", "حافظه", false, 3, Trigger::Enter);
        row("two letters between spaces", "  رم  ", false, 0, Trigger::Button);
    }

    void search() {
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(int, scopeIndex);
        QFETCH(int, trigger);
        ReaderHarness h;
        QVERIFY(h.start());
        typeInSearchBox(h, text);
        if (exact) h.mouse(ReaderHarness::Mouse::Click, h.control<QCheckBox>("exact_chbox"));
        QCOMPARE(h.control<QCheckBox>("exact_chbox").isChecked(), exact);
        chooseScope(h, scopeIndex);
        const std::int32_t scopeId =
            h.control<QComboBox>("whereId_cmb").itemText(scopeIndex).toInt();

        runSearch(h, static_cast<Trigger>(trigger));
        QVERIFY(h.waitForEntries(2));
        const std::string start = h.pageAddress("");
        QCOMPARE(h.address(), start);  // no load: the results are written into the page shown
        QCOMPARE(h.state().historyUrls.back(), start);
        QCOMPARE(h.state().historyIndex, 1);
        const ReaderHarness::Expected expected =
            h.expectedSearch(start, {text.toStdString(), exact}, scopeId);
        QVERIFY(!expected.content.empty());
        QVERIFY(h.shows("page_content", expected.content));
        QVERIFY(h.shows("google", expected.google));
        QVERIFY(h.noFillFollows());
        h.screenshot(QStringLiteral("search ") + QTest::currentDataTag());
    }

    void searchResultsPagesAndQuestions() {
        ReaderHarness h;
        QVERIFY(h.start());
        const std::string start = h.pageAddress("");
        const content::SearchBox box{"حافظه", false};
        typeInSearchBox(h, u(box.text));
        runSearch(h, Trigger::Enter);
        QVERIFY(h.waitForEntries(2));
        QVERIFY(h.shows("page_content", h.expectedSearch(start, box, -1).content));

        // Page 2 by the strip: an ordinary page address, filled with the same search.
        QVERIFY(h.clickElement(linkIn("google", "?id=-1?page=2")));
        QVERIFY(h.waitForEntries(3));
        const std::string second = h.pageAddress("?id=-1?page=2");
        QCOMPARE(h.address(), second);
        ReaderHarness::Expected expected = h.expectedPage(second, box);
        QVERIFY(h.shows("page_content", expected.content));
        QVERIFY(h.shows("google", expected.google));
        h.screenshot("search-page-2");

        // A question from the results, with its way back to them.
        QVERIFY(h.clickElement(
            "document.querySelector('#page_content a[href*=\"showId=\"][href$=\"backPage=2\"]')"));
        QVERIFY(h.waitForEntries(4));
        const std::string question = h.address();
        QVERIFY(question.find("showId=") != std::string::npos);
        QVERIFY(h.shows("page_content", h.expectedPage(question, box).content));
        h.screenshot("search-question");
        QVERIFY(h.clickElement(linkIn("page_content", "?id=-1?page=2")));
        QVERIFY(h.waitForEntries(5));
        QCOMPARE(h.address(), second);
        QVERIFY(h.shows("page_content", h.expectedPage(second, box).content));
    }

    void unsearchablePhraseIsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString shortPhrase = u(search::kShortPhraseMessage);
        QTest::newRow("empty") << "" << shortPhrase;
        QTest::newRow("one letter") << "ر" << shortPhrase;
        QTest::newRow("spaces only") << "    " << shortPhrase;
        QTest::newRow("one letter between spaces") << "  ر  " << shortPhrase;
        // The web edition's limit, with its message.
        QTest::newRow("201 characters")
            << QStringLiteral("حافظه ").repeated(34).left(201) << u(search::kLongPhraseMessage);
    }

    void unsearchablePhraseIsRefused() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        ReaderHarness h;
        QVERIFY(h.start());
        // A search in a scope first, so that the scope and the page have something to keep.
        chooseScope(h, 3);
        typeInSearchBox(h, QStringLiteral("حافظه"));
        runSearch(h, Trigger::Button);
        QVERIFY(h.waitForEntries(2));
        const std::string scopeIds = h.state().scopeIds;
        const QString content = h.innerHtml("page_content");
        const QString strip = h.innerHtml("google");

        typeInSearchBox(h, text);
        auto& box = h.control<app::SearchEdit>("what_txt");
        {
            // Closed by the press of Enter; its release then lands in the search box.
            BoxWatcher watcher([](QMessageBox& shown) {
                shown.grab().save(artifactsFolder() + "/refused-phrase-box.png");
                QTest::keyPress(&shown, Qt::Key_Return);
            });
            QTest::keyClick(&box, Qt::Key_Return);
            QTest::keyRelease(&box, Qt::Key_Return);
            pump(300ms);
            QCOMPARE(watcher.seen().count, 1);
            QCOMPARE(watcher.seen().title, QStringLiteral("خطا"));
            QCOMPARE(watcher.seen().icon, QMessageBox::Critical);
            QCOMPARE(watcher.seen().text, message);
            QCOMPARE(watcher.seen().buttons, QStringList{QStringLiteral("تأیید")});

            h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>("searchBtn"));
            QVERIFY(waitUntil([&] { return watcher.seen().count == 2; }));
        }
        QVERIFY(h.noFillFollows());
        QCOMPARE(box.text(), text);
        QCOMPARE(h.control<QComboBox>("where_cmb2").currentIndex(), 3);
        QCOMPARE(h.state().scopeIds, scopeIds);
        QCOMPARE(h.innerHtml("page_content"), content);
        QCOMPARE(h.innerHtml("google"), strip);
        QCOMPARE(h.address(), h.pageAddress(""));
    }

    void phraseOfTheMostCharactersIsSearched() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString text = QStringLiteral("حافظه ").repeated(34).left(200);
        typeInSearchBox(h, text);
        BoxWatcher watcher([](QMessageBox& box) { QTest::keyPress(&box, Qt::Key_Return); });
        runSearch(h, Trigger::Enter);
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(watcher.seen().count, 0);
        QCOMPARE(h.control<app::SearchEdit>("what_txt").text(), text);
    }

    // Typing shows the titles that hold the phrase; Up and Down highlight one, Enter opens it;
    // Escape closes the list; Enter with none highlighted searches.
    void suggestionsByTheKeyboard() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.reader().buildSearchIndex({}) || h.reader().searchIndexFile().current());
        auto& box = h.control<app::SearchEdit>("what_txt");
        auto& list = h.control<QListWidget>("suggestions");
        const auto titles = [&] {
            QStringList out;
            for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
            return out;
        };
        typeInSearchBox(h, QStringLiteral("چگونه"));
        QVERIFY(waitUntil([&] { return list.isVisible(); }));
        const std::optional<std::vector<content::Suggestion>> offered = h.reader().suggest("چگونه");
        QVERIFY(offered.has_value());
        QStringList expected;
        for (const content::Suggestion& s : *offered) expected << QString::fromStdString(s.title);
        QCOMPARE(titles(), expected);
        QCOMPARE(titles().value(0), QStringLiteral("چگونه گذرواژه امن بسازیم؟"));
        QCOMPARE(list.currentRow(), -1);
        // Typing goes on in the box, and the list follows it.
        QVERIFY(box.hasFocus());
        for (const QChar c : QStringLiteral(" ک"))
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(box.text(), QStringLiteral("چگونه ک"));
        // Beginning with it first.
        QCOMPARE(titles().size(), 2);
        QCOMPARE(titles().value(0), QStringLiteral("چگونه کتاب بیشتری بخوانیم؟"));

        // Escape closes it; the box keeps its text.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!list.isVisible());
        QCOMPARE(box.text(), QStringLiteral("چگونه ک"));

        // Down, Down, Up: the first; Enter opens its question.
        typeInSearchBox(h, QStringLiteral("چگونه"));
        QVERIFY(waitUntil([&] { return list.isVisible(); }));
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(list.currentRow(), 0);
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!list.isVisible());
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(h.address(), h.pageAddress("?id=13?showId=1009"));
        QVERIFY(h.noFillFollows());

        // With none highlighted Enter searches, and the list goes.
        typeInSearchBox(h, QStringLiteral("چگونه"));
        QVERIFY(waitUntil([&] { return list.isVisible(); }));
        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(list.currentRow(), -1);
        runSearch(h, Trigger::Enter);
        QVERIFY(h.waitForEntries(3));
        QVERIFY(!list.isVisible());
        QCOMPARE(h.address(), h.pageAddress("?id=13?showId=1009"));  // written into the page
        QCOMPARE(h.state().currentId, -1);
    }

    void enterReleasedWithoutItsPressDoesNothing() {
        ReaderHarness h;
        QVERIFY(h.start());
        typeInSearchBox(h, QStringLiteral("حافظه"));
        QTest::keyRelease(&h.control<app::SearchEdit>("what_txt"), Qt::Key_Return);
        QVERIFY(h.noFillFollows());
        QTest::keyClick(&h.control<app::SearchEdit>("what_txt"), Qt::Key_A);  // not Enter
        QVERIFY(h.noFillFollows());
    }

    void rightButtonOverThePageOpensCopy() {
        ReaderHarness h;
        QVERIFY(h.start());
        QClipboard* clipboard = QGuiApplication::clipboard();
        auto& menu = h.control<QMenu>("PopupMenu1");
        QCOMPARE(menu.actions().size(), 1);
        QCOMPARE(menu.actions().first()->text(), QStringLiteral("کپی"));

        // What the page sees of the mouse.
        h.js(
            "window.zarvelSeen = [];"
            "['mousedown', 'mouseup', 'contextmenu', 'dblclick'].forEach(function (type) {"
            "  document.addEventListener(type, function (e) {"
            "    zarvelSeen.push(type + e.button); }, true); });");
        const QString selected =
            h.js("var a = document.querySelector('#page_content a[href*=\"showId=\"]');"
                 "var range = document.createRange(); range.selectNodeContents(a);"
                 "getSelection().removeAllRanges(); getSelection().addRange(range);"
                 "return getSelection().toString();")
                .toString();
        QVERIFY(!selected.isEmpty());
        const std::optional<QPoint> at = h.elementPoint("document.getElementById('page_content')");
        QVERIFY(at);

        clipboard->setText(QStringLiteral("before"));
        h.mouse(ReaderHarness::Mouse::Press, h.pageWidget(), Qt::RightButton, *at);
        QVERIFY(waitUntil([&] { return menu.isVisible(); }));
        h.mouse(ReaderHarness::Mouse::Release, h.pageWidget(), Qt::RightButton, *at);
        QVERIFY((menu.geometry().topLeft() - h.pageWidget().mapToGlobal(*at)).manhattanLength() <
                40);
        menu.grab().save(artifactsFolder() + "/context-menu.png");
        h.screenshot("context-menu-page");
        QTest::mouseClick(&menu, Qt::LeftButton, {},
                          menu.actionGeometry(menu.actions().first()).center());
        waitUntil([&] { return clipboard->text() == selected; });
        QCOMPARE(clipboard->text(), selected);
        QVERIFY(!menu.isVisible());

        // A right double click opens it too; the page saw no press of the right button.
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        h.mouse(ReaderHarness::Mouse::DoubleClick, h.pageWidget(), Qt::RightButton, *at);
        QVERIFY(waitUntil([&] { return !shown.isEmpty(); }));
        menu.hide();
        const QStringList seen = h.js("return zarvelSeen;").toStringList();
        QVERIFY2(!seen.contains("mousedown2") && !seen.contains("contextmenu2") &&
                     !seen.contains("dblclick2"),
                 qPrintable(seen.join(' ')));

        // Copy with nothing selected leaves an empty text.
        h.js("getSelection().removeAllRanges();");
        h.mouse(ReaderHarness::Mouse::Click, h.pageWidget(), Qt::RightButton, *at);
        QVERIFY(waitUntil([&] { return menu.isVisible(); }));
        menu.actions().first()->trigger();
        menu.hide();
        waitUntil([&] { return clipboard->text() == QString(); });
        QCOMPARE(clipboard->text(), QString());

        // The copy key over the page copies the same way.
        h.js(
            "var a = document.querySelector('#page_content a[href*=\"showId=\"]');"
            "var range = document.createRange(); range.selectNodeContents(a);"
            "getSelection().removeAllRanges(); getSelection().addRange(range);");
        h.pageWidget().setFocus();
        QTest::keyClick(&h.pageWidget(), Qt::Key_C, Qt::ControlModifier);
        waitUntil([&] { return clipboard->text() == selected; });
        QCOMPARE(clipboard->text(), selected);
    }

    void rightButtonElsewhereKeepsItsOwnMenu() {
        ReaderHarness h;
        QVERIFY(h.start());
        auto& box = h.control<app::SearchEdit>("what_txt");
        h.mouse(ReaderHarness::Mouse::Click, box, Qt::RightButton);
        QVERIFY(waitUntil([&] { return QApplication::activePopupWidget() != nullptr; }));
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup != &h.control<QMenu>("PopupMenu1"));
        popup->close();
    }

    void badLinkIsRefusedAndTheReaderGoesOn_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("fragment") << "?id=12#x";
        QTest::newRow("word for an id") << "?id=abc";
        QTest::newRow("word for a page") << "?id=17?page=x";
    }

    void badLinkIsRefusedAndTheReaderGoesOn() {
        QFETCH(QString, link);
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.clickElement(menuItem("?id=10")));
        QVERIFY(h.waitForEntries(2));
        const std::string A = h.pageAddress("?id=10");

        h.js(
            "var a = document.createElement('a'); a.id = 'bad-link'; a.href = arguments[0];"
            "a.textContent = 'bad link';"
            "document.getElementById('page_content').prepend(a);",
            {link});
        {
            BoxWatcher watcher([](QMessageBox& message) {
                message.grab().save(artifactsFolder() + "/bad-link-box.png");
                message.buttons().first()->click();
            });
            QVERIFY(h.clickElement("document.getElementById('bad-link')"));
            QVERIFY(waitUntil([&] { return watcher.seen().count == 1; }));
            QCOMPARE(watcher.seen().text, QStringLiteral("اين پيوند قابل نمايش نيست"));
            // Back to the current entry, as back and forward go: appended, position kept.
            QVERIFY(h.waitForEntries(3));
        }
        QCOMPARE(h.address(), A);
        QCOMPARE(h.state().historyUrls.back(), A);
        QCOMPARE(h.state().historyIndex, 1);
        QVERIFY(h.shows("page_content", h.expectedPage(A, {}).content));

        QVERIFY(h.clickElement(linkIn("page_content", "?id=12")));
        QVERIFY(h.waitForEntries(4));
        QCOMPARE(h.state().historyIndex, 3);
        QCOMPARE(h.address(), h.pageAddress("?id=12"));
    }

    void linksToOtherProgramsLeaveThePage_data() {
        QTest::addColumn<QString>("element");
        QTest::newRow("e-mail address of the credits")
            << "document.querySelector('#page_content a[href^=\"mailto:\"]')";
        QTest::newRow("web site of the credits")
            << "document.querySelector('#page_content a[href^=\"http\"]')";
        QTest::newRow("web site in a new window") << "document.getElementById('new-window-site')";
    }

    void linksToOtherProgramsLeaveThePage() {
        QFETCH(QString, element);
        OpenedElsewhere catcher;
        ReaderHarness h;
        QVERIFY(h.start());
        typeInSearchBox(h, u(browser::kCreditsTrigger));
        runSearch(h, Trigger::Enter);
        QVERIFY(h.waitForEntries(2));
        h.js(
            "var a = document.createElement('a'); a.id = 'new-window-site';"
            "a.href = 'https://zarvel.example/'; a.target = '_blank'; a.textContent = 'site';"
            "document.getElementById('page_content').prepend(a);");
        const QString before = h.innerHtml("page_content");
        const QUrl target(h.js(QStringLiteral("return (%1).href;").arg(element)).toString());
        QVERIFY(target.isValid());

        QVERIFY(h.clickElement(element));
        waitUntil([&] { return catcher.urls.size() == 1; });
        QCOMPARE(catcher.urls, QList<QUrl>{target});
        QVERIFY(h.noFillFollows());
        QCOMPARE(h.address(), h.pageAddress(""));
        QCOMPARE(h.innerHtml("page_content"), before);
    }

    void creditsOnlyForTheExactTrigger() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString credits = QStringLiteral(
            "return document.querySelectorAll('#page_content a[href^=\"mailto:\"]').length;");
        typeInSearchBox(h, u(browser::kCreditsTrigger));
        runSearch(h, Trigger::Button);
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(h.js(credits).toInt(), 1);
        h.screenshot("credits");
        typeInSearchBox(h, u(browser::kCreditsTrigger).toUpper());
        runSearch(h, Trigger::Button);
        QVERIFY(h.waitForEntries(3));
        QCOMPARE(h.js(credits).toInt(), 0);
    }

    void newWindowLinkOpensInTheReader() {
        ReaderHarness h;
        QVERIFY(h.start());
        h.js(
            "var a = document.createElement('a'); a.id = 'new-window'; a.href = '?id=50';"
            "a.target = '_blank'; a.textContent = 'new window';"
            "document.getElementById('page_content').prepend(a);");
        QVERIFY(h.clickElement("document.getElementById('new-window')"));
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(h.address(), h.pageAddress("?id=50"));
    }
};

ZARVEL_E2E_MAIN(ReaderTest)
#include "reader_test.moc"
