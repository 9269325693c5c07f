// The document's own JSON file (params get / params set FILE), and the prompt names taken from
// paths.
#include "parameters/panelparamsjson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "paramstestutil.h"

namespace {

using namespace paramstest;

TEST(PanelParamsJson, ReadingWhatWasWrittenGivesTheDocumentBack) {
    std::vector<std::pair<const char*, PanelParams>> docs;
    docs.emplace_back("full", FixtureDocument());
    docs.emplace_back("empty", PanelParams());
    PanelParams odd = FixtureDocument();
    odd.algoParams.threshold = FloatRange(0.1f, 1e-7f, 3.4e38f, -0.0f);  // every digit kept
    odd.algoParams.maskSwitch.present = false;  // absent items keep their fields too
    odd.workModel.platform2key = {"\xff\xfe not UTF-8", std::string("a\0b", 3), true};
    SetVolumeFileName(&odd.videoAudio.audioVolumeFailTips.value, "\x81");  // half a character
    odd.videoAudio.audioVolumeFailTips.range.push_back(Volume(7, 1, std::string(127, 'z')));
    odd.compareModel.compareModel.range.assign(255, 11);
    docs.emplace_back("odd", odd);
    for (const auto& [what, doc] : docs) {
        PanelParams back;
        std::string why;
        ASSERT_EQ(PanelParamsFromJson(PanelParamsToJson(doc), &back, &why), 0) << what << why;
        EXPECT_TRUE(SameDocument(back, doc)) << what;
    }
}

TEST(PanelParamsJson, ReadableTextAndMaskedSecret) {
    const std::string json = PanelParamsToJson(FixtureDocument());
    EXPECT_NE(json.find("\"fileName\" : \"欢迎光临\""), std::string::npos) << json;
    EXPECT_NE(json.find("s3cr\\\"et"), std::string::npos);
    const std::string masked = PanelParamsToJson(FixtureDocument(), SecretForm::Masked);
    EXPECT_EQ(masked.find("s3cr"), std::string::npos);
    EXPECT_EQ(masked.find("d-secret"), std::string::npos);
    EXPECT_NE(masked.find("k7Qm2xV9"), std::string::npos);
    // A value that is not finite cannot be JSON: it is written as null and reads as 0.
    PanelParams p;
    p.temperatureSetting.temperatureUpperLimit = {true, NAN, INFINITY};
    PanelParams back;
    ASSERT_EQ(PanelParamsFromJson(PanelParamsToJson(p), &back), 0);
    EXPECT_EQ(back.temperatureSetting.temperatureUpperLimit, (FloatItem{true, 0, 0}));
}

TEST(PanelParamsJson, FilesThatAreNotADocumentAreRefused) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"[]", "not a JSON object"},
        {R"({"panelFooEntity":{}})", "unknown entity panelFooEntity"},
        {R"({"panelRomSettingEntity":[]})", "panelRomSettingEntity: is not an object"},
        {R"({"panelRomSettingEntity":{"networkAdbSwich":{}}})", "unknown item networkAdbSwich"},
        {R"({"panelRomSettingEntity":{"networkAdbSwitch":{"valu":1}}})", "unknown field valu"},
        {R"({"panelRomSettingEntity":{"networkAdbSwitch":{"value":256}}})", "value is out of range"},
        {R"({"panelRomSettingEntity":{"networkAdbSwitch":{"value":"1"}}})", "value is not an integer"},
        {R"({"panelRomSettingEntity":{"networkAdbSwitch":{"value":1.5}}})", "value is not an integer"},
        {R"({"panelRomSettingEntity":{"networkAdbSwitch":{"present":1}}})", "present is not true or false"},
        {R"({"panelSleepManagerEntity":{"sleepTime":{"max":2147483648}}})", "max is not an integer"},
        {R"({"panelTemperatureSettingEntity":{"temperatureUpperLimit":{"value":1e39}}})", "value is out of range"},
        {R"({"panelWorkModelEntity":{"platform2key":{"value":{"hex":"4"}}}})", "odd hex text"},
        {R"({"panelWorkModelEntity":{"transportProtocol":{"range":[1,"2"]}}})", "range entry is not an integer"},
        {R"({"panelVideoAudioEntity":{"audioVolumeFailTips":{"value":{"fileName":"😀"}}}})", "lacks"},
    };
    for (const auto& c : cases) {
        PanelParams p;
        p.romSetting.networkAdbSwitch = Switch(1, 1);
        std::string why;
        EXPECT_EQ(PanelParamsFromJson(c.text, &p, &why), -1) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
        EXPECT_TRUE(SameDocument(p, PanelParams())) << c.text;
    }
    std::string tooMany = R"({"panelCompareModelEntity":{"compareModel":{"range":[0)";
    for (int i = 0; i < 255; ++i) tooMany += ",1";
    std::string why;
    PanelParams p;
    EXPECT_EQ(PanelParamsFromJson(tooMany + "]}}}", &p, &why), -1);
    EXPECT_NE(why.find("more than 255"), std::string::npos) << why;
    EXPECT_EQ(PanelParamsFromJson(R"({"panelVideoAudioEntity":{"audioVolumeFailTips":{"value":{"fileName":")" +
                                      std::string(128, 'x') + "\"}}}}",
                                  &p, &why),
              -1);
    EXPECT_NE(why.find("longer than 127"), std::string::npos) << why;
}

TEST(PromptNames, TakenFromLinuxAndWindowsPaths) {
    const struct {
        const char* path;
        const char* file;
        const char* prompt;
    } cases[] = {
        {"/home/op/sounds/welcome.mp3", "welcome.mp3", "welcome"},
        {"C:\\sounds\\welcome.mp3", "welcome.mp3", "welcome"},
        {"/mnt/c\\mixed/a.b.wav", "a.b.wav", "a.b"},
        {"/tmp/x.mp3.d/noext", "noext", "noext"},
        {"bare.wav", "bare.wav", "bare"},
        {"/ends/with/", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameOfPath(c.path), c.file) << c.path;
        EXPECT_EQ(PromptNameOfPath(c.path), c.prompt) << c.path;
    }
    TipsItem tips;
    tips.range = {Volume(0, 0, "a"), Volume(1, 0, "b")};
    AppendUploadedPrompt(&tips, "/home/op/welcome.mp3", 2);
    AppendUploadedPrompt(&tips, "/home/op/" + std::string(100, 'x') + std::string(40, '\xc4') + ".wav", 3);
    ASSERT_EQ(tips.range.size(), 4u);
    EXPECT_EQ(tips.range[2], Volume(2, 1, "welcome"));
    EXPECT_EQ(tips.range[3].fileName.size(), 126u);  // 100 + 13 whole double-byte characters
}

TEST(CompareModes, CodesWithoutANameShowTheirNumber) {
    EXPECT_STREQ(CompareModeName(4), "人脸或刷卡模式");
    EXPECT_STREQ(CompareModeName(11), "人脸＋身份证访客模式");
    EXPECT_EQ(CompareModeName(12), nullptr);
    EXPECT_EQ(CompareModeName(-1), nullptr);
    EXPECT_EQ(CompareModeLabel(0), "人脸模式");
    EXPECT_EQ(CompareModeLabel(200), "200");
}

}  // namespace
