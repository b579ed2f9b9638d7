#include "browser/web_engine_start.h"

#include <QByteArray>
#include <QWebEngineProfile>
#include <QtGlobal>

namespace zarvel::browser {

namespace {

constexpr char kSwitches[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// WebRTC through the proxy alone; the proxy an address where nothing answers, for every host,
// this machine's too. The last of a switch given twice counts: these, after the user's.
constexpr char kNoWayOut[] =
    "--force-webrtc-ip-handling-policy=disable_non_proxied_udp --proxy-server=127.0.0.1:1 "
    "--proxy-bypass-list=<-loopback>";

}  // namespace

void startWebEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    const bool had = qEnvironmentVariableIsSet(kSwitches);
    const QByteArray before = qgetenv(kSwitches);
    QByteArray switches = before;
    if (!switches.isEmpty()) switches += ' ';
    switches += kNoWayOut;
    // Its log, errors included, only when the user asks for it: it tells a reader nothing.
    if (!before.contains("--log-level") && !before.contains("--enable-logging"))
        switches += " --log-level=3";
    qputenv(kSwitches, switches);
    // The default profile starts the engine, which reads its switches now.
    QWebEngineProfile::defaultProfile();
    if (had)
        qputenv(kSwitches, before);
    else
        qunsetenv(kSwitches);
}

}  // namespace zarvel::browser
