// The addresses the served pages give: the site's prefix, and the menu's pictures.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/menu_pictures.h"
#include "server/web_paths.h"

namespace zarvel::server {
namespace {

TEST(WebPaths, EveryAddressStartsWithTheBaseWrittenAsAFolder) {
    struct Case {
        std::string base, path, url;
    };
    for (const Case& c : std::vector<Case>{{"/", "zarvel/web.css", "/zarvel/web.css"},
                                           {"", "/images/a.jpg", "/images/a.jpg"},
                                           {"/qa/", "zarvel/web.css", "/qa/zarvel/web.css"},
                                           {"qa", "", "/qa/"},
                                           {"/qa/reader", "?id=5", "/qa/reader/?id=5"}}) {
        SCOPED_TRACE(c.base + " " + c.path);
        EXPECT_EQ(WebPaths(c.base).url(c.path), c.url);
    }
    EXPECT_EQ(WebPaths("qa").base(), "/qa/");
}

TEST(MenuPictures, TheMainMenuNamesTheServedPicturesWhereverItsPageWasWritten) {
    const std::string rest = "onclass=\"myMenu\";style=menuStyle;\naI(\"text=a;url=/?id=1;\");";
    const auto page = [&](const std::string& bg, const std::string& over) {
        return "<script>\nwith(milonic=new menuname(\"Main "
               "Menu\")){position='relative';bgimage=\"" +
               bg + "\";overbgimage=\"" + over + "\";" + rest;
    };
    struct Case {
        std::string bg, over;
    };
    for (const Case& c : std::vector<Case>{
             {"/home/ana/qa/data/images/menu_bg.jpg", "/home/ana/qa/data/images/menu-over.jpg"},
             {"/run/user/1000/zarvel/pages/ab12/data/images/menu_bg.jpg",
              "/run/user/1000/zarvel/pages/ab12/data/images/menu-over.jpg"},
             {"C:/Program Files/QA/images/menu_bg.jpg", "C:/Program Files/QA/images/menu-over.jpg"},
             {"menu_bg.jpg", "menu-over.jpg"},
         }) {
        SCOPED_TRACE(c.bg);
        EXPECT_EQ(withServedMenuPictures(page(c.bg, c.over), "/qa/"),
                  page("/qa/images/menu_bg.jpg", "/qa/images/menu-over.jpg"));
    }
    // An empty value stays empty; the submenus' settings and a page without a main menu stay.
    EXPECT_EQ(withServedMenuPictures(page("", ""), "/"), page("", ""));
    const std::string sub = "with(milonic=new menuname(\"subMenu3\")){bgimage=\"/x/images/a.jpg\";";
    EXPECT_EQ(withServedMenuPictures(sub, "/"), sub);
}

}  // namespace
}  // namespace zarvel::server
