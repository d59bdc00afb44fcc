// What counts as a web address the URL launcher may open: one table for every platform's plugin
// (the Linux handler's tests and the Windows plugin's tests both run it).
#pragma once

namespace dayvane {

namespace web_address_cases {

// One row of the shared table: a label for the test trace, the address text to check, and the
// verdict the check must give for it.
struct Case {
    const char* name;
    // Kept as raw bytes in a C string, so escapes such as the two-byte non-ASCII letter,
    // backslashes, a tab or a newline reach the check unchanged; the empty case is a zero-length
    // string, not a null pointer.
    const char* url;  // UTF-8
    // True only for addresses the launcher may open; every true row uses the http or https scheme,
    // in any letter case, and names a non-empty host, while an empty port or empty user
    // information before the host is still accepted.
    bool webAddress;
};

// Declared inline constexpr in a header, so each platform's test file that includes it uses the
// same array. The false rows cover other schemes, malformed authorities (missing host, bad or
// doubled port, doubled @, unclosed IPv6 bracket, empty or hyphen-led labels, escapes in the
// host), malformed or cut percent escapes, characters not allowed unescaped in a URL (brackets,
// pipe, quote, braces, caret, backslash, blanks, tab, newline), and texts that are no address at
// all, such as a program path, an option or the empty string.
inline constexpr Case kCases[] = {
    {"https", "https://quenmoor.com", true},
    {"http with path, query and fragment", "http://quenmoor.com/about?x=1#top", true},
    {"upper-case scheme", "HTTPS://quenmoor.com", true},
    {"port", "http://quenmoor.com:8080/", true},
    {"empty port", "http://quenmoor.com:/", true},
    {"user information", "https://user:pw@quenmoor.com/", true},
    {"empty user information", "http://@quenmoor.com", true},
    {"IPv6 literal", "http://[::1]:8080/", true},
    {"escaped blank", "https://quenmoor.com/a%20b", true},
    {"non-ASCII host", "https://b\xC3\xBC" "cher.de/", true},
    {"underscore in host", "https://my_host.quenmoor.com", true},
    {"second # in fragment", "https://quenmoor.com/#a#b", true},
    {"file", "file:///etc/passwd", false},
    {"mailto", "mailto:someone@quenmoor.com", false},
    {"javascript", "javascript:alert(1)", false},
    {"unknown scheme", "nosuchscheme-dayvane:x", false},
    {"local program path", "C:\\windows\\notepad.exe", false},
    {"no host", "https://", false},
    {"no host before the path", "https:///etc", false},
    {"only a port", "http://:80", false},
    {"only user information", "http://@", false},
    {"only user information and a port", "http://@:80/", false},
    {"no slashes", "https:quenmoor.com", false},
    {"one slash", "http:/quenmoor.com", false},
    {"relative", "quenmoor.com", false},
    {"letters in the port", "http://quenmoor.com:8a/", false},
    {"port above 65535", "http://quenmoor.com:99999/", false},
    {"two ports", "http://quenmoor.com:80:90/", false},
    {"two @", "http://a@b@quenmoor.com/", false},
    {"unclosed IPv6 literal", "http://[::1/", false},
    {"empty label", "http://quenmoor..com/", false},
    {"only a dot", "http://./", false},
    {"label starting with -", "http://-quenmoor.com/", false},
    {"escape in host", "http://%41.com/", false},
    {"bad escape", "https://quenmoor.com/a%zz", false},
    {"cut escape", "https://quenmoor.com/%4", false},
    {"angle brackets", "https://quenmoor.com/<a>", false},
    {"pipe", "https://quenmoor.com/a|b", false},
    {"backslash in path", "https://quenmoor.com/a\\b", false},
    {"backslash in host", "https://quenmoor\\evil.com", false},
    {"quote in query", "https://quenmoor.com/?q=\"a\"", false},
    {"braces", "https://quenmoor.com/{a}", false},
    {"caret", "https://quenmoor.com/^", false},
    {"space inside", "https://quen moor.com", false},
    {"blank in path", "https://quenmoor.com/a b", false},
    {"leading blank", " https://quenmoor.com", false},
    {"newline", "https://quenmoor.com\n", false},
    {"tab", "https://quenmoor.com/\t", false},
    {"option-like", "--help", false},
    {"empty", "", false},
};

}  // namespace web_address_cases

}  // namespace dayvane
