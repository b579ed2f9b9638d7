#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include "tests/support/qt/page_waits.h"
#include "tests/support/qt/recording_page.h"

class QWebEngineView;

namespace zarvel::look {

using namespace std::chrono_literals;

// How long a wait for the page may take before it counts as a failure. Only a failing test waits
// that long; a loaded machine may need several seconds for what takes milliseconds alone.
constexpr std::chrono::milliseconds kPatience = 60s;

// What `zarvel-cli render` prints for one page.
struct Rendered {
    QString address;
    QString content;
    QString google;
};

QString envPath(const char* name);
std::string readFile(const QString& path);
QString toJson(const QJsonArray& values);
QJsonObject parseObject(const QVariant& json);

// A view of the browser's size in the main window, on a copy of the sample data folder whose
// start page zarvel-cli writes; the pages are loaded and filled as the reader does.
class LookFixture {
protected:
    LookFixture();
    ~LookFixture();

    // For initTestCase: the data folder copied, the home page rendered, the view shown.
    void setUpView();

    Rendered render(const QStringList& args);
    // Loads url as a new document and waits for its end, and for its fonts when it is a file.
    void load(const QUrl& url);
    void loadStart();
    // Loads the start page unless the page shown has the menu library and its font sheet.
    void ensureLibrary();
    // Fills the two cells as the reader does after a load, and waits for what they ask for.
    void fill(const Rendered& page);
    void settle();
    QVariant js(const QString& script);
    void saveShot(const QString& name);
    void expectNoErrors() const;

    QString sourceDir_;
    QString templateDir_;
    QString artifacts_;
    QString cli_;
    QTemporaryDir temp_;
    QString dataCopy_;
    Rendered home_;
    std::unique_ptr<QWebEngineView> view_;
    qt_test::RecordingPage* page_ = nullptr;
};

}  // namespace zarvel::look

// The test program's main, on Qt WebEngine.
#define ZARVEL_LOOK_MAIN(TestClass)             \
    int main(int argc, char** argv) {           \
        zarvel::qt_test::prepareWebEngine();    \
        QApplication application(argc, argv);   \
        TestClass test;                         \
        return QTest::qExec(&test, argc, argv); \
    }
