// The look of the pages and windows: the four kinds of page filled in a real Qt WebEngine view,
// the fonts that stand in for Tahoma, the pictures of pages and windows, and the main window's
// frame under its controls.

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include "app/window/window_layout.h"
#include "tests/look/look_fixture.h"

using namespace zarvel::look;
namespace app = zarvel::app;

class PagesTest : public QObject, private LookFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpView(); }

    void contentPagesShowRightToLeft_data();
    void contentPagesShowRightToLeft();
    void pagesAskForTahomaAndGetNotoFonts_data();
    void pagesAskForTahomaAndGetNotoFonts();
    void picturesHaveTheSizesTheirPlacesNeed_data();
    void picturesHaveTheSizesTheirPlacesNeed();
    void buttonsBlendWithTheFrame_data();
    void buttonsBlendWithTheFrame();
    void controlsSitOnPlainLightPlaces();
    void frameStretchesWhereItIsPlain();
};

// The four kinds of page, filled with what zarvel-cli builds for them; each leaves a screenshot.
void PagesTest::contentPagesShowRightToLeft_data() {
    QTest::addColumn<QStringList>("args");

    // A question and a search phrase out of the home page's list of the newest questions.
    static const QRegularExpression questionRe(R"re(href="(\?id=\d+\?showId=\d+)">([^<]+)<)re");
    const QRegularExpressionMatch question = questionRe.match(home_.content);
    QVERIFY2(question.hasMatch(), "the home page lists no question");
    QMap<QString, int> firstWords;
    for (auto it = questionRe.globalMatch(home_.content); it.hasNext();) {
        ++firstWords[it.next().captured(2).section(' ', 0, 0)];
    }
    QString phrase;
    for (auto it = firstWords.begin(); it != firstWords.end(); ++it) {
        if (it.key().size() >= 2 && (phrase.isEmpty() || it.value() > firstWords[phrase])) {
            phrase = it.key();
        }
    }

    QTest::newRow("home") << QStringList{};
    QTest::newRow("subject") << QStringList{"?id=10"};
    QTest::newRow("question") << QStringList{question.captured(1)};
    QTest::newRow("search") << QStringList{"--search", phrase};
}

