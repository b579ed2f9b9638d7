#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include "app/core/messages.h"
#include "app/window/exception_handler.h"
#include "app/window/main_form.h"
#include "app/window/persian_locale.h"
#include "app/window/reader_application.h"
#include "content/content_builder.h"
#include "tests/support/qt/event_waits.h"

class QWebEngineView;
class QWidget;

namespace zarvel {
struct ViewerState;
namespace engine {
class Reader;
}
}  // namespace zarvel

namespace zarvel::e2e {

using namespace std::chrono_literals;

using qt_test::pump;
using qt_test::waitUntil;

// Before the application object: a platform when there is no display, the browser's sandbox
// off for root only (Qt WebEngine refuses it), as the program does.
void prepareEnvironment();

// Where the screenshots of a run go.
QString artifactsFolder();

// The environment for a run of the program as its own process: cache, config and runtime
// folders of its own under `home`, the failure box closing itself, Qt's offscreen platform.
QProcessEnvironment programEnvironment(const QTemporaryDir& home);

// A message box seen while a test acts: what it said, and that it was closed by `close`.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Watches for modal message boxes while it lives; each one seen is recorded and handed to
// `close`, which must close it (by default: the button that Escape would press, else its first
// button is clicked).
class BoxWatcher {
public:
    explicit BoxWatcher(std::function<void(QMessageBox&)> close = {});
    ~BoxWatcher();
    const SeenBox& seen() const { return seen_; }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    SeenBox seen_;
};

// Waits for the next modal dialog of this kind and hands it to `act`.
template <class Dialog>
void whenShown(const std::function<void(Dialog&)>& act) {
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, [look, act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        look->stop();
        look->deleteLater();
        act(*dialog);
    });
    look->start(20);
}

// Takes the desktop's place, while it lives, for the addresses the reader hands on to other
// programs (web, e-mail and file-transfer addresses), and keeps them: no browser starts.
class OpenedElsewhere : public QObject {
    Q_OBJECT
public:
    OpenedElsewhere();
    ~OpenedElsewhere() override;
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// The reader started in this process on a fresh copy of a data folder (the sample's unless
// told), with cache and start-page folders of its own, and a short fill delay; the first one
// starts the browser engine as the program does. Beside it runs a second engine on the same
// folder, with pages kept in memory, which says what each page must show.
class ReaderHarness {
public:
    explicit ReaderHarness(std::chrono::milliseconds fillDelay = 30ms,
                           const QString& collection = QStringLiteral(ZARVEL_SAMPLE_DATA));
    ~ReaderHarness();

    // Shows the window; true once the start page has been filled.
    bool start();
    // Ends the reader as the program does at its end, and starts it again on the same folders
    // (the window's kept settings among them); true once the start page has been filled.
    bool restart();

    engine::Reader& reader() { return *reader_; }
    ViewerState& state();
    app::TmainForm& form() { return *form_; }
    QWebEngineView& view();
    QWidget& pageWidget();  // the widget inside the view that takes the page's input
    template <class T>
    T& control(const char* name);
    const QTemporaryDir& folder() const { return folder_; }
    QString dataFolder() const;

    // A page script in the page's own world, with JSON arguments as `args`; waits for its value.
    QVariant js(const QString& body, const QJsonArray& args = {});
    QString innerHtml(const QString& id);
    std::string address();
    // The address of the start page with these parameters ("" for none).
    std::string pageAddress(const std::string& parameters) const;

    // Where the element that the script expression gives lies on the page widget, once it has
    // been scrolled into view (the page's pixels times its zoom).
    std::optional<QPoint> elementPoint(const QString& expression);
    // Clicks it with the mouse.
    bool clickElement(const QString& expression);
    // The mouse, as the window system reports it: at a point of a widget of the window (its
    // centre by default), through the window, so that the window makes of it what it makes of a
    // real one (a context menu request after a right press, for one).
    enum class Mouse { Press, Release, Click, DoubleClick, Move };
    void mouse(Mouse action, QWidget& widget, Qt::MouseButton button = Qt::LeftButton,
               std::optional<QPoint> at = std::nullopt);
    // `count` quick clicks of the left button at one point, as a person's double or triple
    // click (the test library's own clicks are spaced so that they never make one).
    void clicks(QWidget& widget, QPoint at, int count);
    // Waits until the history holds `entries` entries, that is until that fill has ended.
    bool waitForEntries(std::size_t entries);
    // Does `act` and waits for the fill of the page it leads to.
    bool nextPage(const std::function<void()>& act);
    // Waits long enough for a fill and says whether none came.
    bool noFillFollows();

    // Whether the element shows exactly this HTML, as the page would hold it.
    bool shows(const QString& id, const std::string& html);
    // What the engine builds for a page address, and for a search run on it.
    struct Expected {
        std::string content;
        std::string google;
    };
    Expected expectedPage(const std::string& address, const content::SearchBox& box);
    Expected expectedSearch(const std::string& address, const content::SearchBox& box,
                            std::int32_t scopeId);

    // A picture of the window for the run's artefacts.
    void screenshot(const QString& name);

private:
    QTemporaryDir folder_;
    std::unique_ptr<engine::Reader> reader_;
    std::unique_ptr<app::TmainForm> form_;
    std::unique_ptr<engine::Reader> reference_;
    std::chrono::milliseconds fillDelay_;
};

template <class T>
T& ReaderHarness::control(const char* name) {
    T* widget = form_->findChild<T*>(QString::fromLatin1(name));
    if (!widget) qFatal("no control %s", name);
    return *widget;
}

}  // namespace zarvel::e2e

// The test program's main: the reader's own application object, so that failures take the
// reader's route.
#define ZARVEL_E2E_MAIN(TestClass)                                         \
    int main(int argc, char** argv) {                                      \
        zarvel::e2e::prepareEnvironment();                                 \
        zarvel::messages::setProgram("zarvel");                            \
        zarvel::app::ReaderApplication application(argc, argv);            \
        zarvel::app::usePersian(application);                              \
        zarvel::app::closeFailureBoxAfter(std::chrono::milliseconds(200)); \
        TestClass test;                                                    \
        return QTest::qExec(&test, argc, argv);                            \
    }
