#pragma once

#include <string>
#include <string_view>

namespace zarvel::server {

// The Content-Security-Policy of the pages: scripts only from the server's files, so that no
// script or handler inside a collection's text runs; styles from the server and the page,
// pictures, fonts and requests of scripts (a tool that reads robots.txt from the page) only from
// the server, forms only to it, never framed.
std::string contentSecurityPolicy();

// A collection's text with its meta tags made inert (renamed to the empty element <wbr>), so
// that none moves the reader's browser elsewhere (a refresh) or sets anything of the page; no
// policy can stop a refresh. Every place where a browser would read a tag named meta is
// renamed, in text or attribute values too, and at the text's end, where the page goes on.
std::string withInertMetaTags(std::string_view html);

}  // namespace zarvel::server
