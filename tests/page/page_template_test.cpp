#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "browser/memory_document.h"
#include "page/page_template.h"

namespace zarvel::page {
namespace {

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The lines of a part, without their CR LF; fails the test on a line that ends otherwise.
std::vector<std::string> lines(std::string_view part) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < part.size()) {
        const std::size_t end = part.find("\r\n", from);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "a line without CR LF: " << part.substr(from);
            break;
        }
        const std::string line(part.substr(from, end - from));
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        out.push_back(line);
        from = end + 2;
    }
    return out;
}

// Each piece, in this order, somewhere after the one before.
void expectInOrder(std::string_view text, const std::vector<std::string>& pieces) {
    std::size_t at = 0;
    for (const std::string& piece : pieces) {
        const std::size_t found = text.find(piece, at);
        ASSERT_NE(found, std::string_view::npos) << "missing, or out of order: " << piece;
        at = found + piece.size();
    }
}

TEST(PageTemplate, EveryLineEndsInCrLf) {
    for (const std::string_view part : {templateHead(), templateTail()}) {
        ASSERT_FALSE(part.empty());
        EXPECT_TRUE(part.ends_with("\r\n"));
        EXPECT_FALSE(lines(part).empty());
    }
}

TEST(PageTemplate, HeadScriptAndTailJoinIntoOneDocument) {
    const std::string script = "<script>\nwith(x){}</script>";
    const std::string page = std::string(templateHead()) + script + std::string(templateTail());
    // The script follows the head's last CR LF, and the tail's first line follows the script.
    EXPECT_NE(page.find("</script>\r\n" + script + "<script>drawMenus();</script>\r\n"),
              std::string::npos);
    EXPECT_TRUE(
        page.starts_with("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"));
    EXPECT_TRUE(page.ends_with("</body>\r\n</html>\r\n"));

    // The two cells that every fill writes into; the body's own id is not an element of it.
    browser::MemoryDocument document(page, "c:/mTemp.html");
    bool found = false;
    document.setInnerHtml("PAGE_CONTENT", "x", [&](bool f) { found = f; });
    EXPECT_TRUE(found);
    document.setInnerHtml("google", "y", [&](bool f) { found = f; });
    EXPECT_TRUE(found);
    document.setInnerHtml("myBody", "z", [&](bool f) { found = f; });
    EXPECT_FALSE(found);
}

TEST(PageTemplate, PlaceholdersStandForTheDataFolderOnly) {
    EXPECT_EQ(count(templateHead(), kAppDirPlaceholder), 6u);
    EXPECT_EQ(count(templateTail(), kAppDirPlaceholder), 1u);
    EXPECT_EQ(count(templateHead(), kIndexPathPlaceholder), 0u);
    EXPECT_EQ(count(templateTail(), kIndexPathPlaceholder), 0u);
    EXPECT_EQ(kAppDirPlaceholder, "[[:app_dir:]]");
    EXPECT_EQ(kIndexPathPlaceholder, "[[:index_path:]]");
}

TEST(PageTemplate, TheHeadPartInOrder) {
    std::vector<std::string> pieces = {
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
        "<html>",
        "<head>",
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1256\">",
        "<META NAME=\"Programmer\" CONTENT=\"",
        "<title>Velmora</title>",
        "</head>",
        "<style type=\"text/css\">",
        "</style>",
        "<body id=\"myBody\">",
        "<script>document.oncontextmenu=new Function(\"return false\") /*Disable Right "
        "Click*/</script>",
        "<script type=\"text/javascript\" src=\"[[:app_dir:]]milonic_src.js\"></script>",
        "<script type=\"text/javascript\" src=\"[[:app_dir:]]mmenudom.js\"></script>",
        "<table border=\"0\" align=\"right\" dir=\"rtl\" width=\"100%\" height=\"100%\" "
        "cellpadding=\"1\" cellspacing=\"0\" style=\"border-collapse: collapse\">",
        "<tr>",
        "<td valign=\"top\">",
        "<table border=\"0\" align=\"right\" dir=\"rtl\" width=\"100%\" cellpadding=\"0\" "
        "cellspacing=\"0\">",
        "<tr><td><img border=\"0\" src=\"[[:app_dir:]]images/menu_header.jpg\"></td></tr>",
        "<tr><td>",
        "<script>",
        "fixMozillaZIndex=true;",
        "_menuCloseDelay=100;",
        "_menuOpenDelay=100;",
        "_subOffsetTop=2;",
        "_subOffsetLeft=-2;",
        "with(menuStyle=new mm_style()){",
    };
    const std::vector<std::pair<std::string, std::string>> style = {
        {"bgimage", "\"[[:app_dir:]]images/menu_bg.jpg\""},
        {"overbgimage", "\"[[:app_dir:]]images/menu-over.jpg\""},
        {"onclass", "\"myMenu\""},
        {"offclass", "\"myMenu\""},
        {"itemwidth", "156"},
        {"bordercolor", "\"#296488\""},
        {"borderstyle", "\"solid\""},
        {"borderwidth", "0"},
        {"fontfamily", "\"Tahoma , Verdana, Arial\""},
        {"fontsize", "\"12px\""},
        {"fontstyle", "\"normal\""},
        {"headerbgcolor", "\"#ffffff\""},
        {"headercolor", "\"#000000\""},
        {"offbgcolor", "\"#DCE9F0\""},
        {"offcolor", "\"#515151\""},
        {"onbgcolor", "\"#4F8EB6\""},
        {"oncolor", "\"#336699\""},
        {"outfilter", "\"randomdissolve(duration=0.3)\""},
        {"overfilter",
         "\"Fade(duration=0.2);Alpha(opacity=90);Shadow(color=#777777', Direction=135, "
         "Strength=0)\""},
        {"padding", "5"},
        {"pagebgcolor", "\"#82B6D7\""},
        {"pagecolor", "\"black\""},
        {"separatorcolor", "\"#2D729D\""},
        {"separatorsize", "0"},
        {"subimage", "\"[[:app_dir:]]images/arrow.gif\""},
        {"subimagepadding", "2"},
    };
    for (const auto& [name, value] : style) pieces.push_back("\r\n" + name + "=" + value + ";");
    pieces.push_back("}");
    pieces.push_back("</script>");
    expectInOrder(templateHead(), pieces);
    // The head ends inside the menu cell, with the settings script.
    EXPECT_TRUE(templateHead().ends_with("}\r\n</script>\r\n"));
}

