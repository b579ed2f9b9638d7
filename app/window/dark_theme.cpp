#include "app/window/dark_theme.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QImage>

namespace zarvel::app {

namespace {

// invert() of the style: how far it turns the page over (1 would give pure black).
constexpr double kInvert = 0.94;

double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x20, 0x24, 0x28);
    const QColor base(0x16, 0x19, 0x1c);
    const QColor text(0xe8, 0xea, 0xed);
    const QColor accent(0x4F, 0x8E, 0xB6);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2c, 0x31, 0x36));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa6, 0xad));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8c, 0xc4, 0xff));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x86, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x86, 0x8c));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x86, 0x8c));
    return p;
}

QPixmap darkPicture(const QPixmap& light) {
    QImage image = light.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(row[x]);
            float h = 0;
            float s = 0;
            float l = 0;
            float a = 0;
            c.getHslF(&h, &s, &l, &a);
            // The lightest parts go darkest, but not quite black; a hue keeps its colour.
            row[x] = QColor::fromHslF(h, s, std::clamp(0.93f - 0.85f * l, 0.0f, 1.0f), a).rgba();
        }
    }
    QPixmap dark = QPixmap::fromImage(image);
    dark.setDevicePixelRatio(light.devicePixelRatio());
    return dark;
}

QString darkPageStyle() {
    return QStringLiteral("html { filter: invert(") + QString::number(kInvert) +
           QStringLiteral(") hue-rotate(180deg) !important; background: #ffffff !important; }");
}

// The filter functions on sRGB values, as the browser applies them (Filter Effects 1).
QColor darkPageColour(const QColor& light) {
    std::array<double, 3> c{light.redF(), light.greenF(), light.blueF()};
    for (double& v : c) v = v * (1 - kInvert) + (1 - v) * kInvert;
    const double cosA = std::cos(M_PI);
    const double sinA = std::sin(M_PI);
    const double m[3][3] = {
        {0.213 + cosA * 0.787 - sinA * 0.213, 0.715 - cosA * 0.715 - sinA * 0.715,
         0.072 - cosA * 0.072 + sinA * 0.928},
        {0.213 - cosA * 0.213 + sinA * 0.143, 0.715 + cosA * 0.285 + sinA * 0.140,
         0.072 - cosA * 0.072 - sinA * 0.283},
        {0.213 - cosA * 0.213 - sinA * 0.787, 0.715 - cosA * 0.715 + sinA * 0.715,
         0.072 + cosA * 0.928 + sinA * 0.072},
    };
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(out[0]), static_cast<float>(out[1]),
                            static_cast<float>(out[2]));
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool desktopPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // A portal that does not answer soon is taken for none.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 1000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
    // A variant in a variant: 1 is "prefer dark".
    QVariant value = answer.arguments().front();
    while (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value.toUInt() == 1;
}

}  // namespace zarvel::app
