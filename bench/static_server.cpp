// The other side of the serve_page figure: the server's HTTP library serving one file's bytes
// as they are, to every request.
//   zarvel-bench-static-server FILE THREADS
// Prints "Serving http://127.0.0.1:PORT/" and serves until SIGINT or SIGTERM.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "server/http_server.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zarvel-bench-static-server FILE THREADS\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string page = bytes.str();
    if (!in || page.empty()) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    try {
        zarvel::server::HttpServer http(
            [&page](const zarvel::server::HttpRequest&) {
                return zarvel::server::HttpResponse{200, "text/html; charset=utf-8", page, {}};
            },
            "127.0.0.1", 0, {});
        http.stopOnSignals();
        std::cout << "Serving http://" << http.endpoint() << "/" << std::endl;
        http.run(static_cast<std::size_t>(std::stoi(argv[2])));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