TEST(PageTemplate, TheTailPartInOrder) {
    const std::vector<std::string> expected = {
        "<script>drawMenus();</script>",
        "</td></tr>",
        "<tr><td><img border=\"0\" src=\"[[:app_dir:]]images/menu_footer.jpg\"></td></tr>",
        "</table>",
        "</td>",
        "<td width=\"100%\" height=\"100%\" valign=\"top\" style=\"padding-right:7px;\" "
        "id=\"page_content\"></td>",
        "</tr>",
        "<tr>",
        "<td></td>",
        "<td align=\"center\" id=\"google\"></td>",
        "</tr>",
        "</table>",
        "</body>",
        "</html>",
    };
    EXPECT_EQ(lines(templateTail()), expected);
}

TEST(PageTemplate, TheStyleSheetRuleByRule) {
    const auto same = [](const std::string& declarations, const std::string& changed) {
        std::string d = declarations;
        d.replace(d.find("color: #003366"), 14, changed);
        return d;
    };
    const std::string subMenu =
        "font-family: Arial , Tahoma; font-size: 15px; font-weight: Bold; color: #003366; "
        "line-height: 23px; text-align: justify";
    const std::string link =
        "font-family: tahoma; font-size: 11px; font-weight: normal; color: #05506b; "
        "text-decoration: none";
    const std::string linkHover =
        "font-family: tahoma; font-size: 11px; font-weight: normal; color: #996600; "
        "text-decoration: none";
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"BODY",
         "border: 0px; padding: 0,0,0,0; margin: 0,0,0,0; font-family: verdana; font-size: "
         "12px; background-color: #FFFFFF; direction: rtl; scrollbar-base-color: white; "
         "scrollbar-3dlight-color: 96914f; scrollbar-darkshadow-color: 96914f; "
         "scrollbar-highlight-color: white"},
        {".backG",
         "font-family: verdana; background-color: #93c39b; color: #ffffff; border-bottom: "
         "#538c4d 2px solid; font-size: 12px"},
        {"td.form1", "font-family: verdana; background: #eaeaea; font-size: 12px"},
        {".mainMenu",
         "text-align: right; direction: rtl; padding-right: 0px; text-decoration: none; "
         "background-position: right top; overflow: hidden; white-space: nowrap"},
        {".myMenu",
         "text-align: right; direction: ltr; padding-right: 0px; text-decoration: none; "
         "background-position: left top; overflow: hidden; white-space: nowrap; "
         "background-repeat: no-repeat"},
        {"a.subMenu , a.subMenu:link , a.subMenu:visited , a.subMenu:active", subMenu},
        {"a.subMenu:hover", same(subMenu, "color: blue")},
        {".Title",
         "font-family: tahoma; font-size: 12px; font-weight: bold; color: black; line-height: "
         "23px; text-align: justify"},
        {".Question",
         "font-family: tahoma; font-size: 11px; font-weight: normal; color: maroon; "
         "line-height: 23px; text-align: justify"},
        {".Answer",
         "font-family: tahoma; font-size: 11px; font-weight: normal; color: Green; "
         "line-height: 23px; text-align: justify"},
        {".h4",
         "font-family: tahoma; font-size: 11px; font-weight: normal; color: Navy; "
         "text-decoration: none"},
        {"a , a:link , a:visited , a:active", link},
        {"a:hover", linkHover},
        {"a.abcd , a.abcd:link , a.abcd:visited , a.abcd:active", link},
        {"a.abcd:hover", linkHover},
    };
    const std::string_view head = templateHead();
    const std::size_t open = head.find("<style type=\"text/css\">\r\n");
    const std::size_t close = head.find("</style>");
    ASSERT_NE(open, std::string_view::npos);
    ASSERT_NE(close, std::string_view::npos);
    // Style after the head, before the body.
    EXPECT_GT(open, head.find("</head>"));
    EXPECT_LT(close, head.find("<body"));
    const std::string_view sheet = head.substr(open + 25, close - open - 25);
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& rule : lines(sheet)) {
        const std::size_t brace = rule.find(" { ");
        ASSERT_NE(brace, std::string::npos) << rule;
        ASSERT_TRUE(rule.ends_with(" }")) << rule;
        found.emplace_back(rule.substr(0, brace), rule.substr(brace + 3, rule.size() - brace - 5));
    }
    EXPECT_EQ(found, rules);
}

}  // namespace
}  // namespace zarvel::page
