#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/search_rule.h"

namespace zarvel::testing {

// The spellings a reader's keyboard gives and what a search of each must find: every text in a
// question of its own (its title), and the questions each phrase finds there under each rule.
struct ForgivingExample {
    std::string phrase;
    std::vector<int> full;     // the questions, in their order, under the full rule
    std::vector<int> letters;  // and under the letters rule
};
const std::vector<ForgivingExample>& forgivingExamples();

// A data folder in `into` with those questions, its settings.ini under the rule.
std::filesystem::path makeForgivingCollection(const std::filesystem::path& into,
                                              text::SearchFolding folding);

// The questions a page of results lists, in their order.
std::vector<int> listedQuestions(std::string_view pageContent);

}  // namespace zarvel::testing
