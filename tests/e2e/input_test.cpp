// The reader's window under a quick hand: a double click on an image button, the keys that open
// the Copy menu over the page, the copy key without a selection, and the check box's label.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include "app/core/viewer_state.h"
#include "app/window/image_button.h"
#include "app/window/search_edit.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Selects the text of the first question link; returns the text.
QString selectQuestionLink(ReaderHarness& h) {
    return h
        .js("var a = document.querySelector('#page_content a[href*=\"showId=\"]');"
            "var range = document.createRange(); range.selectNodeContents(a);"
            "getSelection().removeAllRanges(); getSelection().addRange(range);"
            "return getSelection().toString();")
        .toString();
}

// The box around the selection, on the screen.
QRect selectionBox(ReaderHarness& h) {
    const QVariantList r = h.js("var r = getSelection().getRangeAt(0).getBoundingClientRect();"
                                "return [r.left, r.top, r.width, r.height];")
                               .toList();
    const QRect box(qRound(r.value(0).toDouble()), qRound(r.value(1).toDouble()),
                    qRound(r.value(2).toDouble()), qRound(r.value(3).toDouble()));
    return box.translated(h.pageWidget().mapToGlobal(QPoint(0, 0)));
}

}  // namespace

class InputTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(!app::programFailed(), "a failure reached the failure handler"); }

    // One press, one action: a double click on back goes back one entry, on the search button
    // searches once.
    void doubleClickOnAnImageButtonIsOneClick_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("entries");  // once the action has run
        QTest::addColumn<int>("index");
        QTest::newRow("back") << "JvImage3" << 4 << 1;
        QTest::newRow("forward") << "JvImage4" << 6 << 1;
        QTest::newRow("search") << "searchBtn" << 4 << 3;
    }

    void doubleClickOnAnImageButtonIsOneClick() {
        QFETCH(QString, button);
        QFETCH(int, entries);
        QFETCH(int, index);
        ReaderHarness h;
        QVERIFY(h.start());
        for (const char* page : {"?id=10", "?id=12"}) {
            h.view().setUrl(QUrl(u(h.pageAddress(page))));
            QVERIFY(h.waitForEntries(h.state().historyUrls.size() + 1));
        }
        if (button == QLatin1String("JvImage4")) {
            // Back twice first, so that forward has two entries to go.
            for (int i = 0; i < 2; ++i) {
                h.mouse(ReaderHarness::Mouse::Click, h.control<app::ImageButton>("JvImage3"));
                QVERIFY(h.waitForEntries(h.state().historyUrls.size() + 1));
            }
            QCOMPARE(h.state().historyIndex, 0);
        }
        h.control<app::SearchEdit>("what_txt").setText(QStringLiteral("حافظه"));
        auto& target = h.control<app::ImageButton>(button.toLatin1().constData());
        QSignalSpy clicks(&target, &app::ImageButton::clicked);
        h.mouse(ReaderHarness::Mouse::DoubleClick, target);
        QVERIFY(h.waitForEntries(static_cast<std::size_t>(entries)));
        QVERIFY(h.noFillFollows());
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(h.state().historyIndex, index);
    }

    // The context-menu key and Shift+F10 over the page open the Copy menu: at the end of the
    // selection when there is one, else at the page's centre; the page never sees the key.
    void menuKeysOverThePageOpenCopy_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selection");
        QTest::newRow("menu key, selection") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        QTest::newRow("menu key, no selection")
            << int(Qt::Key_Menu) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+F10, selection") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Shift+F10, no selection")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
        // On X11 the window system turns the menu key into a request for a menu from the
        // keyboard, sent before the key's own press.
        QTest::newRow("window system's request, selection") << 0 << int(Qt::NoModifier) << true;
    }

    void menuKeysOverThePageOpenCopy() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, selection);
        ReaderHarness h;
        QVERIFY(h.start());
        auto& menu = h.control<QMenu>("PopupMenu1");
        h.js(
            "window.zarvelKeys = [];"
            "document.addEventListener('keydown', function (e) {"
            "  if (['Shift', 'Control', 'Alt', 'Meta'].indexOf(e.key) < 0) zarvelKeys.push(e.key);"
            "}, true);");
        QString selected;
        if (selection) {
            selected = selectQuestionLink(h);
            QVERIFY(!selected.isEmpty());
        } else {
            h.js("getSelection().removeAllRanges();");
        }
        h.pageWidget().setFocus();
        QVERIFY(waitUntil([&] { return h.pageWidget().hasFocus(); }));
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        if (key == 0) {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                      h.pageWidget().mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&h.pageWidget(), &request);
            QTest::keyClick(&h.pageWidget(), Qt::Key_Menu);
        } else {
            QTest::keyClick(&h.pageWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        QVERIFY(waitUntil([&] { return menu.isVisible(); }));
        h.js("return 1;");  // a second request would have had its answer by now
        QCOMPARE(shown.count(), 1);
        const QPoint at = menu.geometry().topLeft();
        const QRect near = selection
                               ? selectionBox(h)
                               : QRect(h.view().mapToGlobal(h.view().rect().center()), QSize(1, 1));
        QVERIFY2(near.adjusted(-30, -30, 30, 30).contains(at),
                 qPrintable(QStringLiteral("menu at %1,%2; expected near %3,%4 %5x%6")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(near.x())
                                .arg(near.y())
                                .arg(near.width())
                                .arg(near.height())));
        h.screenshot(QStringLiteral("menu key ") + QTest::currentDataTag());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !menu.isVisible(); }));
        if (selection) {
            waitUntil([&] { return QGuiApplication::clipboard()->text() == selected; });
            QCOMPARE(QGuiApplication::clipboard()->text(), selected);
        }
        QCOMPARE(h.js("return zarvelKeys.length;").toInt(), 0);
    }

    // With nothing selected the copy key leaves the clipboard as it was.
    void copyKeyWithoutASelectionKeepsTheClipboard() {
        ReaderHarness h;
        QVERIFY(h.start());
        QClipboard* clipboard = QGuiApplication::clipboard();
        h.js("getSelection().removeAllRanges();");
        clipboard->setText(QStringLiteral("kept"));
        h.pageWidget().setFocus();
        QTest::keyClick(&h.pageWidget(), Qt::Key_C, Qt::ControlModifier);
        // The copy asks the page for its selection; once a marker script has come back, so has
        // that answer.
        h.js("return 1;");
        h.js("return 1;");
        QCOMPARE(clipboard->text(), QStringLiteral("kept"));

        const QString selected = selectQuestionLink(h);
        QTest::keyClick(&h.pageWidget(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return clipboard->text() == selected; }));
    }

    // Clicking the label "جستجوي دقيق" ticks its check box, and again unticks it.
    void theCheckBoxLabelTicksItsBox() {
        ReaderHarness h;
        QVERIFY(h.start());
        auto& label = h.control<QLabel>("Label2");
        auto& box = h.control<QCheckBox>("exact_chbox");
        QVERIFY(!box.isChecked());
        h.mouse(ReaderHarness::Mouse::Click, label);
        QVERIFY(box.isChecked());
        h.mouse(ReaderHarness::Mouse::Click, label);
        QVERIFY(!box.isChecked());
        // A press that leaves the label before its release is no click.
        h.mouse(ReaderHarness::Mouse::Press, label);
        h.mouse(ReaderHarness::Mouse::Release, h.control<QWidget>("what_txt"));
        QVERIFY(!box.isChecked());
    }
};

ZARVEL_E2E_MAIN(InputTest)
#include "input_test.moc"
