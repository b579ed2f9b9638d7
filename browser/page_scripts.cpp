#include "browser/page_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

namespace zarvel::browser {

namespace {

// The element lookup shared by the scripts: the body's descendants in document order, the
// collection's length read once, the first id equal to the sought one when letter case is
// ignored. The body itself and the head are never found.
constexpr char kLookup[] = R"js(
  function zarvelBody() {
    if (typeof document === 'undefined' || !(document instanceof HTMLDocument))
      throw new Error('Invalid HTML document');
    var body = document.body;
    if (!body) throw new Error("Can't find <body> element");
    return body;
  }
  var zarvelCompare = null;
  function zarvelElementById(sought) {
    var all = zarvelBody().getElementsByTagName('*');
    var length = all.length;
    // One collator for the whole script: localeCompare with options builds one per call.
    var compare = zarvelCompare ||
        (zarvelCompare = new Intl.Collator(undefined, {sensitivity: 'accent'}).compare);
    for (var i = 0; i < length; ++i) {
      var element = all.item(i);
      if (compare(String(element.id), sought) === 0) return element;
    }
    return null;
  }
)js";

// Wraps a script body so that every outcome comes back as an answer object.
QString script(const char* body, const QJsonArray& arguments = {}) {
    const QString args = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function () {\n'use strict';\n%1\n"
               "  try { return (function () {\n%2\n}).apply(null, %3); }\n"
               "  catch (e) { return {failure: String(e && e.message || e)}; }\n"
               "})()")
        .arg(QString::fromLatin1(kLookup), QString::fromLatin1(body), args);
}

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString setInnerHtmlScript(std::span<const InnerHtmlWrite> writes) {
    QJsonArray list;
    for (const InnerHtmlWrite& write : writes)
        list.append(QJsonArray{fromUtf8(write.id), fromUtf8(write.html)});
    return script(R"js(
    var writes = arguments[0], answers = [];
    for (var i = 0; i < writes.length; ++i) {
      try {
        var element = zarvelElementById(writes[i][0]);
        if (element) element.innerHTML = writes[i][1];
        answers.push({found: element !== null});
      } catch (e) {
        answers.push({failure: String(e && e.message || e)});
      }
    }
    return {answers: answers};
)js",
                  QJsonArray{list});
}

QString scrollToOriginScript() {
    return script(R"js(
    zarvelBody().scrollTop = 0;
    zarvelBody().scrollLeft = 0;
    var scroller = document.scrollingElement;
    if (scroller && scroller !== document.body) { scroller.scrollTop = 0; scroller.scrollLeft = 0; }
    return {done: true};
)js");
}

QString selectedTextScript() {
    return script(R"js(
    var selection = window.getSelection();
    return {text: selection ? selection.toString() : ''};
)js");
}

QString caretPointScript() {
    return script(R"js(
    var selection = window.getSelection();
    if (!selection || selection.rangeCount === 0 || !selection.focusNode) return {point: null};
    var caret = document.createRange();
    caret.setStart(selection.focusNode, selection.focusOffset);
    caret.collapse(true);
    var rect = caret.getClientRects()[0];
    if (!rect) {
      // No box of its own (the caret between two elements): the selection's last line.
      var lines = selection.getRangeAt(0).getClientRects();
      rect = lines[lines.length - 1] || selection.getRangeAt(0).getBoundingClientRect();
    }
    var x = rect.left, y = rect.bottom;
    if (rect.width === 0 && rect.height === 0 && x === 0 && y === 0) return {point: null};
    if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight) return {point: null};
    return {point: [x, y]};
)js");
}

std::optional<QPointF> readPoint(const QVariant& result) {
    const QVariantList xy = result.toMap().value(QStringLiteral("point")).toList();
    if (xy.size() != 2) return std::nullopt;
    return QPointF(xy[0].toDouble(), xy[1].toDouble());
}

std::optional<std::vector<ScriptAnswer>> readAnswers(const QVariant& result, std::size_t count) {
    if (!result.isValid()) return std::nullopt;
    using Kind = ScriptAnswer::Kind;
    const QVariantList list = result.toMap().value(QStringLiteral("answers")).toList();
    std::vector<ScriptAnswer> answers;
    if (static_cast<std::size_t>(list.size()) == count) {
        for (const QVariant& one : list) {
            std::optional<ScriptAnswer> answer = readAnswer(one);
            if (!answer) answer = ScriptAnswer{Kind::Failure, QStringLiteral("A write unanswered")};
            answers.push_back(std::move(*answer));
        }
        return answers;
    }
    // The script as a whole failed, or answered something else.
    ScriptAnswer failure = *readAnswer(result);
    if (failure.kind != Kind::Failure) {
        failure = {Kind::Failure, QStringLiteral("The page answered %1 writes with %2 answers")
                                      .arg(count)
                                      .arg(list.size())};
    }
    return std::vector<ScriptAnswer>(count, failure);
}

std::optional<ScriptAnswer> readAnswer(const QVariant& result) {
    if (!result.isValid()) return std::nullopt;
    const QVariantMap answer = result.toMap();
    using Kind = ScriptAnswer::Kind;
    if (answer.contains(QStringLiteral("failure")))
        return ScriptAnswer{Kind::Failure, answer.value(QStringLiteral("failure")).toString()};
    if (answer.contains(QStringLiteral("found"))) {
        return ScriptAnswer{
            answer.value(QStringLiteral("found")).toBool() ? Kind::Found : Kind::NotFound, {}};
    }
    if (answer.contains(QStringLiteral("text")))
        return ScriptAnswer{Kind::Text, answer.value(QStringLiteral("text")).toString()};
    if (answer.contains(QStringLiteral("done"))) return ScriptAnswer{Kind::Done, {}};
    return ScriptAnswer{Kind::Failure,
                        QStringLiteral("The page answered a script with ") + result.toString()};
}

}  // namespace zarvel::browser
