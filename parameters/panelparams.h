// The parameter document of one panel: the item kinds, the eleven entity records and PanelParams
// that holds them. Plain values, no Qt; filled by panelparamsreader, written by panelparamswriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Every item kind but ClockTime carries `present`: true when the device's reply held the item.
// Only present items are written back. A new item has every number 0, every text and list empty.

struct SwitchItem {
    bool present = false;
    std::uint8_t value = 0;
    std::uint8_t defaultValue = 0;
    bool operator==(const SwitchItem&) const = default;
};

struct RangeItem {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t value = 0;
    std::int32_t defaultValue = 0;
    bool present = false;
    bool operator==(const RangeItem&) const = default;
};

struct FloatRangeItem {
    float min = 0;
    float max = 0;
    float value = 0;
    float defaultValue = 0;
    bool present = false;
    bool operator==(const FloatRangeItem&) const = default;
};

struct FloatItem {
    bool present = false;
    float value = 0;
    float defaultValue = 0;
    bool operator==(const FloatItem&) const = default;
};

// Texts as the device sent them (UTF-8 from a well-behaved device).
struct TextItem {
    std::string value;
    std::string defaultValue;
    bool present = false;
    bool operator==(const TextItem&) const = default;
};

// The allowed values of a choice: at most kMaxChoiceRange entries.
inline constexpr std::size_t kMaxChoiceRange = 255;

struct ChoiceItem {
    std::uint8_t value = 0;
    std::uint8_t defaultValue = 0;
    std::vector<std::uint8_t> range;
    bool present = false;
    bool operator==(const ChoiceItem&) const = default;
};

struct ClockTime {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t defaultHour = 0;
    std::uint8_t defaultMinute = 0;
    bool operator==(const ClockTime&) const = default;
};

struct TimeRangeItem {
    bool present = false;
    ClockTime start;
    ClockTime end;
    bool operator==(const TimeRangeItem&) const = default;
};

// A prompt file name holds at most this many bytes of code page 936 text (the device's 128-byte
// field with its terminator).
inline constexpr std::size_t kMaxVolumeFileName = 127;

// One prompt audio entry. fileName is code page 936 text, at most kMaxVolumeFileName bytes: set
// it through SetVolumeFileName so the bound holds.
struct VolumeItem {
    std::uint8_t index = 0;
    std::uint8_t type = 0;
    std::string fileName;
    bool operator==(const VolumeItem&) const = default;
};

struct TipsItem {
    VolumeItem value;
    VolumeItem defaultValue;
    std::vector<VolumeItem> range;
    bool present = false;
    bool operator==(const TipsItem&) const = default;
};

// ---- the eleven entities, items in reading order ----

struct AlgoParamsEntity {
    SwitchItem liveStateSwitch;
    SwitchItem maskSwitch;
    SwitchItem noMaskForbidSwtich;
    SwitchItem roiStateSwitch;
    SwitchItem currentLiveLevel;
    TimeRangeItem liveDetectionTime;
    RangeItem compareIntervalTime;
    FloatRangeItem faceQualityScore;
    FloatRangeItem faceDefinition;
    FloatRangeItem threshold;
    FloatRangeItem thresholdCard;
    RangeItem minFaceSize;
    FloatRangeItem maskThreshold;
    RangeItem roiWidth;
    RangeItem roiHeight;
    bool operator==(const AlgoParamsEntity&) const = default;
};

struct WorkModelEntity {
    SwitchItem workModel;
    SwitchItem accessPassageSwitch;
    TextItem platform2key;
    TextItem platform2secret;  // a secret: see MaskedPanelParamsJson and the writer's masking
    TextItem platform2tcp;
    TextItem platform2http;
    ChoiceItem transportProtocol;
    bool operator==(const WorkModelEntity&) const = default;
};

struct CompareModelEntity {
    SwitchItem serverCompareSwitch;
    SwitchItem multiPersonCompareSwitch;
    SwitchItem qrcodeSwitch;
    ChoiceItem compareModel;
    bool operator==(const CompareModelEntity&) const = default;
};

