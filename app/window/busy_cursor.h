#pragma once

namespace zarvel::app {

// The busy cursor (the arrow with a clock) while the reader works on the page: from the start
// of a page's load to its fill, and while a search runs, so that the wait before a fill never
// looks like a hang. It is the program's cursor for that time, over the page as elsewhere.
class BusyCursor {
public:
    BusyCursor() = default;
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void setBusy(bool busy);
    bool busy() const { return busy_; }

private:
    bool busy_ = false;
};

}  // namespace zarvel::app
