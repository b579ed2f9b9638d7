#include "app/window/page_export.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/window/persian_locale.h"
#include "app/window/print_style.h"
#include "app/window/window_settings.h"
#include "app/window/window_texts.h"

namespace zarvel::app {

namespace {

constexpr int kMostNameCharacters = 100;

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// The title as a file's name: no folder separators or control characters, not hidden, not
// longer than a name should be.
QString fileNameOf(QString title) {
    title.replace(QRegularExpression(QStringLiteral("[/\\\\\\x00-\\x1F\\x7F]")),
                  QStringLiteral("-"));
    title = title.simplified();
    while (title.startsWith(QLatin1Char('.'))) title.remove(0, 1);
    if (title.size() > kMostNameCharacters) title = title.left(kMostNameCharacters).trimmed();
    return title.isEmpty() ? programName() : title;
}

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

PageExport::PageExport(QWebEngineView& view, QWidget& window, WindowSettings& settings)
    : QObject(&window), view_(view), window_(window), settings_(settings) {
    connect(view_.page(), &QWebEnginePage::pdfPrintingFinished, this,
            [this](const QString& path, bool ok) {
                if (ok) {
                    remember(path);
                } else {
                    QMessageBox::warning(
                        &window_, programName(),
                        QStringLiteral("فایل PDF نوشته نشد:\n") + QDir::toNativeSeparators(path));
                }
                emit pdfSaved(path, ok);
            });
    connect(&view_, &QWebEngineView::printFinished, this, [this](bool ok) {
        if (ok && printer_ && printer_->outputFormat() == QPrinter::PdfFormat)
            remember(printer_->outputFileName());
        printer_.reset();
        if (!ok) {
            QMessageBox::warning(&window_, programName(), QStringLiteral("صفحه چاپ نشد."));
        }
    });
}

PageExport::~PageExport() = default;

void PageExport::setPageTitle(const QString& title) {
    title_ = title;
}

QString PageExport::offeredFile() const {
    QString folder = settings_.exportFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = documentsFolder();
    return QDir(folder).filePath(fileNameOf(title_) + QStringLiteral(".pdf"));
}

void PageExport::print() {
    if (printer_) return;  // the page is being printed
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(a4());
    printer->setDocName(fileNameOf(title_));
    // What printing to a file offers.
    printer->setOutputFileName(offeredFile());
    QPrintDialog dialog(printer.get(), &window_);
    if (dialog.exec() != QDialog::Accepted) return;
    printer_ = std::move(printer);
    prepare([this] {
        if (printer_) view_.print(printer_.get());
    });
}

void PageExport::saveAsPdf() {
    QString path = QFileDialog::getSaveFileName(
        &window_, QStringLiteral("ذخیره صفحه به صورت PDF"), offeredFile(),
        QStringLiteral("پرونده‌های PDF (*.pdf)"), nullptr, persianFileDialog());
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    writePdf(path);
}

void PageExport::writePdf(const QString& path) {
    prepare([this, path] { view_.page()->printToPdf(path, a4()); });
}

void PageExport::prepare(std::function<void()> then) {
    QPointer<PageExport> self(this);
    view_.page()->runJavaScript(printStyleScript(title_.isEmpty() ? programName() : title_),
                                QWebEngineScript::ApplicationWorld,
                                [self, then = std::move(then)](const QVariant&) {
                                    if (self) then();
                                });
}

void PageExport::remember(const QString& file) {
    if (file.isEmpty()) return;
    settings_.setExportFolder(QFileInfo(file).absolutePath());
}

}  // namespace zarvel::app
