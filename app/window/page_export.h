#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

class QPrinter;
class QWebEngineView;
class QWidget;

namespace zarvel::app {

class WindowSettings;

// The shown page on paper or in a PDF file, as a clean document of its content headed by its
// title (print_style.h): print through the print dialog, or save as PDF to a file the user
// picks. Both offer the page's title as the file's name, in the folder used last, else the
// user's documents folder. The browser lays the page out, right to left with its Persian
// type, and writes the file itself.
class PageExport : public QObject {
    Q_OBJECT
public:
    PageExport(QWebEngineView& view, QWidget& window, WindowSettings& settings);
    ~PageExport() override;

    // The title of the page shown now, which the document and its file are named after.
    void setPageTitle(const QString& title);

    void print();
    void saveAsPdf();
    // Writes the PDF without asking; the answer comes with `pdfSaved`.
    void writePdf(const QString& path);

    // The file offered for the shown page: its title, made a file name, in the folder to use.
    QString offeredFile() const;

signals:
    void pdfSaved(const QString& path, bool ok);

private:
    // Makes the page print as a clean document, then runs `then`.
    void prepare(std::function<void()> then);
    void remember(const QString& file);

    QWebEngineView& view_;
    QWidget& window_;
    WindowSettings& settings_;
    QString title_;
    std::unique_ptr<QPrinter> printer_;  // lives until the browser has printed
};

}  // namespace zarvel::app
