#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWebEnginePage>

namespace zarvel::qt_test {

// A page that keeps what its scripts wrote to the console: an uncaught exception arrives as an
// error, a refused script or style sheet as a message of its own.
class RecordingPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    struct Message {
        JavaScriptConsoleMessageLevel level;
        QString text;
        int line;
        QString source;
    };

    const QList<Message>& messages() const { return messages_; }
    // Every message's text, in order.
    QStringList texts() const;
    // The errors, each as "source:line: text".
    QStringList errors() const;
    void clear() { messages_.clear(); }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override;

private:
    QList<Message> messages_;
};

}  // namespace zarvel::qt_test
