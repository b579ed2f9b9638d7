#include "app/window/page_finder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace zarvel::app {

namespace {

// (action, text, delta, full) → {matches, current}. `full` finds by the full search rule,
// else by the yeh and kaf folds alone. Its state lives in the reader's script world of the
// document, so a new document starts without marks.
const char* const kFindScript = R"JS(
(function (action, text, delta, full) {
    'use strict';
    var doc = document;
    var st = window.__zarvelFind || (window.__zarvelFind = {text: '', marks: [], current: -1});

    // One UTF-16 unit folded: '' when the rule ignores it.
    function foldUnit(c) {
        var code = c.charCodeAt(0);
        if (c === '\u064A' || c === '\u0649' || (full && c === '\u0626')) {
            return '\u06CC';
        }
        if (c === '\u0643') {
            return '\u06A9';
        }
        if (full) {
            if ((code >= 0x064B && code <= 0x065F) || code === 0x0670 || code === 0x0640 ||
                code === 0x200C || code === 0x200D) {
                return '';
            }
            if (code >= 0x06F0 && code <= 0x06F9) {
                return String.fromCharCode(code - 0x06F0 + 48);
            }
            if (code >= 0x0660 && code <= 0x0669) {
                return String.fromCharCode(code - 0x0660 + 48);
            }
            if (c === '\u0629' || c === '\u06C0') {
                return '\u0647';
            }
            if (c === '\u0623' || c === '\u0625' || c === '\u0671') {
                return '\u0627';
            }
            if (c === '\u0624') {
                return '\u0648';
            }
        }
        var l = c.toLowerCase();
        return l.length === 1 ? l : c;
    }

    // What the mark takes in after the last character it found.
    function followsLetter(c) {
        var code = c.charCodeAt(0);
        return full && ((code >= 0x064B && code <= 0x065F) || code === 0x0670 || code === 0x0640);
    }

    function escapeRegExp(s) {
        return s.replace(/[\\^$.*+?()[\]{}|\/-]/g, '\\$&');
    }

    // The text to find as a pattern: under the full rule, a run of spaces and non-joiners
    // between two characters matches as many spaces of the page or fewer, none included;
    // spaces at either end must be there. Nothing for a text that folds to nothing.
    function pattern(needleText) {
        var out = '';
        var gap = 0;
        var any = false;
        var lead = needleText.length - needleText.replace(/^ +/, '').length;
        var body = needleText.slice(lead).replace(/ +$/, '');
        var trail = needleText.length - lead - body.length;
        for (var i = 0; i < body.length; i++) {
            var c = body.charAt(i);
            if (full && (c === ' ' || c === '\u200C')) {
                gap++;
                continue;
            }
            var f = foldUnit(c);
            if (f === '') {
                continue;
            }
            if (gap > 0 && any) {
                out += '[ \\t\\n\\r\\f\\u00A0]{0,' + gap + '}';
            }
            gap = 0;
            any = true;
            out += escapeRegExp(f);
        }
        if (!any) {
            return null;
        }
        return new RegExp(' '.repeat(lead) + out + ' '.repeat(trail), 'g');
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
        var re = needleText && doc.body ? pattern(needleText) : null;
        if (!re) {
            return;
        }
        // The page's text folded, a block's end as a character that nothing matches, and for
        // each folded unit the text node and offset it came from.
        var nodes = [];
        var all = '';
        var nodeAt = [];
        var offsetAt = [];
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
            if (nodes.length && block !== lastBlock) {
                all += '\u0000';
                nodeAt.push(-1);
                offsetAt.push(0);
            }
            lastBlock = block;
            nodes.push(n);
            var data = n.data;
            for (var u = 0; u < data.length; u++) {
                var f = foldUnit(data.charAt(u));
                if (f !== '') {
                    all += f;
                    nodeAt.push(nodes.length - 1);
                    offsetAt.push(u);
                }
            }
        }
        // Each match from its first unit to its last, with the diacritics after that one.
        var parts = [];
        var count = 0;
        for (var m = re.exec(all); m; m = re.exec(all)) {
            var first = m.index;
            var last = m.index + m[0].length - 1;
            var from = nodeAt[first];
            var to = nodeAt[last];
            var end = offsetAt[last] + 1;
            while (end < nodes[to].data.length && followsLetter(nodes[to].data.charAt(end))) {
                end++;
            }
            for (var j = from; j <= to; j++) {
                var a = j === from ? offsetAt[first] : 0;
                var b = j === to ? end : nodes[j].data.length;
                if (b > a) {
                    parts.push({match: count, node: nodes[j], a: a, b: b});
                }
            }
            count++;
        }
        addStyle();
        st.marks = [];
        for (var k = 0; k < count; k++) {
            st.marks.push([]);
        }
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
    const QJsonArray args{action, text, delta, folding_ == text::SearchFolding::Full};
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
