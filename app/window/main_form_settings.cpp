// The reader's settings (Ctrl+Comma), read at start and applied to the window: the zoom pages
// start at, the size of their text, the light or dark colours, whether the history is kept.

#include <QApplication>
#include <QMessageBox>
#include <QStyle>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/reader_preferences.h"
#include "app/engine/reader.h"
#include "app/window/dark_theme.h"
#include "app/window/drawn_buttons.h"
#include "app/window/frame_picture.h"
#include "app/window/image_button.h"
#include "app/window/main_form.h"
#include "app/window/page_look.h"
#include "app/window/page_zoom.h"
#include "app/window/settings_dialog.h"
#include "app/window/window_keys.h"
#include "app/window/window_layout.h"
#include "app/window/window_pictures.h"
#include "app/window/window_settings.h"
#include "app/window/window_texts.h"
#include "browser/reader_page.h"

namespace zarvel::app {

void TmainForm::createSettings() {
    try {
        preferences_ = loadPreferences(preferencesFile());
    } catch (const Failure& f) {
        // Without a config folder: the defaults, for this run.
        messages::error(f.what());
    }
    // A first run starts at the default; later ones where the last left off.
    if (!settings_->hasZoom()) zoom_->setFactor(preferences_.defaultZoom);
    // The program's colours are the application's: set whichever theme this window starts in.
    dark_ = !darkTheme();
    applyPreferences();
    connect(keys_, &WindowKeys::settingsRequested, this, &TmainForm::openSettings);
}

void TmainForm::applyPreferences() {
    zoom_->setDefault(preferences_.defaultZoom);
    reader_.setKeepHistory(preferences_.keepHistory);
    const bool dark = darkTheme();
    if (dark != dark_) {
        dark_ = dark;
        applyTheme();
    }
    setPageLook(*page_, preferences_.fontSize, dark_);
}

bool TmainForm::darkTheme() const {
    return preferences_.theme == ReaderPreferences::Theme::Dark ||
           (preferences_.theme == ReaderPreferences::Theme::Desktop && desktopPrefersDark());
}

void TmainForm::applyTheme() {
    const auto picture = [this](const char* name) {
        const QPixmap light = windowPicture(QString::fromLatin1(name));
        return dark_ ? darkPicture(light) : light;
    };
    header_image_->setPicture(picture("frame.jpg"));
    JvImage1_->setPicture(picture("exit.jpg"));
    JvImage2_->setPicture(picture("home.jpg"));
    searchBtn_->setPicture(picture("search.jpg"));
    JvImage3_->setPicture(picture("back.jpg"));
    JvImage4_->setPicture(picture("forward.jpg"));
    menuBtn_->setPicture(drawnButton(ButtonSign::Menu, controlPlace("menuBtn").designed, dark_));
    showFavouriteState();
    // The controls; and the page's own background while a page loads.
    QApplication::setPalette(dark_ ? darkPalette() : QApplication::style()->standardPalette());
    page_->setBackgroundColor(dark_ ? darkPageColour(Qt::white) : QColor(Qt::white));
}

void TmainForm::openSettings() {
    SettingsDialog dialog(this, preferences_);
    if (dialog.exec() != QDialog::Accepted) return;
    const ReaderPreferences chosen = dialog.preferences();
    if (chosen.defaultZoom != preferences_.defaultZoom) zoom_->setFactor(chosen.defaultZoom);
    preferences_ = chosen;
    applyPreferences();
    try {
        savePreferences(preferencesFile(), preferences_);
    } catch (const Failure& f) {
        QMessageBox box(QMessageBox::Warning, programName(),
                        QStringLiteral("تنظیمات ذخیره نشد؛ فقط تا پایان این اجرا "
                                       "می‌ماند."),
                        QMessageBox::Ok, this);
        box.setDetailedText(QString::fromStdString(f.what()));
        box.exec();
    }
}

}  // namespace zarvel::app
