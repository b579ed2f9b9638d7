// The reader's settings dialog in the real window: what each setting does to the window and
// its pages, kept for the next run.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QWebEngineView>

#include "app/core/folders.h"
#include "app/core/kept_pages.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/dark_theme.h"
#include "app/window/page_zoom.h"
#include "app/window/settings_dialog.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

class SettingsTest : public QObject {
    Q_OBJECT

private:
    static QString titleSize(ReaderHarness& h) {
        return h
            .js(QStringLiteral("var t = document.querySelector('#page_content .Title');"
                               "return t ? getComputedStyle(t).fontSize : '';"))
            .toString();
    }

private slots:
    void eachSettingDoesWhatItSays() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QString before = titleSize(h);
        QVERIFY(!before.isEmpty());

        bool shown = false;
        whenShown<app::SettingsDialog>([&](app::SettingsDialog& dialog) {
            shown = true;
            auto* zoom = dialog.findChild<QComboBox*>(QStringLiteral("defaultZoom"));
            auto* font = dialog.findChild<QComboBox*>(QStringLiteral("fontSize"));
            auto* history = dialog.findChild<QCheckBox*>(QStringLiteral("keepHistory"));
            QVERIFY(zoom && font && history);
            QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
            QVERIFY(history->isChecked());
            zoom->setCurrentIndex(zoom->findData(1.5));
            font->setCurrentIndex(font->findData(20));
            history->setChecked(false);
            dialog.accept();
        });
        QTest::keyClick(&h.pageWidget(), Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shown; }));

        // The zoom goes to its new default, and Ctrl+0 comes back to it.
        QCOMPARE(h.form().zoom().factor(), 1.5);
        QTest::keyClick(&h.pageWidget(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&h.pageWidget(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(h.form().zoom().factor(), 1.5);
        // The page's text, at once and on the next page.
        QVERIFY(waitUntil([&] { return titleSize(h) == QStringLiteral("20px"); }));
        QVERIFY(h.nextPage(
            [&] { h.view().setUrl(QUrl(QString::fromStdString(h.pageAddress("?id=32")))); }));
        QVERIFY(waitUntil([&] { return titleSize(h) == QStringLiteral("20px"); }));
        // No history.
        QVERIFY(h.reader().history()->entries().empty());

        // Kept for the next run.
        QVERIFY(
            QFile::exists(QString::fromStdString((userConfigFolder() / "reader.ini").string())));
        QVERIFY(h.restart());
        QVERIFY(waitUntil([&] { return titleSize(h) == QStringLiteral("20px"); }));
        QVERIFY(h.nextPage([&] {
            h.view().setUrl(QUrl(QString::fromStdString(h.pageAddress("?id=32?page=1"))));
        }));
        QVERIFY(h.reader().history()->entries().empty());

        // A cancelled dialog changes nothing.
        bool cancelled = false;
        whenShown<app::SettingsDialog>([&](app::SettingsDialog& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("fontSize"))->setCurrentIndex(0);
            dialog.reject();
            cancelled = true;
        });
        QTest::keyClick(&h.pageWidget(), Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return cancelled; }));
        shown = false;
        whenShown<app::SettingsDialog>([&](app::SettingsDialog& dialog) {
            shown = true;
            QCOMPARE(dialog.preferences().fontSize, 20);
            dialog.findChild<QComboBox*>(QStringLiteral("fontSize"))->setCurrentIndex(0);
            dialog.accept();
        });
        QTest::keyClick(&h.pageWidget(), Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shown; }));
        QVERIFY(waitUntil([&] { return titleSize(h) == before; }));
    }

    // The page's text stays readable turned dark: every colour its style sheet gives text.
    void darkPagesKeepTheirContrast() {
        const QColor background = app::darkPageColour(Qt::white);
        QVERIFY(app::contrastRatio(background, Qt::white) > 15);
        for (const char* colour : {"#000000", "#800000", "#008000", "#000080", "#05506b", "#003366",
                                   "#996600", "#808080", "#0000ff", "#449e45"}) {
            const QColor text = app::darkPageColour(QColor(QString::fromLatin1(colour)));
            const double ratio = app::contrastRatio(text, background);
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(colour).arg(ratio)));
        }
        // The window's own text on its controls.
        const QPalette p = app::darkPalette();
        QVERIFY(app::contrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)) >= 4.5);
        QVERIFY(app::contrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)) >=
                4.5);
        QVERIFY(app::contrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)) >=
                4.5);
    }

    void darkThemeAtTwoSizes() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QImage light = h.form().grab().toImage();
        bool shown = false;
        whenShown<app::SettingsDialog>([&](app::SettingsDialog& dialog) {
            auto* theme = dialog.findChild<QComboBox*>(QStringLiteral("theme"));
            theme->setCurrentIndex(
                theme->findData(static_cast<int>(ReaderPreferences::Theme::Dark)));
            dialog.accept();
            shown = true;
        });
        QTest::keyClick(&h.pageWidget(), Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return shown; }));
        const auto filtered = [&] {
            return h.js(QStringLiteral("return getComputedStyle(document.documentElement).filter;"))
                .toString()
                .contains(QStringLiteral("invert"));
        };
        QVERIFY(waitUntil(filtered));

        // The frame where it is a light panel, and under a button, is dark at either size;
        // the frame's fixed corner is the same picture at both.
        QImage corner;
        for (const QSize size : {QSize(905, 756), QSize(1280, 900)}) {
            h.form().resize(size);
            QVERIFY(waitUntil([&] { return h.form().size() == size; }));
            const QImage dark = h.form().grab().toImage();
            h.screenshot(QStringLiteral("dark-%1").arg(size.width()));
            for (const QPoint at : {QPoint(300, 150), QPoint(150, 190), QPoint(2, 2)}) {
                QVERIFY2(qGray(dark.pixel(at)) < qGray(light.pixel(at)),
                         qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
            }
            QVERIFY(qGray(dark.pixel(300, 150)) < 90);
            const QImage fixed = dark.copy(0, 98, 240, 100);
            if (corner.isNull()) {
                corner = fixed;
            } else {
                QCOMPARE(fixed, corner);
            }
        }
        // Kept for the next run.
        QCOMPARE(h.form().palette().color(QPalette::Window),
                 app::darkPalette().color(QPalette::Window));
        QVERIFY(h.restart());
        QVERIFY(waitUntil(filtered));
    }

    // On a wide window (maximised on a wide screen), the menu and the page stand in the middle.
    void pageInTheMiddleOfAWideWindow() {
        ReaderHarness h;
        QVERIFY(h.start());
        h.form().resize(1280, 800);
        QVERIFY(waitUntil([&] { return h.form().width() == 1280; }));
        const auto margins = [&] {
            return h
                .js(QStringLiteral(
                    "var r = document.querySelector('#myBody > table').getBoundingClientRect();"
                    "return [Math.round(r.left), Math.round(innerWidth - r.right)];"))
                .toList();
        };
        QVERIFY(waitUntil([&] {
            const QVariantList m = margins();
            return m.size() == 2 && m[0].toInt() > 40 &&
                   std::abs(m[0].toInt() - m[1].toInt()) <= 20;
        }));
        h.screenshot(QStringLiteral("wide"));
    }
};

ZARVEL_E2E_MAIN(SettingsTest)

#include "settings_test.moc"
