#include "tests/support/qt/recording_page.h"

namespace zarvel::qt_test {

QStringList RecordingPage::texts() const {
    QStringList out;
    for (const Message& m : messages_) out << m.text;
    return out;
}

QStringList RecordingPage::errors() const {
    QStringList out;
    for (const Message& m : messages_) {
        if (m.level == ErrorMessageLevel) {
            out << QStringLiteral("%1:%2: %3").arg(m.source).arg(m.line).arg(m.text);
        }
    }
    return out;
}

void RecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                             const QString& message, int line,
                                             const QString& source) {
    messages_.append({level, message, line, source});
}

}  // namespace zarvel::qt_test
