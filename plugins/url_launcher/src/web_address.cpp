/*
 * Decides, over raw UTF-8 bytes, whether a text is an absolute http or https address.
 * IsWellFormedWebAddress rejects blank and control bytes, strips the scheme, and splits the rest
 * at the first "/", "?" or "#". The part before goes to IsAuthority, which checks user
 * information, then an IPv6 literal or a registered name with an optional port. The part after
 * goes to AllEscapedOr, once for path and query and once for the fragment. Every helper reads
 * string_view slices of the input.
 */
#include "web_address.h"

#include "dayvane/utf8.h"

#include <cstdint>

namespace dayvane {

namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes of 0x80 and up are pieces of multi-byte characters; accepting them lets non-ASCII letters
// through, since the text's UTF-8 validity is checked once up front.
bool IsNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelimiter(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

// Only the text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Characters of `text` are each allowed by `allowed`, or non-ASCII, or a "%XX" escape.
template <typename Allowed>
bool AllEscapedOr(std::string_view text, Allowed allowed) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A "%" needs two hex digits after it, so "%4" at the end or "%zz" fails; i then skips
            // the two digits.
            if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
            i += 2;
        } else if (!IsNonAscii(c) && !allowed(c)) {
            return false;
        }
    }
    return true;
}

bool IsRegisteredName(std::string_view host) {
    size_t start = 0;
    // Each pass checks the label up to the next dot: "a..b" or "a.b." yields an empty label and
    // fails, and the last label returns true.
    while (start <= host.size()) {
        const size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '_' && !IsNonAscii(c)) return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
    return false;
}

bool IsIpv6Literal(std::string_view inside) {
    if (inside.size() < 2) return false;
    int colons = 0;
    for (char c : inside) {
        if (c == ':') ++colons;
        else if (!IsHex(c) && c != '.') return false;
    }
    // "::1" has two colons and passes; "1:2" has one and fails.
    return colons >= 2 && colons <= 7;
}

bool IsPort(std::string_view port) {
    if (port.empty()) return true;  // "host:" means the scheme's default port
    // Five digits keep the value under 100000, so it cannot overflow; "65536" fails and "080"
    // passes.
    if (port.size() > 5) return false;
    uint32_t value = 0;
    for (char c : port) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value <= 65535;
}

bool IsAuthority(std::string_view authority) {
    // The first "@" ends the user information; a later "@" stays in the host and fails the
    // registered-name check.
    const size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        if (!AllEscapedOr(user, [](char c) { return IsUnreserved(c) || IsSubDelimiter(c) || c == ':'; })) return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        if (!IsIpv6Literal(authority.substr(1, close - 1))) return false;
        const std::string_view rest = authority.substr(close + 1);
        // "[::1]:8080" passes; "[::1]x" fails.
        if (!rest.empty() && rest.front() != ':') return false;
        return rest.empty() || IsPort(rest.substr(1));
    }
    // The first colon splits off the port, so "a:1:2" leaves "1:2", which IsPort rejects.
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!IsPort(port)) return false;
    }
    return !host.empty() && IsRegisteredName(host);
}

}  // namespace

bool IsWellFormedWebAddress(std::string_view url) {
    if (url.empty() || !IsValidUtf8(url)) return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Up to 0x20 covers the space and every C0 control byte.
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    size_t prefix = 0;
    if (StartsWithNoCase(url, "https://")) prefix = 8;
    else if (StartsWithNoCase(url, "http://")) prefix = 7;
    else return false;
    std::string_view rest = url.substr(prefix);
    const size_t end = rest.find_first_of("/?#");
    if (!IsAuthority(rest.substr(0, end))) return false;
    if (end == std::string_view::npos) return true;
    rest.remove_prefix(end);
    // Path and query, then the fragment, which may hold further "#".
    const size_t hash = rest.find('#');
    const auto pathChar = [](char c) {
        return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
    };
    if (!AllEscapedOr(rest.substr(0, hash), pathChar)) return false;
    if (hash == std::string_view::npos) return true;
    return AllEscapedOr(rest.substr(hash + 1), [&](char c) { return pathChar(c) || c == '#'; });
}

}  // namespace dayvane
