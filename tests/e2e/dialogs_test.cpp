// The reader's dialogs as a Persian reader meets them: the save and print dialogs, the
// collection chooser with its file and folder choosers, and the failure box. Each is right to
// left throughout and holds no English text of ours, whatever the locale the program runs in;
// in ours, every control a screen reader reaches has a Persian name. The failure box ends the
// program, so each case runs in a process of its own.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

#include "app/core/failure.h"
#include "app/window/collection_chooser.h"
#include "app/window/exception_handler.h"
#include "app/window/page_export.h"
#include "tests/e2e/reader_harness.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

// Words of the Latin alphabet left once what is no text of ours is taken out: paths, file
// names and patterns (anything with a dot, a slash, an asterisk or an underscore), numbers,
// and the names on the keys.
QStringList englishWords(const QString& text) {
    QString rest = text;
    rest.remove(QRegularExpression(QStringLiteral("\\S*[./*_\\\\~]\\S*")));
    rest.remove(QRegularExpression(
        QStringLiteral("\\b(Ctrl|Shift|Alt|Enter|Escape|Esc|Tab|PDF|Zarvel)\\b")));
    QStringList words;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(rest);
    while (it.hasNext()) words << it.next().captured();
    return words;
}

// What a reader sees of the dialog: its title, and the texts of its shown controls (the
// contents of its file and folder lists are the disk's, not the dialog's).
QStringList shownTexts(QWidget& dialog) {
    QStringList texts{dialog.windowTitle()};
    QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
    widgets.prepend(&dialog);
    for (QWidget* w : widgets) {
        if (!w->isVisible()) continue;
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) texts << edit->placeholderText();
        if (auto* group = qobject_cast<QGroupBox*>(w)) texts << group->title();
        if (auto* box = qobject_cast<QMessageBox*>(w))
            texts << box->text() << box->informativeText();
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        }
        if (auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The dialog is right to left, and every shown control in it but those that hold paths, which
// read left to right.
QStringList leftToRight(QWidget& dialog) {
    QStringList found;
    QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
    widgets.prepend(&dialog);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->layoutDirection() == Qt::RightToLeft) continue;
        const auto* paths = dialog.findChild<QWidget*>(QStringLiteral("recentCollections"));
        if (paths && (w == paths || paths->isAncestorOf(w))) continue;
        found << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                             w->objectName());
    }
    return found;
}

// The shown controls that a screen reader would find without a Persian name: those that take
// the keyboard's focus. (Qt's own dialogs are Qt's; ours are checked.)
QStringList unnamedControls(QWidget& dialog) {
    QStringList found;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || w->focusProxy()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString name = a ? a->text(QAccessible::Name) : QString();
        if (!name.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))))
            found << QStringLiteral("%1 %2 \"%3\"")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              name);
    }
    return found;
}

// Checks the dialog and keeps a picture of it; `name` names the picture.
void lookAt(QWidget& dialog, const QString& name) {
    dialog.grab().save(QDir(artifactsFolder()).filePath(name + QStringLiteral(".png")));
    const QStringList ltr = leftToRight(dialog);
    QVERIFY2(ltr.isEmpty(), qPrintable(name + QStringLiteral(" left to right: ") +
                                       ltr.join(QStringLiteral(", "))));
    QStringList english;
    for (const QString& text : shownTexts(dialog)) {
        if (!englishWords(text).isEmpty()) english << text;
    }
    QVERIFY2(english.isEmpty(), qPrintable(name + QStringLiteral(" in English: ") +
                                           english.join(QStringLiteral(" | "))));
}

// As lookAt, for a dialog of ours: its controls also have Persian names for screen readers.
void lookAtOurs(QWidget& dialog, const QString& name) {
    lookAt(dialog, name);
    const QStringList unnamed = unnamedControls(dialog);
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(name + QStringLiteral(" unnamed: ") + unnamed.join(QStringLiteral(", "))));
}

// Runs `open`, which shows a modal dialog of this kind; `act` looks at it and closes it.
template <class Dialog>
bool seeDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& act) {
    bool seen = false;
    whenShown<Dialog>([&](Dialog& dialog) {
        seen = true;
        act(dialog);
    });
    open();
    return waitUntil([&] { return seen; });
}

QPushButton* button(QWidget& dialog, const char* name) {
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b) qWarning("no button %s", name);
    return b;
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft); }

    void saveDialog() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(seeDialog<QFileDialog>([&] { h.form().pageExport().saveAsPdf(); },
                                       [](QFileDialog& dialog) {
                                           lookAt(dialog, QStringLiteral("dialog-save"));
                                           dialog.reject();
                                       }));
    }

    void printDialog() {
        ReaderHarness h;
        QVERIFY(h.start());
        QVERIFY(seeDialog<QPrintDialog>([&] { h.form().pageExport().print(); },
                                        [](QPrintDialog& dialog) {
                                            lookAt(dialog, QStringLiteral("dialog-print"));
                                            dialog.reject();
                                        }));
    }

    // The chooser that Ctrl+O opens, and the file and folder choosers of its buttons.
    void openDialogs() {
        QTemporaryDir tmp;
        app::CollectionDialog chooser(nullptr,
                                      {tmp.filePath(QStringLiteral("a.mdb")).toStdString()});
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        lookAtOurs(chooser, QStringLiteral("dialog-open"));
        for (const char* which : {"openFile", "openFolder"}) {
            QVERIFY(seeDialog<QFileDialog>([&] { button(chooser, which)->click(); },
                                           [which](QFileDialog& dialog) {
                                               lookAt(dialog, QStringLiteral("dialog-") +
                                                                  QString::fromLatin1(which));
                                               dialog.reject();
                                           }));
        }
        // A choice that is no collection says so.
        QVERIFY(seeDialog<QMessageBox>([&] { button(chooser, "openRecent")->click(); },
                                       [](QMessageBox& box) {
                                           lookAtOurs(box,
                                                      QStringLiteral("dialog-not-a-collection"));
                                           box.button(QMessageBox::Ok)->click();
                                       }));
    }

    // The failure box, and the chooser it opens; the collection chosen there is the one the
    // program starts again on.
    void failureBox() {
        QTemporaryDir tmp;
        const QString other = tmp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::copy(QStringLiteral(ZARVEL_SAMPLE_DATA "/settings.ini"),
                            other + QStringLiteral("/settings.ini")));
        app::offerCollections({other.toStdString()});
        bool boxSeen = false;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            boxSeen = true;
            lookAtOurs(box, QStringLiteral("dialog-failure"));
            whenShown<app::CollectionDialog>([&](app::CollectionDialog& chooser) {
                lookAtOurs(chooser, QStringLiteral("dialog-failure-chooser"));
                button(chooser, "openRecent")->click();
            });
            button(box, "openAnother")->click();
        });
        app::MyExceptionHandler(std::make_exception_ptr(
            Failure("The settings file /x/settings.ini is missing", Failure::Kind::Settings)));
        QVERIFY(boxSeen);
        QVERIFY(app::programFailed());
        QCOMPARE(app::collectionChosenAfterFailure(), std::optional<QString>(other));
    }
};

// As ZARVEL_E2E_MAIN, but the failure box stays until the test closes it.
int main(int argc, char** argv) {
    prepareEnvironment();
    app::ReaderApplication application(argc, argv);
    app::usePersian(application);
    DialogsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "dialogs_test.moc"
