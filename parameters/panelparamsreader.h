// Readers of a device's parameters reply into PanelParams. They never fail: what cannot be read
// stays in its initial state, and no JsonCpp exception leaves them.
//
// Tree readers take the entity's value of the parsed reply. An entity that is not an object is
// not read. An item counts as present only when its member is an object; a member of another
// type (say "weigenSwitch":1) leaves the item absent, so it is not written back either. Inside a
// present item every member is taken by its text form (numbers, numeric strings; true, false,
// arrays and objects read as 0) and converted as atoi or atof would: leading digits, 0 when there
// are none. 8-bit fields keep the low 8 bits (300 is held as 44, -1 as 255); 32-bit fields clamp
// to the int32 range; floats beyond the float range or not finite read as 0. A range list keeps
// its first 255 entries.
#pragma once

#include <string>
#include <string_view>

#include "parameters/panelparams.h"

namespace Json {
class Value;
}

void ParseAlgoParams(AlgoParamsEntity* entity, const Json::Value& value);
void ParseWorkModel(WorkModelEntity* entity, const Json::Value& value);
void ParseCompareModel(CompareModelEntity* entity, const Json::Value& value);
void ParseEntranceControl(EntranceControlEntity* entity, const Json::Value& value);
void ParseFlashLight(FlashLightEntity* entity, const Json::Value& value);
void ParsePrivacySetting(PrivacySettingEntity* entity, const Json::Value& value);
void ParseTemperatureSetting(TemperatureSettingEntity* entity, const Json::Value& value);
void ParseRestartManager(RestartManagerEntity* entity, const Json::Value& value);
void ParseSleepManager(SleepManagerEntity* entity, const Json::Value& value);
void ParseRomSetting(RomSettingEntity* entity, const Json::Value& value);

// The device sends the audio/video entity with every number quoted ("value":"5"), so it is read
// by text search from the entity's text (VideoAudioEntityText). Each item is found by its key
// from the start of the text; its numbers by the markers "value":", "defaultValue":", "min":",
// "max":", "index":", "type":" searched from the key (0 when a marker is missing); a prompt's
// default entry is read from the first "defaultValue" after the key, its current entry from the
// first "value" after that, its list from the first "[" to the next "]". File names have JSON's
// escapes decoded, are held in code page 936 (a UTF-8 name is converted, one that is not UTF-8
// is taken as code page 936 already: a device keeps what a PC sent) and are cut to 127 bytes on
// a character boundary.
void ParseVideoAudio(VideoAudioEntity* entity, std::string_view entityText);

// The reply from the first occurrence of "panelVideoAudioEntity" to its end; empty when the
// reply has none (the handler then logs "cannotfound").
std::string_view VideoAudioEntityText(std::string_view reply);

// Runs the eleven readers in reply order on a parsed reply and the audio/video text of it.
void ReadPanelParams(PanelParams* params, const Json::Value& root,
                     std::string_view videoAudioText);

// Parses a reply text and reads it whole into a fresh *params. 0 on success; -1 when params is
// null or the text is not a JSON object (*params is then in its initial state).
int ReadPanelParamsReply(std::string_view reply, PanelParams* params);
