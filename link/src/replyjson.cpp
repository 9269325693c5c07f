// Exception-free reading of outside JSON texts and of their members.
#include "link/replyjson.h"

#include <json/json.h>

#include <exception>
#include <memory>

namespace {
// Building a reader costs more than parsing a search answer: every thread builds one, once.
Json::CharReader* ThreadReader() {
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;     // comments allowed, nesting bounded by its stack limit
        builder["collectComments"] = false;  // allowed still, but not kept with the values
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    return reader.get();
}
}  // namespace

bool ParseJsonObject(std::string_view text, Json::Value* root) {
    if (root == nullptr) return false;
    try {
        Json::CharReader* reader = ThreadReader();
        if (reader == nullptr) return false;
        Json::Value value;
        // The reader starts afresh on every parse, also after one that threw.
        if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) return false;
        if (!value.isObject()) return false;
        *root = std::move(value);
        return true;
    } catch (const Json::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

const Json::Value& JsonMember(const Json::Value& object, std::string_view name) {
    if (!object.isObject()) return Json::Value::nullSingleton();
    const Json::Value* member = object.find(name.data(), name.data() + name.size());
    return member != nullptr ? *member : Json::Value::nullSingleton();
}

bool JsonMemberText(const Json::Value& member, std::string* text) {
    if (text == nullptr) return false;
    if (member.isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        if (member.getString(&begin, &end)) {
            text->assign(begin, end);
        } else {
            text->clear();  // a string without storage is the empty one
        }
        return true;
    }
    // asString renders null, numbers and booleans; arrays and objects it cannot.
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

bool JsonMemberDouble(const Json::Value& member, double* value) {
    if (value == nullptr) return false;
    if (member.isNull()) {
        *value = 0;
        return true;
    }
    if (!member.isNumeric() || member.isBool()) return false;
    try {
        *value = member.asDouble();
        return true;
    } catch (const Json::Exception&) {
        return false;
    }
}
