// The set-parameters request (command 9, deviceRequestParams 1): the identity members, then the
// eleven entities in reply order, each opened by "restoreDefault" and holding its present items
// in the device's write order. Integers as "%d", decimals as "%.2f" (always with a point, in
// any locale; a value that is not finite goes out as 0.00), texts JSON-escaped.
#pragma once

#include <cstddef>
#include <string>

#include "link/datagram.h"
#include "parameters/panelparams.h"
#include "parameters/parameterrequest.h"

// Each appends the entity's body to *out: its members and the closing "}" of the entity object
// (the caller wrote the key piece with the opening brace). Returns the bytes appended.
std::size_t FormatAlgoParams(const AlgoParamsEntity& entity, std::string* out);
std::size_t FormatWorkModel(const WorkModelEntity& entity, std::string* out,
                            SecretForm form = SecretForm::Clear);
std::size_t FormatCompareModel(const CompareModelEntity& entity, std::string* out);
std::size_t FormatEntranceControl(const EntranceControlEntity& entity, std::string* out);
std::size_t FormatVideoAudio(const VideoAudioEntity& entity, std::string* out);
std::size_t FormatFlashLight(const FlashLightEntity& entity, std::string* out);
std::size_t FormatPrivacySetting(const PrivacySettingEntity& entity, std::string* out);
std::size_t FormatTemperatureSetting(const TemperatureSettingEntity& entity, std::string* out);
std::size_t FormatRestartManager(const RestartManagerEntity& entity, std::string* out);
std::size_t FormatSleepManager(const SleepManagerEntity& entity, std::string* out);
std::size_t FormatRomSetting(const RomSettingEntity& entity, std::string* out);

// The whole request text (no header). Use SecretForm::Masked for anything that is logged.
std::string SetParamsRequestText(const ParameterRequestIdentity& identity,
                                 const PanelParams& params, SecretForm form = SecretForm::Clear);

// The request behind the command-9 header in `buffer` (cleared first). 0 when the datagram is
// ready to send; -1 for a null buffer or a document that does not fit: then the buffer is empty
// and nothing of it may be sent.
int BuildSetParamsRequest(SockBuffer* buffer, const ParameterRequestIdentity& identity,
                          const PanelParams& params);
