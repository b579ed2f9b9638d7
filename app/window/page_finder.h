#pragma once

#include <functional>

#include <QString>

#include "app/core/search_rule.h"

class QWebEnginePage;

namespace zarvel::app {

// Finds a text in the shown page the way the reader's search compares (search_rule.h), and
// letters match whatever their case. Every match in the visible text is marked, from its first
// character to its last with the diacritics after it, one of them as the current one, which is
// scrolled into view.
class PageFinder {
public:
    // The matches after an operation: how many, and which is the current one (1-based; 0 when
    // there is none).
    struct Count {
        int matches = 0;
        int current = 0;
    };
    using Done = std::function<void(Count)>;

    // Finds by this rule of the search (the letters rule: the yeh and kaf forms alone).
    PageFinder(QWebEnginePage& page, text::SearchFolding folding)
        : page_(page), folding_(folding) {}

    // Marks the matches of `text` (none for an empty text) and makes the first one current.
    void find(const QString& text, Done done);
    // Makes the next (+1) or previous (-1) match current, going round at the ends.
    void step(int delta, Done done);
    // Marks the matches of `text` again after the page's content changed (or a new document
    // came), keeping the current one where there is still one.
    void refresh(const QString& text, Done done);
    // Takes every mark away.
    void clear();

private:
    void run(const QString& action, const QString& text, int delta, Done done);

    QWebEnginePage& page_;
    text::SearchFolding folding_;
};

}  // namespace zarvel::app