struct EntranceControlEntity {
    SwitchItem weigenSwitch;
    SwitchItem weigenDirection;
    SwitchItem weigenModel;
    SwitchItem weigen26HidSwitch;
    SwitchItem rs485Switch;
    SwitchItem rs485DeviceModel;
    RangeItem rs485DeviceBaundRate;
    SwitchItem gpioSwitch;
    SwitchItem gpioDeviceModel;
    RangeItem gpioActionTime;
    SwitchItem verficationAutoOpenDoorSwitch;
    SwitchItem controlOpenDoorType;
    SwitchItem inputIN0Setting;
    SwitchItem inputIN1Setting;
    SwitchItem openDoorElectricalLevel;
    RangeItem openDoorTimeout;
    SwitchItem currentElectricalLevel;
    SwitchItem currentAlarmStatus;
    SwitchItem removeAlarm;
    SwitchItem doorStatusDetectSwitch;
    SwitchItem icCardOutputOrder;
    RangeItem icCardNumStartOutput;
    RangeItem icCardNumEndOutput;
    SwitchItem disassemSwitch;
    bool operator==(const EntranceControlEntity&) const = default;
};

struct VideoAudioEntity {
    RangeItem audioVolumeValue;
    SwitchItem audioVolumeSwitch;
    SwitchItem audioVolumeForbidThrough;
    TipsItem audioVolumeSuccessTips;
    TipsItem audioVolumeFailTips;
    SwitchItem videoIntercomSwitch;
    SwitchItem videoIntercomrestoreDefault;
    bool operator==(const VideoAudioEntity&) const = default;
};

struct FlashLightEntity {
    SwitchItem flashLightSwitch;
    RangeItem flashLightBrightness;
    SwitchItem flashLightSleepSwitch;
    RangeItem flashLightSleepBrightness;
    TimeRangeItem flashLightOpenPeriod;
    bool operator==(const FlashLightEntity&) const = default;
};

struct PrivacySettingEntity {
    SwitchItem showPersonName;
    SwitchItem showPassPicture;
    bool operator==(const PrivacySettingEntity&) const = default;
};

struct TemperatureSettingEntity {
    SwitchItem temperatureMode;
    SwitchItem temperatureForbidSwitch;
    FloatItem temperatureUpperLimit;
    FloatItem temperatureLowerLimit;
    FloatRangeItem temperatureCompensation;
    SwitchItem temperatureInterval;  // seconds, held in 8 bits
    bool operator==(const TemperatureSettingEntity&) const = default;
};

struct RestartManagerEntity {
    SwitchItem scheduledRestartSwitch;
    ClockTime scheduledRestartTime;  // no presence flag: always written back
    bool operator==(const RestartManagerEntity&) const = default;
};

struct SleepManagerEntity {
    SwitchItem sleepWakeUpMode;
    RangeItem sleepTime;
    bool operator==(const SleepManagerEntity&) const = default;
};

struct RomSettingEntity {
    SwitchItem networkAdbSwitch;
    bool operator==(const RomSettingEntity&) const = default;
};

// One device's whole parameter set, the entities in reply order.
struct PanelParams {
    AlgoParamsEntity algoParams;
    WorkModelEntity workModel;
    CompareModelEntity compareModel;
    EntranceControlEntity entranceControl;
    VideoAudioEntity videoAudio;
    FlashLightEntity flashLight;
    PrivacySettingEntity privacySetting;
    TemperatureSettingEntity temperatureSetting;
    RestartManagerEntity restartManager;
    SleepManagerEntity sleepManager;
    RomSettingEntity romSetting;
    bool operator==(const PanelParams&) const = default;
};

// Reply keys of the entities, in reply order.
inline constexpr const char* kAlgoParamsKey = "panelAlgoParamsEntity";
inline constexpr const char* kWorkModelKey = "panelWorkModelEntity";
inline constexpr const char* kCompareModelKey = "panelCompareModelEntity";
inline constexpr const char* kEntranceControlKey = "panelEntranceControlEntity";
inline constexpr const char* kVideoAudioKey = "panelVideoAudioEntity";
inline constexpr const char* kFlashLightKey = "panelFlashLightEntity";
inline constexpr const char* kPrivacySettingKey = "panelPrivacySettingEntity";
inline constexpr const char* kTemperatureSettingKey = "panelTemperatureSettingEntity";
inline constexpr const char* kRestartManagerKey = "panelRestartManagerEntity";
inline constexpr const char* kSleepManagerKey = "panelSleepManagerEntity";
inline constexpr const char* kRomSettingKey = "panelRomSettingEntity";

