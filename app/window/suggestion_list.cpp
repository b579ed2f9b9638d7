#include "app/window/suggestion_list.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/window/persian_font.h"

namespace zarvel::app {

namespace {

constexpr int kMinWidth = 360;

}  // namespace

SuggestionList::SuggestionList(QLineEdit& box, Fetch fetch, const QWidget& page, QWidget* parent)
    : QListWidget(parent), box_(box), fetch_(std::move(fetch)), page_(page) {
    setObjectName(QStringLiteral("suggestions"));
    setFocusPolicy(Qt::NoFocus);
    setLayoutDirection(Qt::RightToLeft);
    setFont(persianFont(12));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideLeft);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    connect(&box_, &QLineEdit::textEdited, this, &SuggestionList::refresh);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(row(item)); });
    box_.installEventFilter(this);
    hide();
}

void SuggestionList::refresh() {
    const std::optional<std::vector<content::Suggestion>> found = fetch_(box_.text().toStdString());
    if (!found || found->empty()) {
        dismiss();
        return;
    }
    shown_ = *found;
    clear();
    for (const content::Suggestion& s : shown_) addItem(QString::fromStdString(s.title));
    setCurrentRow(-1);
    place();
    show();
    raise();
}

void SuggestionList::place() {
    const QWidget* parent = parentWidget();
    const int rows = count();
    const int height = rows * std::max(sizeHintForRow(0), 1) + 2 * frameWidth();
    const QRect box(box_.mapTo(parent, QPoint(0, 0)), box_.size());
    const int width = std::min(std::max(box.width(), kMinWidth), parent->width());
    // Right to left: below the box, from its right edge, within the window.
    const int left = std::clamp(box.right() + 1 - width, 0, parent->width() - width);
    const int top = std::max(box.bottom() + 1, page_.mapTo(parent, QPoint(0, 0)).y());
    setGeometry(left, top, width, std::min(height, std::max(parent->height() - top, 0)));
}

void SuggestionList::dismiss() {
    hide();
    clear();
    shown_.clear();
}

void SuggestionList::choose(int row) {
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const content::Suggestion chosenOne = shown_[static_cast<std::size_t>(row)];
    dismiss();
    emit chosen(chosenOne);
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_) return false;
    if (event->type() == QEvent::FocusOut) {
        dismiss();
        return false;
    }
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Down:
            setCurrentRow(std::min(currentRow() + 1, count() - 1));
            return true;
        case Qt::Key_Up:
            setCurrentRow(std::max(currentRow() - 1, -1));
            return true;
        case Qt::Key_Escape:
            dismiss();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentRow() < 0) return false;
            choose(currentRow());
            return true;
        default:
            return false;
    }
}

}  // namespace zarvel::app
