#pragma once

#include <optional>
#include <string>

namespace zarvel {
struct HistoryState;
}

namespace zarvel::browser {

// The reader's own record of filled pages: a log, not a stack. Every fill appends its address;
// back and forward move a position within the log and navigate to that entry, whose fill
// appends it once more but keeps the position.

// The last step of every fill.
void recordHistory(HistoryState& state, std::string address);

// The address to navigate to, or nothing when there is nowhere to go.
std::optional<std::string> historyBack(HistoryState& state);
std::optional<std::string> historyForward(HistoryState& state);

// After a link that cannot be shown: the current entry, reached as back and forward reach one
// (the position stays). An entry that cannot be shown itself (a search run on the bad page
// records its address) is passed over for the one before it. Nothing when no entry can be
// shown: the caller shows the start page.
std::optional<std::string> historyReturn(HistoryState& state);

}  // namespace zarvel::browser
