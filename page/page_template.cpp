/*
 * Gives the menu page its fixed head and tail as views of constant text, so no call copies them.
 */
#include "page/page_template.h"

namespace zarvel::resources {
extern const std::string_view kTemplateHead;
extern const std::string_view kTemplateTail;
}  // namespace zarvel::resources

namespace zarvel::page {

std::string_view templateHead() {
    return resources::kTemplateHead;
}
std::string_view templateTail() {
    return resources::kTemplateTail;
}

}  // namespace zarvel::page
