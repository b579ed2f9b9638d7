#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QPrinter;
class QWebEngineView;
class QWidget;

namespace zarvel::app {

// The shown page on paper or in a PDF file: print through the system's print dialog, or save
// as PDF to a file the user picks. The browser lays the page out as it shows it, right to left
// with its Persian type, and writes the file itself.
class PageExport : public QObject {
    Q_OBJECT
public:
    PageExport(QWebEngineView& view, QWidget& window);
    ~PageExport() override;

    void print();
    void saveAsPdf();
    // Writes the PDF without asking; the answer comes with `pdfSaved`.
    void writePdf(const QString& path);

signals:
    void pdfSaved(const QString& path, bool ok);

private:
    QWebEngineView& view_;
    QWidget& window_;
    std::unique_ptr<QPrinter> printer_;  // lives until the browser has printed
};

}  // namespace zarvel::app
