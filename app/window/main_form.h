#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include <QWidget>

#include "app/core/reader_commands.h"
#include "app/core/reader_preferences.h"
#include "app/window/user_delays.h"
#include "content/content_builder.h"
#include "content/reader_views.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QUrl;
class QWebEngineView;

namespace zarvel::engine {
class Reader;
}
namespace zarvel::browser {
class ReaderInputFilter;
class ReaderPage;
class WebPageDocument;
}  // namespace zarvel::browser

namespace zarvel::app {

class BusyCursor;
class FindBar;
class FramePicture;
class ImageButton;
class PageExport;
class PageZoom;
class ReaderMenu;
class SearchEdit;
class SuggestionList;
class WindowKeys;
class WindowPlacement;
class WindowSettings;

// The reader's window: the frame with its image buttons, the search controls and the browser.
// It wires the engine's operations to the controls; its handlers are named after the control
// and the event. Every handler hands its failures on, so nothing is thrown into Qt.
class TmainForm : public QWidget {
    Q_OBJECT
public:
    // `fillDelay`: from a finished load to the fill of the page; shorter only in tests.
    explicit TmainForm(engine::Reader& reader, std::chrono::milliseconds fillDelay = kFillDelay);
    ~TmainForm() override;

    // The activation's work before the window is shown, behind the splash: the scope lists, the
    // start page written and loading; its fill waits for the window to be shown. Throws what
    // the activation throws.
    void activateHidden();

    PageZoom& zoom() { return *zoom_; }
    FindBar& findBar() { return *findBar_; }
    PageExport& pageExport() { return *export_; }

signals:
    // A collection chosen in the menu, to be checked and opened as Ctrl+O's chooser opens one.
    void collectionChosen(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void createControls(std::chrono::milliseconds fillDelay);
    void connectHandlers();
    // The comforts of a desktop reader beyond the frame's controls (main_form_comforts.cpp):
    // the window's size and place, zoom, find in page, print and PDF, keys, the busy cursor.
    // Made before the handlers are connected, and followed up once they are, so that what they
    // do before and after a handler runs in that order.
    void createComforts();
    void followHandlers();
    // The find bar, when it is open, below the page, which gives it the room.
    void placeFindBar();
    // The favourites, the history and the reader's other pages (main_form_keeps.cpp).
    void createKeeps();
    void openView(content::ReaderView view);
    void toggleFavourite();
    // The star says whether the shown page is a favourite.
    void showFavouriteState();
    // The menu of every command, the page of keys and the about box (main_form_menu.cpp).
    void createReaderMenu();
    void openReaderMenu(const QPoint& at);
    void runCommand(Command command);
    void showAbout();
    // The reader's settings (main_form_settings.cpp).
    void createSettings();
    void applyPreferences();
    void openSettings();
    // The theme's colours on the window's frame, buttons and controls.
    bool darkTheme() const;
    void applyTheme();

public:
    // Gives the keyboard to the subject menu (F10).
    void focusSubjectMenu();

private:
    void FormActivate();
    void JvImage1Click();
    void JvImage2Click();
    void JvImage3Click();
    void JvImage4Click();
    void searchBtnClick();
    void what_txtKeyUp(int key);
    void WebBrowser1DocumentComplete();
    void Timer1Timer();
    void ApplicationEvents1ContextMenu(const QPoint& globalPos);
    // The menu from the keyboard: at the caret, else at the page's centre.
    void ApplicationEvents1KeyboardMenu();
    void Copy1Click();
    // The copy key: as Copy, but with nothing selected the clipboard keeps what it holds.
    void copyKey();
    void openElsewhere(const QUrl& url);

    // A new load: the fill of the page it leaves is called off.
    void loadStarted();
    void navigate(const std::string& address);
    content::SearchBox searchBox() const;
    // "This link cannot be shown"; the page stays.
    void showBadLinkMessage();
    // A link whose address cannot be shown: says so and returns to the current history entry.
    void linkCannotBeShown();

    // Runs a handler; a bad address goes to linkCannotBeShown, every other failure ends the
    // program.
    template <class F>
    void handle(F&& handler) noexcept;
    void fail(std::exception_ptr failure) noexcept;

    engine::Reader& reader_;
    FramePicture* header_image_ = nullptr;
    ImageButton* JvImage1_ = nullptr;
    ImageButton* JvImage2_ = nullptr;
    ImageButton* searchBtn_ = nullptr;
    QLabel* Label2_ = nullptr;
    ImageButton* JvImage3_ = nullptr;
    ImageButton* JvImage4_ = nullptr;
    ImageButton* starBtn_ = nullptr;
    ImageButton* menuBtn_ = nullptr;
    ReaderMenu* menu_ = nullptr;
    ReaderPreferences preferences_;
    bool dark_ = false;  // the window in the dark theme's colours
    QWebEngineView* WebBrowser1_ = nullptr;
    browser::ReaderPage* page_ = nullptr;
    SearchEdit* what_txt_ = nullptr;
    QComboBox* whereId_cmb_ = nullptr;
    QComboBox* where_cmb2_ = nullptr;
    QCheckBox* exact_chbox_ = nullptr;
    QTimer* Timer1_ = nullptr;
    browser::ReaderInputFilter* ApplicationEvents1_ = nullptr;
    QMenu* PopupMenu1_ = nullptr;
    QAction* Copy1_ = nullptr;
    std::unique_ptr<browser::WebPageDocument> document_;
    bool activated_ = false;
    // A load of the reader's has started and its document has not completed yet.
    bool documentPending_ = false;
    // Activated before it was shown: the first document's fill waits for the window.
    bool fillWaitsForShow_ = false;
    bool completedWhileHidden_ = false;

    std::unique_ptr<WindowSettings> settings_;
    WindowPlacement* placement_ = nullptr;
    PageZoom* zoom_ = nullptr;
    FindBar* findBar_ = nullptr;
    SuggestionList* suggestions_ = nullptr;
    PageExport* export_ = nullptr;
    WindowKeys* keys_ = nullptr;
    BusyCursor* busy_ = nullptr;
};

}  // namespace zarvel::app
