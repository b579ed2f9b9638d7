// The comforts of the desktop reader in the real browser, driven as a person would: a window
// that fits the screen and resizes with its controls at their edges, zoom kept between runs,
// find in page, print and PDF, and the keyboard's reach.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/find_bar.h"
#include "app/window/image_button.h"
#include "app/window/page_export.h"
#include "app/window/page_zoom.h"
#include "app/window/window_geometry.h"
#include "tests/e2e/reader_harness.h"
#include "tests/support/qt/page_waits.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString menuItem(const char* urlEnd) {
    return QStringLiteral("document.querySelector('.zmenu-main .zmenu-item[data-url$=\"%1\"]')")
        .arg(QLatin1String(urlEnd));
}

void open(ReaderHarness& h, const char* parameters) {
    const std::size_t entries = h.state().historyUrls.size();
    h.view().setUrl(QUrl(u(h.pageAddress(parameters))));
    QVERIFY(h.waitForEntries(entries + 1));
}

// Where each control sits in a window of the designed size, and the edge it keeps to.
enum class Edge { Left, Right, All };
struct Designed {
    const char* name;
    QRect place;
    Edge edge;
};
const Designed kControls[] = {
    {"JvImage1", {824, 129, 25, 26}, Edge::Right},
    {"JvImage2", {794, 118, 25, 26}, Edge::Right},
    {"searchBtn", {523, 152, 19, 18}, Edge::Right},
    {"Label2", {602, 173, 78, 14}, Edge::Right},
    {"JvImage3", {2, 156, 20, 22}, Edge::Left},
    {"JvImage4", {24, 165, 20, 20}, Edge::Left},
    {"WebBrowser1", {2, 208, 899, 505}, Edge::All},
    {"what_txt", {524, 128, 172, 21}, Edge::Right},
    {"where_cmb2", {545, 150, 151, 22}, Edge::Right},
    {"exact_chbox", {683, 172, 13, 17}, Edge::Right},
    {"header_image", {0, 0, 905, 756}, Edge::All},
};

// Every control at its distance to its edge in a client area of this size.
void controlsKeepTheirEdges(ReaderHarness& h, QSize client) {
    QCOMPARE(h.form().size(), client);
    const int dx = client.width() - 905;
    const int dy = client.height() - 756;
    for (const Designed& c : kControls) {
        const QRect expected = c.edge == Edge::Left    ? c.place
                               : c.edge == Edge::Right ? c.place.translated(dx, 0)
                                                       : c.place.adjusted(0, 0, dx, dy);
        QVERIFY2(h.control<QWidget>(c.name).geometry() == expected,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                .arg(QLatin1String(c.name))
                                .arg(h.control<QWidget>(c.name).x())
                                .arg(h.control<QWidget>(c.name).y())
                                .arg(h.control<QWidget>(c.name).width())
                                .arg(h.control<QWidget>(c.name).height())
                                .arg(client.width())
                                .arg(client.height())));
    }
}

// The frame as drawn at this size is the picture's corners and edges where they were, and a
// repetition of its plain middle: no part of it is scaled.
void frameIsUndistorted(ReaderHarness& h) {
    const QImage frame =
        QImage(QStringLiteral(":/window/frame.jpg")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!frame.isNull());
    QWidget& picture = h.control<QWidget>("header_image");
    const QImage drawn = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = drawn.width();
    const int h2 = drawn.height();
    // The top band with the buttons' panels, right and left, and the footer's right end.
    // A window narrower than the picture hides its repeated column and then the left band's
    // right end under the right band. A wider one shares the extra width of the footer out on
    // both sides of its centred text.
    const int right = 654;
    const int left = std::min(250, w - right);
    const int extra = std::max(0, w - 905);
    const struct {
        QRect source;
        QPoint target;
    } pieces[] = {
        {{251, 0, right, 208}, {w - right, 0}},
        {{0, 0, left, 208}, {0, 0}},
        {{0, 713, left, 43}, {0, h2 - 43}},
        {{251, 713, 449, 43}, {251 + extra / 2, h2 - 43}},
        {{701, 713, 204, 43}, {w - 204, h2 - 43}},
    };
    for (const auto& piece : pieces) {
        if (extra == 0 && piece.source.left() == 251 && piece.source.top() == 713) {
            QCOMPARE(drawn.copy(QRect({w - right, h2 - 43}, QSize(right, 43))),
                     frame.copy(QRect(251, 713, right, 43)));
            continue;
        }
        QCOMPARE(drawn.copy(QRect(piece.target, piece.source.size())), frame.copy(piece.source));
    }
    // Between the two, the plain column repeats.
    for (int x = 250; x < w - right; x += 37) {
        for (int y = 0; y < 208; y += 13) QCOMPARE(drawn.pixel(x, y), frame.pixel(250, y));
    }
}

// The zero-width non-joiner (as in "نرم‌افزار") shapes the letters beside it and is no
// letter itself; extractors put it where the glyphs break, not always where it was.
QString withoutJoiners(QString s) {
    return s.remove(QChar(0x200C));
}

// The text of a PDF file, as a PDF text extractor reads it, with Arabic presentation forms
// taken back to their letters.
QString pdfText(const QString& file) {
    QProcess extractor;
    extractor.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    if (!extractor.waitForFinished(60000) || extractor.exitCode() != 0) {
        qWarning("pdftotext failed: %s", extractor.readAllStandardError().constData());
        return {};
    }
    // Without the marks of direction that the extractor puts around runs of text.
    return withoutJoiners(QString::fromUtf8(extractor.readAllStandardOutput())
                              .normalized(QString::NormalizationForm_KC)
                              .remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}"
                                                                        "\\x{2066}-\\x{2069}]"))));
}

