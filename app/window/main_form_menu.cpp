// The main window's menu of every command (its image button and Alt+M), the page of keys (F1)
// and the about box.

#include <QApplication>
#include <QMessageBox>
#include <QShortcut>

#include "app/core/build_info.h"
#include "app/core/folders.h"
#include "app/core/recent_collections.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/drawn_buttons.h"
#include "app/window/find_bar.h"
#include "app/window/image_button.h"
#include "app/window/main_form.h"
#include "app/window/page_export.h"
#include "app/window/page_zoom.h"
#include "app/window/reader_menu.h"
#include "app/window/search_edit.h"
#include "app/window/window_keys.h"
#include "app/window/window_layout.h"
#include "app/window/window_settings.h"
#include "app/window/window_texts.h"

namespace zarvel::app {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::vector<std::filesystem::path> recentCollections() {
    try {
        return RecentCollections(RecentCollections::defaultFile()).entries();
    } catch (const Failure&) {
        return {};  // the chooser of Ctrl+O says why
    }
}

}  // namespace

void TmainForm::createReaderMenu() {
    const QRect place = controlPlace("menuBtn").designed;
    menuBtn_ = new ImageButton(drawnButton(ButtonSign::Menu, place, false),
                               QStringLiteral("منوی برنامه"), this);
    menuBtn_->setObjectName(QStringLiteral("menuBtn"));
    menuBtn_->setGeometry(place);
    menu_ = new ReaderMenu(this, recentCollections());
    connect(menuBtn_, &ImageButton::clicked, this, [this] {
        openReaderMenu(menuBtn_->mapToGlobal(QPoint(menuBtn_->width(), menuBtn_->height())));
    });
    connect(keys_, &WindowKeys::menuRequested, this, [this] {
        openReaderMenu(menuBtn_->mapToGlobal(QPoint(menuBtn_->width(), menuBtn_->height())));
    });
    connect(keys_, &WindowKeys::shortcutsRequested, this,
            [this] { openView(content::ReaderView::Shortcuts); });
    connect(menu_, &ReaderMenu::commandChosen, this, &TmainForm::runCommand);
    connect(menu_, &ReaderMenu::recentChosen, this, &TmainForm::collectionChosen);
}

void TmainForm::openReaderMenu(const QPoint& at) {
    menu_->showZoom(zoom_->factor());
    // Opened from the keyboard too: its first entry is chosen already.
    menu_->popup(at);
    if (!menu_->actions().isEmpty()) menu_->setActiveAction(menu_->actions().front());
}

void TmainForm::runCommand(Command command) {
    try {
        switch (command) {
            case Command::OpenCollection:
                if (auto* open = findChild<QShortcut*>(QStringLiteral("openCollectionShortcut")))
                    emit open->activated();
                break;
            case Command::Home:
                JvImage2Click();
                break;
            case Command::Back:
                JvImage3Click();
                break;
            case Command::Forward:
                JvImage4Click();
                break;
            case Command::ToggleFavourite:
                toggleFavourite();
                break;
            case Command::Favourites:
                openView(content::ReaderView::Favourites);
                break;
            case Command::History:
                openView(content::ReaderView::History);
                break;
            case Command::Shortcuts:
                openView(content::ReaderView::Shortcuts);
                break;
            case Command::SearchBox:
                what_txt_->setFocus(Qt::ShortcutFocusReason);
                what_txt_->selectAll();
                break;
            case Command::FindInPage:
                findBar_->open();
                break;
            case Command::SubjectMenu:
                focusSubjectMenu();
                break;
            case Command::ZoomIn:
                zoom_->zoomIn();
                break;
            case Command::ZoomOut:
                zoom_->zoomOut();
                break;
            case Command::ZoomReset:
                zoom_->reset();
                break;
            case Command::Print:
                export_->print();
                break;
            case Command::SaveAsPdf:
                export_->saveAsPdf();
                break;
            case Command::Copy:
                Copy1Click();
                break;
            case Command::Settings:
                openSettings();
                break;
            case Command::About:
                showAbout();
                break;
            case Command::Exit:
                JvImage1Click();
                break;
            case Command::RecentCollections:
            case Command::ContextMenu:
            case Command::Menu:
                break;
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

void TmainForm::showAbout() {
    const auto folder = [](const std::filesystem::path& p) -> QString {
        return QStringLiteral("<div dir=\"ltr\" align=\"left\"><code>") +
               QString::fromStdString(p.string()).toHtmlEscaped() + QStringLiteral("</code></div>");
    };
    QString text =
        QStringLiteral("<p><b>زارول ") + QString::fromLatin1(build::kVersion) +
        QStringLiteral("</b><br>خواننده مجموعه‌های پرسش و پاسخ</p>") +
        QStringLiteral("<p>مجموعه: ") + fromUtf8(reader_.collectionName()).toHtmlEscaped() +
        QStringLiteral("</p><p>پوشه داده‌های مجموعه:") +
        folder(reader_.state().dataFolder) + QStringLiteral("</p>");
    if (const std::optional<std::filesystem::path>& kept = reader_.keptPagesFolder()) {
        text += QStringLiteral(
                    "<p>علاقه‌مندی‌ها، تاریخچه و آخرین صفحه:") +
                folder(*kept) + QStringLiteral("</p>");
    }
    text += QStringLiteral("<p>تنظیمات پنجره:") + folder(WindowSettings::filePath().toStdString()) +
            QStringLiteral("</p>");
    try {
        text +=
            QStringLiteral(
                "<p>پرونده‌های موقت (نسخه پایگاه داده و نمایه "
                "جستجو):") +
            folder(userCacheFolder()) + QStringLiteral("</p>");
    } catch (const Failure&) {
        // No cache folder: the run's temporary one, which the run removes.
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("درباره زارول"), text, QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setTextFormat(Qt::RichText);
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.exec();
}

}  // namespace zarvel::app
