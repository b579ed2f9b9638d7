// What a screen reader finds of the reader, read as one does: through AT-SPI, on the
// accessibility bus of a session bus of the test's own (run under dbus-run-session). The window
// and its shown controls, each with its role and a Persian name; nothing hidden.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/e2e/reader_harness.h"
#include "tests/support/qt/event_waits.h"

using namespace zarvel;
using namespace zarvel::e2e;

namespace {

// An accessible object on the bus: its connection's name and its path.
struct Reference {
    QString service;
    QDBusObjectPath path;
};

}  // namespace

Q_DECLARE_METATYPE(Reference)

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const Reference& r) {
    out.beginStructure();
    out << r.service << r.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, Reference& r) {
    in.beginStructure();
    in >> r.service >> r.path;
    in.endStructure();
    return in;
}

// One node of the tree as AT-SPI gives it.
struct Node {
    QString role;
    QString name;
    QString description;
    bool showing = false;
    QList<Node> children;
};

constexpr quint64 kStateShowing = 25;

class Atspi {
public:
    explicit Atspi(QDBusConnection bus) : bus_(std::move(bus)) {}

    QList<Reference> children(const Reference& r) const {
        QDBusInterface o(r.service, r.path.path(), QStringLiteral("org.a11y.atspi.Accessible"),
                         bus_);
        const QDBusReply<QList<Reference>> reply = o.call(QStringLiteral("GetChildren"));
        return reply.isValid() ? reply.value() : QList<Reference>{};
    }

    QString property(const Reference& r, const char* name) const {
        QDBusInterface o(r.service, r.path.path(),
                         QStringLiteral("org.freedesktop.DBus.Properties"), bus_);
        const QDBusReply<QDBusVariant> reply =
            o.call(QStringLiteral("Get"), QStringLiteral("org.a11y.atspi.Accessible"),
                   QString::fromLatin1(name));
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    // The tree below `r`; a web document is left as a leaf (the page's own tree is the
    // browser's).
    Node node(const Reference& r) const {
        QDBusInterface o(r.service, r.path.path(), QStringLiteral("org.a11y.atspi.Accessible"),
                         bus_);
        Node n;
        n.role = QDBusReply<QString>(o.call(QStringLiteral("GetRoleName"))).value();
        n.name = property(r, "Name");
        n.description = property(r, "Description");
        const QDBusReply<QList<uint>> states = o.call(QStringLiteral("GetState"));
        if (states.isValid() && states.value().size() == 2) {
            const quint64 bits = quint64(states.value()[0]) | (quint64(states.value()[1]) << 32);
            n.showing = (bits >> kStateShowing) & 1;
        }
        if (n.role != QLatin1String("web document")) {
            for (const Reference& child : children(r)) n.children << node(child);
        }
        return n;
    }

    // The application of this name, once it has registered.
    std::optional<Reference> application(const QString& name) const {
        const Reference root{QStringLiteral("org.a11y.atspi.Registry"),
                             QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
        for (const Reference& app : children(root)) {
            if (property(app, "Name") == name) return app;
        }
        return std::nullopt;
    }

private:
    QDBusConnection bus_;
};

QString shown(const Node& n) {
    return n.role + QStringLiteral(" \"") + n.name + QStringLiteral("\"");
}

bool persian(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))) &&
           !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<Reference>();
        qDBusRegisterMetaType<QList<Reference>>();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display: the offscreen platform has no accessibility bridge");
    }

    void theWindowAndItsShownControlsWithPersianNames() {
        QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
        const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
        QVERIFY2(address.isValid(), qPrintable(address.error().message()));
        const Atspi atspi(QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y")));

        QTemporaryDir home;
        const QString mark = home.filePath(QStringLiteral("filled"));
        QProcessEnvironment env = programEnvironment(home);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("ZARVEL_BENCH_FIRST_FILL"), mark);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("ZARVEL_PROGRAM"),
                      {QStringLiteral("--data"), QStringLiteral(ZARVEL_SAMPLE_DATA)});
        QVERIFY(qt_test::waitUntil([&] { return QFile::exists(mark); }, 60s));

        std::optional<Reference> app;
        QVERIFY(qt_test::waitUntil([&] { return (app = atspi.application("zarvel")).has_value(); },
                                   60s));
        const Node tree = atspi.node(*app);
        program.terminate();
        program.waitForFinished(30000);

        // One window, named as its title says.
        QCOMPARE(tree.children.size(), 1);
        const Node& window = tree.children.front();
        QCOMPARE(window.role, QStringLiteral("frame"));
        QVERIFY2(window.name.endsWith(QStringLiteral(" – Zarvel")), qPrintable(window.name));

        // Its shown controls in the order of their creation; the list of subject ids and the
        // closed find bar are not there, nor is the frame's picture.
        QStringList controls;
        for (const Node& c : window.children) {
            controls << shown(c);
            QVERIFY2(c.showing, qPrintable(shown(c)));
            QVERIFY2(persian(c.name), qPrintable(shown(c)));
        }
        QCOMPARE(controls,
                 QStringList({
                     QStringLiteral("push button \"خروج از برنامه\""),
                     QStringLiteral("push button \"صفحه اصلي\""),
                     QStringLiteral("push button \"جستجو\""),
                     QStringLiteral("label \"جستجوي دقيق\""),
                     QStringLiteral("push button \"صفحه قبل\""),
                     QStringLiteral("push button \"صفحه بعد\""),
                     QStringLiteral("filler \"صفحه\""),
                     QStringLiteral("text \"عبارت جستجو\""),
                     // A list's name on Linux is what it shows; it says what it is.
                     QStringLiteral("combo box \"همه گروه ها\""),
                     QStringLiteral("check box \"جستجوي دقيق\""),
                     // The latest questions can be no favourite.
                     QStringLiteral(
                         "push button \"این صفحه علاقه‌مندی نمی‌شود\""),
                     QStringLiteral("push button \"منوی برنامه\""),
                 }));
        QCOMPARE(window.children[8].description, QStringLiteral("محدوده جستجو"));
        QVERIFY(persian(window.children[7].description));
        // The page, with the browser's own tree inside.
        QCOMPARE(window.children[6].children.size(), 1);
        QCOMPARE(window.children[6].children.front().role, QStringLiteral("web document"));
    }
};

QTEST_GUILESS_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
