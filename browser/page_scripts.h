#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QString>
#include <QVariant>

namespace zarvel::browser {

// The page scripts through which the reader works on the shown document. Every value reaches
// the page as a JSON-encoded argument, never as script text. Each script answers with an
// object: {found}, {text}, {done}, or {failure} with the failure's message.

// One replacement of an element's inner HTML.
struct InnerHtmlWrite {
    std::string_view id;
    std::string_view html;
};

// Replaces, write by write in their order, the inner HTML of the first element inside the body
// whose id equals the write's id, letter case ignored by the page's locale; answers
// {answers: [...]}, one answer for each write: {found: true|false}, or its failure. No HTML
// document: "Invalid HTML document"; no body: "Can't find <body> element".
QString setInnerHtmlScript(std::span<const InnerHtmlWrite> writes);

// Scrolls the body (and the document's scrolling element) to its top left corner.
QString scrollToOriginScript();

// The text selected in the page, as plain text.
QString selectedTextScript();

// Where the caret is (the end of the selection, where the user moved it last), in the view's
// CSS pixels: answers {point: [x, y]}, or {point: null} when there is no selection or it lies
// out of sight.
QString caretPointScript();

// What a script answered.
struct ScriptAnswer {
    enum class Kind { Failure, Found, NotFound, Text, Done };
    Kind kind;
    QString text;  // the failure's message, or the selected text
};

// Reads a script's result; nothing when there is none, which happens when the document went
// away before the script could run.
std::optional<ScriptAnswer> readAnswer(const QVariant& result);

// Reads the answer of setInnerHtmlScript: one answer for each of its `count` writes (a failure of
// the whole script stands for each of them); nothing when there is no result, as above.
std::optional<std::vector<ScriptAnswer>> readAnswers(const QVariant& result, std::size_t count);

// Reads the answer of caretPointScript; nothing for no point, or for any other answer.
std::optional<QPointF> readPoint(const QVariant& result);

}  // namespace zarvel::browser
