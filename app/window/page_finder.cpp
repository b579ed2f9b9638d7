#include "app/window/page_finder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace zarvel::app {

namespace {

// (action, text, delta) → {matches, current}. Its state lives in the reader's script world of
// the document, so a new document starts without marks.
const char* const kFindScript = R"JS(
(function (action, text, delta) {
    'use strict';
    var doc = document;
    var st = window.__zarvelFind || (window.__zarvelFind = {text: '', marks: [], current: -1});

    function fold(s) {
        var out = '';
        for (var i = 0; i < s.length; i++) {
            var c = s.charAt(i);
            if (c === '\u064A' || c === '\u0649') {
                c = '\u06CC';
            } else if (c === '\u0643') {
                c = '\u06A9';
            } else {
                var l = c.toLowerCase();
                if (l.length === 1) {
                    c = l;
                }
            }
            out += c;
        }
        return out;
    }

    function addStyle() {
        if (doc.getElementById('zarvel-find-style')) {
            return;
        }
        var style = doc.createElement('style');
        style.id = 'zarvel-find-style';
        style.textContent = '.zarvel-find{background:#FFE27A;color:inherit}' +
                            '.zarvel-find.zarvel-find-current{background:#FF9A3C}';
        (doc.head || doc.documentElement).appendChild(style);
    }

    function unmark() {
        st.marks.forEach(function (spans) {
            spans.forEach(function (span) {
                var parent = span.parentNode;
                if (!parent) {
                    return;
                }
                while (span.firstChild) {
                    parent.insertBefore(span.firstChild, span);
                }
                parent.removeChild(span);
                parent.normalize();
            });
        });
        st.marks = [];
        st.current = -1;
    }

    // The nearest ancestor that starts a line of its own: a match never spans two of them.
    function blockOf(el, cache) {
        var start = el;
        while (el && el !== doc.body) {
            if (cache.has(el)) {
                return cache.get(el);
            }
            var display = getComputedStyle(el).display;
            if (display !== 'inline' && display !== 'contents') {
                break;
            }
            el = el.parentElement;
        }
        cache.set(start, el);
        return el;
    }

    function shown(el) {
        return el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
    }

    function mark(needleText) {
        unmark();
        if (!needleText || !doc.body) {
            return;
        }
        var needle = fold(needleText);
        var pieces = [];
        var all = '';
        var lastBlock;
        var cache = new Map();
        var walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT, {
            acceptNode: function (n) {
                var p = n.parentElement;
                if (!p || !n.data || /^(SCRIPT|STYLE|NOSCRIPT)$/.test(p.tagName) || !shown(p)) {
                    return NodeFilter.FILTER_REJECT;
                }
                return NodeFilter.FILTER_ACCEPT;
            }
        });
        for (var n = walker.nextNode(); n; n = walker.nextNode()) {
            var block = blockOf(n.parentElement, cache);
            if (pieces.length && block !== lastBlock) {
                all += '\u0000';
            }
            lastBlock = block;
            pieces.push({node: n, start: all.length, length: n.data.length});
            all += fold(n.data);
        }
        var found = [];
        for (var at = all.indexOf(needle); at >= 0; at = all.indexOf(needle, at + needle.length)) {
            found.push([at, at + needle.length]);
        }
        var parts = [];
        var k = 0;
        found.forEach(function (m, index) {
            while (k < pieces.length && pieces[k].start + pieces[k].length <= m[0]) {
                k++;
            }
            for (var j = k; j < pieces.length && pieces[j].start < m[1]; j++) {
                var p = pieces[j];
                var a = Math.max(m[0], p.start) - p.start;
                var b = Math.min(m[1], p.start + p.length) - p.start;
                if (b > a) {
                    parts.push({match: index, node: p.node, a: a, b: b});
                }
            }
        });
        addStyle();
        st.marks = found.map(function () {
            return [];
        });
        // From the last to the first, so that splitting a text node keeps the offsets of the
        // parts before it.
        for (var i = parts.length - 1; i >= 0; i--) {
            var part = parts[i];
            var range = doc.createRange();
            range.setStart(part.node, part.a);
            range.setEnd(part.node, part.b);
            var span = doc.createElement('span');
            span.className = 'zarvel-find';
            range.surroundContents(span);
            st.marks[part.match].unshift(span);
        }
    }

    function show(index, scroll) {
        st.current = st.marks.length ? index : -1;
        st.marks.forEach(function (spans, i) {
            spans.forEach(function (span) {
                span.classList.toggle('zarvel-find-current', i === st.current);
            });
        });
        if (scroll && st.current >= 0) {
            st.marks[st.current][0].scrollIntoView({block: 'center', inline: 'nearest'});
        }
    }

    function stale() {
        return st.marks.length > 0 && !doc.contains(st.marks[0][0]);
    }

    if (action === 'find') {
        st.text = text;
        mark(text);
        show(0, true);
    } else if (action === 'step') {
        if (stale()) {
            mark(st.text);
        }
        var n = st.marks.length;
        show(n ? ((st.current + delta) % n + n) % n : -1, true);
    } else if (action === 'refresh') {
        var keep = st.current;
        st.text = text;
        mark(text);
        show(Math.max(0, Math.min(keep, st.marks.length - 1)), false);
    } else {
        st.text = '';
        unmark();
    }
    return {matches: st.marks.length, current: st.current + 1};
}).apply(null, %1)
)JS";

}  // namespace

void PageFinder::find(const QString& text, Done done) {
    run(QStringLiteral("find"), text, 0, std::move(done));
}

void PageFinder::step(int delta, Done done) {
    run(QStringLiteral("step"), {}, delta, std::move(done));
}

void PageFinder::refresh(const QString& text, Done done) {
    run(QStringLiteral("refresh"), text, 0, std::move(done));
}

void PageFinder::clear() {
    run(QStringLiteral("clear"), {}, 0, {});
}

void PageFinder::run(const QString& action, const QString& text, int delta, Done done) {
    const QJsonArray args{action, text, delta};
    const QString script =
        QString::fromUtf8(kFindScript)
            .arg(QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    page_.runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [done = std::move(done)](const QVariant& result) {
                            if (!done) return;
                            const QVariantMap answer = result.toMap();
                            done({answer.value(QStringLiteral("matches")).toInt(),
                                  answer.value(QStringLiteral("current")).toInt()});
                        });
}

}  // namespace zarvel::app
