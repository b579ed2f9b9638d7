// The window's menu of every command, in the real window: opened by its button and Alt+M, each
// entry with its key, each doing what its key does; the page of keys (F1) and the about box.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QTest>
#include <QWebEngineView>

#include "app/core/reader_commands.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/find_bar.h"
#include "app/window/image_button.h"
#include "app/window/page_zoom.h"
#include "app/window/reader_menu.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

class MenuTest : public QObject {
    Q_OBJECT

private:
    // Chooses the entry as a person would: the menu opened, the entry triggered.
    static void choose(ReaderHarness& h, Command command) {
        auto& menu = h.control<app::ReaderMenu>("readerMenu");
        QTest::keyClick(&h.pageWidget(), Qt::Key_M, Qt::AltModifier);
        QVERIFY(waitUntil([&] { return menu.isVisible(); }));
        QAction* entry = menu.entry(command);
        QVERIFY(entry);
        menu.setActiveAction(entry);
        QTest::keyClick(&menu, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !menu.isVisible(); }));
    }

private slots:
    void everyCommandWithItsKey() {
        ReaderHarness h;
        QVERIFY(h.start());
        auto& menu = h.control<app::ReaderMenu>("readerMenu");
        auto& button = h.control<app::ImageButton>("menuBtn");
        QCOMPARE(button.accessibleName(), QStringLiteral("منوی برنامه"));
        button.click();
        QVERIFY(waitUntil([&] { return menu.isVisible(); }));
        QCOMPARE(menu.layoutDirection(), Qt::RightToLeft);
        // Opened from the keyboard as well: its first entry is chosen.
        QVERIFY(menu.activeAction());
        for (const CommandText& c : readerCommands()) {
            if (c.command == Command::Menu || c.command == Command::ContextMenu ||
                c.command == Command::RecentCollections)
                continue;
            QAction* entry = menu.entry(c.command);
            QVERIFY2(entry, c.name.data());
            QVERIFY2(entry->text().startsWith(u(c.name)), qPrintable(entry->text()));
            if (!c.keys.empty()) QVERIFY(entry->text().endsWith(QLatin1Char('\t') + u(c.keys)));
        }
        QVERIFY(menu.findChild<QMenu*>(QStringLiteral("recentCollections")));
        // The zoom shows its level.
        QVERIFY(menu.entry(Command::ZoomReset)->text().contains(QStringLiteral("۱۰۰٪")));
        QTest::keyClick(&menu, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !menu.isVisible(); }));
    }

    void eachEntryDoesWhatItsKeyDoes() {
        ReaderHarness h;
        QVERIFY(h.start());
        // The reader's own pages.
        for (const auto& [command, view] : {std::pair{Command::Favourites, "?view=favourites"},
                                            std::pair{Command::History, "?view=history"},
                                            std::pair{Command::Shortcuts, "?view=shortcuts"}}) {
            QVERIFY(h.nextPage([&] { choose(h, command); }));
            QVERIFY2(h.address().ends_with(view), h.address().c_str());
        }
        // Back, forward, home.
        QVERIFY(h.nextPage([&] { choose(h, Command::Back); }));
        QVERIFY(h.address().ends_with("?view=history"));
        QVERIFY(h.nextPage([&] { choose(h, Command::Forward); }));
        QVERIFY(h.address().ends_with("?view=shortcuts"));
        QVERIFY(h.nextPage([&] { choose(h, Command::Home); }));
        QCOMPARE(h.address(), h.reader().startPageAddress());

        // The zoom, and its level in the menu.
        auto& zoom = h.form().zoom();
        choose(h, Command::ZoomIn);
        QVERIFY(zoom.factor() > 1.0);
        choose(h, Command::ZoomOut);
        choose(h, Command::ZoomOut);
        QVERIFY(zoom.factor() < 1.0);
        choose(h, Command::ZoomReset);
        QCOMPARE(zoom.factor(), 1.0);

        // Find, the search box.
        choose(h, Command::FindInPage);
        QVERIFY(waitUntil([&] { return h.form().findBar().isVisible(); }));
        choose(h, Command::SearchBox);
        QVERIFY(waitUntil([&] { return h.control<QWidget>("what_txt").hasFocus(); }));

        // Print and PDF open their dialogs.
        bool printed = false;
        whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
            printed = true;
            dialog.reject();
        });
        choose(h, Command::Print);
        QVERIFY(waitUntil([&] { return printed; }));
        bool saved = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            saved = dialog.acceptMode() == QFileDialog::AcceptSave;
            dialog.reject();
        });
        choose(h, Command::SaveAsPdf);
        QVERIFY(waitUntil([&] { return saved; }));

        // The favourite of a subject.
        QVERIFY(h.nextPage([&] { h.view().setUrl(QUrl(u(h.pageAddress("?id=32")))); }));
        choose(h, Command::ToggleFavourite);
        QCOMPARE(h.reader().shownIsFavourite(), std::optional<bool>(true));

        // About: the version, the collection and where its files are.
        QString about;
        {
            BoxWatcher watcher;
            choose(h, Command::About);
            QVERIFY(waitUntil([&] { return watcher.seen().count == 1; }));
            about = watcher.seen().text;
        }
        QVERIFY2(about.contains(h.dataFolder()), qPrintable(about));
        QVERIFY(about.contains(u(h.reader().collectionName())));
        QVERIFY(about.contains(QStringLiteral("share/zarvel/collections")));
    }

    void f1ShowsTheKeys() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(h.nextPage([&] { QTest::keyClick(&h.pageWidget(), Qt::Key_F1); }));
        QVERIFY(h.address().ends_with("?view=shortcuts"));
        const QString html = h.innerHtml(QStringLiteral("page_content"));
        for (const CommandText& c : readerCommands())
            if (!c.keys.empty()) QVERIFY2(html.contains(u(c.name)), c.name.data());
        QCOMPARE(h.form().windowTitle(),
                 QStringLiteral("میان‌برهای صفحه‌کلید – ") +
                     u(h.reader().collectionName()) + QStringLiteral(" – Zarvel"));
    }
};

ZARVEL_E2E_MAIN(MenuTest)

#include "menu_test.moc"
