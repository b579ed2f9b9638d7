#pragma once

#include <stdexcept>
#include <string>

namespace zarvel {

// Every failure of the reader is one of these; the one handler at the top shows it. Its text
// is for the command line and the details; its kind says to the window's reader, in the
// reader's own words, what went wrong and what can be done.
class Failure : public std::runtime_error {
public:
    enum class Kind {
        Other,
        NotACollection,  // the file or folder named holds no collection
        Settings,        // the collection's settings.ini is missing, unreadable or wrong
        Database,        // its database file is missing or cannot be read
        Damaged,         // its database file is damaged
        DamagedCache,    // a file the reader made from it is damaged, and has been removed
    };

    explicit Failure(const std::string& what, Kind kind = Kind::Other)
        : std::runtime_error(what), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace zarvel
