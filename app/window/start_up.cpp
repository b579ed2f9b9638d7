#include "app/window/start_up.h"

#include <functional>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "app/core/shared_files.h"
#include "app/engine/reader.h"
#include "app/window/main_form.h"
#include "app/window/splash_form.h"

namespace zarvel::app {

namespace {

// The latest progress of the worker, shown by the splash on the user-interface thread. Only
// one update waits in the event queue at a time, however fast the rows go.
class ProgressRelay {
public:
    explicit ProgressRelay(TSplashForm& splash) : splash_(&splash) {}

    void report(std::string_view table, std::uint64_t done, std::uint64_t total) {
        std::lock_guard lock(mutex_);
        table_ = QString::fromUtf8(table.data(), static_cast<qsizetype>(table.size()));
        done_ = done;
        total_ = total;
        if (queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            splash_, [this] { show(); }, Qt::QueuedConnection);
    }

private:
    void show() {
        std::lock_guard lock(mutex_);
        queued_ = false;
        if (splash_) splash_->showProgress(table_, done_, total_);
    }

    QPointer<TSplashForm> splash_;
    std::mutex mutex_;
    QString table_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    bool queued_ = false;
};

// Runs the loop until `since` has run for `time`. A timer of two seconds or more is coarse by
// default and may end early; the splash is promised its whole time.
void waitUntil(QEventLoop& loop, const QElapsedTimer& since, std::chrono::milliseconds time) {
    for (;;) {
        const std::chrono::milliseconds left = time - std::chrono::milliseconds(since.elapsed());
        if (left.count() <= 0) return;
        QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

std::unique_ptr<engine::Reader> openReader(TSplashForm& splash, engine::Reader::Options options,
                                           std::chrono::milliseconds splashAtLeast,
                                           const std::function<void(engine::Reader&)>& opened) {
    splash.show();
    splash.repaint();
    QCoreApplication::processEvents();
    QElapsedTimer shown;
    shown.start();

    ProgressRelay relay(splash);
    options.sharedFolder = sharedFolder();
    options.progress = [&relay](std::string_view table, std::uint64_t done, std::uint64_t total) {
        relay.report(table, done, total);
    };

    QEventLoop loop;
    std::unique_ptr<engine::Reader> reader;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            reader = std::make_unique<engine::Reader>(options);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // The relay's last update may still wait in the queue; it must not outlive the relay.
    QCoreApplication::removePostedEvents(&splash, QEvent::MetaCall);
    if (failure) std::rethrow_exception(failure);

    if (opened) opened(*reader);
    waitUntil(loop, shown, splashAtLeast);
    return reader;
}

StartedReader startReader(engine::Reader::Options options) {
    StartedReader started;
    const auto splash = std::make_unique<TSplashForm>();
    // The window, its browser and the start page's load begin while the splash still shows: on
    // a large collection the page takes the browser a while.
    std::unique_ptr<TmainForm> window;
    started.reader =
        openReader(*splash, std::move(options), kSplashTime, [&window](engine::Reader& reader) {
            window = std::make_unique<TmainForm>(reader, kFillDelay);
            try {
                window->activateHidden();
            } catch (...) {
                // It goes before the reader that it refers to.
                window.reset();
                throw;
            }
        });
    started.window = std::move(window);
    return started;
}

}  // namespace zarvel::app
