// The main window's comforts, wired beside its handlers: the window's size and place kept
// between runs, zoom, find in page, print and PDF, the keys that reach them, and the busy
// cursor while a fill or a search is pending.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/engine/reader.h"
#include "app/window/busy_cursor.h"
#include "app/window/find_bar.h"
#include "app/window/image_button.h"
#include "app/window/main_form.h"
#include "app/window/page_export.h"
#include "app/window/page_zoom.h"
#include "app/window/search_edit.h"
#include "app/window/window_geometry.h"
#include "app/window/window_keys.h"
#include "app/window/window_layout.h"
#include "app/window/window_settings.h"
#include "browser/reader_page.h"

namespace zarvel::app {

void TmainForm::createComforts() {
    settings_ = std::make_unique<WindowSettings>();
    placement_ = new WindowPlacement(*this, *settings_);
    zoom_ = new PageZoom(*WebBrowser1_, *settings_);
    findBar_ = new FindBar(*WebBrowser1_, reader_.searchChoices().folding, this);
    connect(findBar_, &FindBar::openedOrClosed, this, &TmainForm::placeFindBar);
    export_ = new PageExport(*WebBrowser1_, *this, *settings_);
    busy_ = new BusyCursor(*this);

    keys_ = new WindowKeys(*this, this);
    keys_->setObjectName(QStringLiteral("WindowKeys"));
    qApp->installEventFilter(keys_);
    connect(keys_, &WindowKeys::zoomInRequested, zoom_, &PageZoom::zoomIn);
    connect(keys_, &WindowKeys::zoomOutRequested, zoom_, &PageZoom::zoomOut);
    connect(keys_, &WindowKeys::zoomResetRequested, zoom_, &PageZoom::reset);
    connect(keys_, &WindowKeys::findRequested, findBar_, &FindBar::open);
    connect(keys_, &WindowKeys::printRequested, export_, &PageExport::print);
    connect(keys_, &WindowKeys::saveAsPdfRequested, export_, &PageExport::saveAsPdf);
    connect(keys_, &WindowKeys::homeRequested, JvImage2_, &ImageButton::click);
    connect(keys_, &WindowKeys::subjectMenuRequested, this, &TmainForm::focusSubjectMenu);

    // Before the handlers: a load of the reader's or a search makes the reader busy.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& load) {
                if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
                    page_->isReaderAddress(load.url()))
                    busy_->setBusy(true);
            });
    connect(searchBtn_, &ImageButton::clicked, this, [this] { busy_->setBusy(true); });
    connect(what_txt_, &SearchEdit::keyReleased, this, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) busy_->setBusy(true);
    });
}

void TmainForm::followHandlers() {
    // After the handlers: the fill or the search has run; the page's new content is found in
    // again.
    const auto done = [this] {
        busy_->setBusy(false);
        findBar_->pageChanged();
    };
    connect(Timer1_, &QTimer::timeout, this, done);
    connect(searchBtn_, &ImageButton::clicked, this, done);
    connect(what_txt_, &SearchEdit::keyReleased, this, [done](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) done();
    });
    // A load of the reader's that was stopped brings no fill.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& load) {
                if (load.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
                    page_->isReaderAddress(load.url()))
                    busy_->setBusy(false);
            });
}

void TmainForm::placeFindBar() {
    WebBrowser1_->setGeometry(findBar_->placeIn(placeIn(controlPlace("WebBrowser1"), size())));
}

// Tab goes round the browser and the search controls, then the image buttons in the order of their
// creation and the find bar when it is open. The page keeps Tab for its own links until it
// hands the focus back past its last one.
bool TmainForm::focusNextPrevChild(bool next) {
    QWidget* const ring[] = {WebBrowser1_, what_txt_, where_cmb2_, exact_chbox_,
                             JvImage1_,    JvImage2_, searchBtn_,  JvImage3_,
                             JvImage4_,    starBtn_,  menuBtn_,    findBar_};
    const int n = static_cast<int>(std::size(ring));
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < n && focus; ++i) {
        if (ring[i] == focus || ring[i]->isAncestorOf(focus)) at = i;
    }
    if (at < 0) return QWidget::focusNextPrevChild(next);
    for (int k = 1; k < n; ++k) {
        QWidget* candidate = ring[((at + (next ? k : -k)) % n + n) % n];
        if (!candidate->isVisible() || !candidate->isEnabled()) continue;
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

// The subject menu from the keyboard: its first item takes the focus; the menu script's own
// keys go on from there (arrows, Enter, Escape).
void TmainForm::focusSubjectMenu() {
    WebBrowser1_->setFocus(Qt::ShortcutFocusReason);
    page_->runJavaScript(QStringLiteral("(function () {"
                                        "var first = document.querySelector("
                                        "  '.zmenu-main [role=menuitem]');"
                                        "if (first) first.focus();"
                                        "return !!first;"
                                        "})()"),
                         QWebEngineScript::ApplicationWorld);
}

}  // namespace zarvel::app
