// Exception-free reading of outside JSON texts and of their members.
#include "link/replyjson.h"

#include <json/json.h>

#include <memory>

bool ParseJsonObject(std::string_view text, Json::Value* root) {
    if (root == nullptr) return false;
    try {
        Json::CharReaderBuilder builder;  // comments allowed, nesting bounded by its stack limit
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return false;
        if (!value.isObject()) return false;
        *root = std::move(value);
        return true;
    } catch (const Json::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool JsonMemberText(const Json::Value& member, std::string* text) {
    if (text == nullptr) return false;
    // asString renders null, strings, numbers and booleans; arrays and objects it cannot.
    if (member.isArray() || member.isObject()) return false;
    try {
        *text = member.asString();
        return true;
    } catch (const Json::Exception&) {
        return false;
    }
}

bool JsonMemberInt(const Json::Value& member, int* value) {
    if (value == nullptr) return false;
    if (member.isNull()) {
        *value = 0;
        return true;
    }
    if (!member.isNumeric() && !member.isBool()) return false;
    try {
        *value = member.asInt();  // throws when out of range
        return true;
    } catch (const Json::Exception&) {
        return false;
    }
}
