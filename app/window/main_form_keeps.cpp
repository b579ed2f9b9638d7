// What the main window keeps for its reader: the star that makes the shown question or subject
// a favourite (and Ctrl+D), and the reader's own pages of favourites (Ctrl+Shift+D) and history
// (Ctrl+H), opened in the browser as every page is.

#include <QMessageBox>

#include "app/core/failure.h"
#include "app/core/reader_commands.h"
#include "app/engine/reader.h"
#include "app/window/drawn_buttons.h"
#include "app/window/image_button.h"
#include "app/window/main_form.h"
#include "app/window/window_keys.h"
#include "app/window/window_layout.h"
#include "app/window/window_texts.h"

namespace zarvel::app {

namespace {

const char* const kCannot = "این صفحه علاقه‌مندی نمی‌شود";
const char* const kAdd = "افزودن به علاقه‌مندی‌ها";
const char* const kRemove = "برداشتن از علاقه‌مندی‌ها";

QString withKeys(const char* hint, Command command) {
    const std::string_view keys = commandText(command).keys;
    return QString::fromUtf8(hint) + QStringLiteral(" (") +
           QString::fromLatin1(keys.data(), static_cast<qsizetype>(keys.size())) +
           QStringLiteral(")");
}

}  // namespace

void TmainForm::createKeeps() {
    starBtn_ = new ImageButton(
        drawnButton(ButtonSign::Star, controlPlace("starBtn").designed, false), QString(), this);
    starBtn_->setObjectName(QStringLiteral("starBtn"));
    starBtn_->setGeometry(controlPlace("starBtn").designed);
    connect(starBtn_, &ImageButton::clicked, this, &TmainForm::toggleFavourite);
    connect(keys_, &WindowKeys::favouriteToggleRequested, this, &TmainForm::toggleFavourite);
    connect(keys_, &WindowKeys::favouritesRequested, this,
            [this] { openView(content::ReaderView::Favourites); });
    connect(keys_, &WindowKeys::historyRequested, this,
            [this] { openView(content::ReaderView::History); });
}

void TmainForm::openView(content::ReaderView view) {
    try {
        navigate(reader_.viewAddress(view));
    } catch (...) {
        fail(std::current_exception());
    }
}

void TmainForm::toggleFavourite() {
    try {
        reader_.toggleFavourite();
    } catch (const Failure& f) {
        // Kept for this run; the reader is told that it will not last.
        QMessageBox box(
            QMessageBox::Warning, programName(),
            QStringLiteral(
                "علاقه‌مندی‌ها ذخیره نشد؛ تغییر فقط تا "
                "پایان "
                "این اجرا می‌ماند."),
            QMessageBox::Ok, this);
        box.setDetailedText(QString::fromStdString(f.what()));
        box.exec();
    } catch (...) {
        fail(std::current_exception());
        return;
    }
    showFavouriteState();
}

void TmainForm::showFavouriteState() {
    const std::optional<bool> favourite = reader_.shownIsFavourite();
    const ButtonSign sign = !favourite   ? ButtonSign::StarNone
                            : *favourite ? ButtonSign::StarOn
                                         : ButtonSign::Star;
    starBtn_->setPicture(drawnButton(sign, controlPlace("starBtn").designed, dark_));
    // Its name says what a press would do; the tooltip adds the key.
    const char* const hint = !favourite ? kCannot : *favourite ? kRemove : kAdd;
    starBtn_->setToolTip(withKeys(hint, Command::ToggleFavourite));
    starBtn_->setAccessibleName(QString::fromUtf8(hint));
}

}  // namespace zarvel::app