void PagesTest::contentPagesShowRightToLeft() {
    QFETCH(QStringList, args);
    const Rendered page = render(args);
    QVERIFY(!page.address.isEmpty());
    QVERIFY2(!page.content.isEmpty(), "zarvel-cli filled no page_content");
    load(QUrl(page.address));
    fill(page);
    const QJsonObject got = parseObject(js(R"(
        (function () {
            var cell = document.getElementById('page_content');
            var broken = Array.prototype.filter.call(document.images, function (i) {
                return !i.naturalWidth;
            }).map(function (i) { return i.getAttribute('src'); });
            return JSON.stringify({dir: getComputedStyle(cell).direction, broken: broken,
                                   persian: /[\u0600-\u06FF]/.test(cell.textContent)});
        })())"));
    expectNoErrors();
    QCOMPARE(got["dir"].toString(), QString("rtl"));
    QVERIFY(got["persian"].toBool());
    QCOMPARE(got["broken"].toVariant().toStringList(), QStringList{});
    saveShot(QStringLiteral("page-%1").arg(QTest::currentDataTag()));
}

void PagesTest::pagesAskForTahomaAndGetNotoFonts_data() {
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

void PagesTest::pagesAskForTahomaAndGetNotoFonts() {
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(QString, sample);
    QFETCH(QString, installed);
    QFETCH(QString, other);
    ensureLibrary();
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

void PagesTest::picturesHaveTheSizesTheirPlacesNeed_data() {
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
    QTest::newRow("footer, left") << p + "footer_left.jpg" << QSize(16, 23);
    QTest::newRow("footer, right") << p + "footer_right.jpg" << QSize(16, 23);
    QTest::newRow("breadcrumb separator") << p + "sep.gif" << QSize(8, 10);
    // Windows: the places of the main window's controls.
    const QString w = "resources/pictures/";
    QTest::newRow("frame") << w + "frame.jpg" << QSize(905, 756);
    QTest::newRow("exit") << w + "exit.jpg" << QSize(25, 26);
    QTest::newRow("home") << w + "home.jpg" << QSize(25, 26);
    QTest::newRow("search") << w + "search.jpg" << QSize(19, 18);
    QTest::newRow("back") << w + "back.jpg" << QSize(20, 22);
    QTest::newRow("forward") << w + "forward.jpg" << QSize(20, 20);
    // Twice the size, for screens of high density.
    QTest::newRow("frame, twice") << w + "frame@2x.jpg" << QSize(1810, 1512);
    QTest::newRow("exit, twice") << w + "exit@2x.jpg" << QSize(50, 52);
    QTest::newRow("home, twice") << w + "home@2x.jpg" << QSize(50, 52);
    QTest::newRow("search, twice") << w + "search@2x.jpg" << QSize(38, 36);
    QTest::newRow("back, twice") << w + "back@2x.jpg" << QSize(40, 44);
    QTest::newRow("forward, twice") << w + "forward@2x.jpg" << QSize(40, 40);
    QTest::newRow("splash") << w + "splash.jpg" << QSize(571, 492);
    QTest::newRow("icon") << w + "zarvel.png" << QSize(256, 256);
}

void PagesTest::picturesHaveTheSizesTheirPlacesNeed() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QString root = sourceDir_;
    const QImage image(root + "/" + file);
    QVERIFY2(!image.isNull(), qPrintable(file + " cannot be read"));
    QCOMPARE(image.size(), size);
}

// The buttons are drawn over the frame where they sit; their corners show the frame through.
void PagesTest::buttonsBlendWithTheFrame_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("frameFile");

    const struct {
        const char* name;
        QPoint place;
    } buttons[] = {{"exit", {824, 129}},
                   {"home", {794, 118}},
                   {"search", {523, 152}},
                   {"back", {2, 156}},
                   {"forward", {24, 165}}};
    for (const auto& b : buttons) {
        const QString name = QLatin1String(b.name);
        QTest::newRow(b.name) << name + ".jpg" << b.place << "frame.jpg";
        QTest::newRow(qPrintable(name + ", twice"))
            << name + "@2x.jpg" << b.place * 2 << "frame@2x.jpg";
    }
}

void PagesTest::buttonsBlendWithTheFrame() {
    QFETCH(QString, file);
    QFETCH(QPoint, place);
    QFETCH(QString, frameFile);
    const QString dir = sourceDir_ + "/resources/pictures/";
    const QImage frame(dir + frameFile);
    const QImage button(dir + file);
    QVERIFY(!frame.isNull() && !button.isNull());
    const int w = button.width() - 1;
    const int h = button.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}) {
        const QColor a = button.pixelColor(corner);
        const QColor b = frame.pixelColor(place + corner);
        const int diff =
            qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        QVERIFY2(diff < 40,
                 qPrintable(QStringLiteral("%1 corner %2,%3 differs from the frame by %4")
                                .arg(file)
                                .arg(corner.x())
                                .arg(corner.y())
                                .arg(diff)));
    }
}