// Calls visit(key, item) for every item of the entity in reading order (ClockTime included).
// Works on const and non-const entities; the readers, the document JSON and tests share it.
template <typename E, typename V>
void VisitItems(E& e, V&& visit) {
    using T = std::remove_const_t<E>;
    if constexpr (std::is_same_v<T, AlgoParamsEntity>) {
        visit("liveStateSwitch", e.liveStateSwitch);
        visit("maskSwitch", e.maskSwitch);
        visit("noMaskForbidSwtich", e.noMaskForbidSwtich);
        visit("roiStateSwitch", e.roiStateSwitch);
        visit("currentLiveLevel", e.currentLiveLevel);
        visit("liveDetectionTime", e.liveDetectionTime);
        visit("compareIntervalTime", e.compareIntervalTime);
        visit("faceQualityScore", e.faceQualityScore);
        visit("faceDefinition", e.faceDefinition);
        visit("threshold", e.threshold);
        visit("thresholdCard", e.thresholdCard);
        visit("minFaceSize", e.minFaceSize);
        visit("maskThreshold", e.maskThreshold);
        visit("roiWidth", e.roiWidth);
        visit("roiHeight", e.roiHeight);
    } else if constexpr (std::is_same_v<T, WorkModelEntity>) {
        visit("workModel", e.workModel);
        visit("accessPassageSwitch", e.accessPassageSwitch);
        visit("platform2key", e.platform2key);
        visit("platform2secret", e.platform2secret);
        visit("platform2tcp", e.platform2tcp);
        visit("platform2http", e.platform2http);
        visit("transportProtocol", e.transportProtocol);
    } else if constexpr (std::is_same_v<T, CompareModelEntity>) {
        visit("serverCompareSwitch", e.serverCompareSwitch);
        visit("multiPersonCompareSwitch", e.multiPersonCompareSwitch);
        visit("qrcodeSwitch", e.qrcodeSwitch);
        visit("compareModel", e.compareModel);
    } else if constexpr (std::is_same_v<T, EntranceControlEntity>) {
        visit("weigenSwitch", e.weigenSwitch);
        visit("weigenDirection", e.weigenDirection);
        visit("weigenModel", e.weigenModel);
        visit("weigen26HidSwitch", e.weigen26HidSwitch);
        visit("rs485Switch", e.rs485Switch);
        visit("rs485DeviceModel", e.rs485DeviceModel);
        visit("rs485DeviceBaundRate", e.rs485DeviceBaundRate);
        visit("gpioSwitch", e.gpioSwitch);
        visit("gpioDeviceModel", e.gpioDeviceModel);
        visit("gpioActionTime", e.gpioActionTime);
        visit("verficationAutoOpenDoorSwitch", e.verficationAutoOpenDoorSwitch);
        visit("controlOpenDoorType", e.controlOpenDoorType);
        visit("inputIN0Setting", e.inputIN0Setting);
        visit("inputIN1Setting", e.inputIN1Setting);
        visit("openDoorElectricalLevel", e.openDoorElectricalLevel);
        visit("openDoorTimeout", e.openDoorTimeout);
        visit("currentElectricalLevel", e.currentElectricalLevel);
        visit("currentAlarmStatus", e.currentAlarmStatus);
        visit("removeAlarm", e.removeAlarm);
        visit("doorStatusDetectSwitch", e.doorStatusDetectSwitch);
        visit("icCardOutputOrder", e.icCardOutputOrder);
        visit("icCardNumStartOutput", e.icCardNumStartOutput);
        visit("icCardNumEndOutput", e.icCardNumEndOutput);
        visit("disassemSwitch", e.disassemSwitch);
    } else if constexpr (std::is_same_v<T, VideoAudioEntity>) {
        visit("audioVolumeValue", e.audioVolumeValue);
        visit("audioVolumeSwitch", e.audioVolumeSwitch);
        visit("audioVolumeForbidThrough", e.audioVolumeForbidThrough);
        visit("audioVolumeSuccessTips", e.audioVolumeSuccessTips);
        visit("audioVolumeFailTips", e.audioVolumeFailTips);
        visit("videoIntercomSwitch", e.videoIntercomSwitch);
        visit("videoIntercomrestoreDefault", e.videoIntercomrestoreDefault);
    } else if constexpr (std::is_same_v<T, FlashLightEntity>) {
        visit("flashLightSwitch", e.flashLightSwitch);
        visit("flashLightBrightness", e.flashLightBrightness);
        visit("flashLightSleepSwitch", e.flashLightSleepSwitch);
        visit("flashLightSleepBrightness", e.flashLightSleepBrightness);
        visit("flashLightOpenPeriod", e.flashLightOpenPeriod);
    } else if constexpr (std::is_same_v<T, PrivacySettingEntity>) {
        visit("showPersonName", e.showPersonName);
        visit("showPassPicture", e.showPassPicture);
    } else if constexpr (std::is_same_v<T, TemperatureSettingEntity>) {
        visit("temperatureMode", e.temperatureMode);
        visit("temperatureForbidSwitch", e.temperatureForbidSwitch);
        visit("temperatureUpperLimit", e.temperatureUpperLimit);
        visit("temperatureLowerLimit", e.temperatureLowerLimit);
        visit("temperatureCompensation", e.temperatureCompensation);
        visit("temperatureInterval", e.temperatureInterval);
    } else if constexpr (std::is_same_v<T, RestartManagerEntity>) {
        visit("scheduledRestartSwitch", e.scheduledRestartSwitch);
        visit("scheduledRestartTime", e.scheduledRestartTime);
    } else if constexpr (std::is_same_v<T, SleepManagerEntity>) {
        visit("sleepWakeUpMode", e.sleepWakeUpMode);
        visit("sleepTime", e.sleepTime);
    } else if constexpr (std::is_same_v<T, RomSettingEntity>) {
        visit("networkAdbSwitch", e.networkAdbSwitch);
    } else {
        static_assert(sizeof(T) == 0, "not an entity of PanelParams");
    }
}

