// The preview of --dry-run.
#include "batchpreview.h"

#include <cctype>

#include "batchoutput.h"
#include "parameters/cp936text.h"

namespace {

constexpr std::size_t kShownBody = 400;  // bytes of a body shown; the rest is counted
constexpr char kMask[] = "******";

// The end of the JSON string whose opening quote is at text[at] (the index past its closing
// quote), or npos.
std::size_t StringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool NamesSecret(std::string_view key) {
    std::string lower;
    for (char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos;
}

}  // namespace

std::string MaskedRequestBody(std::string_view body) {
    std::string out;
    int depth = 0;
    int secretDepth = -1;  // inside the object of a secret member: every value is masked
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (c != '"') {
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == secretDepth) secretDepth = -1;
            out += c;
            ++i;
            continue;
        }
        const std::size_t end = StringEnd(body, i);
        if (end == std::string_view::npos) {
            out.append(body.substr(i));
            break;
        }
        const std::string_view key = body.substr(i + 1, end - i - 2);
        out.append(body.substr(i, end - i));
        i = end;
        if (i >= body.size() || body[i] != ':') continue;  // not a member name
        const bool secret = secretDepth >= 0 || NamesSecret(key);
        if (!secret || i + 1 >= body.size()) continue;
        if (body[i + 1] == '{' || body[i + 1] == '[') {
            if (secretDepth < 0) secretDepth = depth;
            continue;
        }
        if (body[i + 1] != '"') continue;
        out += ":\"" + std::string(kMask) + "\"";
        const std::size_t valueEnd = StringEnd(body, i + 1);
        if (valueEnd == std::string_view::npos) break;
        i = valueEnd;
    }
    return out;
}

SPreviewRequest PreviewOfRequest(const SockBuffer* buffer, std::string note) {
    SPreviewRequest r;
    r.note = std::move(note);
    if (buffer == nullptr || buffer->length < zolink::kHeaderSize) return r;
    const DatagramHeader header = ReadDatagramHeader(buffer->data);
    r.command = header.command;
    r.bytes = buffer->length;
    const std::string_view body(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                                buffer->length - zolink::kHeaderSize);
    std::string masked = MaskedRequestBody(body);
    std::string text;
    if (!Cp936ToUtf8(masked, &text)) text = masked;  // the table escapes what is not UTF-8
    if (text.size() > kShownBody) {
        std::size_t cut = kShownBody;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "... (" + std::to_string(body.size()) + " bytes of body)";
    }
    r.body = std::move(text);
    return r;
}

int PrintPreview(const std::vector<SPreviewRow>& rows, BatchFormat format, std::FILE* out) {
    std::size_t requests = 0;
    for (const SPreviewRow& row : rows) requests += row.requests.size();
    if (format == BatchFormat::Json) {
        std::string text = "{\"dryRun\":true,\"targets\":[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SPreviewRow& r = rows[i];
            text += std::string(i ? "," : "") + "\n{\"mac\":" + JsonQuoted(r.mac) +
                    ",\"ip\":" + JsonQuoted(r.ip) + ",\"sn\":" + JsonQuoted(r.sn) +
                    ",\"note\":" + JsonQuoted(r.note) + ",\"requests\":[";
            for (std::size_t k = 0; k < r.requests.size(); ++k) {
                const SPreviewRequest& q = r.requests[k];
                text += std::string(k ? "," : "") + "{\"command\":" + std::to_string(q.command) +
                        ",\"bytes\":" + std::to_string(q.bytes) + ",\"body\":" +
                        JsonQuoted(q.body) + ",\"note\":" + JsonQuoted(q.note) + "}";
            }
            text += "]}";
        }
        text += "],\n\"count\":" + std::to_string(rows.size()) + ",\"sent\":0}\n";
        std::fwrite(text.data(), 1, text.size(), out);
    } else if (format == BatchFormat::Csv) {
        std::string text = "MAC,IP,SN,COMMAND,BYTES,BODY,NOTE\r\n";
        for (const SPreviewRow& r : rows) {
            const std::string who = CsvField(r.mac) + "," + CsvField(r.ip) + "," + CsvField(r.sn);
            if (r.requests.empty()) text += who + ",,,," + CsvField(r.note) + "\r\n";
            for (const SPreviewRequest& q : r.requests)
                text += who + "," + std::to_string(q.command) + "," + std::to_string(q.bytes) +
                        "," + CsvField(q.body) + "," + CsvField(q.note) + "\r\n";
        }
        std::fwrite(text.data(), 1, text.size(), out);
    } else {
        for (const SPreviewRow& r : rows) {
            std::string line = TerminalText(r.mac.empty() ? "-" : r.mac) + "  " +
                               TerminalText(r.ip.empty() ? "-" : r.ip) + "  " +
                               TerminalText(r.sn.empty() ? "-" : r.sn) + "\n";
            if (r.requests.empty()) line += "  " + TerminalText(r.note) + "\n";
            for (const SPreviewRequest& q : r.requests) {
                line += "  command " + std::to_string(q.command) + ", " + std::to_string(q.bytes) +
                        " bytes: " + TerminalText(q.body) + "\n";
                if (!q.note.empty()) line += "  " + TerminalText(q.note) + "\n";
            }
            std::fwrite(line.data(), 1, line.size(), out);
        }
        std::fprintf(out, "panels: %zu, requests: %zu, sent: 0 (--dry-run)\n", rows.size(),
                     requests);
    }
    std::fflush(out);
    std::fprintf(stderr, "zobatch: --dry-run: nothing was sent\n");
    return kExitOk;
}