// The first page of a PDF file as a picture.
QImage pdfPicture(const QString& file) {
    QProcess render;
    const QString out = file + QStringLiteral(".page");
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), file, out});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
        qWarning("pdftoppm failed: %s", render.readAllStandardError().constData());
        return {};
    }
    return QImage(out + QStringLiteral(".png"));
}

// The title of the question the page shows, as its row shows it.
QString questionTitle(ReaderHarness& h) {
    return h
        .js(QStringLiteral("var t = document.querySelector("
                           "  '#page_content td[style*=\"font-weight:Bold\"]');"
                           "return t ? t.innerText.trim() : '';"))
        .toString();
}

// The Persian words of three letters or more that the page shows in its content cell.
QStringList shownWords(ReaderHarness& h) {
    const QString text = withoutJoiners(
        h.js(QStringLiteral("return document.getElementById('page_content').innerText;"))
            .toString());
    QStringList words;
    const QRegularExpression word(QStringLiteral("[\\x{0600}-\\x{06FF}]{3,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured();
    words.removeDuplicates();
    return words;
}

// "۳ از ۱۲": the find bar's count, in Persian digits.
QString persianCount(int current, int of) {
    const auto digits = [](int n) {
        QString s = QString::number(n);
        for (QChar& c : s) c = QChar(0x06F0 + c.digitValue());
        return s;
    };
    return QStringLiteral("%1 از %2").arg(digits(current), digits(of));
}

// Folds as the reader's search does, for counting matches in the page's own text.
QString folded(QString s) {
    s.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0649), QChar(0x06CC));
    return s.replace(QChar(0x0643), QChar(0x06A9)).toLower();
}

}  // namespace

class ComfortsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY2(!app::programFailed(), "a failure reached the failure handler"); }

    // ---- The window and the screen

    void fittedClientRect_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("client");
        QTest::newRow("room for it")
            << QRect(0, 0, 1920, 1040) << QMargins(1, 30, 1, 1) << QRect(507, 157, 905, 756);
        // A 1366 x 768 laptop with a 32-pixel panel and a 30-pixel title bar.
        QTest::newRow("laptop") << QRect(0, 32, 1366, 736) << QMargins(0, 30, 0, 0)
                                << QRect(230, 62, 905, 706);
        QTest::newRow("narrow and short")
            << QRect(0, 0, 800, 600) << QMargins(2, 24, 2, 2) << QRect(2, 24, 796, 574);
        QTest::newRow("smaller than the least")
            << QRect(0, 0, 600, 400) << QMargins() << QRect(0, 0, 640, 480);
    }

    void fittedClientRect() {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, client);
        QCOMPARE(app::fittedClientRect({905, 756}, {640, 480}, available, frame), client);
    }

    // Run on screens of several sizes: the window and its frame lie inside the screen's free
    // area, at the designed size where it holds them.
    void windowFitsTheScreen() {
        ReaderHarness h;
        QVERIFY(h.start());
        app::TmainForm& form = h.form();
        // Under a window manager the frame comes some time after the window is shown.
        if (qEnvironmentVariableIsSet("ZARVEL_E2E_WINDOW_FRAME"))
            QVERIFY(waitUntil([&] { return form.frameGeometry() != form.geometry(); }));
        const QRect available = form.screen()->availableGeometry();
        QVERIFY(waitUntil([&] { return available.contains(form.frameGeometry()); }));
        const QRect outer = form.frameGeometry();
        const int frameHeight = outer.height() - form.height();
        const int frameWidth = outer.width() - form.width();
        QCOMPARE(form.width(), std::min(905, available.width() - frameWidth));
        QCOMPARE(form.height(), std::min(756, available.height() - frameHeight));
        controlsKeepTheirEdges(h, form.size());
        h.screenshot(QStringLiteral("window on %1x%2%3")
                         .arg(form.screen()->size().width())
                         .arg(form.screen()->size().height())
                         .arg(qEnvironmentVariableIsSet("ZARVEL_E2E_WINDOW_FRAME")
                                  ? QStringLiteral(" framed")
                                  : QString()));
    }

    void resizeKeepsTheControlsAtTheirEdges() {
        ReaderHarness h;
        QVERIFY(h.start());
        controlsKeepTheirEdges(h, {905, 756});
        frameIsUndistorted(h);
        h.screenshot(QStringLiteral("window 905x756"));
        for (const QSize size : {QSize(1180, 900), QSize(905, 640), QSize(700, 500)}) {
            h.form().resize(size);
            QVERIFY(waitUntil([&] { return h.form().size() == size; }));
            controlsKeepTheirEdges(h, size);
            frameIsUndistorted(h);
            // The page fills the browser's new room.
            QVERIFY(waitUntil([&] {
                return h.js(QStringLiteral("return window.innerWidth;")).toInt() ==
                       h.view().width();
            }));
        }
        h.screenshot(QStringLiteral("window 700x500"));
    }

    // On a 1920 x 1080 screen (an offscreen one, whose window system maximises itself).
    void maximised() {
        ReaderHarness h;
        QVERIFY(h.start());
        h.form().showMaximized();
        const QSize full = h.form().screen()->availableGeometry().size();
        QVERIFY(waitUntil([&] { return h.form().size() == full; }));
        controlsKeepTheirEdges(h, full);
        frameIsUndistorted(h);
        h.screenshot(QStringLiteral("window maximised on %1x%2")
                         .arg(h.form().screen()->size().width())
                         .arg(h.form().screen()->size().height()));
        // Kept for the next run, maximised.
        QVERIFY(h.restart());
        QVERIFY(waitUntil([&] { return h.form().isMaximized() && h.form().size() == full; }));
    }

    // On a screen of twice the density (offscreen): the window keeps its size, and its frame
    // and buttons are the pictures drawn at twice the size, not the plain ones enlarged.
    void sharpPicturesOnADenseScreen() {
        ReaderHarness h;
        QVERIFY(h.start());
        QCOMPARE(h.form().devicePixelRatio(), 2.0);
        QCOMPARE(h.form().size(), QSize(905, 756));
        const auto drawn = [&](const char* name) {
            return h.control<QWidget>(name).grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const auto picture = [](const char* file) {
            return QImage(QStringLiteral(":/window/") + QLatin1String(file))
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage frame = drawn("header_image");
        QCOMPARE(frame.size(), QSize(1810, 1512));
        QCOMPARE(frame.copy(0, 0, 1810, 416), picture("frame@2x.jpg").copy(0, 0, 1810, 416));
        const QImage exit = drawn("JvImage1");
        QCOMPARE(exit.size(), QSize(50, 52));
        QCOMPARE(exit, picture("exit@2x.jpg"));
        h.screenshot(QStringLiteral("window on a dense screen"));
    }

    void sizeAndPlaceAreKeptBetweenRuns() {
        ReaderHarness h;
        QVERIFY(h.start());
        const QRect chosen(40, 30, 1000, 700);
        h.form().setGeometry(chosen);
        QVERIFY(waitUntil([&] { return h.form().geometry() == chosen; }));
        QVERIFY(h.restart());
        QVERIFY(waitUntil([&] { return h.form().geometry() == chosen; }));
        controlsKeepTheirEdges(h, chosen.size());
        // Nothing of it lies in the data folder.
        QVERIFY(QFile::exists(h.folder().filePath(QStringLiteral("config/zarvel/window.ini"))));
        QVERIFY(QDir(h.dataFolder()).entryList({QStringLiteral("*.ini")}) ==
                QStringList{QStringLiteral("settings.ini")});
    }

    // ---- Zoom

    void zoomFromTheKeysAndTheWheelKeptBetweenRuns() {
        ReaderHarness h;
        QVERIFY(h.start());
        QWidget& page = h.pageWidget();
        const auto zoom = [&] { return h.view().zoomFactor(); };
        const auto pageZoom = [&] {
            // The page's own measure of it: its width in CSS pixels against the view's.
            return double(h.view().width()) /
                   h.js(QStringLiteral("return window.innerWidth;")).toDouble();
        };
        QCOMPARE(zoom(), 1.0);
        QTest::keyClick(&page, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&page, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(zoom(), 1.25);
        QVERIFY(waitUntil([&] { return qAbs(pageZoom() - 1.25) < 0.02; }));
        QTest::keyClick(&page, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoom(), 1.1);
        // Ctrl+wheel over the page, a notch up then two down.
        const QPoint centre = page.rect().center();
        const auto wheel = [&](int notches) {
            QWheelEvent event(centre, page.mapToGlobal(centre), {}, {0, 120 * notches},
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&page, &event);
        };
        wheel(+1);
        QCOMPARE(zoom(), 1.25);
        wheel(-1);
        wheel(-1);
        QCOMPARE(zoom(), 1.0);
        // A touchpad's small steps add up to one notch.
        const auto glide = [&](int eighths) {
            QWheelEvent event(centre, page.mapToGlobal(centre), {0, eighths}, {0, eighths},
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&page, &event);
        };
        for (int i = 0; i < 3; ++i) glide(30);
        QCOMPARE(zoom(), 1.0);
        glide(30);
        QCOMPARE(zoom(), 1.1);
        for (int i = 0; i < 4; ++i) glide(-30);
        QCOMPARE(zoom(), 1.0);
        // From 50 % to 300 %, no further.
        for (int i = 0; i < 20; ++i) QTest::keyClick(&page, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoom(), 0.5);
        for (int i = 0; i < 20; ++i) QTest::keyClick(&page, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom(), 3.0);
        QTest::keyClick(&h.control<QWidget>("what_txt"), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(zoom(), 1.0);
        for (int i = 0; i < 5; ++i) QTest::keyClick(&page, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoom(), 2.0);

        // Every page, and the next run.
        open(h, "?id=10");
        QCOMPARE(zoom(), 2.0);
        QVERIFY(waitUntil([&] { return qAbs(pageZoom() - 2.0) < 0.02; }));
        QVERIFY(h.restart());
        QCOMPARE(h.form().zoom().factor(), 2.0);
        QVERIFY(waitUntil([&] { return qAbs(pageZoom() - 2.0) < 0.02; }));
        h.screenshot(QStringLiteral("window at 200 percent"));
    }

    // ---- Find in page

    // The bar takes a strip of its own below the page, which hides nothing of the page; Escape
    // gives the focus back where it was, and the window is as it was before Ctrl+F.
    void findBarHidesNothingAndEscapeLeavesTheWindowAsItWas() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=2?alphabet=1");
        // The reader clicks into the page, beside its text.
        h.mouse(ReaderHarness::Mouse::Click, h.pageWidget(), Qt::LeftButton,
                QPoint(h.pageWidget().width() / 2, h.pageWidget().height() - 20));
        QVERIFY(waitUntil([&] { return h.pageWidget().hasFocus(); }));
        const auto focusedInPage = [&] {
            return h
                .js(QStringLiteral("var a = document.activeElement;"
                                   "return (a ? a.tagName : '') + "
                                   "  (document.querySelector(':focus-visible') ? ' ring' : '');"))
                .toString();
        };
        const QString pageFocus = focusedInPage();
        QCOMPARE(pageFocus, QStringLiteral("BODY"));
        const QRect page = h.view().geometry();
        const QImage before = qt_test::grabSettled(h.form());

        QTest::keyClick(&h.pageWidget(), Qt::Key_F, Qt::ControlModifier);
        auto& bar = h.control<app::FindBar>("findBar");
        auto& box = h.control<QLineEdit>("find_txt");
        QVERIFY(waitUntil([&] { return bar.isVisible() && box.hasFocus(); }));
        // Below the page, in the page's place, over none of it.
        QVERIFY(!bar.geometry().intersects(h.view().geometry()));
        QCOMPARE(bar.geometry().united(h.view().geometry()), page);
        QCOMPARE(h.view().geometry().top(), page.top());
        for (const QChar c : QStringLiteral("ب"))
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QVERIFY(waitUntil([&] { return !bar.countText().isEmpty(); }));

        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return bar.isHidden(); }));
        QVERIFY(h.pageWidget().hasFocus());
        QCOMPARE(h.view().geometry(), page);
        QCOMPARE(focusedInPage(), pageFocus);
        QVERIFY(waitUntil([&] {
            return h.js(QStringLiteral("return document.querySelectorAll('.zarvel-find').length;"))
                       .toInt() == 0;
        }));
        const QImage after = qt_test::grabSettled(h.form());
        after.save(artifactsFolder() + QStringLiteral("/find-closed.png"));
        QVERIFY(after == before);
    }

    // Screen readers find the find bar while it is open, as a tool bar whose controls each
    // have a Persian name (the window's own tree is read through AT-SPI in e2e_accessibility).
    void findBarIsAToolBarOfNamedControlsWhileOpen() {
        ReaderHarness h;
        QVERIFY(h.start());
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&h.form());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        const auto bar = [&]() -> QAccessibleInterface* {
            for (int i = 0; i < window->childCount(); ++i) {
                if (window->child(i)->object()->objectName() == QLatin1String("findBar"))
                    return window->child(i);
            }
            return nullptr;
        };
        QVERIFY(!bar());
        QTest::keyClick(&h.pageWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return bar() != nullptr; }));
        QCOMPARE(bar()->role(), QAccessible::ToolBar);
        QCOMPARE(bar()->text(QAccessible::Name), QStringLiteral("جستجو در این صفحه"));
        QStringList unnamed;
        std::function<void(QAccessibleInterface*)> look = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* c = node->child(i);
                if (c->role() != QAccessible::StaticText && c->text(QAccessible::Name).isEmpty())
                    unnamed << QString::fromLatin1(c->object()->metaObject()->className());
                look(c);
            }
        };
        look(bar());
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        QTest::keyClick(&h.control<QLineEdit>("find_txt"), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return bar() == nullptr; }));
    }

    // A double click selects a word and a triple click its line, as in any browser: also once
    // the page is zoomed and found in. The bar lay over the page, and at 300 % it lay over the
    // title bar, whose words a double click then could not reach.
    void doubleAndTripleClickSelectAfterZoomAndFind_data() {
        QTest::addColumn<int>("zoomSteps");
        QTest::addColumn<bool>("barOpen");
        QTest::newRow("100 %") << 0 << false;
        QTest::newRow("300 %, the find bar open") << 9 << true;
        QTest::newRow("300 %, the find bar closed") << 9 << false;
    }

    void doubleAndTripleClickSelectAfterZoomAndFind() {
        QFETCH(int, zoomSteps);
        QFETCH(bool, barOpen);
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=2?alphabet=1");
        QWidget& page = h.pageWidget();
        page.setFocus();
        for (int i = 0; i < zoomSteps; ++i)
            QTest::keyClick(&page, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(&page, Qt::Key_F, Qt::ControlModifier);
        auto& box = h.control<QLineEdit>("find_txt");
        QVERIFY(waitUntil([&] { return box.hasFocus(); }));
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QStringLiteral("ب"),
                            Qt::NoModifier);
        auto& bar = h.control<app::FindBar>("findBar");
        QVERIFY(waitUntil([&] { return !bar.countText().isEmpty(); }));
        if (!barOpen) {
            QTest::keyClick(&box, Qt::Key_Escape);
            QVERIFY(waitUntil([&] { return bar.isHidden(); }));
        }

        // The first letter of the title bar's «حرف», brought into view at the page's top.
        const QVariant at =
            h.js(QStringLiteral("var cells = document.querySelectorAll('#page_content td');"
                                "for (var i = 0; i < cells.length; i++) {"
                                "  var n = cells[i].firstChild;"
                                "  var k = n && n.nodeType === 3 ? n.data.indexOf('حرف') : -1;"
                                "  if (k < 0) continue;"
                                "  cells[i].scrollIntoView({block: 'start', inline: 'nearest'});"
                                "  var r = document.createRange();"
                                "  r.setStart(n, k); r.setEnd(n, k + 1);"
                                "  var b = r.getBoundingClientRect();"
                                "  return [b.left + b.width / 2, b.top + b.height / 2];"
                                "}"
                                "return null;"));
        QCOMPARE(at.typeId(), QMetaType::QVariantList);
        const double zoom = h.view().zoomFactor();
        QVERIFY(zoom > 1 || zoomSteps == 0);
        const QPoint word(qRound(at.toList()[0].toDouble() * zoom),
                          qRound(at.toList()[1].toDouble() * zoom));
        QVERIFY(page.rect().contains(word));
        // Nothing of the window lies over it.
        QCOMPARE(QApplication::widgetAt(page.mapToGlobal(word)), &page);
        const auto selected = [&] {
            return h.js(QStringLiteral("return window.getSelection().toString();"))
                .toString()
                .simplified();
        };
        // A busy machine may hand the renderer the clicks before it has taken the page's last
        // layout: a few tries, each a fresh run of clicks.
        const auto select = [&](int clicks, const QString& expected) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                h.mouse(ReaderHarness::Mouse::Move, page, Qt::NoButton, word);
                h.clicks(page, word, clicks);
                if (waitUntil([&] { return selected() == expected; }, std::chrono::seconds(5)))
                    return true;
            }
            return false;
        };
        QVERIFY2(select(2, QStringLiteral("حرف")), qPrintable(selected()));
        QVERIFY2(select(3, QStringLiteral("حرف ب")), qPrintable(selected()));
    }

    void findCountsAndStepsWithYehAndKafAlike() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=12");
        const QString pageText =
            folded(h.js(QStringLiteral("return document.body.innerText;")).toString());
        // Written with the Persian yeh; the page writes it with the Arabic one.
        const QString word = QStringLiteral("زیرشاخه");
        const int expected = pageText.count(word);
        QVERIFY2(expected >= 2, qPrintable(QString::number(expected)));
        QCOMPARE(h.js(QStringLiteral("return document.body.innerText;")).toString().count(word), 0);

        QTest::keyClick(&h.pageWidget(), Qt::Key_F, Qt::ControlModifier);
        auto& bar = h.control<app::FindBar>("findBar");
        auto& box = h.control<QLineEdit>("find_txt");
        QVERIFY(waitUntil([&] { return bar.isVisible() && box.hasFocus(); }));
        for (const QChar c : word)
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        const auto count = [&](int current) { return persianCount(current, expected); };
        QVERIFY(waitUntil([&] { return bar.countText() == count(1); }));
        const auto current = [&] {
            return h
                .js(QStringLiteral("var c = document.querySelectorAll('.zarvel-find-current');"
                                   "return Array.prototype.map.call(c, function (e) {"
                                   "  return e.textContent; }).join('');"))
                .toString();
        };
        QCOMPARE(folded(current()), word);
        QCOMPARE(h.js(QStringLiteral("return document.querySelectorAll('.zarvel-find').length;"))
                     .toInt(),
                 expected);

        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return bar.countText() == count(2); }));
        QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(waitUntil([&] { return bar.countText() == count(1); }));
        // Round the ends.
        QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(waitUntil([&] { return bar.countText() == count(expected); }));
        // The current match is in view.
        QVERIFY(h.js(QStringLiteral("var r = document.querySelector('.zarvel-find-current')"
                                    "  .getBoundingClientRect();"
                                    "return r.top >= 0 && r.bottom <= window.innerHeight;"))
                    .toBool());

        // The Arabic kaf finds the Persian one.
        box.selectAll();
        QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(QChar(0x0643)),
                            Qt::NoModifier);
        const int kafs = pageText.count(QChar(0x06A9));
        QVERIFY(kafs >= 1);
        QVERIFY(waitUntil([&] { return bar.countText() == persianCount(1, kafs); }));

        // A new page is counted again, the bar still open.
        box.selectAll();
        for (const QChar c : word)
            QTest::sendKeyEvent(QTest::Click, &box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QVERIFY(waitUntil([&] { return bar.countText() == count(1); }));
        open(h, "?id=1?alphabet=1");
        const int onLetterPage =
            folded(h.js(QStringLiteral("return document.body.innerText;")).toString()).count(word);
        QVERIFY(onLetterPage >= 1);
        QVERIFY(waitUntil([&] { return bar.countText() == persianCount(1, onLetterPage); }));

        // Escape closes it and takes the marks away; the page is as it was filled.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !bar.isVisible(); }));
        QVERIFY(waitUntil([&] {
            return h.js(QStringLiteral("return document.querySelectorAll('.zarvel-find').length;"))
                       .toInt() == 0;
        }));
        const ReaderHarness::Expected filled =
            h.expectedPage(h.pageAddress("?id=1?alphabet=1"), {});
        QVERIFY(h.shows("page_content", filled.content));
    }

    // Find in the page by the full rule of the search: the spellings of the search's examples,
    // each in a paragraph of its own, and the mark on the text as it stands.
    void findForgivesSpellingsAsTheSearchDoes_data() {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("found");  // the matches' text, in order
        const QString zwnj(QChar(0x200C));
        QTest::newRow("diacritics, tatweel, Arabic kaf")
            << QStringLiteral("کتاب")
            << QStringList{QStringLiteral("کِتابِ"), QStringLiteral("کتــاب"),
                           QStringLiteral("كتاب")};
        QTest::newRow("the non-joiner ignored in the page")
            << QStringLiteral("میشود")
            << QStringList{QStringLiteral("می") + zwnj + QStringLiteral("شود"),
                           QStringLiteral("میشود")};
        QTest::newRow("a space matches a space, a non-joiner or nothing")
            << QStringLiteral("می شود")
            << QStringList{QStringLiteral("می") + zwnj + QStringLiteral("شود"),
                           QStringLiteral("میشود"), QStringLiteral("می شود")};
        QTest::newRow("digits") << QStringLiteral("1402")
                                << QStringList{QStringLiteral("۱۴۰۲"), QStringLiteral("١٤٠٢"),
                                               QStringLiteral("1402")};
        QTest::newRow("letter forms")
            << QStringLiteral("رساله")
            << QStringList{QStringLiteral("رسالة"), QStringLiteral("رساله")};
        QTest::newRow("a space of the page only by one of the text")
            << QStringLiteral("بهمن") << QStringList{QStringLiteral("بهمن")};
        QTest::newRow("alef with madda stays itself")
            << QStringLiteral("آب") << QStringList{QStringLiteral("آب")};
    }
    void findForgivesSpellingsAsTheSearchDoes() {
        QFETCH(QString, phrase);
        QFETCH(QStringList, found);
        ReaderHarness h;
        QVERIFY(h.start());
        QCOMPARE(h.reader().searchChoices().folding, text::SearchFolding::Full);
        h.js(QStringLiteral(
            "var paragraphs = ['کِتابِ خوب', 'کتــاب خوب', 'كتاب', 'می\u200Cشود', 'میشود',"
            " 'می شود', 'سال ۱۴۰۲', '١٤٠٢', '1402', 'رسالة', 'رساله', 'به من بگو', 'ماه بهمن',"
            " 'آب روان', 'اب روان', 'دفترکتا', 'ب نو'];"
            "document.getElementById('page_content').innerHTML = paragraphs.map(function (p) {"
            "  return '<p>' + p + '</p>'; }).join('');"));

        QTest::keyClick(&h.pageWidget(), Qt::Key_F, Qt::ControlModifier);
        auto& bar = h.control<app::FindBar>("findBar");
        auto& box = h.control<QLineEdit>("find_txt");
        QVERIFY(waitUntil([&] { return bar.isVisible() && box.hasFocus(); }));
        box.setText(phrase);
        // Marked and counted (the page around the content may hold more of them).
        QVERIFY(waitUntil([&] { return bar.countText().startsWith(QStringLiteral("۱ از ")); }));
        const QStringList marked =
            h.js(QStringLiteral("var out = [];"
                                "document.querySelectorAll('#page_content .zarvel-find')"
                                "  .forEach(function (e) {"
                                "  var p = e.parentElement.closest('p');"
                                "  if (out.length && out[out.length - 1].p === p) {"
                                "    out[out.length - 1].t += e.textContent;"
                                "  } else { out.push({p: p, t: e.textContent}); }"
                                "});"
                                "return out.map(function (m) { return m.t; });"))
                .toStringList();
        QCOMPARE(marked, found);
    }

    // ---- Print and PDF

    // The page's content alone, under its title: no subject menu, letter bar or page strip,
    // and no focus ring, whatever has the focus.
    void savedPdfIsTheContentAloneUnderItsTitle() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=17?showId=1077");
        const QString title = questionTitle(h);
        QVERIFY(!title.isEmpty());
        // The menu's subjects that the page's content does not name (its breadcrumb does some).
        const QStringList menu =
            h.js(QStringLiteral("var shown = document.getElementById('page_content').innerText;"
                                "return Array.prototype.map.call("
                                "  document.querySelectorAll('.zmenu-main .zmenu-item'),"
                                "  function (e) { return e.innerText.trim(); })"
                                "  .filter(function (t) { return shown.indexOf(t) < 0; });"))
                .toStringList();
        QVERIFY(menu.size() >= 5);
        QSignalSpy saved(&h.form().pageExport(), &app::PageExport::pdfSaved);
        const auto save = [&](const QString& name) {
            const QString file = h.folder().filePath(name);
            h.form().pageExport().writePdf(file);
            const int before = saved.count();
            return waitUntil([&] { return saved.count() == before + 1; }, 60s) ? file : QString();
        };
        const QString plain = save(QStringLiteral("plain.pdf"));
        QVERIFY(!plain.isEmpty());
        const QString text = pdfText(plain);
        // First, as its heading (the extractor moves the spaces around numbers).
        const QRegularExpression space(QStringLiteral("\\s+"));
        QVERIFY2(QString(text).remove(space).startsWith(withoutJoiners(title).remove(space)),
                 qPrintable(text));
        for (const QString& item : menu)
            QVERIFY2(!text.contains(withoutJoiners(item)), qPrintable(item + " in " + text));
        // The letter bar would be 32 letters standing alone.
        QVERIFY2(text.split(QRegularExpression(QStringLiteral("\\s+")))
                         .filter(QRegularExpression(QStringLiteral("^\\p{L}$")))
                         .size() < 10,
                 qPrintable(text));

        // A link of the page with the keyboard's focus, its ring drawn on the screen.
        h.pageWidget().setFocus(Qt::TabFocusReason);
        const auto inContent = [&] {
            return h
                .js(QStringLiteral("var a = document.activeElement;"
                                   "return !!a && a.matches(':focus-visible') &&"
                                   "  a.closest('#page_content') !== null;"))
                .toBool();
        };
        for (int tabs = 0; tabs < 80 && !inContent(); ++tabs)
            QTest::keyClick(&h.pageWidget(), Qt::Key_Tab);
        QVERIFY(inContent());
        const QString focused = save(QStringLiteral("focused.pdf"));
        QVERIFY(!focused.isEmpty());
        QCOMPARE(pdfPicture(focused), pdfPicture(plain));

        // The subject menu with the keyboard's focus (F10).
        QTest::keyClick(&h.pageWidget(), Qt::Key_F10);
        QVERIFY(waitUntil([&] {
            return h
                .js(QStringLiteral("var a = document.activeElement;"
                                   "return !!a && a.closest('.zmenu-main') !== null;"))
                .toBool();
        }));
        const QString menuFocused = save(QStringLiteral("menu-focused.pdf"));
        QVERIFY(!menuFocused.isEmpty());
        QCOMPARE(pdfPicture(menuFocused), pdfPicture(plain));
    }

    // Saving and printing to a file offer the page's title as the file's name, in the user's
    // documents folder, then in the folder used last, also in the next run.
    void saveAndPrintOfferThePageTitleWhereTheLastFileWent() {
        ReaderHarness h;
        const QString documents = h.folder().filePath(QStringLiteral("Dokumente"));
        QVERIFY(QDir().mkpath(documents));
        QDir().mkpath(h.folder().filePath(QStringLiteral("config")));
        QFile dirs(h.folder().filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
        dirs.close();
        QVERIFY(h.start());

        const auto offered = [&](const char* page) {
            open(h, page);
            QString file;
            whenShown<QFileDialog>([&](QFileDialog& dialog) {
                file =
                    QDir(dialog.directory())
                        .filePath(
                            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text());
                dialog.reject();
            });
            QTest::keyClick(&h.pageWidget(), Qt::Key_S, Qt::ControlModifier);
            waitUntil([&] { return !file.isNull(); });
            return file;
        };
        const QString first = offered("?id=17?showId=1077");
        QCOMPARE(first, QDir(documents).filePath(questionTitle(h) + QStringLiteral(".pdf")));

        const QString elsewhere = h.folder().filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QSignalSpy saved(&h.form().pageExport(), &app::PageExport::pdfSaved);
        h.form().pageExport().writePdf(elsewhere + QStringLiteral("/kept.pdf"));
        QVERIFY(waitUntil([&] { return saved.count() == 1; }, 60s));
        const QString next = offered("?id=17");
        QCOMPARE(next, elsewhere + QStringLiteral("/برنامه‌نویسی.pdf"));

        // Printing to a file offers the same.
        QVERIFY(h.restart());
        open(h, "?id=17?showId=1077");
        QString printTo;
        QString docName;
        whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
            printTo = dialog.printer()->outputFileName();
            docName = dialog.printer()->docName();
            dialog.reject();
        });
        QTest::keyClick(&h.pageWidget(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !printTo.isNull(); }));
        QCOMPARE(printTo,
                 elsewhere + QStringLiteral("/") + questionTitle(h) + QStringLiteral(".pdf"));
        QCOMPARE(docName, questionTitle(h));
    }

    void savedPdfHoldsTheQuestionsPersianText() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=17?showId=1077");
        const QStringList words = shownWords(h);
        QVERIFY2(words.size() >= 8, qPrintable(words.join(QLatin1Char(' '))));

        const QString file = h.folder().filePath(QStringLiteral("question.pdf"));
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
            static_cast<QDialog&>(dialog).accept();
        });
        QSignalSpy saved(&h.form().pageExport(), &app::PageExport::pdfSaved);
        QTest::keyClick(&h.pageWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return saved.count() == 1; }, 60s));
        QCOMPARE(saved.first().at(0).toString(), file);
        QVERIFY(saved.first().at(1).toBool());

        QFile::remove(artifactsFolder() + QStringLiteral("/saved-question.pdf"));
        QFile::copy(file, artifactsFolder() + QStringLiteral("/saved-question.pdf"));
        const QString text = pdfText(file);
        QStringList missing;
        for (const QString& word : words) {
            if (!text.contains(word)) missing << word;
        }
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("not in the PDF: ") + missing.join(QLatin1Char(' ')) +
                            QStringLiteral("\nit holds: ") + text));
    }

    // Printed through the system's print dialog. With no printer but the one that prints to a
    // file (a machine without printers, as a test machine is), the page goes to a PDF file whose
    // text is read back; with real printers, nothing is printed and only the dialog is looked at.
    void printGoesThroughThePrintDialog() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=17?showId=1077");
        const QString file = h.folder().filePath(QStringLiteral("printed.pdf"));
        QString docName;
        bool toFile = false;
        whenShown<QPrintDialog>([&](QPrintDialog& dialog) {
            docName = dialog.printer()->docName();
            auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
            auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            toFile = printers && fileName && printers->count() == 1 &&
                     printers->currentText().contains(QLatin1String("(PDF)"));
            if (!toFile) {
                dialog.reject();
                return;
            }
            fileName->setText(file);
            dialog.accept();
        });
        QSignalSpy printed(&h.view(), &QWebEngineView::printFinished);
        QTest::keyClick(&h.pageWidget(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(waitUntil([&] { return !docName.isNull(); }));
        QCOMPARE(docName, questionTitle(h));
        if (!toFile) QSKIP("this machine has printers; nothing was printed");
        QVERIFY(waitUntil([&] { return printed.count() == 1; }, 60s));
        QVERIFY(printed.first().at(0).toBool());
        // The browser hands the printer pictures of the pages, so there is no text to read back
        // (the saved PDF has it): the file holds the pages.
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished(60000) && info.exitCode() == 0);
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        QVERIFY(pages.hasMatch());
        QVERIFY(pages.captured(1).toInt() >= 1);
    }

    // ---- The keyboard's reach

    void subjectMenuFromTheKeyboardAlone() {
        ReaderHarness h;
        QVERIFY(h.start());
        const auto active = [&] {
            return h
                .js(QStringLiteral("var e = document.activeElement;"
                                   "if (!e || !e.getAttribute('data-url')) return '';"
                                   "return (e.closest('.zmenu-main') ? 'main ' : 'sub ') +"
                                   "  e.getAttribute('data-url').replace(/^.*\\?/, '?');"))
                .toString();
        };
        const auto openSubmenus = [&] {
            return h
                .js(QStringLiteral("return document.querySelectorAll('.zmenu-sub.zmenu-open')"
                                   ".length;"))
                .toInt();
        };
        const QString first = h.js(QStringLiteral("return document.querySelector('.zmenu-main "
                                                  "[role=menuitem]').getAttribute('data-url')"
                                                  ".replace(/^.*\\?/, '?');"))
                                  .toString();
        // F10 from the search box.
        h.control<QWidget>("what_txt").setFocus();
        QTest::keyClick(&h.control<QWidget>("what_txt"), Qt::Key_F10);
        QVERIFY(waitUntil([&] { return active() == QStringLiteral("main ") + first; }));

        // Down to the subject with a submenu. The page takes its keys in its own time: each
        // is waited for before the next.
        QWidget& page = h.pageWidget();
        const auto down = [&] {
            const QString before = active();
            QTest::keyClick(&page, Qt::Key_Down);
            return waitUntil([&] { return active() != before; });
        };
        for (int i = 0; i < 30 && active() != QStringLiteral("main ?id=10"); ++i) QVERIFY(down());
        QCOMPARE(active(), QStringLiteral("main ?id=10"));
        // Into the submenu, which opens to the left, and back out with Escape.
        QTest::keyClick(&page, Qt::Key_Left);
        QVERIFY(waitUntil([&] { return active().startsWith(QStringLiteral("sub ")); }));
        QCOMPARE(openSubmenus(), 1);
        QTest::keyClick(&page, Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return active() == QStringLiteral("main ?id=10"); }));
        QCOMPARE(openSubmenus(), 0);
        // In again, down one, and Enter opens that subject.
        QTest::keyClick(&page, Qt::Key_Left);
        QVERIFY(waitUntil([&] { return active().startsWith(QStringLiteral("sub ")); }));
        QVERIFY(down());
        const QString chosen = active().mid(4);
        QVERIFY(chosen.startsWith(QStringLiteral("?id=")));
        QTest::keyClick(&page, Qt::Key_Return);
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(h.address(), h.pageAddress(chosen.toStdString()));
        QVERIFY(h.shows("page_content", h.expectedPage(h.address(), {}).content));
    }

    void altHomeGoesHome() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=10");
        QTest::keyClick(&h.pageWidget(), Qt::Key_Home, Qt::AltModifier);
        QVERIFY(h.waitForEntries(3));
        QCOMPARE(h.address(), h.pageAddress(""));
    }

    void imageButtonsWorkFromTheKeyboard() {
        ReaderHarness h;
        QVERIFY(h.start());
        open(h, "?id=10");
        auto& back = h.control<app::ImageButton>("JvImage3");
        back.setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return back.hasFocus(); }));
        QTest::keyClick(&back, Qt::Key_Space);
        QVERIFY(h.waitForEntries(3));
        QCOMPARE(h.address(), h.pageAddress(""));
        auto& forward = h.control<app::ImageButton>("JvImage4");
        forward.setFocus(Qt::TabFocusReason);
        QVERIFY(waitUntil([&] { return forward.hasFocus(); }));
        QTest::keyClick(&forward, Qt::Key_Return);
        QVERIFY(h.waitForEntries(4));
        QCOMPARE(h.address(), h.pageAddress("?id=10"));
    }

    // With the delay users get: the busy cursor from the click to the fill, and not after.
    void busyCursorWhileAFillIsPending() {
        ReaderHarness h(1000ms);
        QVERIFY(h.start());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(h.clickElement(menuItem("?id=50")));
        auto& timer = *h.form().findChild<QTimer*>(QStringLiteral("Timer1"));
        QVERIFY(waitUntil([&] { return timer.isActive(); }));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(h.waitForEntries(2));
        QVERIFY(!QGuiApplication::overrideCursor());

        // A message box during a fill wants an answer: no busy cursor over it, none after it.
        h.js(QStringLiteral(
            "var a = document.createElement('a'); a.id = 'bad-link'; a.href = '?id=abc';"
            "a.textContent = 'bad link';"
            "document.getElementById('page_content').prepend(a);"));
        bool busyOverTheBox = true;
        BoxWatcher watcher([&](QMessageBox& message) {
            busyOverTheBox = QGuiApplication::overrideCursor() != nullptr;
            message.buttons().first()->click();
        });
        QVERIFY(h.clickElement(QStringLiteral("document.getElementById('bad-link')")));
        QVERIFY(waitUntil([&] { return watcher.seen().count == 1; }));
        QVERIFY(!busyOverTheBox);
        QVERIFY(h.waitForEntries(3));
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

ZARVEL_E2E_MAIN(ComfortsTest)

#include "comforts_test.moc"
