// The site's expected panels, from the files zobatch writes or a plain list.
#include "batchinventory.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "batchoptions.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\"");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\"");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(Trimmed(field));
    return fields;
}

int FromJson(const Json::Value& root, std::vector<std::string>* macs, std::string* why) {
    const Json::Value& list = root.isObject() ? root["devices"] : root;
    if (!list.isArray()) {
        *why = "a JSON inventory holds a \"devices\" array";
        return -1;
    }
    for (const Json::Value& d : list) {
        const Json::Value& mac =
            d.isObject() ? (d.isMember("mac") ? d["mac"] : d["netWorkMacAddress"]) : d;
        if (!mac.isString() || mac.asString().empty()) {
            *why = "an entry of the JSON inventory has no \"mac\"";
            return -1;
        }
        macs->push_back(MacKey(mac.asString()));
    }
    return 0;
}

}  // namespace

int ReadInventory(const std::string& text, std::vector<std::string>* macs, std::string* why) {
    std::vector<std::string> read;
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && (text[start] == '{' || text[start] == '[')) {
        Json::Value root;
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        std::string errors;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        bool parsed = false;
        try {
            parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
        } catch (const Json::Exception& e) {
            errors = e.what();
        }
        if (!parsed) {
            *why = "not JSON: " + errors.substr(0, errors.find('\n'));
            return -1;
        }
        if (FromJson(root, &read, why) != 0) return -1;
    } else {
        std::istringstream lines(text);
        std::string line;
        int macColumn = -1;
        bool first = true;
        while (std::getline(lines, line)) {
            const std::string trimmed = Trimmed(line);
            if (trimmed.empty() || trimmed[0] == '#') continue;
            const std::vector<std::string> fields = Fields(trimmed);
            if (first) {
                first = false;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    std::string name = fields[i];
                    for (char& c : name)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (name == "MAC") macColumn = static_cast<int>(i);
                }
                if (macColumn >= 0) continue;  // the header of a CSV
                macColumn = 0;
            }
            const std::string mac = static_cast<std::size_t>(macColumn) < fields.size()
                                        ? NormalizeMac(fields[static_cast<std::size_t>(macColumn)])
                                        : std::string();
            if (mac.empty()) {
                *why = "not a MAC address: " + trimmed.substr(0, 64);
                return -1;
            }
            read.push_back(mac);
        }
    }
    if (read.empty()) {
        *why = "it lists no panel";
        return -1;
    }
    std::unordered_set<std::string> seen;
    macs->clear();
    for (std::string& mac : read) {
        if (seen.insert(mac).second) macs->push_back(std::move(mac));
    }
    return 0;
}
