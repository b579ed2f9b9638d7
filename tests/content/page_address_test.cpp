#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/memory_document.h"
#include "content/page_address.h"

namespace zarvel::content {
namespace {

struct Case {
    std::string address;
    std::string name;
    std::string value;
};

TEST(ExtractUrl, ReadsEachParameterByTheReadersRule) {
    const std::vector<Case> cases = {
        {"c:/mTemp.html", "id", "0"},
        {"c:/mTemp.html?", "id", "0"},
        {"c:/mTemp.html?id=12", "id", "12"},
        {"c:/mTemp.html?id=12", "showId", "0"},
        {"c:/mTemp.html?id=12?showId=345?backPage=3", "showId", "345"},
        {"c:/mTemp.html?id=12?showId=345?backPage=3", "backPage", "3"},
        {"c:/mTemp.html?id=12?showId=345?backPage=3", "page", "0"},
        {"c:/mTemp.html?showId=345?id=12", "id", "12"},
        {"c:/mTemp.html?showId=9", "id", "0"},
        {"c:/mTemp.html?id=-1?page=4", "id", "-1"},
        {"c:/mTemp.html?id=-1?page=4", "page", "4"},
        {"c:/mTemp.html?backPage=3?page=2", "page", "2"},
        {"c:/mTemp.html?id=7?alphabet=1", "alphabet", "1"},
        {"c:/mTemp.html?id=", "id", "0"},
        {"c:/mTemp.html?id=?page=2", "id", "0"},
        {"c:/mTemp.html?page=0", "page", "0"},
        {"c:/mTemp.html?id", "id", "id"},
        {"c:/mTemp.html?id=5?id=6", "id", "5"},
        {"c:/mTemp.html?id=5id=6", "id", "56"},
        {"c:/mTemp.html?ID=5", "id", "0"},
        {"c:/mTemp.html?identity=4?id=5", "id", "identity=4"},
        {"c:/mTemp.html?id=5&page=2", "id", "5&page=2"},
        {"c:/mTemp.html?id=5&page=2", "page", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extractUrl(c.address, c.name), c.value) << c.address << " " << c.name;
        // Only the text from the first "?" on counts: any path or scheme may stand before it.
        const std::string reported = "file:///run/user/1000/zarvel/ab%20c/" + c.address;
        EXPECT_EQ(extractUrl(reported, c.name), c.value) << reported << " " << c.name;
    }
}

TEST(ExtractUrl, TheHomePageReadsEveryNameAsZero) {
    for (const char* name : {"id", "showId", "alphabet", "page", "backPage"})
        EXPECT_EQ(extractUrl("file:///tmp/pages/mTemp.html", name), "0") << name;
}

TEST(ExtractUrl, ARelativeLinkLeavesNothingOfTheOldAddress) {
    // The browser keeps the path and replaces every parameter by the link's.
    const std::string shown = "c:/mTemp.html?id=12?showId=345?backPage=2";
    const std::string link = "?id=-1?page=2";
    const std::string followed = shown.substr(0, shown.find('?')) + link;
    ASSERT_EQ(followed, "c:/mTemp.html?id=-1?page=2");
    EXPECT_EQ(extractUrl(followed, "id"), "-1");
    EXPECT_EQ(extractUrl(followed, "page"), "2");
    EXPECT_EQ(extractUrl(followed, "showId"), "0");
    EXPECT_EQ(extractUrl(followed, "backPage"), "0");
}

TEST(PageParameters, NumbersReadAsWholeNumbersOrRefuseTheAddress) {
    const std::vector<std::pair<std::string, int>> good = {
        {"", 0}, {"?id=12", 12}, {"?id=-1", -1}, {"?id=", 0}, {"?id=2147483647", 2147483647}};
    for (const auto& [parameters, value] : good) {
        EXPECT_EQ(readPageParameters("c:/mTemp.html" + parameters).idNumber(), value) << parameters;
    }
    for (const char* parameters :
         {"?id=12#top", "?id=5&page=2", "?id=identity", "?id=1.5", "?id=2147483648", "?id=- 1"}) {
        EXPECT_THROW(readPageParameters(std::string("c:/mTemp.html") + parameters).idNumber(),
                     BadAddress)
            << parameters;
    }
    // A bad address is a failure of its own kind, below the reader's general one, and names
    // the address and the parameter.
    const PageParameters bad = readPageParameters("c:/mTemp.html?id=17?page=x?showId=y");
    EXPECT_EQ(bad.idNumber(), 17);
    try {
        bad.pageNumber();
        ADD_FAILURE() << "page=x read as a number";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(),
                     "The address c:/mTemp.html?id=17?page=x?showId=y has \"page=x\", which is not "
                     "a whole number");
    }
    EXPECT_THROW(bad.showIdNumber(), BadAddress);
}

TEST(HasWholeNumbers, EveryNumberParameterMustReadAsOne) {
    for (const char* parameters : {"", "?id=12", "?id=-1?page=2", "?id=17?showId=1077?backPage=2",
                                   "?id=1?alphabet=1", "?id=12?backPage=x"}) {
        EXPECT_TRUE(hasWholeNumbers(std::string("c:/mTemp.html") + parameters)) << parameters;
    }
    for (const char* parameters :
         {"?id=12#x", "?id=abc", "?id=17?page=x", "?id=17?showId=q", "?id=17?page=2#top"}) {
        EXPECT_FALSE(hasWholeNumbers(std::string("c:/mTemp.html") + parameters)) << parameters;
    }
}

}  // namespace
}  // namespace zarvel::content
