#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QListWidget>

#include "content/suggestions.h"

class QLineEdit;

namespace zarvel::app {

// The titles offered under the search box while one types: up to ten questions whose titles
// hold the phrase, right to left, over the top of the page so that the search's own controls
// below the box stay free. It never takes the focus, so typing goes on in the box; the
// box's Up and Down highlight a title (Up from the first leaves none), Enter on a highlighted
// one chooses it, Escape closes the list, and so does leaving the box. Enter with none
// highlighted is left to the box.
class SuggestionList : public QListWidget {
    Q_OBJECT
public:
    // Gives the titles for a phrase, or nothing to show.
    using Fetch =
        std::function<std::optional<std::vector<content::Suggestion>>(const std::string& phrase)>;

    SuggestionList(QLineEdit& box, Fetch fetch, const QWidget& page, QWidget* parent);

    // The titles for what the box holds now.
    void refresh();
    // Closes the list.
    void dismiss();
    // The titles shown, in order.
    const std::vector<content::Suggestion>& shown() const { return shown_; }

signals:
    void chosen(const content::Suggestion& suggestion);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int row);
    void place();

    QLineEdit& box_;
    Fetch fetch_;
    const QWidget& page_;
    std::vector<content::Suggestion> shown_;
};

}  // namespace zarvel::app
