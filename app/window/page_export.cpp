#include "app/window/page_export.h"

#include <QDir>
#include <QFileDialog>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/window/persian_locale.h"
#include "app/window/window_texts.h"

namespace zarvel::app {

namespace {

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

}  // namespace

PageExport::PageExport(QWebEngineView& view, QWidget& window)
    : QObject(&window), view_(view), window_(window) {
    connect(view_.page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString& path, bool ok) {
                if (!ok) {
                    QMessageBox::warning(
                        &window_, programName(),
                        QStringLiteral("فایل PDF نوشته نشد:\n") + QDir::toNativeSeparators(path));
                }
                emit pdfSaved(path, ok);
            });
    connect(&view_, &QWebEngineView::printFinished, this, [this](bool ok) {
        printer_.reset();
        if (!ok) {
            QMessageBox::warning(&window_, programName(), QStringLiteral("صفحه چاپ نشد."));
        }
    });
}

PageExport::~PageExport() = default;

void PageExport::print() {
    if (printer_) return;  // the page is being printed
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(a4());
    printer->setDocName(view_.title());
    QPrintDialog dialog(printer.get(), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    printer_ = std::move(printer);
    view_.print(printer_.get());
}

void PageExport::saveAsPdf() {
    QString name = view_.title().trimmed();
    if (name.isEmpty()) name = QStringLiteral("Zarvel");
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(
        &window_, QStringLiteral("ذخیره صفحه به صورت PDF"),
        QDir(folder).filePath(name + QStringLiteral(".pdf")),
        QStringLiteral("پرونده‌های PDF (*.pdf)"), nullptr, persianFileDialog());
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    writePdf(path);
}

void PageExport::writePdf(const QString& path) {
    view_.page()->printToPdf(path, a4());
}

}  // namespace zarvel::app
