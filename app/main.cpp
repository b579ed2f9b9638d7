// zarvel: the desktop reader.
//   zarvel [--data DIR]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <QCoreApplication>

#include "app/core/folders.h"
#include "app/engine/reader.h"
#include "app/window/exception_handler.h"
#include "app/window/main_form.h"
#include "app/window/reader_application.h"
#include "app/window/start_up.h"
#include "app/window/window_pictures.h"

namespace {

using namespace zarvel;

constexpr const char* kUsage = "usage: zarvel [--data DIR]\n";

bool hasValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts without a display; say why before it can.
bool haveDisplay() {
    return hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY") || hasValue("QT_QPA_PLATFORM");
}

struct Arguments {
    std::filesystem::path dataFolder;
};

// The reader's own arguments, once Qt has taken its own (-platform, -style, ...).
Arguments parse(const QStringList& args) {
    Arguments a;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--data") && i + 1 < args.size()) {
            a.dataFolder = args[++i].toStdString();
        } else if (arg.startsWith(QLatin1String("--data="))) {
            a.dataFolder = arg.mid(7).toStdString();
        } else {
            std::fprintf(stderr, "zarvel: unexpected argument %s\n%s", qPrintable(arg), kUsage);
            std::exit(2);
        }
    }
    if (a.dataFolder.empty()) a.dataFolder = programFolder() / "data";
    return a;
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

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (!haveDisplay()) {
        std::fputs(
            "zarvel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set); start it from a desktop session, or under xvfb-run\n",
            stderr);
        return 1;
    }
    // Qt WebEngine refuses to run as root with its sandbox on; ordinary users keep it.
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    app::ReaderApplication application(argc, argv);
    readTestHooks();
    const Arguments args = parse(QCoreApplication::arguments());

    app::StartedReader started;
    try {
        QGuiApplication::setWindowIcon(app::windowPicture(QStringLiteral("zarvel.png")));
        engine::Reader::Options options;
        options.dataFolder = args.dataFolder;
        options.firstFilled = firstFillMark();
        started = app::startReader(std::move(options));
    } catch (...) {
        app::MyExceptionHandler(std::current_exception());
        return 1;
    }
    started.window->show();
    const int status = QCoreApplication::exec();
    started.window.reset();
    return app::programFailed() ? 1 : status;
}
