// What the reader keeps, in the real window: favourites added with Ctrl+D and the star, listed,
// followed and removed; the history, there again after a restart.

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

    static bool nextPage(ReaderHarness& h, const std::function<void()>& act) {
        const std::size_t entries = h.state().historyUrls.size();
        act();
        return h.waitForEntries(entries + 1);
    }

private slots:
    void favouritesAddListFollowAndRemove() {
        ReaderHarness h;
        QVERIFY(h.start());
        auto& star = h.control<app::ImageButton>("starBtn");
        // The latest questions are no favourite; the star says so.
        QVERIFY(!star.isChecked());
        QVERIFY(star.toolTip().contains(QStringLiteral("نمی‌شود")));

        const QString title =
            h.js(QStringLiteral("return %1.textContent").arg(kFirstQuestion)).toString();
        QVERIFY(!title.isEmpty());
        QVERIFY(nextPage(h, [&] { QVERIFY(h.clickElement(kFirstQuestion)); }));
        const std::string question = h.address();
        QVERIFY(question.find("showId=") != std::string::npos);

        key(h, Qt::Key_D, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(star.isChecked(), 10000);
        QCOMPARE(h.reader().favourites()->entries().size(), std::size_t{1});
        QCOMPARE(u(h.reader().favourites()->entries()[0].title), title);

        // Listed, on a page of its own that back and forward know.
        QVERIFY(nextPage(h, [&] { key(h, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }));
        QVERIFY(endsWith(h.address(), "?view=favourites"));
        QVERIFY(h.innerHtml(QStringLiteral("page_content")).contains(title));
        QVERIFY(h.form().windowTitle().startsWith(QStringLiteral("علاقه‌مندی‌ها")));
        QVERIFY(!star.isChecked());

        // Followed.
        const QString link =
            QStringLiteral("document.querySelector('#page_content a[href*=\"showId=\"]')");
        QVERIFY(nextPage(h, [&] { QVERIFY(h.clickElement(link)); }));
        QCOMPARE(h.address(), question);
        QVERIFY(star.isChecked());

        // Removed with the star, then added again and removed from the list's page.
        star.click();
        QVERIFY(!star.isChecked());
        QVERIFY(h.reader().favourites()->entries().empty());
        star.click();
        QVERIFY(star.isChecked());
        QVERIFY(nextPage(h, [&] { key(h, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); }));
        const QString remove = QStringLiteral("document.querySelector('a.zarvel-remove')");
        QVERIFY(nextPage(h, [&] { QVERIFY(h.clickElement(remove)); }));
        QVERIFY(h.reader().favourites()->entries().empty());
        QVERIFY(endsWith(h.state().historyUrls.back(), "?view=favourites"));
        QVERIFY(!h.innerHtml(QStringLiteral("page_content")).contains(title));

        // Back goes to the list, not to the removal.
        QVERIFY(nextPage(h, [&] { key(h, Qt::Key_Left, Qt::AltModifier); }));
        QVERIFY(endsWith(h.address(), "?view=favourites"));
    }

    void historyAfterARestart() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString title =
            h.js(QStringLiteral("return %1.textContent").arg(kFirstQuestion)).toString();
        QVERIFY(nextPage(h, [&] { QVERIFY(h.clickElement(kFirstQuestion)); }));
        QVERIFY(h.restart());
        QVERIFY(nextPage(h, [&] { key(h, Qt::Key_H, Qt::ControlModifier); }));
        QVERIFY(endsWith(h.address(), "?view=history"));
        const QString html = h.innerHtml(QStringLiteral("page_content"));
        QVERIFY(html.contains(QStringLiteral("امروز")));
        QVERIFY2(html.contains(title), qPrintable(html));
    }
};

ZARVEL_E2E_MAIN(KeepsTest)

#include "keeps_test.moc"
