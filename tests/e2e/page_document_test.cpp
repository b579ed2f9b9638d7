// The page document on Qt WebEngine: the element lookup's rule, the values that reach the page,
// the order of the scripts, held writes, scrolling, the selection, and the lookup's failures.

#include <memory>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "browser/web_page_document.h"
#include "tests/e2e/reader_harness.h"
#include "tests/support/qt/page_waits.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

constexpr char kPage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html><head><title id=\"title\">lookup</title><meta id=\"inHead\"></head>\n"
    "<body id=\"myBody\">\n"
    "<div id=\"Target\">first</div><p id=\"target\">second</p><span id=\"TARGET\">third</span>\n"
    "<table><tr><td id=\"page_content\">old</td></tr></table>\n"
    "<div id=\"صفحه\">persian</div>\n"
    "<div id=\"a&quot;b'c\\\">quotes</div>\n"
    "<div style=\"width: 4000px; height: 4000px\">tall and wide</div>\n"
    "</body></html>";

// A view with the page document on it, and the failures that reached the document's sink.
struct Browser {
    // The document is built on the view and its sink appends to the list, so both are declared
    // before it: they are made first and destroyed last.
    QWebEngineView view;
    QStringList failures;
    browser::WebPageDocument document{view, [this](std::exception_ptr failure) {
                                          try {
                                              std::rethrow_exception(failure);
                                          } catch (const std::exception& e) {
                                              failures << QString::fromUtf8(e.what());
                                          }
                                      }};

    Browser() {
        view.resize(800, 600);
        view.show();
    }

    // With no markup the address itself is loaded; otherwise the markup is shown with the address
    // as its base. True means that loadFinished arrived within the wait, whatever outcome the
    // signal reported.
    bool load(const QUrl& url, const QString& html = {}) {
        bool loaded = false;
        const auto connection =
            QObject::connect(&view, &QWebEngineView::loadFinished, [&] { loaded = true; });
        if (html.isEmpty())
            view.setUrl(url);
        else
            view.setHtml(html, url);
        const bool done = waitUntil([&] { return loaded; });
        // The lambda refers to a local variable, so a later load must not reach it after this
        // function has returned.
        QObject::disconnect(connection);
        return done;
    }

    QVariant js(const QString& body, const QJsonArray& args = {}) {
        return qt_test::runScript(*view.page(), qt_test::callScript(body, args));
    }

    // Writes and waits for the answer: whether the element was found.
    std::optional<bool> write(const std::string& id, const std::string& html) {
        // Stays empty when the write fails, because the failure goes to the sink instead of the
        // callback. A failure also ends the wait, so the list has to be empty beforehand: an old
        // entry would end it too early.
        std::optional<bool> found;
        document.setInnerHtml(id, html, [&](bool f) { found = f; });
        waitUntil([&] { return found.has_value() || !failures.isEmpty(); });
        return found;
    }
};

}  // namespace

