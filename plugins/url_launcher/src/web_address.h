// The rule for what the URL launcher may hand to the desktop, in standard C++ so that every
// platform's plugin applies the same one: an absolute http or https address (scheme in any case)
// with a non-empty host, strictly formed after RFC 3986:
//   - no blanks or control characters anywhere, nothing around it;
//   - authority: optional user information before one "@", a host that is a registered name
//     (dot-separated labels of letters, digits, "-" and "_", not starting or ending with "-",
//     non-ASCII letters allowed) or a bracketed IPv6 literal, an optional port of at most five
//     digits up to 65535;
//   - path, query and fragment of unreserved characters, sub-delimiters, ":", "@", "/", "?",
//     non-ASCII text and well-formed "%XX" escapes only.
// Thread: any. Failure: none; a text that is not valid UTF-8 is not a web address.
#pragma once

#include <string_view>

namespace dayvane {

bool IsWellFormedWebAddress(std::string_view utf8);

}  // namespace dayvane