// Every control of the main window sits where the frame is light and plain (the label is
// transparent, green text), at the places the window itself takes them from; a mock of the
// window with the home page goes to the artifacts.
void PagesTest::controlsSitOnPlainLightPlaces() {
    const QString dir = sourceDir_ + "/resources/pictures/";
    const QImage frame = QImage(dir + "frame.jpg").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!frame.isNull());
    QCOMPARE(frame.size(), app::kDesignedClientSize);

    const auto at = [](const char* name) { return app::controlPlace(name).designed; };
    QWidget window;
    window.setFixedSize(app::kDesignedClientSize);
    auto picture = [&](const QString& file, const QRect& place) {
        auto* label = new QLabel(&window);
        label->setPixmap(QPixmap(dir + file));
        label->setGeometry(place);
    };
    picture("frame.jpg", at("header_image"));
    picture("exit.jpg", at("JvImage1"));
    picture("home.jpg", at("JvImage2"));
    picture("search.jpg", at("searchBtn"));
    picture("back.jpg", at("JvImage3"));
    picture("forward.jpg", at("JvImage4"));
    auto* label = new QLabel(QStringLiteral("جستجوي دقيق"), &window);
    label->setStyleSheet("color: green; font-size: 12px; background: transparent;");
    label->setLayoutDirection(Qt::RightToLeft);
    label->setGeometry(at("Label2"));
    auto* what = new QLineEdit(QStringLiteral("نماز"), &window);
    what->setLayoutDirection(Qt::RightToLeft);
    what->setGeometry(at("what_txt"));
    auto* where = new QComboBox(&window);
    where->addItem(QStringLiteral("همه موضوعات"));
    where->setLayoutDirection(Qt::RightToLeft);
    where->setGeometry(at("where_cmb2"));
    auto* exact = new QCheckBox(&window);
    exact->setLayoutDirection(Qt::RightToLeft);
    exact->setGeometry(at("exact_chbox"));
    loadStart();
    fill(home_);
    saveShot("page-home-for-window");
    auto* browser = new QLabel(&window);
    browser->setPixmap(QPixmap(artifacts_ + "/page-home-for-window.png"));
    browser->setGeometry(at("WebBrowser1"));
    QVERIFY(window.grab().save(artifacts_ + "/window.png"));

    // Every shown control of the table but the frame itself; the hidden id list has no look.
    int checked = 0;
    for (const app::ControlPlace& p : app::controlPlaces()) {
        if (p.name == "header_image" || p.name == "whereId_cmb") continue;
        ++checked;
        double sum = 0;
        double squares = 0;
        int n = 0;
        // The frame may outline a place along its edge; inside it stays plain.
        const QRect inside = p.designed.adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const double v = qGray(frame.pixel(x, y));
                sum += v;
                squares += v * v;
                ++n;
            }
        }
        const double mean = sum / n;
        const double spread = std::sqrt(qMax(0.0, squares / n - mean * mean));
        QVERIFY2(mean > 200 && spread < 8,
                 qPrintable(QStringLiteral("%1: the frame under it has mean %2, spread %3")
                                .arg(QLatin1String(p.name.data(), p.name.size()))
                                .arg(mean)
                                .arg(spread)));
    }
    QCOMPARE(checked, 12);
}

// The frame stretches by repeating one column and the rows behind the browser: they must be
// plain, or the grown window would show a smear where the frame has a picture.
void PagesTest::frameStretchesWhereItIsPlain() {
    const QImage frame =
        QImage(sourceDir_ + "/resources/pictures/frame.jpg").convertToFormat(QImage::Format_RGB32);
    QVERIFY(!frame.isNull());
    const auto differs = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    };
    // The column that repeats looks like its neighbours on every row: the frame has nothing
    // there that its repetition would smear.
    const int c = app::kFrameStretchColumn;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = c - 15; x <= c + 15; x += 5) {
            QVERIFY2(differs(frame.pixel(c, y), frame.pixel(x, y)) < 24,
                     qPrintable(
                         QStringLiteral("row %1: column %2 differs from %3").arg(y).arg(c).arg(x)));
        }
    }
    // So does the footer's second column.
    const int f = app::kFooterStretchColumn;
    for (int y = app::kFrameStretchRows.bottom() + 1; y < frame.height(); ++y) {
        for (int x = f - 15; x <= f + 15; x += 5) {
            QVERIFY2(differs(frame.pixel(f, y), frame.pixel(x, y)) < 24,
                     qPrintable(QStringLiteral("footer row %1: column %2 differs from %3")
                                    .arg(y)
                                    .arg(f)
                                    .arg(x)));
        }
    }
    // The rows that stretch are one row repeated, the browser's outline included, so that a
    // taller window draws them alike.
    const QRect rows = app::kFrameStretchRows;
    QCOMPARE(rows.top(), app::controlPlace("WebBrowser1").designed.top());
    QCOMPARE(rows.bottom(), app::controlPlace("WebBrowser1").designed.bottom());
    const int middle = rows.center().y();
    for (int y = rows.top() + 1; y < rows.bottom(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            QVERIFY2(differs(frame.pixel(x, y), frame.pixel(x, middle)) < 24,
                     qPrintable(QStringLiteral("row %1 differs from row %2 at column %3")
                                    .arg(y)
                                    .arg(middle)
                                    .arg(x)));
        }
    }
}

ZARVEL_LOOK_MAIN(PagesTest)

#include "pages_test.moc"
