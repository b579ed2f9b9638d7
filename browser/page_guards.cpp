#include "browser/page_guards.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace zarvel::browser {

namespace {

// A meta element with the policy, the first child of the head as soon as there is one: the
// parser runs the observer's callback before the first script of the page, and the policy then
// holds for the document whatever becomes of the element.
constexpr char kContentPolicy[] = R"js((function () {
  'use strict';
  var policy = "connect-src 'none'; worker-src 'none'; frame-src 'none'; object-src 'none'; " +
               "form-action 'none'; base-uri 'none'";
  function place() {
    var head = document.head;
    if (!head) return false;
    var meta = document.createElement('meta');
    meta.httpEquiv = 'Content-Security-Policy';
    meta.content = policy;
    head.insertBefore(meta, head.firstChild);
    return true;
  }
  if (place()) return;
  var watch = new MutationObserver(function () {
    if (place()) watch.disconnect();
  });
  watch.observe(document, {childList: true, subtree: true});
})();)js";

// Before the page's own listeners: the first capturing listener of the window.
constexpr char kLinkActivation[] = R"js((function () {
  'use strict';
  var last = '';
  function linkOf(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) &&
          node.hasAttribute('href')) {
        return node;
      }
    }
    return null;
  }
  function activated(event) {
    if (!event.isTrusted) return;
    // The middle button opens a link; the right one only asks for the menu.
    var link = event.type === 'click' || event.button === 1 ? linkOf(event) : null;
    var href = link ? String(link.href) : '';
    last = href;
    if (href) {
      setTimeout(function () {
        if (event.defaultPrevented && last === href) last = '';
      }, 0);
    }
  }
  window.addEventListener('click', activated, true);
  window.addEventListener('auxclick', activated, true);
  // Both addresses in the browser's own form, so that the same address compares equal.
  Object.defineProperty(window, 'zarvelTakeActivatedLink', {
    value: function (address) {
      var same = false;
      try {
        same = last !== '' && new URL(address).href === new URL(last).href;
      } catch (e) {
      }
      if (same) last = '';
      return same;
    }
  });
})();)js";

QWebEngineScript guardScript(const char* name, const char* source, bool subFrames) {
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromLatin1(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kGuardWorld);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

}  // namespace

QWebEngineScript contentPolicyScript() {
    return guardScript("zarvel-content-policy", kContentPolicy, true);
}

QWebEngineScript linkActivationScript() {
    return guardScript("zarvel-link-activation", kLinkActivation, false);
}

QString takeActivatedLinkScript(const QUrl& url) {
    const QString address = QString::fromUtf8(
        QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "typeof zarvelTakeActivatedLink === 'function' && "
               "zarvelTakeActivatedLink.apply(null, %1) === true")
        .arg(address);
}

}  // namespace zarvel::browser
