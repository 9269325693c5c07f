// The panel's parameter document: its eleven entities and their items, how the device writes
// them in its replies, and how it checks and stores the entities of a set or import request.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

namespace panelsim {

enum class ItemKind { Switch, Range, FloatRange, Float, Text, Choice, Clock, TimeRange, Tips };

struct ItemSpec {
    const char* key;
    ItemKind kind;
};

struct EntitySpec {
    const char* key;
    std::vector<ItemSpec> items;
    // The audio/video entity goes out with every number as a quoted decimal string.
    bool quotedNumbers;
    // Item order of the tool's set request where it differs from `items`.
    std::vector<const char*> written = {};
};

// The eleven entities in the order of the device's replies.
const std::vector<EntitySpec>& Entities();
const EntitySpec* FindEntity(std::string_view key);
const ItemSpec* FindItem(const EntitySpec& entity, std::string_view key);

// Result codes the device answers with.
enum ErrorCode {
    kOk = 0,
    kWrongUser = 1,
    kWrongPassword = 2,
    kNotConforming = 3,
    kWrongModel = 4,
    kUpgradeFailed = 5,
    kFormatError = 6,
    kParameterError = 7,
};

// The built-in default document (data/parameters.json, compiled in).
std::string_view DefaultDocumentText();
// Parses and checks a document: every entity is an object, every item has the members its
// kind needs with the right types. 0, or -1 with the reason.
int LoadDocument(std::string_view text, Json::Value& doc, std::string& why);
int CheckDocument(const Json::Value& doc, std::string& why);
// Merges per-device overrides: item objects replace the document's, null removes an item or,
// at entity level, the whole entity. 0 or -1 with the reason.
int MergeDocument(Json::Value& doc, const Json::Value& overrides, std::string& why);

// Appends ,"<entity>":{...} for every entity the document holds, in reply order.
void AppendEntities(std::string& objectText, const Json::Value& doc);
// One entity body as the device writes it (tests use it to look at one entity).
std::string EntityText(const EntitySpec& entity, const Json::Value& items);

// The set request text as the tool writes it: the identity members, then all eleven entities
// in reply order, each opened by "restoreDefault" and holding its items in the tool's order
// with every member of their kind in its place ("gpioActionTime" and "openDoorTimeout" max
// first; "rs485DeviceBaundRate" and the two card-number items value and default only),
// integers as "%d" and decimals as "%.2f". 0, or -1 with the first deviation in `why`.
int CheckSetRequestText(std::string_view body, std::string& why);

// Every item's value back to its default (restore default parameters).
void RestoreDefaults(Json::Value& doc);

// Checks the entities of a set (requireAll: all eleven present) or import request and stores
// their values into doc. All or nothing: doc is unchanged unless the result is kOk.
// Returns kOk, kFormatError (shape, type or unknown member) or kParameterError (a value out of
// the device's range), with the reason in `why`.
int ApplyEntities(const Json::Value& request, Json::Value& doc, bool requireAll, std::string& why);

}  // namespace panelsim
