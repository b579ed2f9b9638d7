#pragma once

#include <chrono>

#include <QImage>
#include <QJsonArray>
#include <QString>
#include <QVariant>

class QWebEnginePage;
class QWidget;

namespace zarvel::qt_test {

using namespace std::chrono_literals;

// Before the application object: Qt WebEngine's sandbox off for root only (it refuses to run as
// root with it), and the contexts shared that it needs.
void prepareWebEngine();

// Runs a script in the page and waits for its value; a null value, with a warning that names the
// script, when none came in time.
QVariant runScript(QWebEnginePage& page, const QString& script,
                   std::chrono::milliseconds timeout = 20s);

// A function body as a script that calls it with these JSON arguments (`arguments[0]`, ...).
QString callScript(const QString& body, const QJsonArray& args = {});

// Waits until the page has laid out what it holds and every picture and font that asks for has
// arrived: the pictures of the document and those in `window.zarvelSettlePictures` (pictures a
// test made, say for the backgrounds of cells, which the document does not list). Polling a plain
// "all complete, fonts loaded" can pass in the moment between a change and the layout that asks
// for a new font face, and fail when read again; so the page itself waits for the load events and
// the font set, lays out again, and marks itself settled only when nothing new was asked for.
// A document that replaced the one marked loses the mark, and the wait fails.
bool settle(QWebEnginePage& page, std::chrono::milliseconds timeout = 60s);

// What a page still waits for, as JSON, for the message of a wait that failed.
QString settleState(QWebEnginePage& page);

// The widget's picture once two grabs in a row agree: a view paints some time after its page
// changed. Null when nothing that looks painted came in time (a frame not yet painted comes out
// as one flat colour); after the time, the last picture even if it still changed.
QImage grabSettled(QWidget& widget, std::chrono::milliseconds timeout = 60s);

}  // namespace zarvel::qt_test
