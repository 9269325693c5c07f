// Lines of the --record file.
#include "record.h"

#include "device.h"
#include "wire.h"

namespace panelsim {

namespace {

// Appends the body as one complete JSON string, quotes included, so the caller can put it into the
// object without quoting it again. Valid UTF-8 passes through AppendQuoted alone; other bodies
// need a second pass.
void AppendBody(std::string& out, std::string_view body, bool utf8) {
    if (utf8) {
        AppendQuoted(out, body);
        return;
    }
    // Not UTF-8 (a PC's own code page): bytes above 0x7F become \u00XX so the line stays JSON.
    std::string text;
    AppendQuoted(text, body);
    static const char* kHex = "0123456789abcdef";
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
}

}  // namespace

std::string RecordLine(long long seq, long long timeMs, const uint8_t* data, size_t len,
                       const Peer& from, uint32_t to, const Verdict& v) {
    ObjectText o;
    o.Int("seq", seq)
        .Int("timeMs", timeMs)
        .Str("from", FormatIpv4(from.address))
        .Int("fromPort", from.port)
        .Str("to", FormatIpv4(to))
        .Int("length", static_cast<long long>(len))
        .Str("hex", Hex(data, len));
    // The body length below is an unsigned subtraction that would wrap for a datagram shorter than
    // the header, so the header and body are touched only here.
    if (v.hasHeader) {
        ObjectText h;
        h.Int("command", v.header.command)
            .Int("isFinal", v.header.isFinal)
            .Int("direction", v.header.direction)
            .Int("bodyLength", v.header.bodyLength);
        o.Raw("header", h.Finish());
        std::string_view body(reinterpret_cast<const char*>(data) + kHeaderSize, len - kHeaderSize);
        bool utf8 = IsUtf8(body);
        std::string text;
        AppendBody(text, body, utf8);
        o.Raw("body", text);
        o.Raw("bodyUtf8", utf8 ? "true" : "false");
    } else {
        o.Raw("header", "null");
        o.Raw("body", "null");
    }
    o.Raw("valid", v.valid ? "true" : "false");
    o.Str("error", v.error);
    o.Int("replies", v.replies);
    return o.Finish();
}

}  // namespace panelsim
