// zarvel-bare-webengine PAGE MARK: a window of the reader's size with nothing but Qt
// WebEngine in it, which loads PAGE and makes the file MARK once the load has finished. The
// start-up benchmark's measure of what Qt WebEngine alone takes.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineView>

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
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        if (!ok) {
            std::fputs("zarvel-bare-webengine: the page did not load\n", stderr);
            QCoreApplication::exit(1);
            return;
        }
        QFile file(mark);
        file.open(QIODevice::WriteOnly);
    });
    view.show();
    view.load(QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()));
    return QApplication::exec();
}
