#include "app/window/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/engine/reader.h"
#include "app/window/busy_cursor.h"
#include "app/window/check_box_label.h"
#include "app/window/exception_handler.h"
#include "app/window/find_bar.h"
#include "app/window/frame_picture.h"
#include "app/window/image_button.h"
#include "app/window/page_export.h"
#include "app/window/page_zoom.h"
#include "app/window/persian_font.h"
#include "app/window/search_edit.h"
#include "app/window/suggestion_list.h"
#include "app/window/window_geometry.h"
#include "app/window/window_keys.h"
#include "app/window/window_layout.h"
#include "app/window/window_pictures.h"
#include "app/window/window_settings.h"
#include "app/window/window_texts.h"
#include "app/window/window_title.h"
#include "browser/reader_input_filter.h"
#include "browser/reader_page.h"
#include "browser/web_page_document.h"
#include "content/page_address.h"
#include "search/search_command.h"

namespace zarvel::app {

namespace {

const QString kBadLinkMessage = QStringLiteral("اين پيوند قابل نمايش نيست");

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The rows of the scope list's drop-down are of one fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

// Names the control and gives it its place of the window's layout table.
template <class W>
W* place(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(controlPlace(name).designed);
    return widget;
}

}  // namespace

TmainForm::TmainForm(engine::Reader& reader, std::chrono::milliseconds fillDelay)
    : QWidget(nullptr), reader_(reader) {
    setObjectName(QStringLiteral("mainForm"));
    setFont(persianFont(12));
    setMinimumSize(kMinimumClientSize);
    resize(kDesignedClientSize);
    createControls(fillDelay);
    createComforts();
    createKeeps();
    createReaderMenu();
    createSettings();
    connectHandlers();
    followHandlers();
    // Each page that comes names the window, and the file it is saved or printed to (the
    // collection's own page by the collection).
    const auto named = [this] {
        const std::string& page = reader_.pageTitle();
        const std::string collection = reader_.collectionName();
        setWindowTitle(windowTitleOf(page, collection));
        export_->setPageTitle(fromUtf8(page.empty() ? collection : page));
        showFavouriteState();
    };
    named();
    reader_.onEachFill(named);
}

TmainForm::~TmainForm() {
    reader_.onEachFill({});
    qApp->removeEventFilter(keys_);
    qApp->removeEventFilter(ApplicationEvents1_);
    placement_->save();
    Timer1_->stop();
    // Scripts still pending answer while the view goes; their answers are dropped.
    document_.reset();
}

// In the order of their creation, which is also their order from back to front.
void TmainForm::createControls(std::chrono::milliseconds fillDelay) {
    header_image_ =
        place(new FramePicture(windowPicture(QStringLiteral("frame.jpg")), this), "header_image");

    const auto imageButton = [this](const char* name, const char* picture, const QString& hint) {
        return place(new ImageButton(windowPicture(QString::fromLatin1(picture)), hint, this),
                     name);
    };
    JvImage1_ = imageButton("JvImage1", "exit.jpg", QStringLiteral("خروج از برنامه"));
    JvImage2_ = imageButton("JvImage2", "home.jpg", QStringLiteral("صفحه اصلي"));
    searchBtn_ = imageButton("searchBtn", "search.jpg", QStringLiteral("جستجو"));

    Label2_ = place(new CheckBoxLabel(QStringLiteral("جستجوي دقيق"), this), "Label2");
    Label2_->setFont(persianFont(12));
    QPalette green = Label2_->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    Label2_->setPalette(green);

    JvImage3_ = imageButton("JvImage3", "back.jpg", QStringLiteral("صفحه قبل"));
    JvImage4_ = imageButton("JvImage4", "forward.jpg", QStringLiteral("صفحه بعد"));

    WebBrowser1_ = place(new QWebEngineView(this), "WebBrowser1");
    WebBrowser1_->setAccessibleName(QStringLiteral("صفحه"));
    page_ = new browser::ReaderPage(browser::pageFilesOf(reader_.state()), WebBrowser1_);
    WebBrowser1_->setPage(page_);
    // The reader offers its own menu over the page; the browser's never shows.
    WebBrowser1_->setContextMenuPolicy(Qt::NoContextMenu);
    // A failure that comes back from a page script is handled once the browser has returned
    // from its callback, not inside it.
    document_ = std::make_unique<browser::WebPageDocument>(
        *WebBrowser1_, [this](const std::exception_ptr& failure) {
            QMetaObject::invokeMethod(
                this, [this, failure] { fail(failure); }, Qt::QueuedConnection);
        });

    what_txt_ = place(new SearchEdit(this), "what_txt");
    what_txt_->setAccessibleName(QStringLiteral("عبارت جستجو"));
    what_txt_->setAccessibleDescription(QStringLiteral(
        "عبارتی که در پرسش‌ها و پاسخ‌ها جستجو می‌شود"));
    what_txt_->setFont(persianFont(11));

    whereId_cmb_ = place(new QComboBox(this), "whereId_cmb");
    whereId_cmb_->setVisible(false);
    whereId_cmb_->setFocusPolicy(Qt::NoFocus);

    where_cmb2_ = place(new QComboBox(this), "where_cmb2");
    // On Linux a list's name is what it shows; the description says what it is for.
    where_cmb2_->setAccessibleName(QStringLiteral("محدوده جستجو"));
    where_cmb2_->setAccessibleDescription(QStringLiteral("محدوده جستجو"));
    where_cmb2_->setEditable(false);
    where_cmb2_->setItemDelegate(new FixedHeightDelegate(14, where_cmb2_));

    exact_chbox_ = place(new QCheckBox(this), "exact_chbox");
    exact_chbox_->setAccessibleName(QStringLiteral("جستجوي دقيق"));
    Label2_->setBuddy(exact_chbox_);
    exact_chbox_->setAutoFillBackground(true);
    QPalette white = exact_chbox_->palette();
    white.setColor(QPalette::Window, Qt::white);
    exact_chbox_->setPalette(white);

    // Over the page, in front of the controls above.
    suggestions_ = new SuggestionList(
        *what_txt_,
        [this](const std::string& phrase) {
            std::optional<std::vector<content::Suggestion>> found;
            handle([&] { found = reader_.suggest(phrase); });
            return found;
        },
        *WebBrowser1_, this);

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setSingleShot(true);
    Timer1_->setInterval(fillDelay);
    // A coarse timer may fire up to 5 % early; users are promised the whole delay.
    Timer1_->setTimerType(Qt::PreciseTimer);

    ApplicationEvents1_ = new browser::ReaderInputFilter(*this, *WebBrowser1_, this);
    ApplicationEvents1_->setObjectName(QStringLiteral("ApplicationEvents1"));
    qApp->installEventFilter(ApplicationEvents1_);

    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    Copy1_ = PopupMenu1_->addAction(QStringLiteral("کپی"));
    Copy1_->setObjectName(QStringLiteral("Copy1"));

    // The order of the search controls; the image buttons follow (focusNextPrevChild).
    setTabOrder(WebBrowser1_, what_txt_);
    setTabOrder(what_txt_, where_cmb2_);
    setTabOrder(where_cmb2_, exact_chbox_);
}

void TmainForm::connectHandlers() {
    const auto on = [this](auto* sender, auto signal, void (TmainForm::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { handle([this, handler] { (this->*handler)(); }); });
    };
    on(JvImage1_, &ImageButton::clicked, &TmainForm::JvImage1Click);
    on(JvImage2_, &ImageButton::clicked, &TmainForm::JvImage2Click);
    on(JvImage3_, &ImageButton::clicked, &TmainForm::JvImage3Click);
    on(JvImage4_, &ImageButton::clicked, &TmainForm::JvImage4Click);
    on(searchBtn_, &ImageButton::clicked, &TmainForm::searchBtnClick);
    // A document completes when its load ends in the page or in the browser's error page; a
    // load that was stopped brought no new document. A load of another address than the
    // reader's is refused, and leaves the shown page and its fill alone; but refused while the
    // page still loads, it ends the browser's report of that load too, which then never says
    // the page is done: the page is there, and completes then.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& load) {
                const bool ours = page_->isReaderAddress(load.url());
                if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                    if (ours) handle([this] { loadStarted(); });
                } else if (load.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                           load.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
                           (load.status() == QWebEngineLoadingInfo::LoadStoppedStatus && !ours)) {
                    handle([this] { WebBrowser1DocumentComplete(); });
                }
            });
    on(Timer1_, &QTimer::timeout, &TmainForm::Timer1Timer);
    on(Copy1_, &QAction::triggered, &TmainForm::Copy1Click);
    on(ApplicationEvents1_, &browser::ReaderInputFilter::copyRequested, &TmainForm::copyKey);
    on(ApplicationEvents1_, &browser::ReaderInputFilter::keyboardMenuRequested,
       &TmainForm::ApplicationEvents1KeyboardMenu);
    on(ApplicationEvents1_, &browser::ReaderInputFilter::backRequested, &TmainForm::JvImage3Click);
    on(ApplicationEvents1_, &browser::ReaderInputFilter::forwardRequested,
       &TmainForm::JvImage4Click);
    connect(ApplicationEvents1_, &browser::ReaderInputFilter::findRequested, this, [this] {
        what_txt_->setFocus(Qt::ShortcutFocusReason);
        what_txt_->selectAll();
    });
    connect(ApplicationEvents1_, &browser::ReaderInputFilter::contextMenuRequested, this,
            [this](const QPoint& at) { handle([&] { ApplicationEvents1ContextMenu(at); }); });
    connect(what_txt_, &SearchEdit::keyReleased, this,
            [this](int key) { handle([&] { what_txtKeyUp(key); }); });
    connect(suggestions_, &SuggestionList::chosen, this, [this](const content::Suggestion& s) {
        handle([&] { navigate(reader_.startPageAddress() + content::suggestionParameters(s)); });
    });
    connect(page_, &browser::ReaderPage::externalLinkRequested, this,
            [this](const QUrl& url) { handle([&] { openElsewhere(url); }); });
    connect(page_, &browser::ReaderPage::linkRefused, this,
            [this] { handle([this] { showBadLinkMessage(); }); });
}

