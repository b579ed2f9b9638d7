#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineScript>

namespace zarvel::browser {

// The scripts the reader puts into every page before the page's own run, in the reader's own
// world: the page's scripts cannot reach them, change what they rely on, or forge what they see.

// Gives every document of the page (and of its frames) a content security policy before its
// first script runs: no worker, no connection (XMLHttpRequest, fetch, WebSocket, EventSource,
// beacons), no frame, object or embed, no form submission, no base address. The page's own
// scripts, pictures and style sheets load as before; which files they may be is the request
// filter's concern.
QWebEngineScript contentPolicyScript();

// Keeps the link that the reader last activated in the page with a real click or key: mouse
// events and keys of the window system, which a script's click() or dispatchEvent() is not.
// The link's address is taken as it stood then; a click whose default the page prevented
// leaves nothing.
QWebEngineScript linkActivationScript();

// Answers whether that link leads to this address, and if so forgets it: a click opens once.
QString takeActivatedLinkScript(const QUrl& url);

// The world of these scripts.
inline constexpr quint32 kGuardWorld = QWebEngineScript::ApplicationWorld;

}  // namespace zarvel::browser
