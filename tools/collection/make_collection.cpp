// zarvel-make-collection: writes a large generated collection into a data folder.
//   zarvel-make-collection DIR [--questions N] [--subjects N] [--seed N]

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/core/messages.h"
#include "tools/collection/large_collection.h"

int main(int argc, char** argv) {
    zarvel::messages::setProgram("zarvel-make-collection");
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: zarvel-make-collection DIR [--questions N] [--subjects N] "
                     "[--seed N]\n";
        return 2;
    }
    zarvel::bench::CollectionShape shape;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long long value = std::strtoll(argv[i + 1], nullptr, 10);
        if (option == "--questions") {
            shape.questions = static_cast<int>(value);
        } else if (option == "--subjects") {
            shape.subjects = static_cast<int>(value);
        } else if (option == "--seed") {
            shape.seed = static_cast<std::uint64_t>(value);
        } else {
            zarvel::messages::error("unknown option " + option);
            return 2;
        }
    }
    try {
        const auto facts = zarvel::bench::writeCollection(argv[1], shape);
        std::cout << "questions\t" << shape.questions << "\nsubjects\t" << shape.subjects
                  << "\nbig subject\t" << facts.bigSubject << "\nscoped top-level subject\t"
                  << facts.scopedTopLevel << "\n";
    } catch (const std::exception& e) {
        zarvel::messages::error(e.what());
        return 1;
    }
    return 0;
}