void TmainForm::activateHidden() {
    activated_ = true;
    fillWaitsForShow_ = true;
    FormActivate();
}

void TmainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fillWaitsForShow_) {
        // The fill's delay counts from here, as for a page loaded once the window is shown.
        fillWaitsForShow_ = false;
        if (completedWhileHidden_) Timer1_->start();
    }
    if (activated_) return;
    activated_ = true;
    // Once the window is on the screen.
    QTimer::singleShot(0, this, [this] { handle([this] { FormActivate(); }); });
}

void TmainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutControls(*this);
    placeFindBar();
}

void TmainForm::FormActivate() {
    const std::vector<page::ScopeEntry> entries = reader_.activate();
    where_cmb2_->clear();
    whereId_cmb_->clear();
    for (const page::ScopeEntry& entry : entries) {
        where_cmb2_->addItem(fromUtf8(entry.title));
        whereId_cmb_->addItem(fromUtf8(entry.id));
    }
    where_cmb2_->setCurrentIndex(0);
    whereId_cmb_->setCurrentIndex(0);
    navigate(reader_.openingAddress());
}

void TmainForm::JvImage1Click() {
    QCoreApplication::exit(0);
}

void TmainForm::JvImage2Click() {
    navigate(reader_.home());
}

void TmainForm::JvImage3Click() {
    if (const std::optional<std::string> address = reader_.back()) navigate(*address);
}

