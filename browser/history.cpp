#include "browser/history.h"

#include <algorithm>

#include "app/core/viewer_state.h"
#include "content/page_address.h"

namespace zarvel::browser {

void recordHistory(HistoryState& state, std::string address) {
    state.historyUrls.push_back(std::move(address));
    if (state.historyJump) {
        state.historyJump = false;
    } else {
        state.historyIndex = static_cast<std::int32_t>(state.historyUrls.size()) - 1;
    }
}

std::optional<std::string> historyBack(HistoryState& state) {
    if (state.historyIndex < 1) return std::nullopt;
    state.historyJump = true;
    --state.historyIndex;
    return state.historyUrls[static_cast<std::size_t>(state.historyIndex)];
}

std::optional<std::string> historyForward(HistoryState& state) {
    if (state.historyIndex >= static_cast<std::int32_t>(state.historyUrls.size()) - 1) {
        return std::nullopt;
    }
    state.historyJump = true;
    ++state.historyIndex;
    return state.historyUrls[static_cast<std::size_t>(state.historyIndex)];
}

std::optional<std::string> historyReturn(HistoryState& state) {
    const auto last = static_cast<std::int32_t>(state.historyUrls.size()) - 1;
    for (std::int32_t i = std::min(state.historyIndex, last); i >= 0; --i) {
        const std::string& entry = state.historyUrls[static_cast<std::size_t>(i)];
        if (!content::hasWholeNumbers(entry)) continue;
        state.historyIndex = i;
        state.historyJump = true;
        return entry;
    }
    return std::nullopt;
}

}  // namespace zarvel::browser
