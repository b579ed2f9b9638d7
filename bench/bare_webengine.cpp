// zarvel-bare-webengine PAGE MARK: a window of the reader's size with nothing but Qt
// WebEngine in it, which loads PAGE and makes the file MARK once the load has finished. The
// start-up benchmark's measure of what Qt WebEngine alone takes.

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zarvel-bare-webengine PAGE MARK\n", stderr);
        return 2;
    }
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString mark = QString::fromLocal8Bit(argv[2]);
    QWebEngineView view;
    view.resize(905, 756);
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
        QFile file(mark);
        file.open(QIODevice::WriteOnly);
    });
    view.show();
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    return QApplication::exec();
}
