#include "app/window/find_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineView>

#include "app/window/persian_font.h"
#include "app/window/persian_locale.h"

namespace zarvel::app {

namespace {

QToolButton* button(const QString& text, const QString& hint, const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

FindBar::FindBar(QWebEngineView& view, text::SearchFolding folding, QWidget* parent)
    : QFrame(parent), view_(view), finder_(*view.page(), folding) {
    setObjectName(QStringLiteral("findBar"));
    setAccessibleName(QStringLiteral("جستجو در این صفحه"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFont(persianFont(12));

    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("find_txt"));
    text_->setPlaceholderText(QStringLiteral("جستجو در این صفحه"));
    text_->setAccessibleName(QStringLiteral("جستجو در این صفحه"));
    text_->setClearButtonEnabled(true);
    for (QToolButton* clear : text_->findChildren<QToolButton*>())
        clear->setAccessibleName(QStringLiteral("پاک کردن"));
    text_->installEventFilter(this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("findCount"));
    count_->setMinimumWidth(
        count_->fontMetrics().horizontalAdvance(countText({888, 888}, QStringLiteral("x"))));
    previous_ = button(QStringLiteral("▲"), QStringLiteral("مورد قبلی (Shift+Enter)"),
                       "findPrevious", this);
    next_ = button(QStringLiteral("▼"), QStringLiteral("مورد بعدی (Enter)"), "findNext", this);
    close_ = button(QStringLiteral("✕"), QStringLiteral("بستن (Escape)"), "findClose", this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(4);
    row->addWidget(text_, 1);
    row->addWidget(count_);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(close_);

    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
        QPointer<FindBar> self(this);
        finder_.find(text, [self](PageFinder::Count c) {
            if (self) self->showCount(c);
        });
    });
    connect(previous_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(close_, &QToolButton::clicked, this, &FindBar::closeBar);

    hide();
}

FindBar::~FindBar() = default;

void FindBar::open() {
    QWidget* const focus = QApplication::focusWidget();
    if (focus && focus != this && !isAncestorOf(focus)) focusBefore_ = focus;
    if (isHidden()) {
        QFrame::show();
        emit openedOrClosed();
    }
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
}

// The focus goes back before the bar hides: a hidden focus would pass on to the next control
// as Tab passes it, and the page takes a Tab as the way in to its first link, which it then
// draws with its focus ring. Given back as it was taken, the page keeps the focus it had.
void FindBar::closeBar() {
    if (isHidden()) return;
    QWidget* back = focusBefore_.data();
    if (back == nullptr || !back->isVisible()) back = &view_;
    back->setFocus(Qt::OtherFocusReason);
    hide();
    finder_.clear();
    count_->clear();
    emit openedOrClosed();
}

QRect FindBar::placeIn(QRect area) {
    if (isHidden()) return area;
    const int height = sizeHint().height();
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    area.setBottom(area.bottom() - height);
    return area;
}

void FindBar::pageChanged() {
    if (isHidden() || text_->text().isEmpty()) return;
    QPointer<FindBar> self(this);
    finder_.refresh(text_->text(), [self](PageFinder::Count c) {
        if (self) self->showCount(c);
    });
}

QString FindBar::countText() const {
    return count_->text();
}

QString FindBar::countText(PageFinder::Count count, const QString& text) {
    if (text.isEmpty()) return {};
    return QStringLiteral("%1 از %2")
        .arg(persianNumber(count.current), persianNumber(count.matches));
}

void FindBar::step(int delta) {
    if (text_->text().isEmpty()) return;
    QPointer<FindBar> self(this);
    finder_.step(delta, [self](PageFinder::Count c) {
        if (self) self->showCount(c);
    });
}

void FindBar::showCount(PageFinder::Count count) {
    count_->setText(countText(count, text_->text()));
    // No match: the box says so in the colour browsers use.
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, !text_->text().isEmpty() && count.matches == 0
                                         ? QColor(0xFF, 0xE0, 0xE0)
                                         : this->palette().color(QPalette::Base));
    text_->setPalette(palette);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            step(key.modifiers() & Qt::ShiftModifier ? -1 : +1);
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            closeBar();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace zarvel::app
