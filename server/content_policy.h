#pragma once

#include <string>

namespace zarvel::server {

// The Content-Security-Policy of the pages: scripts only from the server's files, so that no
// script or handler inside a collection's text runs; styles from the server and the page,
// pictures, fonts and requests of scripts (a tool that reads robots.txt from the page) only from
// the server, forms only to it, never framed.
std::string contentSecurityPolicy();

}  // namespace zarvel::server
