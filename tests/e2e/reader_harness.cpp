#include "tests/e2e/reader_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include "app/core/folders.h"
#include "app/core/kept_pages.h"
#include "app/core/shared_files.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/browser_environment.h"
#include "browser/memory_document.h"
#include "browser/web_engine_start.h"
#include "page/page_files.h"
#include "tests/support/qt/page_waits.h"

namespace zarvel::e2e {

void prepareEnvironment() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // As the program prepares it.
    app::prepareBrowserEnvironment();
}

QString artifactsFolder() {
    QString folder = qEnvironmentVariable("ZARVEL_E2E_ARTIFACTS");
    if (folder.isEmpty()) folder = QDir::temp().filePath(QStringLiteral("zarvel-e2e-artifacts"));
    QDir().mkpath(folder);
    return folder;
}

QProcessEnvironment programEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("ZARVEL_TEST_CLOSE_BOX_MS"), QStringLiteral("200"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// ---- BoxWatcher

class BoxWatcher::Impl : public QObject {
public:
    Impl(SeenBox& seen, std::function<void(QMessageBox&)> close)
        : seen_(seen), close_(std::move(close)) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start();
    }

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_) return;
        last_ = box;
        ++seen_.count;
        seen_.title = box->windowTitle();
        seen_.text = box->text();
        seen_.informativeText = box->informativeText();
        seen_.detailedText = box->detailedText();
        seen_.icon = box->icon();
        seen_.buttons.clear();
        for (QAbstractButton* button : box->buttons())
            seen_.buttons << button->text().remove(QLatin1Char('&'));
        if (close_)
            close_(*box);
        else if (box->escapeButton())
            box->escapeButton()->click();
        else
            box->buttons().first()->click();
    }

    SeenBox& seen_;
    std::function<void(QMessageBox&)> close_;
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

BoxWatcher::BoxWatcher(std::function<void(QMessageBox&)> close)
    : impl_(std::make_unique<Impl>(seen_, std::move(close))) {}

BoxWatcher::~BoxWatcher() = default;

// ---- OpenedElsewhere

namespace {

constexpr const char* kElsewhereSchemes[] = {"http", "https", "mailto", "ftp"};

}  // namespace

OpenedElsewhere::OpenedElsewhere() {
    for (const char* scheme : kElsewhereSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedElsewhere::~OpenedElsewhere() {
    for (const char* scheme : kElsewhereSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// ---- ReaderHarness

namespace {

void copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(from).relativeFilePath(file);
        // The menu page is the reader's to write on its first run.
        if (relative == QLatin1String("Tirmand.html")) continue;
        const QString target = QDir(to).filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target)) qFatal("cannot copy %s", qPrintable(file));
    }
}

// As the program starts it: a data folder without page files takes the shared ones.
// The favourites and history too, but for the reference, which must not add to them.
engine::Reader::Options options(const QString& dataFolder, bool keeping = true) {
    engine::Reader::Options o;
    o.dataFolder = dataFolder.toStdString();
    o.sharedFolder = sharedFolder();
    if (keeping) o.keptPagesFolder = keptPagesFolder(userDataFolder(), o.dataFolder);
    return o;
}

}  // namespace

ReaderHarness::ReaderHarness(std::chrono::milliseconds fillDelay, const QString& collection)
    : fillDelay_(fillDelay) {
    browser::startWebEngine();
    if (!folder_.isValid()) qFatal("no temporary folder");
    const QDir root(folder_.path());
    copyFolder(collection, root.filePath(QStringLiteral("data")));
    root.mkpath(QStringLiteral("cache"));
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toLocal8Bit());
    // The window's size, place and zoom are kept here, for this harness alone.
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    // And the favourites and history.
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("share")).toLocal8Bit());

    reader_ = std::make_unique<engine::Reader>(options(dataFolder()));
    form_ = std::make_unique<app::TmainForm>(*reader_, fillDelay);
    reference_ = std::make_unique<engine::Reader>(options(dataFolder(), false));
}

ReaderHarness::~ReaderHarness() {
    form_.reset();
}

bool ReaderHarness::restart() {
    form_.reset();
    reader_.reset();
    reader_ = std::make_unique<engine::Reader>(options(dataFolder()));
    form_ = std::make_unique<app::TmainForm>(*reader_, fillDelay_);
    return start();
}

QString ReaderHarness::dataFolder() const {
    return QDir(folder_.path()).filePath(QStringLiteral("data"));
}

bool ReaderHarness::start() {
    form_->show();
    if (!waitUntil([&] { return form_->windowHandle() && form_->windowHandle()->isExposed(); })) {
        qWarning("the window was never shown");
        return false;
    }
    // Keys go to the focus widget of the active window only.
    form_->activateWindow();
    if (!waitUntil([&] { return form_->isActiveWindow(); })) {
        qWarning("the window never became active");
        return false;
    }
    return waitForEntries(1);
}

ViewerState& ReaderHarness::state() {
    return reader_->state();
}

QWebEngineView& ReaderHarness::view() {
    return control<QWebEngineView>("WebBrowser1");
}

QWidget& ReaderHarness::pageWidget() {
    QWidget* proxy = view().focusProxy();
    if (!proxy) qFatal("the browser has no page widget yet");
    return *proxy;
}

QVariant ReaderHarness::js(const QString& body, const QJsonArray& args) {
    return qt_test::runScript(*view().page(), qt_test::callScript(body, args), 10s);
}

QString ReaderHarness::innerHtml(const QString& id) {
    return js(QStringLiteral("var e = document.getElementById(arguments[0]);"
                             "return e ? e.innerHTML : null;"),
              {id})
        .toString();
}