// Calls visit(key, entity) for the eleven entities in reply order.
template <typename P, typename V>
void VisitEntities(P& p, V&& visit) {
    visit(kAlgoParamsKey, p.algoParams);
    visit(kWorkModelKey, p.workModel);
    visit(kCompareModelKey, p.compareModel);
    visit(kEntranceControlKey, p.entranceControl);
    visit(kVideoAudioKey, p.videoAudio);
    visit(kFlashLightKey, p.flashLight);
    visit(kPrivacySettingKey, p.privacySetting);
    visit(kTemperatureSettingKey, p.temperatureSetting);
    visit(kRestartManagerKey, p.restartManager);
    visit(kSleepManagerKey, p.sleepManager);
    visit(kRomSettingKey, p.romSetting);
}

// Clear for the wire and for files the operator asked for; Masked for log lines: the password
// and platform2secret (value and default) become kSecretMask when they are not empty.
enum class SecretForm { Clear, Masked };
inline constexpr const char* kSecretMask = "******";

// ---- prompt names ----

// Stores at most kMaxVolumeFileName bytes of code page 936 text, cut before a character that
// would not fit whole (a double-byte character is never split).
void SetVolumeFileName(VolumeItem* item, std::string_view cp936Name);
// The longest prefix of cp936 text within `limit` bytes that ends on a character boundary.
std::size_t Cp936PrefixLength(std::string_view cp936, std::size_t limit);

// The file name of a path: what follows its last "/" or "\" (the whole path when it has none).
// Paths from Linux and from Windows alike never reach a device whole.
std::string_view FileNameOfPath(std::string_view path);
// The prompt's name for the device: the file name without its extension (up to its last dot).
std::string_view PromptNameOfPath(std::string_view path);
// Appends the entry an uploaded prompt file gets: type 1, index `listCount` (the entries the
// list shows), the prompt name of `cp936Path`, cut to the field's bound.
void AppendUploadedPrompt(TipsItem* tips, std::string_view cp936Path, int listCount);

// ---- compare modes ----

inline constexpr int kCompareModeCount = 12;
// The UTF-8 name of a compare-mode code, or nullptr for a code without one (12 and above,
// negative codes).
const char* CompareModeName(int code);
// What a list shows for a code: its name, or the code's decimal text when it has none.
std::string CompareModeLabel(int code);
