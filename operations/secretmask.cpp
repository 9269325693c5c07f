// Log masking of credential members in JSON texts, by a scan that needs no well-formed input.
#include "operations/secretmask.h"

#include <cctype>

namespace {

bool ContainsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() &&
               std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k]) {
            ++k;
        }
        if (k == needle.size()) return true;
    }
    return false;
}

// End of the string literal that opens at `open`: one past its closing quote, or the text's end
// for an unterminated one (*closed then false).
std::size_t StringEnd(std::string_view text, std::size_t open, bool* closed = nullptr) {
    std::size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += 2;
            continue;
        }
        if (text[i] == '"') {
            if (closed != nullptr) *closed = true;
            return i + 1;
        }
        ++i;
    }
    if (closed != nullptr) *closed = false;
    return text.size();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// End of a bare token (number, true, false, null) starting at `i`.
std::size_t TokenEnd(std::string_view text, std::size_t i) {
    while (i < text.size() && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}' &&
           text[i] != ']' && text[i] != ':' && text[i] != '"' && text[i] != '{' && text[i] != '[') {
        ++i;
    }
    return i;
}

// Masks the string literal at `open`; returns its end.
std::size_t PutMaskedString(std::string& out, std::string_view text, std::size_t open) {
    bool closed = false;
    const std::size_t end = StringEnd(text, open, &closed);
    out += '"';
    out += kMaskedSecret;
    if (closed) out += '"';
    return end;
}

// Masks the one value that starts at `i` (after the colon and blanks); returns where it ends.
std::size_t MaskValue(std::string_view text, std::size_t i, std::string& out) {
    if (i >= text.size()) return i;
    const char c = text[i];
    if (c == '"') return PutMaskedString(out, text, i);
    if (c != '{' && c != '[') {
        const std::size_t end = TokenEnd(text, i);
        if (end == i) return i;  // nothing that is a value: leave the rest to the caller
        out += kMaskedSecret;
        return end;
    }
    // An object or array: keep its structure and member names, mask every value inside.
    int depth = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '"') {
            const std::size_t end = StringEnd(text, i);
            std::size_t after = end;
            while (after < text.size() && IsSpace(text[after])) ++after;
            if (after < text.size() && text[after] == ':') {
                out.append(text.substr(i, end - i));  // a member name
            } else {
                PutMaskedString(out, text, i);
            }
            i = end;
            continue;
        }
        if (ch == '{' || ch == '[') {
            ++depth;
        } else if (ch == '}' || ch == ']') {
            --depth;
            out += ch;
            ++i;
            if (depth == 0) return i;
            continue;
        } else if (!IsSpace(ch) && ch != ',' && ch != ':') {
            const std::size_t end = TokenEnd(text, i);
            if (end > i) {
                out += kMaskedSecret;
                i = end;
                continue;
            }
        }
        out += ch;
        ++i;
    }
    return i;
}

}  // namespace

bool IsSecretMemberName(std::string_view name) {
    return ContainsNoCase(name, "password") || ContainsNoCase(name, "passwd") ||
           ContainsNoCase(name, "secret") || name == "platform2key";
}

std::string MaskSecretsInJson(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const std::size_t open = i;
        const std::size_t end = StringEnd(text, open);
        out.append(text.substr(open, end - open));
        i = end;
        std::size_t after = end;
        while (after < text.size() && IsSpace(text[after])) ++after;
        if (after >= text.size() || text[after] != ':') continue;  // a value, not a member name
        // The name between the quotes, escapes left as they are (secret names have none).
        if (!IsSecretMemberName(text.substr(open + 1, end - open - 2))) continue;
        std::size_t value = after + 1;
        while (value < text.size() && IsSpace(text[value])) ++value;
        out.append(text.substr(end, value - end));  // blanks, colon, blanks
        i = MaskValue(text, value, out);
    }
    return out;
}
