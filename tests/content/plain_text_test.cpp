#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/plain_text.h"

namespace zarvel::testing {
namespace {

TEST(PlainText, TheTextThatHtmlShows) {
    struct Case {
        std::string html, text;
    };
    for (const Case& c : std::vector<Case>{
             {"پرسش", "پرسش"},
             {"  <b>طرز</b> تهیه\r\n\t قورمه&zwnj;سبزی ", "طرز تهیه قورمه\u200cسبزی"},
             {"a &amp; b &lt;c&gt; &quot;d&quot; &#1740; &#x6CC; &nbsp;e", "a & b <c> \"d\" ی ی e"},
             {"یک<br>دو<p>سه</p><td>چهار", "یک دو سه چهار"},
             {"کتاب<span>ها</span>", "کتابها"},
             {"&unknown; &#xZZ; & alone", "&unknown; &#xZZ; & alone"},
             {"&#0; &#xD800;", "\uFFFD \uFFFD"},
             {"<a href=\"x\">پیوند", "پیوند"},
             {"unclosed <tag", "unclosed"},
         }) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(content::plainText(c.html), c.text);
    }
}

TEST(PlainText, ShortenedAtAWordWithAnEllipsis) {
    EXPECT_EQ(content::shortened("کوتاه", 10), "کوتاه");
    EXPECT_EQ(content::shortened("یک دو سه چهار پنج", 12), "یک دو سه…");
    const std::string word(40, 'x');
    EXPECT_EQ(content::shortened(word, 10), std::string(9, 'x') + "…");
}

}  // namespace
}  // namespace zarvel::testing
