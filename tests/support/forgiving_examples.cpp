#include "tests/support/forgiving_examples.h"

#include <regex>

#include "tests/support/engine_fixture.h"

namespace zarvel::testing {

const std::vector<ForgivingExample>& forgivingExamples() {
    static const std::vector<ForgivingExample> examples = {
        // diacritics, tatweel and the Arabic kaf; not across a question's title and text
        {"کتاب", {101, 102, 103}, {103}},
        {"کِتاب", {101, 102, 103}, {101}},
        {"كتاب", {101, 102, 103}, {103}},
        // the non-joiner in the text is ignored; a space or non-joiner of the phrase matches
        // one space, one non-joiner or nothing
        {"میشود", {111, 112}, {112}},
        {"می شود", {111, 112, 113}, {113}},
        {"می‌شود", {111, 112, 113}, {111}},
        // digits
        {"۱۴۰۲", {121, 122, 123}, {121}},
        {"1402", {121, 122, 123}, {122}},
        {"١٤٠٢", {121, 122, 123}, {123}},
        // letter forms
        {"رساله", {131, 132}, {132}},
        {"رسالة", {131, 132}, {131}},
        {"مسأله", {133, 134}, {133}},
        {"مساله", {133, 134}, {134}},
        {"پائیز", {135, 136}, {135}},
        {"پاییز", {135, 136}, {136}},
        // آ stays itself; a space of the text is matched only by one of the phrase
        {"آب", {141}, {141}},
        {"بهمن", {152}, {152}},
        {"به من", {151, 152}, {151}},
    };
    return examples;
}

std::filesystem::path makeForgivingCollection(const std::filesystem::path& into,
                                              text::SearchFolding folding) {
    const std::filesystem::path data = makeCollection(
        into,
        "INSERT INTO groups VALUES (1, 0, 'نوشتن', 1, 0, 20);"
        "INSERT INTO qa VALUES"
        " (101, 1, 'کِتابِ خوب', '', ''), (102, 1, 'کتــاب خوب', '', ''),"
        " (103, 1, 'كتاب', '', ''),"
        " (111, 1, 'می\u200cشود', '', ''), (112, 1, 'میشود', '', ''),"
        " (113, 1, 'می شود', '', ''),"
        " (121, 1, 'سال ۱۴۰۲', '', ''), (122, 1, '1402', '', ''), (123, 1, '١٤٠٢', '', ''),"
        " (131, 1, 'رسالة', '', ''), (132, 1, 'رساله', '', ''),"
        " (133, 1, 'مسأله', '', ''), (134, 1, 'مساله', '', ''),"
        " (135, 1, 'پائیز', '', ''), (136, 1, 'پاییز', '', ''),"
        " (141, 1, 'آب روان', '', ''), (142, 1, 'اب روان', '', ''),"
        " (151, 1, 'به من بگو', '', ''), (152, 1, 'ماه بهمن', '', ''),"
        " (161, 1, 'دفترکتا', 'ب نو', '');");
    if (folding == text::SearchFolding::Letters) {
        writeFile(data / "settings.ini",
                  readFile(data / "settings.ini") + "\n[Reader]\nsearch_folding=letters\n");
    }
    return data;
}

std::vector<int> listedQuestions(std::string_view pageContent) {
    static const std::regex link("showId=([0-9]+)");
    std::vector<int> ids;
    const std::string page(pageContent);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link);
         it != std::sregex_iterator(); ++it) {
        const int id = std::stoi((*it)[1]);
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    }
    return ids;
}

}  // namespace zarvel::testing
