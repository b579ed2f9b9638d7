#pragma once

#include <string>
#include <vector>

namespace zarvel::look {

struct Subject {
    int id;
    int parent;  // 0 for a top-level subject
    std::string title;
};

// Builds the menu page the way the reader's generator writes it: the template's head, one script
// with the main menu (top-level subjects in the given order) and one submenu per subject with
// children (in the given order), then the tail, with both placeholders replaced. UTF-8.
std::string buildMenuPage(const std::string& head, const std::string& tail,
                          const std::vector<Subject>& subjects, const std::string& dataDir,
                          const std::string& indexPath);

}  // namespace zarvel::look