// Qt Test runs the private slots as tests and takes a test's rows from the slot of the same name
// with _data. A new Browser in each test keeps page state and failures apart.
class PageDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void lookupRule_data() {
        QTest::addColumn<QString>("sought");
        QTest::addColumn<QStringList>("written");  // the text the written elements held before
        // Target, target and TARGET all match without regard to case; the first in document order
        // wins, even over the exact match that follows it.
        QTest::newRow("first of three that differ in case") << "target" << QStringList{"first"};
        QTest::newRow("in capitals") << "TARGET" << QStringList{"first"};
        QTest::newRow("the content cell in capitals") << "PAGE_CONTENT" << QStringList{"old"};
        QTest::newRow("Persian id") << "صفحه" << QStringList{"persian"};
        QTest::newRow("quotes and a backslash") << "a\"b'c\\" << QStringList{"quotes"};
        // The body, the head's meta element and the title carry these ids but are expected not to
        // be found: the lookup covers what is inside the body.
        QTest::newRow("the body itself") << "myBody" << QStringList{};
        QTest::newRow("inside the head") << "inHead" << QStringList{};
        QTest::newRow("the title") << "title" << QStringList{};
        QTest::newRow("part of an id") << "targe" << QStringList{};
        QTest::newRow("no such id") << "nothing" << QStringList{};
    }

    void lookupRule() {
        QFETCH(QString, sought);
        QFETCH(QStringList, written);
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        // Marks each leaf element with its own text. The mark is an attribute, not part of the
        // element's innerHTML, so it outlives the write and tells afterwards which element was
        // changed.
        b.js(
            "document.querySelectorAll('*').forEach(function (e) {"
            "  if (e.children.length === 0) e.setAttribute('data-before', e.textContent); });");
        const std::optional<bool> found = b.write(sought.toStdString(), "<b>written</b>");
        QVERIFY(b.failures.isEmpty());
        QVERIFY(found.has_value());
        QCOMPARE(*found, !written.isEmpty());
        // Looks through the whole document instead of asking for the id, so a write that also hit
        // a second element shows up as an extra entry.
        const QStringList changed =
            b.js("var out = [];"
                 "document.querySelectorAll('*').forEach(function (e) {"
                 "  if (e.innerHTML === '<b>written</b>') out.push(e.getAttribute('data-before'));"
                 "});"
                 "return out;")
                .toStringList();
        QCOMPARE(changed, written);
    }

    void valuesReachThePageAsTheyAre() {
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        const QString html = QStringLiteral(
            "<i>\"double\" 'single' \\back\\slash\\ ${not} `tick` \\u0041 \u2028 line "
            "</scr' + 'ipt> سلام&amp;</i>");
        QCOMPARE(b.write("page_content", html.toStdString()), std::optional<bool>(true));
        // The parser may rewrite markup, so the text is not compared directly. A second td gets
        // the same HTML and both are read back; the tag matters because parsing depends on the
        // element it happens in.
        const QVariant same = b.js(
            "var model = document.createElement('td'); model.innerHTML = arguments[0];"
            "return model.innerHTML === document.getElementById('page_content').innerHTML;",
            {html});
        QVERIFY(same.toBool());
    }

    void scriptsRunInTheOrderOfTheCalls() {
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        QStringList order;
        b.document.setInnerHtml("page_content", "one", [&](bool) { order << "one"; });
        b.document.setInnerHtml("nothing", "two", [&](bool) { order << "two"; });
        b.document.setInnerHtml("page_content", "three", [&](bool) { order << "three"; });
        QVERIFY(waitUntil([&] { return order.size() == 3; }));
        QCOMPARE(order, QStringList({"one", "two", "three"}));
        QCOMPARE(b.js("return document.getElementById('page_content').innerHTML;").toString(),
                 QStringLiteral("three"));
    }

    // Held writes (a fill's strip and content) are sent once the hold ends, together and in
    // their order; an operation asked for meanwhile still comes after the writes before it.
    void heldWritesGoTogether() {
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        // Reads through runJavaScript directly, past the document, so looking does not send the
        // held writes.
        const auto content = [&] {
            return b.js("return document.getElementById('page_content').innerHTML;").toString();
        };
        QStringList order;
        {
            const content::HeldWrites outer(b.document);
            {
                const content::HeldWrites inner(b.document);
                b.document.setInnerHtml("page_content", "one",
                                        [&](bool f) { order << QStringLiteral("one %1").arg(f); });
                b.document.setInnerHtml("nothing", "two",
                                        [&](bool f) { order << QStringLiteral("two %1").arg(f); });
            }
            QCOMPARE(content(), QStringLiteral("old"));  // still held by the outer hold
            b.document.selectedText([&](const QString&) { order << "selection"; });
            b.document.setInnerHtml("PAGE_CONTENT", "three",
                                    [&](bool f) { order << QStringLiteral("three %1").arg(f); });
            // Three answers, not four: the selection sent the two writes before it, while the
            // write after it waits for the outer hold to end. The cell therefore still reads one.
            QVERIFY(waitUntil([&] { return order.size() == 3; }));
            QCOMPARE(content(), QStringLiteral("one"));
        }
        QVERIFY(waitUntil([&] { return order.size() == 4; }));
        QCOMPARE(order, QStringList({"one 1", "two 0", "selection", "three 1"}));
        QCOMPARE(content(), QStringLiteral("three"));
        QVERIFY(b.failures.isEmpty());
    }

    void scrollsToTheOrigin() {
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        b.js("window.scrollTo(700, 900);");
        // The page has to have left the origin first, or the check below would pass without any
        // scrolling.
        QVERIFY(waitUntil([&] { return b.js("return window.scrollY;").toInt() > 0; }));
        b.document.scrollToOrigin();
        QVERIFY(b.write("page_content", "scrolled"));  // answers after the scroll has run
        QCOMPARE(b.js("return [window.scrollX, window.scrollY];").toList(), QVariantList({0, 0}));
    }

    void selectedText() {
        Browser b;
        QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
        // The optional keeps a missing answer (no value) apart from the answer that nothing is
        // selected (an empty string).
        const auto selection = [&] {
            std::optional<QString> text;
            b.document.selectedText([&](const QString& t) { text = t; });
            waitUntil([&] { return text.has_value(); });
            return text;
        };
        b.js(
            "var r = document.createRange();"
            "r.selectNodeContents(document.querySelector('[id=\"صفحه\"]'));"
            "getSelection().addRange(r);");
        QCOMPARE(selection(), std::optional<QString>(QStringLiteral("persian")));
        b.js("getSelection().removeAllRanges();");
        QCOMPARE(selection(), std::optional<QString>(QString()));
    }

    void failures_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an HTML document") << "" << true << "Invalid HTML document";
        QTest::newRow("no body") << "document.documentElement.removeChild(document.body);" << false
                                 << "Can't find <body> element";
    }

    void failures() {
        QFETCH(QString, setUp);
        QFETCH(bool, svg);
        QFETCH(QString, message);
        QTemporaryDir folder;
        Browser b;
        // Loaded from a real file so that the engine takes it as an SVG document; setHtml would
        // make an HTML one. The rect carries the sought id, so a missing element cannot be the
        // cause of the failure.
        if (svg) {
            const QString file = folder.filePath(QStringLiteral("picture.svg"));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(
                "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"page_content\"/></svg>");
            out.close();
            QVERIFY(b.load(QUrl::fromLocalFile(file)));
        } else {
            QVERIFY(b.load(QUrl(QStringLiteral("file:///lookup.html")), QString::fromUtf8(kPage)));
            b.js(setUp);
        }
        const std::optional<bool> found = b.write("page_content", "x");
        QVERIFY(!found.has_value());
        QCOMPARE(b.failures, QStringList{message});

        // scrollToOrigin is called without a callback, so its failure can be seen only in the
        // list, which has to be empty for the wait to mean anything.
        b.failures.clear();
        b.document.scrollToOrigin();
        QVERIFY(waitUntil([&] { return !b.failures.isEmpty(); }));
        QCOMPARE(b.failures, QStringList{message});
    }
};

ZARVEL_E2E_MAIN(PageDocumentTest)
#include "page_document_test.moc"
