// zarvel: the desktop reader. `zarvel --help` tells its arguments.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include "app/core/build_info.h"
#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/kept_pages.h"
#include "app/core/messages.h"
#include "app/core/recent_collections.h"
#include "app/core/shared_files.h"
#include "app/db/library_versions.h"
#include "app/engine/reader.h"
#include "app/window/browser_environment.h"
#include "app/window/collection_chooser.h"
#include "app/window/exception_handler.h"
#include "app/window/handoff_server.h"
#include "app/window/main_form.h"
#include "app/window/persian_locale.h"
#include "app/window/quit_signals.h"
#include "app/window/reader_application.h"
#include "app/window/start_up.h"
#include "app/window/window_handoff.h"
#include "app/window/window_pictures.h"
#include "browser/web_engine_start.h"
#include "content/reader_views.h"

namespace {

using namespace zarvel;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: zarvel [--new-window] [--data DIR] [--page PAGE] [COLLECTION]\n";

std::string helpText() {
    std::string cache;
    try {
        cache = userCacheFolder().string();
    } catch (const Failure&) {
        cache = "$XDG_CACHE_HOME/zarvel";
    }
    return std::string(kUsage) +
           "Zarvel: the desktop reader of a collection of Persian questions and answers.\n"
           "\n"
           "COLLECTION is the collection's database file (.mdb, .accdb, .sqlite or .db) in a\n"
           "data folder that holds its settings.ini, the data folder itself, or its\n"
           "settings.ini. Without one, the collection opened last is opened again, or the\n"
           "sample collection when there is none. Ctrl+O opens another collection.\n"
           "\n"
           "A display has one reader window: while one runs, zarvel brings it to the front,\n"
           "has it open COLLECTION when one is named, and exits.\n"
           "\n"
           "Options:\n"
           "  --data DIR     open the data folder DIR\n"
           "  --new-window   open a window of its own, even when a reader runs on the display\n"
           "  --page PAGE    open this page first (\"?id=12?showId=345\": the parameters of\n"
           "                 its address), not the page shown last\n"
           "  -h, --help     print this help and exit\n"
           "  -v, --version  print the versions of the program and its libraries and exit\n"
           "  Qt's own options (-platform, -style, ...) are taken as well.\n"
           "\n"
           "Files: the last collections opened in " +
           RecentCollections::defaultFile().string() +
           ";\n"
           "the SQLite copies of Access files and the search indexes in " +
           cache +
           "\n"
           "(`zarvel-cli clean-cache` removes them).\n"
           "\n"
           "Exit status: 0 the window was closed, or the running reader took the request;\n"
           "1 failure (the reason in the window, in Persian, and on standard error);\n"
           "2 wrong usage.\n";
}

bool hasValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts without a display; say why before it can.
bool haveDisplay() {
    return hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
}

struct Arguments {
    std::optional<fs::path> dataOption;  // --data DIR
    std::optional<fs::path> collection;  // COLLECTION
    bool newWindow = false;              // --new-window
    std::optional<std::string> page;     // --page PAGE
};

// The reader's own arguments (Qt has taken its own once the application exists). Returns the
// exit status when the program ends here: after --help or --version, or on wrong usage.
std::optional<int> parse(const QStringList& args, Arguments& out) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption data(QStringLiteral("data"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption newWindow(QStringLiteral("new-window"), QString());
    const QCommandLineOption page(QStringLiteral("page"), QString(), QStringLiteral("PAGE"));
    parser.addOptions({data, help, version, newWindow, page});
    parser.addPositionalArgument(QStringLiteral("collection"), QString());

    const auto usageError = [](const QString& message) {
        messages::error(message.toStdString());
        std::fputs(kUsage, stderr);
        return 2;
    };
    if (!parser.parse(args)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zarvel %s\nQt %s, %s\n", build::kVersion, qVersion(),
                    db::libraryVersions().c_str());
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) return usageError(QStringLiteral("one collection at a time"));
    if (parser.values(data).size() > 1) return usageError(QStringLiteral("--data given twice"));
    if (parser.isSet(data) && !positional.isEmpty())
        return usageError(QStringLiteral("--data and a collection both given"));
    if (parser.isSet(data)) out.dataOption = parser.value(data).toStdString();
    if (!positional.isEmpty()) out.collection = positional.front().toStdString();
    out.newWindow = parser.isSet(newWindow);
    if (parser.isSet(page)) {
        // As zarvel-cli render takes it: what comes before the first "?" does not count.
        const std::string text = parser.value(page).toStdString();
        const std::size_t at = text.find('?');
        out.page = at == std::string::npos ? std::string() : text.substr(at);
        if ((at == std::string::npos && !text.empty()) || !content::isKeepableLastPage(*out.page))
            return usageError(
                QStringLiteral("--page takes the parameters of a page's address, "
                               "such as ?id=12?showId=345"));
    }
    return std::nullopt;
}

struct Choice {
    fs::path dataFolder;
    std::optional<fs::path> remember;  // what goes to the recent collections once it opens
};

// What to open. A folder given with --data goes to the reader as it is, which says what is
// wrong with it; a file given with it is taken as a collection's file.
Choice choose(const Arguments& a, const RecentCollections* recent) {
    std::error_code ec;
    if (a.dataOption && fs::is_regular_file(*a.dataOption, ec))
        return {collectionFolder(*a.dataOption), *a.dataOption};
    if (a.dataOption) return {*a.dataOption, *a.dataOption};
    if (a.collection) return {collectionFolder(*a.collection), *a.collection};
    if (recent) {
        for (const fs::path& entry : recent->entries()) {
            try {
                return {collectionFolder(entry), entry};
            } catch (const Failure&) {
                // Moved or changed since; the next one, or the sample.
            }
        }
    }
    return {bundledSample(), std::nullopt};
}

std::optional<RecentCollections> loadRecent() {
    try {
        return RecentCollections(RecentCollections::defaultFile());
    } catch (const Failure& e) {
        messages::error(e.what());
        return std::nullopt;
    }
}

void remember(std::optional<RecentCollections>& recent, const fs::path& path) {
    if (!recent) return;
    try {
        recent->add(path);
    } catch (const Failure& e) {
        // The collection is open all the same; only the list is not kept.
        messages::error(e.what());
    }
}

// ZARVEL_TEST_CLOSE_BOX_MS: the failure box closes itself, for tests of the whole program.
void readTestHooks() {
    if (const char* ms = std::getenv("ZARVEL_TEST_CLOSE_BOX_MS"))
        app::closeFailureBoxAfter(std::chrono::milliseconds(std::atoi(ms)));
}

// ZARVEL_BENCH_FIRST_FILL: a file to make once the first page is filled, for the start-up
// benchmark, which times the program from its start to then.
std::function<void()> firstFillMark() {
    const char* mark = std::getenv("ZARVEL_BENCH_FIRST_FILL");
    if (!mark || !*mark) return {};
    return [file = std::string(mark)] { std::ofstream made(file); };
}

// What the program starts again on once the window has closed: another collection, chosen
// with Ctrl+O, in the failure box, or by a later run.
struct Restart {
    std::string collection;
    bool newWindow = false;
};

// The requests of later runs on this display, while this run has its window: from the start,
// so that a run during the splash does not open a second window.
std::unique_ptr<app::HandoffServer> listenForLaterRuns(const app::DisplayWindow& display,
                                                       app::StartedReader& started,
                                                       std::optional<fs::path>& openWhenShown) {
    if (!display.lock || !display.lock->held()) return nullptr;
    app::HandoffServer::Handlers handlers;
    handlers.raise = [&started] {
        if (started.window) {
            app::raiseWindow(*started.window);
        } else if (QWidget* shown = QApplication::activeModalWidget()) {
            app::raiseWindow(*shown);
        }
    };
    handlers.open = [&started, &openWhenShown](const fs::path& collection) {
        QWidget* const window = started.window ? started.window.get() : nullptr;
        fs::path folder;
        try {
            folder = collectionFolder(collection);
        } catch (const Failure&) {
            // The reader who named it is told in the window, and the run that asked on its
            // standard error.
            const QString path = QString::fromStdString(collection.string());
            const std::exception_ptr failure = std::current_exception();
            QTimer::singleShot(0, qApp, [window, path, failure] {
                app::sayNotACollection(window, path, failure);
            });
            throw;
        }
        std::error_code ec;
        if (window && fs::equivalent(folder, started.reader->state().dataFolder, ec)) {
            app::raiseWindow(*window);
        } else {
            openWhenShown = collection;
            // Once the window is there, it closes, and the program starts again on it.
            if (window) QTimer::singleShot(0, window, [window] { window->close(); });
        }
    };
    auto server = std::make_unique<app::HandoffServer>(display.place->socket, std::move(handlers));
    if (!server->listening()) {
        messages::error("cannot listen on " + display.place->socket.string() + " (" +
                        server->error().toStdString() +
                        "); a later zarvel on this display opens a window of its own");
    }
    return server;
}

// The reader with its window, until it closes. `restart` is set when another collection was
// chosen: the program then starts again on it.
int run(int argc, char** argv, std::optional<Restart>& restart) {
    app::prepareBrowserEnvironment();

    app::ReaderApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zarvel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    readTestHooks();
    Arguments args;
    if (const std::optional<int> status = parse(QCoreApplication::arguments(), args))
        return *status;
    // The command line is English; the windows, from here on, Persian.
    app::usePersian(application);

    app::DisplayWindow display;
    if (!args.newWindow) {
        const std::optional<fs::path> named = args.dataOption ? args.dataOption : args.collection;
        if (const std::optional<int> status = app::takeOrHandOff(display, named)) return *status;
    }
    // Before the reader's threads, which read the environment that this sets for a moment.
    browser::startWebEngine();
    app::StartedReader started;
    std::optional<fs::path> openWhenShown;
    const std::unique_ptr<app::HandoffServer> server =
        listenForLaterRuns(display, started, openWhenShown);
    const auto startAgainOn = [&restart, &args](const std::string& collection) {
        restart = Restart{collection, args.newWindow};
    };

    std::optional<RecentCollections> recent = loadRecent();
    if (recent) app::offerCollections(recent->entries());
    std::optional<fs::path> opened;
    try {
        const Choice choice = choose(args, recent ? &*recent : nullptr);
        opened = choice.remember;
        QGuiApplication::setWindowIcon(app::windowPicture(QStringLiteral("zarvel.png")));
        engine::Reader::Options options;
        options.dataFolder = choice.dataFolder;
        options.keptPagesFolder = keptPagesFolder(userDataFolder(), choice.dataFolder);
        options.firstPage = args.page;
        options.firstFilled = firstFillMark();
        started = app::startReader(std::move(options));
    } catch (...) {
        app::MyExceptionHandler(std::current_exception());
        if (const std::optional<QString> chosen = app::collectionChosenAfterFailure())
            startAgainOn(chosen->toStdString());
        return 1;
    }
    if (opened) remember(recent, *opened);

    std::unique_ptr<app::TmainForm>& mainForm = started.window;
    app::CollectionChooser chooser(*mainForm, recent ? recent->entries() : std::vector<fs::path>{});
    QObject::connect(&chooser, &app::CollectionChooser::chosen, mainForm.get(),
                     [&openWhenShown, &mainForm](const QString& path) {
                         openWhenShown = path.toStdString();
                         mainForm->close();
                     });
    // The system's request to end (logout, shutdown) ends the loop as the exit button does.
    const app::QuitOnSignals quitOnSignals;
    mainForm->show();
    // Asked for while the reader started.
    if (openWhenShown) QTimer::singleShot(0, mainForm.get(), [&mainForm] { mainForm->close(); });
    const int status = QCoreApplication::exec();
    mainForm.reset();
    if (app::programFailed()) {
        if (const std::optional<QString> chosen = app::collectionChosenAfterFailure())
            startAgainOn(chosen->toStdString());
        return 1;
    }
    if (openWhenShown) startAgainOn(openWhenShown->string());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    messages::setProgram("zarvel");
    if (!haveDisplay()) {
        // Without a window, what the arguments ask is still answered.
        QStringList raw;
        for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
        Arguments args;
        if (const std::optional<int> status = parse(raw, args)) return *status;
        try {
            std::optional<RecentCollections> recent = loadRecent();
            choose(args, recent ? &*recent : nullptr);
        } catch (const std::exception& e) {
            messages::error(e.what());
            return 1;
        }
        messages::error(
            "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
            "start it from a desktop session, or under xvfb-run");
        return 1;
    }
    std::optional<Restart> restart;
    const int status = run(argc, argv, restart);
    if (!restart) return status;
    // Another collection: the program starts afresh on it, with a new window and engine.
    std::string self = programFolder() / "zarvel";
    std::string newWindow = "--new-window";
    std::vector<char*> again = {argv[0]};
    if (restart->newWindow) again.push_back(newWindow.data());
    again.push_back(restart->collection.data());
    again.push_back(nullptr);
    ::execv(self.c_str(), again.data());
    messages::error("cannot start again on " + restart->collection + ": " + std::strerror(errno));
    return 1;
}
