/*
 * Makes a folder name by turning each character Windows forbids in file names into an underscore,
 * trimming the end and capping the length; an empty result becomes none.
 */
#include "storage_name.h"

namespace dayvane {

namespace {
bool isWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
           c == u'\u00A0' || c == u'\u2028' || c == u'\u2029' || c == u'\u3000' || c == u'\uFEFF';
}
}  // namespace

std::optional<std::u16string> cleanStorageName(const std::u16string& name) {
    std::u16string cleaned = name;
    // Each replacement is one character for one, so the length is unchanged: "a:b" becomes "a_b".
    for (char16_t& c : cleaned) {
        switch (c) {
            case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|':
            case u'?': case u'*':
                c = u'_';
                break;
            default:
                break;
        }
    }
    while (!cleaned.empty() && isWhiteSpace(cleaned.back())) cleaned.pop_back();
    while (!cleaned.empty() && cleaned.back() == u'.') cleaned.pop_back();
    if (cleaned.size() > 255) cleaned.resize(255);
    // A name of only points, such as "..", ends empty here and gives nullopt.
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

}  // namespace dayvane