void TmainForm::JvImage4Click() {
    if (const std::optional<std::string> address = reader_.forward()) navigate(*address);
}

void TmainForm::searchBtnClick() {
    suggestions_->dismiss();
    const content::SearchBox box = searchBox();
    // The web edition's limit: a longer phrase is refused, never cut short.
    const bool fits = search::fitsSearchBox(box.text);
    if (fits && search::isSearchablePhrase(box.text)) {
        const std::int32_t scopeId =
            text::toInt32(whereId_cmb_->itemText(where_cmb2_->currentIndex()).toStdString());
        if (reader_.search(*document_, box, scopeId)) return;
    }
    QMessageBox message(QMessageBox::Critical, errorCaption(),
                        fromUtf8(fits ? search::kShortPhraseMessage : search::kLongPhraseMessage),
                        QMessageBox::Ok, this);
    message.exec();
}

void TmainForm::what_txtKeyUp(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) searchBtnClick();
}

void TmainForm::WebBrowser1DocumentComplete() {
    // One fill for each document, once it has completed.
    if (!documentPending_) return;
    documentPending_ = false;
    if (fillWaitsForShow_) {
        completedWhileHidden_ = true;
        return;
    }
    Timer1_->start();
}

void TmainForm::Timer1Timer() {
    Timer1_->stop();
    reader_.fillAfterLoad(*document_, searchBox());
}

