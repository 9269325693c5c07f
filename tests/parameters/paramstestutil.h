// Fixtures of the parameter tests: the reply file and code page 936 spellings of its prompts.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "parameters/panelparams.h"

namespace paramstest {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string and no error here.
inline std::string Fixture(const char* name) {
    std::ifstream in(std::string(ZO_PARAMS_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The prompts of reply.json as a Chinese Windows PC holds them.
inline const std::string kGbkRecognised = "\xca\xb6\xb1\xf0\xb3\xc9\xb9\xa6";  // 识别成功
inline const std::string kGbkWelcome = "\xbb\xb6\xd3\xad\xb9\xe2\xc1\xd9";     // 欢迎光临
inline const std::string kGbkFailed = "\xca\xb6\xb1\xf0\xca\xa7\xb0\xdc";      // 识别失败
// Three characters at two bytes each, so 6 bytes where the other prompts have 8.
inline const std::string kGbkRetry = "\xc7\xeb\xd6\xd8\xca\xd4";               // 请重试

// Index and type are narrowed to eight bits, so 256 would arrive as 0.
inline VolumeItem Volume(int index, int type, std::string name) {
    VolumeItem v;
    v.index = static_cast<std::uint8_t>(index);
    v.type = static_cast<std::uint8_t>(type);
    v.fileName = std::move(name);
    return v;
}

// The leading true marks the item as present. The value isn't limited to 0 and 1: the document
// below uses numbers up to 9.
inline SwitchItem Switch(int value, int defaultValue) {
    return {true, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(defaultValue)};
}
// The members are filled by position, with the presence flag last, unlike in Switch. Nothing
// checks the bounds, so 0 to 0 with a value of 9600 can be built.
inline RangeItem Range(int min, int max, int value, int defaultValue) {
    return {min, max, value, defaultValue, true};
}
inline FloatRangeItem FloatRange(float min, float max, float value, float defaultValue) {
    return {min, max, value, defaultValue, true};
}
// The current hour and minute come first, then the default ones: Clock(18, 5, 19, 6) is 18:05 with
// a default of 19:06.
inline ClockTime Clock(int h, int m, int dh, int dm) {
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m),
            static_cast<std::uint8_t>(dh), static_cast<std::uint8_t>(dm)};
}

// The document reply.json holds, field by field.
inline PanelParams FixtureDocument() {
    PanelParams p;
    AlgoParamsEntity& a = p.algoParams;
    // The five switches from here on use ten different numbers, so a reader that swaps two of
    // them, or a value with its default, gives an unequal document.
    a.liveStateSwitch = Switch(1, 0);
    a.maskSwitch = Switch(2, 3);
    a.noMaskForbidSwtich = Switch(4, 5);
    a.roiStateSwitch = Switch(6, 7);
    a.currentLiveLevel = Switch(8, 9);
    a.liveDetectionTime = {true, Clock(1, 2, 3, 4), Clock(21, 22, 23, 24)};
    a.compareIntervalTime = Range(1, 10, 3, 4);
    a.faceQualityScore = FloatRange(0.1f, 0.9f, 0.6f, 0.65f);
    a.faceDefinition = FloatRange(0.05f, 0.95f, 0.5f, 0.55f);
    a.threshold = FloatRange(0.0f, 1.0f, 0.75f, 0.8f);
    a.thresholdCard = FloatRange(0.2f, 0.99f, 0.7f, 0.71f);
    a.minFaceSize = Range(40, 400, 80, 81);
    a.maskThreshold = FloatRange(0.3f, 0.8f, 0.45f, 0.5f);
    a.roiWidth = Range(0, 800, 600, 601);
    // The negative minimum shows whether the sign survives reading and writing.
    a.roiHeight = Range(-5, 1280, 800, 802);

    WorkModelEntity& w = p.workModel;
    w.workModel = Switch(1, 0);
    w.accessPassageSwitch = Switch(0, 1);
    w.platform2key = {"k7Qm2xV9", "key0", true};
    // The quote and the backslash have to be escaped in JSON: the value itself is s3cr"et\x.
    w.platform2secret = {"s3cr\"et\\x", "d-secret", true};
    // Present with an empty default, which is not the same as an absent item.
    w.platform2tcp = {"192.168.1.200:9000", "", true};
    w.platform2http = {"http://192.168.1.200:8080/api/平台", "http://h", true};
    w.transportProtocol = {1, 0, {0, 1}, true};

    CompareModelEntity& c = p.compareModel;
    c.serverCompareSwitch = Switch(1, 0);
    c.multiPersonCompareSwitch = Switch(0, 1);
    c.qrcodeSwitch = Switch(1, 1);
    // The value is a code from the list, not a position in it: 4 stands second among 0, 4 and 11.
    c.compareModel = {4, 0, {0, 4, 11}, true};

    EntranceControlEntity& e = p.entranceControl;
    e.weigenSwitch = Switch(1, 0);
    e.weigenDirection = Switch(1, 1);
    e.weigenModel = Switch(2, 0);
    e.weigen26HidSwitch = Switch(0, 1);
    e.rs485Switch = Switch(1, 0);
    e.rs485DeviceModel = Switch(3, 0);
    // Both bounds are 0 although the value is 9600, as for a device that gives no range; the
    // entrance page refuses such a value on saving.
    e.rs485DeviceBaundRate = Range(0, 0, 9600, 115200);
    e.gpioSwitch = Switch(1, 1);
    e.gpioDeviceModel = Switch(2, 0);
    e.gpioActionTime = Range(1, 60, 5, 6);
    e.verficationAutoOpenDoorSwitch = Switch(1, 0);
    e.controlOpenDoorType = Switch(2, 0);
    e.inputIN0Setting = Switch(3, 0);
    e.inputIN1Setting = Switch(4, 0);
    e.openDoorElectricalLevel = Switch(1, 0);
    e.openDoorTimeout = Range(0, 255, 30, 31);
    e.currentElectricalLevel = Switch(1, 0);
    e.currentAlarmStatus = Switch(0, 1);
    e.removeAlarm = Switch(1, 0);
    e.doorStatusDetectSwitch = Switch(1, 1);
    e.icCardOutputOrder = Switch(1, 0);
    e.icCardNumStartOutput = Range(0, 0, 2, 0);
    e.icCardNumEndOutput = Range(0, 0, 8, 10);
    e.disassemSwitch = Switch(1, 0);

    VideoAudioEntity& v = p.videoAudio;
    v.audioVolumeValue = Range(0, 15, 8, 7);
    v.audioVolumeSwitch = Switch(1, 0);
    v.audioVolumeForbidThrough = Switch(0, 1);
    // Value, default, list and presence flag, in that order. The current prompt equals the second
    // list entry and the default the first.
    v.audioVolumeSuccessTips = {Volume(1, 0, kGbkWelcome),
                                Volume(0, 0, kGbkRecognised),
                                {Volume(0, 0, kGbkRecognised), Volume(1, 0, kGbkWelcome),
                                 Volume(2, 1, "welcome")},
                                true};
    // The indexes in this list are 0 and 2, so a prompt's index can't be used as its position:
    // index 2 stands at position 1.
    v.audioVolumeFailTips = {Volume(2, 0, kGbkRetry),
                             Volume(0, 0, kGbkFailed),
                             {Volume(0, 0, kGbkFailed), Volume(2, 0, kGbkRetry)},
                             true};
    v.videoIntercomSwitch = Switch(1, 0);
    v.videoIntercomrestoreDefault = Switch(0, 1);

    FlashLightEntity& f = p.flashLight;
    f.flashLightSwitch = Switch(1, 0);
    f.flashLightBrightness = Range(0, 100, 60, 50);
    f.flashLightSleepSwitch = Switch(0, 1);
    f.flashLightSleepBrightness = Range(1, 99, 10, 11);
    // The period runs from 18:05 to 06:30 and so crosses midnight.
    f.flashLightOpenPeriod = {true, Clock(18, 5, 19, 6), Clock(6, 30, 7, 31)};

    p.privacySetting.showPersonName = Switch(1, 0);
    p.privacySetting.showPassPicture = Switch(0, 1);

    TemperatureSettingEntity& t = p.temperatureSetting;
    t.temperatureMode = Switch(2, 0);
    t.temperatureForbidSwitch = Switch(1, 0);
    t.temperatureUpperLimit = {true, 37.3f, 37.5f};
    t.temperatureLowerLimit = {true, 35.0f, 34.5f};
    t.temperatureCompensation = FloatRange(-2.0f, 2.0f, 0.25f, -0.5f);
    t.temperatureInterval = Switch(3, 5);

    p.restartManager.scheduledRestartSwitch = Switch(1, 0);
    // This time is a bare clock without a presence flag of its own.
    p.restartManager.scheduledRestartTime = Clock(3, 15, 4, 45);
    p.sleepManager.sleepWakeUpMode = Switch(1, 0);
    p.sleepManager.sleepTime = Range(10, 3600, 60, 120);
    p.romSetting.networkAdbSwitch = Switch(1, 0);
    return p;
}

}  // namespace paramstest

#include <gtest/gtest.h>

#include <tuple>

#include "parameters/panelparamsjson.h"

namespace paramstest {

// Compares entity by entity, naming each that differs; shows both documents once.
inline ::testing::AssertionResult SameDocument(const PanelParams& actual,
                                               const PanelParams& expected) {
    std::string differ;
    // The lambda is generic because each entity has a type of its own, and it needs no more than
    // their operator==.
    const auto check = [&](const char* key, const auto& a, const auto& e) {
        if (!(a == e)) differ += std::string(differ.empty() ? "" : ", ") + key;
    };
    // An entity added to PanelParams needs its own line here, or a difference in it passes
    // unnoticed.
    check(kAlgoParamsKey, actual.algoParams, expected.algoParams);
    check(kWorkModelKey, actual.workModel, expected.workModel);
    check(kCompareModelKey, actual.compareModel, expected.compareModel);
    check(kEntranceControlKey, actual.entranceControl, expected.entranceControl);
    check(kVideoAudioKey, actual.videoAudio, expected.videoAudio);
    check(kFlashLightKey, actual.flashLight, expected.flashLight);
    check(kPrivacySettingKey, actual.privacySetting, expected.privacySetting);
    check(kTemperatureSettingKey, actual.temperatureSetting, expected.temperatureSetting);
    check(kRestartManagerKey, actual.restartManager, expected.restartManager);
    check(kSleepManagerKey, actual.sleepManager, expected.sleepManager);
    check(kRomSettingKey, actual.romSetting, expected.romSetting);
    if (differ.empty()) return ::testing::AssertionSuccess();
    // Both documents are turned into JSON on a mismatch and not before.
    return ::testing::AssertionFailure() << "entities that differ: " << differ << "\nactual:\n"
                                         << PanelParamsToJson(actual) << "expected:\n"
                                         << PanelParamsToJson(expected);
}

}  // namespace paramstest
