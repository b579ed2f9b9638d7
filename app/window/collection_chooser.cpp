#include "app/window/collection_chooser.h"

#include <utility>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/core/collection_path.h"
#include "app/core/failure.h"
#include "app/window/failure_text.h"
#include "app/window/main_form.h"
#include "app/window/persian_locale.h"

namespace zarvel::app {

namespace {

QString chooserTitle() {
    return QStringLiteral("باز کردن مجموعه");
}

QString fromPath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

}  // namespace

void sayNotACollection(QWidget* parent, const QString& path, std::exception_ptr failure) {
    // Said in Persian; the failure's own words, which name the file, are the details.
    const FailureText text = failureText(std::move(failure));
    QMessageBox box(QMessageBox::Warning, chooserTitle(), text.reason, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("notACollection"));
    box.setInformativeText(path + QStringLiteral("\n\n") + text.remedy);
    box.setDetailedText(text.details);
    box.exec();
}

CollectionDialog::CollectionDialog(QWidget* parent,
                                   const std::vector<std::filesystem::path>& recent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CollectionDialog"));
    setWindowTitle(chooserTitle());
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("مجموعه‌های اخیر:"), this);
    layout->addWidget(label);
    recent_ = new QListWidget(this);
    recent_->setObjectName(QStringLiteral("recentCollections"));
    label->setBuddy(recent_);
    // Screen readers are told the label by the relation; a list takes no name from it.
    recent_->setAccessibleName(QStringLiteral("مجموعه‌های اخیر"));
    // Paths read left to right whatever the window's direction.
    recent_->setLayoutDirection(Qt::LeftToRight);
    for (const std::filesystem::path& entry : recent) recent_->addItem(fromPath(entry));
    if (recent_->count() > 0) recent_->setCurrentRow(0);
    // Beside the collection opened last: the folder of its file, or the one that holds its
    // folder.
    startFolder_ = recent.empty() ? QDir::homePath() : fromPath(recent.front().parent_path());
    layout->addWidget(recent_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("باز کن"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("openRecent"));
    open->setEnabled(recent_->count() > 0);
    QPushButton* file = buttons->addButton(QStringLiteral("پرونده…"), QDialogButtonBox::ActionRole);
    file->setObjectName(QStringLiteral("openFile"));
    QPushButton* folder = buttons->addButton(QStringLiteral("پوشه…"), QDialogButtonBox::ActionRole);
    folder->setObjectName(QStringLiteral("openFolder"));
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = recent_->currentItem()) take(item->text());
    });
    connect(recent_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { take(item->text()); });
    connect(file, &QPushButton::clicked, this, &CollectionDialog::openFile);
    connect(folder, &QPushButton::clicked, this, &CollectionDialog::openFolder);
}

void CollectionDialog::take(const QString& path) {
    try {
        collectionFolder(path.toStdString());
    } catch (const Failure&) {
        sayNotACollection(this, path, std::current_exception());
        return;
    }
    chosen_ = path;
    accept();
}

// In the folder of the collection opened last.
void CollectionDialog::openFile() {
    // Left as written: clang-format counts the bytes of Persian text, not its characters.
    // clang-format off
    const QString filters =
        QStringLiteral("مجموعه‌ها (*.mdb *.accdb *.sqlite *.db settings.ini);;همه پرونده‌ها (*)");
    // clang-format on
    const QString file = QFileDialog::getOpenFileName(this, windowTitle(), startFolder_, filters,
                                                      nullptr, persianFileDialog());
    if (!file.isEmpty()) take(file);
}

void CollectionDialog::openFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, windowTitle(), startFolder_, QFileDialog::ShowDirsOnly | persianFileDialog());
    if (!folder.isEmpty()) take(folder);
}

CollectionChooser::CollectionChooser(QWidget& window, std::vector<std::filesystem::path> recent)
    : window_(window), recent_(std::move(recent)) {
    auto* shortcut = new QShortcut(QKeySequence::Open, &window);
    shortcut->setObjectName(QStringLiteral("openCollectionShortcut"));
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &CollectionChooser::open);
    // One of the menu's recent collections.
    if (auto* form = qobject_cast<TmainForm*>(&window))
        connect(form, &TmainForm::collectionChosen, this, &CollectionChooser::take);
}

void CollectionChooser::take(const QString& path) {
    try {
        collectionFolder(path.toStdString());
    } catch (...) {
        sayNotACollection(&window_, path, std::current_exception());
        return;
    }
    emit chosen(path);
}

void CollectionChooser::open() {
    CollectionDialog dialog(&window_, recent_);
    if (dialog.exec() == QDialog::Accepted) emit chosen(dialog.chosen());
}

}  // namespace zarvel::app