void TmainForm::ApplicationEvents1ContextMenu(const QPoint& globalPos) {
    PopupMenu1_->popup(globalPos);
}

void TmainForm::ApplicationEvents1KeyboardMenu() {
    if (PopupMenu1_->isVisible()) return;
    document_->caretPoint([this](std::optional<QPoint> caret) {
        const QPoint at = caret ? WebBrowser1_->mapToGlobal(*caret)
                                : WebBrowser1_->mapToGlobal(WebBrowser1_->rect().center());
        PopupMenu1_->popup(at);
        // Opened from the keyboard: its item is chosen already, Enter copies.
        PopupMenu1_->setActiveAction(Copy1_);
    });
}

void TmainForm::Copy1Click() {
    document_->selectedText(
        [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
}

void TmainForm::copyKey() {
    document_->selectedText([](const QString& text) {
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
    });
}

void TmainForm::openElsewhere(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return;
    QMessageBox::warning(
        this, programName(),
        QStringLiteral(
            "برنامه‌اي براي باز كردن اين پيوند پيدا نشد:\n") +
            url.toDisplayString());
}

void TmainForm::loadStarted() {
    // The browser reports the new address at once: a fill still to come would build the new
    // page's content into the old one.
    Timer1_->stop();
    documentPending_ = true;
    suggestions_->dismiss();
    reader_.loadStarted();
}

void TmainForm::navigate(const std::string& address) {
    loadStarted();
    WebBrowser1_->setUrl(QUrl(fromUtf8(address)));
}

content::SearchBox TmainForm::searchBox() const {
    return {what_txt_->text().toStdString(), exact_chbox_->isChecked()};
}

void TmainForm::showBadLinkMessage() {
    QMessageBox message(QMessageBox::Warning, programName(), kBadLinkMessage, QMessageBox::Ok,
                        this);
    message.exec();
}

void TmainForm::linkCannotBeShown() {
    showBadLinkMessage();
    navigate(reader_.returnAfterBadLink());
}

template <class F>
void TmainForm::handle(F&& handler) noexcept {
    try {
        handler();
    } catch (...) {
        fail(std::current_exception());
    }
}

void TmainForm::fail(std::exception_ptr failure) noexcept {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const content::BadAddress&) {
        handle([this] { linkCannotBeShown(); });
    } catch (...) {
        MyExceptionHandler(std::current_exception());
    }
}

}  // namespace zarvel::app
