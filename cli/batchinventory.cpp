// The site's expected panels, from the files zobatch writes or a plain list.
#include "batchinventory.h"

#include <arpa/inet.h>
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "batchoptions.h"

namespace {

// Inventory text becomes lists of panels without repeats. ReadInventory and ReadPanelList both go
// through ReadEntries, which tells JSON from line-based text by the first character that is not
// blank and collects typed entries in file order. The anyKind flag separates the two callers:
// false takes every entry as a MAC, true lets in addresses and serial numbers too. The callers
// drop repeats and fill their output only after the whole text has been read without error.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\"");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\"");
    return text.substr(first, last - first + 1);
}

// A trailing comma adds no empty field: "a," gives one field while "a,,b" gives three, so a row
// can be shorter than its header.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(Trimmed(field));
    return fields;
}

enum class EntryKind { Mac, Ip, Sn };

struct SEntry {
    EntryKind kind;
    std::string text;
};

// A word of a plain list or a JSON string: a MAC, else (when anything is taken) an IPv4
// address, else a serial number. False when it cannot be taken.
bool Classify(const std::string& word, bool anyKind, SEntry* entry) {
    const std::string mac = NormalizeMac(word);
    if (!mac.empty()) {
        *entry = {EntryKind::Mac, mac};
        return true;
    }
    if (!anyKind || word.empty()) return false;
    // inet_pton accepts only the full four-part form, so "10.1" is kept as a serial number.
    in_addr address{};
    *entry = {inet_pton(AF_INET, word.c_str(), &address) == 1 ? EntryKind::Ip : EntryKind::Sn,
              word};
    return true;
}

int FromJson(const Json::Value& root, bool anyKind, std::vector<SEntry>* entries,
             std::string* why) {
    // Without a "devices" member the root itself is the list, which is how a bare array gets in.
    const Json::Value& list =
        root.isObject() && root.isMember("devices") ? root["devices"] : root;
    if (!list.isArray() && !(anyKind && list.isObject())) {
        *why = "a JSON inventory holds a \"devices\" array";
        return -1;
    }
    auto one = [&](const Json::Value& d) {
        if (d.isString() && anyKind) {
            SEntry entry;
            if (!Classify(Trimmed(d.asString()), true, &entry)) {
                *why = "an empty entry in the JSON list";
                return -1;
            }
            entries->push_back(std::move(entry));
            return 0;
        }
        // Without anyKind a plain string also arrives here and stands for the MAC itself. An
        // object with neither key yields a null value, which the test below rejects.
        const Json::Value& mac =
            d.isObject() ? (d.isMember("mac") ? d["mac"] : d["netWorkMacAddress"]) : d;
        if (!mac.isString() || mac.asString().empty()) {
            *why = "an entry of the JSON inventory has no \"mac\"";
            return -1;
        }
        entries->push_back({EntryKind::Mac, MacKey(mac.asString())});
        return 0;
    };
    if (list.isObject()) return one(list);  // a single device, as `jq '.devices[0]'` gives
    // Entries added before a bad one stay in the vector; the callers return on -1 without using
    // them.
    for (const Json::Value& d : list)
        if (one(d) != 0) return -1;
    return 0;
}

bool ParseJson(const char* begin, const char* end, Json::Value* root, std::string* errors) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Text after the first value has to fail the parse: that failure is what sends a file with one
    // object a line on to the line-by-line reading in ReadEntries.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // JsonCpp throws instead of returning false on some input, such as nesting deeper than its
    // stack limit; both end as an ordinary failure here.
    try {
        return reader->parse(begin, end, root, errors);
    } catch (const Json::Exception& e) {
        *errors = e.what();
        return false;
    }
}

int ReadEntries(const std::string& text, bool anyKind, std::vector<SEntry>* read,
                std::string* why) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && (text[start] == '{' || text[start] == '[')) {
        Json::Value root;
        std::string errors;
        if (ParseJson(text.data(), text.data() + text.size(), &root, &errors))
            return FromJson(root, anyKind, read, why);
        // Only a panel list that starts with '{' gets a second try as JSON lines. Anything else
        // fails with the first line of the parser's message.
        if (!anyKind || text[start] != '{') {
            *why = "not JSON: " + errors.substr(0, errors.find('\n'));
            return -1;
        }
        // One object a line.
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            Json::Value object;
            std::string lineErrors;
            if (!ParseJson(line.data(), line.data() + line.size(), &object, &lineErrors) ||
                !object.isObject()) {
                *why = "not JSON: " + lineErrors.substr(0, lineErrors.find('\n'));
                return -1;
            }
            if (FromJson(object, true, read, why) != 0) return -1;
        }
        return 0;
    }
    std::istringstream lines(text);
    std::string line;
    int macColumn = -1;
    bool first = true;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const std::vector<std::string> fields = Fields(trimmed);
        // The first line that is neither blank nor a comment settles the column. "Name,IP,MAC"
        // sets macColumn to 2 and is skipped as a header; a first line without a MAC field is
        // already data, and column 0 is used from there on.
        if (first) {
            first = false;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                std::string name = fields[i];
                for (char& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (name == "MAC") macColumn = static_cast<int>(i);
            }
            if (macColumn >= 0) {
                anyKind = false;  // the header of a CSV: its MAC column names the panels
                continue;
            }
            macColumn = 0;
        }
        SEntry entry;
        // The index is tested before the field is read, because a row may have fewer fields than
        // the header.
        if (static_cast<std::size_t>(macColumn) >= fields.size() ||
            !Classify(fields[static_cast<std::size_t>(macColumn)], anyKind, &entry)) {
            *why = "not a MAC address: " + trimmed.substr(0, 64);
            return -1;
        }
        read->push_back(std::move(entry));
    }
    return 0;
}

void AddOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
             std::string text) {
    // insert copies the text into the set, so moving it into the list afterwards leaves the set's
    // copy intact.
    if (seen.insert(text).second) list.push_back(std::move(text));
}

}  // namespace

int ReadInventory(const std::string& text, std::vector<std::string>* macs, std::string* why) {
    std::vector<SEntry> read;
    if (ReadEntries(text, false, &read, why) != 0) return -1;
    // Reading can succeed and still find nothing, as with "[]" or a file of comments; that counts
    // as an error.
    if (read.empty()) {
        *why = "it lists no panel";
        return -1;
    }
    std::unordered_set<std::string> seen;
    // Cleared this late so that a failed read leaves the caller's list as it was.
    macs->clear();
    for (SEntry& e : read) AddOnce(*macs, seen, std::move(e.text));
    return 0;
}

int ReadPanelList(const std::string& text, SPanelList* list, std::string* why) {
    std::vector<SEntry> read;
    if (ReadEntries(text, true, &read, why) != 0) return -1;
    if (read.empty()) {
        *why = "it lists no panel";
        return -1;
    }
    *list = SPanelList();
    // One set for each kind, so repeats are looked for among entries of the same kind.
    std::unordered_set<std::string> seen[3];
    for (SEntry& e : read) {
        switch (e.kind) {
            case EntryKind::Mac: AddOnce(list->macs, seen[0], std::move(e.text)); break;
            case EntryKind::Ip: AddOnce(list->ips, seen[1], std::move(e.text)); break;
            case EntryKind::Sn: AddOnce(list->sns, seen[2], std::move(e.text)); break;
        }
    }
    return 0;
}