std::string ReaderHarness::address() {
    return view().url().toString(QUrl::FullyEncoded).toStdString();
}

std::string ReaderHarness::pageAddress(const std::string& parameters) const {
    return reader_->startPageAddress() + parameters;
}

std::optional<QPoint> ReaderHarness::elementPoint(const QString& expression) {
    // A font or picture that arrives after the measure moves the text under the pointer.
    if (!qt_test::settle(*view().page(), 20s))
        qWarning("the page still loads fonts or pictures; measuring anyway: %s",
                 qPrintable(qt_test::settleState(*view().page())));
    // The middle of the element's first box (a link may wrap onto two lines), which must hit the
    // element itself, not something drawn over it.
    const QVariant at =
        js(QStringLiteral("var e = (%1);"
                          "if (!e) return 'none';"
                          "e.scrollIntoView({block: 'center', inline: 'center'});"
                          "var r = e.getClientRects()[0] || e.getBoundingClientRect();"
                          "var x = r.left + r.width / 2, y = r.top + r.height / 2;"
                          "var hit = document.elementFromPoint(x, y);"
                          "if (!hit || !(hit === e || e.contains(hit)))"
                          "  return 'covered by ' + (hit ? hit.outerHTML : null);"
                          "return [x, y];")
               .arg(expression));
    if (at.typeId() != QMetaType::QVariantList) {
        qWarning("cannot reach %s: %s", qPrintable(expression), qPrintable(at.toString()));
        return std::nullopt;
    }
    const QVariantList xy = at.toList();
    const double zoom = view().zoomFactor();
    return QPoint(qRound(xy[0].toDouble() * zoom), qRound(xy[1].toDouble() * zoom));
}

bool ReaderHarness::clickElement(const QString& expression) {
    const std::optional<QPoint> point = elementPoint(expression);
    if (!point) return false;
    mouse(Mouse::Move, pageWidget(), Qt::NoButton, *point);
    pump(50ms);
    mouse(Mouse::Click, pageWidget(), Qt::LeftButton, *point);
    return true;
}

void ReaderHarness::mouse(Mouse action, QWidget& widget, Qt::MouseButton button,
                          std::optional<QPoint> at) {
    QWindow* window = form_->windowHandle();
    const QPoint point = widget.mapTo(form_.get(), at.value_or(widget.rect().center()));
    switch (action) {
        case Mouse::Press:
            QTest::mousePress(window, button, {}, point);
            break;
        case Mouse::Release:
            QTest::mouseRelease(window, button, {}, point);
            break;
        case Mouse::Click:
            QTest::mouseClick(window, button, {}, point);
            break;
        case Mouse::DoubleClick:
            QTest::mouseDClick(window, button, {}, point);
            break;
        case Mouse::Move:
            QTest::mouseMove(window, point);
            break;
    }
}

void ReaderHarness::clicks(QWidget& widget, QPoint at, int count) {
    // Past any time the test library has used, 40 ms from one press to the next.
    static int time = 1 << 30;
    time += 10000;
    QWindow* window = form_->windowHandle();
    const QPointF point = widget.mapTo(form_.get(), at);
    const QPointF global = form_->mapToGlobal(point.toPoint());
    for (int i = 0; i < count; ++i, time += 40) {
        qt_handleMouseEvent(window, point, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, time);
        qt_handleMouseEvent(window, point, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, time + 10);
    }
}

bool ReaderHarness::nextPage(const std::function<void()>& act) {
    const std::size_t entries = state().historyUrls.size();
    act();
    return waitForEntries(entries + 1);
}

bool ReaderHarness::waitForEntries(std::size_t entries) {
    const bool reached = waitUntil([&] { return state().historyUrls.size() >= entries; });
    if (!reached || state().historyUrls.size() != entries) {
        qWarning("waited for %zu history entries, there are %zu; the page is %s", entries,
                 state().historyUrls.size(), address().c_str());
        return false;
    }
    return true;
}

bool ReaderHarness::noFillFollows() {
    const std::size_t before = state().historyUrls.size();
    pump(fillDelay_ * 2 + 500ms);
    return state().historyUrls.size() == before;
}

bool ReaderHarness::shows(const QString& id, const std::string& html) {
    const QVariant same = js(QStringLiteral("var cell = document.getElementById(arguments[0]);"
                                            "var model = document.createElement(cell.tagName);"
                                            "model.innerHTML = arguments[1];"
                                            "return model.innerHTML === cell.innerHTML;"),
                             {id, QString::fromStdString(html)});
    return same.toBool();
}

ReaderHarness::Expected ReaderHarness::expectedPage(const std::string& address,
                                                    const content::SearchBox& box) {
    browser::MemoryDocument page(page::LoadFromFile(reference_->state().indexFile), address);
    reference_->fillAfterLoad(page, box);
    return {page.innerHtml("page_content"), page.innerHtml("google")};
}

ReaderHarness::Expected ReaderHarness::expectedSearch(const std::string& address,
                                                      const content::SearchBox& box,
                                                      std::int32_t scopeId) {
    browser::MemoryDocument page(page::LoadFromFile(reference_->state().indexFile), address);
    reference_->fillAfterLoad(page, box);
    if (!reference_->search(page, box, scopeId)) return {};
    return {page.innerHtml("page_content"), page.innerHtml("google")};
}

void ReaderHarness::screenshot(const QString& name) {
    QString plain = name;
    plain.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString file = QDir(artifactsFolder()).filePath(plain + QStringLiteral(".png"));
    if (!qt_test::grabSettled(*form_).save(file)) qWarning("cannot save %s", qPrintable(file));
}

}  // namespace zarvel::e2e
