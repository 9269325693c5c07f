// The document's own JSON file (params get / params set FILE), and the prompt names taken from
// paths.
#include "parameters/panelparamsjson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "parameters/panelparamswriter.h"
#include "paramstestutil.h"

namespace {

using namespace paramstest;

TEST(PanelParamsJson, ReadingWhatWasWrittenGivesTheDocumentBack) {
    std::vector<std::pair<const char*, PanelParams>> docs;
    docs.emplace_back("full", FixtureDocument());
    docs.emplace_back("empty", PanelParams());
    PanelParams odd = FixtureDocument();
    // 0.1f and 1e-7f have no exact binary form, so the text needs enough digits (nine significant
    // ones do for a float) to read back as the same value. 3.4e38f lies just under the largest
    // float.
    odd.algoParams.threshold = FloatRange(0.1f, 1e-7f, 3.4e38f, -0.0f);  // every digit kept
    odd.algoParams.maskSwitch.present = false;  // absent items keep their fields too
    // The length 3 is passed because a string built from the bare literal would end at the zero
    // byte. Neither this zero nor the bytes that are not UTF-8 may be lost on the way through
    // JSON.
    odd.workModel.platform2key = {"\xff\xfe not UTF-8", std::string("a\0b", 3), true};
    SetVolumeFileName(&odd.videoAudio.audioVolumeFailTips.value, "\x81");  // half a character
    // This name and the range below have the largest sizes the reader takes: 128 bytes of name and
    // 256 entries are refused in a later test.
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
    // The search text stops before the quote inside the secret, so it would match whether or not
    // that quote was escaped.
    EXPECT_EQ(masked.find("s3cr"), std::string::npos);
    EXPECT_EQ(masked.find("d-secret"), std::string::npos);
    EXPECT_NE(masked.find("k7Qm2xV9"), std::string::npos);
    // A value that is not finite cannot be JSON: it is written as null and reads as 0.
    PanelParams p;
    // NaN is unequal to itself, so comparing back with p could not succeed; the check below names
    // the expected zeros and the kept presence flag instead.
    p.temperatureSetting.temperatureUpperLimit = {true, NAN, INFINITY};
    PanelParams back;
    ASSERT_EQ(PanelParamsFromJson(PanelParamsToJson(p), &back), 0);
    EXPECT_EQ(back.temperatureSetting.temperatureUpperLimit, (FloatItem{true, 0, 0}));
}

TEST(PanelParamsJson, FilesThatAreNotADocumentAreRefused) {
    // why is only a part of the expected message. Several numbers sit past a limit: 256 is one
    // more than a byte holds, 1e39 is above the largest float, and 2147483648 is one above the
    // largest 32-bit int, which is reported as not an integer rather than as out of range.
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
        // An item is set beforehand so that the comparison with an empty PanelParams shows a
        // refused read clearing its target, not leaving the old document or a half-read one.
        p.romSetting.networkAdbSwitch = Switch(1, 1);
        std::string why;
        EXPECT_EQ(PanelParamsFromJson(c.text, &p, &why), -1) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.text << " -> " << why;
        EXPECT_TRUE(SameDocument(p, PanelParams())) << c.text;
    }
    // The text starts with one entry and the loop adds 255, which makes 256. The closing ]}}}
    // added at the call ends the array, the item, the entity and the document.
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

// The device's document with no item present: what goes out when a file names none.
PanelParams NothingWritten(PanelParams p) {
    // p is a copy, so the caller's document stays as it was. Only the presence flag is cleared and
    // the other fields keep the device's values. The requires test skips items without a present
    // member; without it the assignment would not compile for them.
    VisitEntities(p, [](const char*, auto& entity) {
        VisitItems(entity, [](const char*, auto& item) {
            if constexpr (requires { item.present; }) item.present = false;
        });
    });
    return p;
}

// A file that gives some items sends those, laid over the device's document, and nothing else:
// the always-written scheduledRestartTime keeps the device's time.
TEST(PanelParamsPatch, WhatTheFileDoesNotGiveIsNotSent) {
    const PanelParams device = FixtureDocument();  // restarts at 03:15
    using Change = void (*)(PanelParams&, const PanelParams&);
    // change turns the device's document with nothing present into the expected result. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer.
    const struct {
        const char* name;
        std::string text;
        Change change;
    } cases[] = {
        {"one field of one item",
         R"({"panelAlgoParamsEntity":{"compareIntervalTime":{"present":true,"value":7}}})",
         [](PanelParams& p, const PanelParams& d) {
             // Copying the device's item brings back its presence flag, which NothingWritten
             // cleared; then the one field the file gives is laid over it.
             p.algoParams.compareIntervalTime = d.algoParams.compareIntervalTime;
             p.algoParams.compareIntervalTime.value = 7;
         }},
        {"one item whole, no presence flag: the device's stays",
         R"({"panelAlgoParamsEntity":{"compareIntervalTime":{"min":2,"max":9,"value":5,"defaultValue":5}}})",
         [](PanelParams& p, const PanelParams&) {
             p.algoParams.compareIntervalTime = Range(2, 9, 5, 5);
         }},
        {"the restart hour alone",
         R"({"panelRestartManagerEntity":{"scheduledRestartTime":{"hour":6}}})",
         [](PanelParams& p, const PanelParams&) {
             // The file gives no minute, so the device's 15 has to stay: 03:15 becomes 06:15.
             p.restartManager.scheduledRestartTime.hour = 6;
         }},
        {"an item marked absent",
         R"({"panelRomSettingEntity":{"networkAdbSwitch":{"present":false}}})",
         [](PanelParams&, const PanelParams&) {}},
        {"a text and a prompt's name",
         R"({"panelWorkModelEntity":{"platform2http":{"value":"http://x"}},)"
         R"("panelVideoAudioEntity":{"audioVolumeFailTips":{"value":{"fileName":"请重试"}}}})",
         [](PanelParams& p, const PanelParams& d) {
             p.workModel.platform2http = d.workModel.platform2http;
             p.workModel.platform2http.value = "http://x";
             p.videoAudio.audioVolumeFailTips = d.videoAudio.audioVolumeFailTips;
             // The file holds the name as UTF-8, but the document keeps prompt names in another
             // encoding, so the expected bytes are kGbkRetry and not the literal from the file.
             p.videoAudio.audioVolumeFailTips.value.fileName = kGbkRetry;
         }},
        {"an exported configuration holding one item (the device's layout)",
         R"({"netWorkMacAddress":"02:5A:4F:00:00:09","panelAlgoParamsEntity":)"
         R"({"compareIntervalTime":{"min":1,"max":10,"value":8,"defaultValue":4}}})",
         [](PanelParams& p, const PanelParams&) {
             // The MAC address beside the entity is accepted, and this layout alone does not make
             // the patch a whole document.
             p.algoParams.compareIntervalTime = Range(1, 10, 8, 4);
         }},
    };
    for (const auto& c : cases) {
        PanelParamsPatch patch;
        std::string why;
        ASSERT_EQ(ReadPanelParamsPatch(c.text, &patch, &why), 0) << c.name << ": " << why;
        EXPECT_FALSE(patch.whole) << c.name;
        // This holds for the item marked absent too: naming an item counts as giving something,
        // even though nothing of it is then present.
        EXPECT_FALSE(patch.empty) << c.name;
        PanelParams merged;
        ASSERT_EQ(ApplyPanelParamsPatch(device, patch, &merged, &why), 0) << c.name << why;
        PanelParams expected = NothingWritten(device);
        c.change(expected, device);
        EXPECT_TRUE(SameDocument(merged, expected)) << c.name;
        const std::string request = SetParamsRequestText({"u", "p", "ip", "mac"}, merged);
        EXPECT_EQ(request, SetParamsRequestText({"u", "p", "ip", "mac"}, expected)) << c.name;
        // The hour is 6 in that one case, so the device's 03:15 is looked for in the others. The
        // std::string makes this a comparison of text, not of pointers.
        if (std::string(c.name) != "the restart hour alone") {
            EXPECT_NE(request.find(R"("scheduledRestartTime":{"hour":3,"minute":15,)"),
                      std::string::npos)
                << request;
        }
    }

    // Whole documents of both layouts replace everything; nothing of the device is kept.
    for (const std::string& text : {PanelParamsToJson(FixtureDocument()), Fixture("reply.json")}) {
        PanelParamsPatch patch;
        ASSERT_EQ(ReadPanelParamsPatch(text, &patch), 0);
        EXPECT_TRUE(patch.whole);
        PanelParams merged;
        // The base is an empty document, so each value that matches the fixture must have come
        // from the patch.
        ASSERT_EQ(ApplyPanelParamsPatch(PanelParams(), patch, &merged), 0);
        EXPECT_TRUE(SameDocument(merged, FixtureDocument()));
    }

    // Nothing given, and files that are no document.
    for (const char* text : {"{}", R"({"panelAlgoParamsEntity":{}})"}) {
        PanelParamsPatch patch;
        ASSERT_EQ(ReadPanelParamsPatch(text, &patch), 0) << text;
        // Reading succeeds with 0 here, so a caller has to look at empty to learn that there is
        // nothing to send. An entity without items counts as nothing given.
        EXPECT_TRUE(patch.empty) << text;
    }
    PanelParamsPatch patch;
    std::string why;
    EXPECT_EQ(
        ReadPanelParamsPatch(
            R"({"panelAlgoParamsEntity":{"compareIntervalTime":{"present":true,"value":"x"}}})",
            &patch, &why),
        -1);
    // The whole message is compared here: entity, item, then the field and its fault. The next
    // refusal replaces this text rather than adding to it.
    EXPECT_EQ(why, "panelAlgoParamsEntity.compareIntervalTime: value is not an integer");
    EXPECT_EQ(ReadPanelParamsPatch("[1]", &patch, &why), -1);
    EXPECT_EQ(why, "not a JSON object");
}

TEST(PromptNames, TakenFromLinuxAndWindowsPaths) {
    // The last separator of either kind ends the directory, even when both are mixed. Only the
    // last extension is cut, so a.b.wav gives a.b, and a dot in a directory name does not count. A
    // path ending in a separator gives two empty names.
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
    // Without directory and extension the name has 140 bytes, over the limit of 127. The 100
    // single bytes leave room for 27, and a cut there would split a two-byte character, so 26 are
    // kept: 126 in all.
    AppendUploadedPrompt(&tips, "/home/op/" + std::string(100, 'x') + std::string(40, '\xc4') + ".wav", 3);
    ASSERT_EQ(tips.range.size(), 4u);
    EXPECT_EQ(tips.range[2], Volume(2, 1, "welcome"));
    EXPECT_EQ(tips.range[3].fileName.size(), 126u);  // 100 + 13 whole double-byte characters
}

TEST(CompareModes, CodesWithoutANameShowTheirNumber) {
    EXPECT_STREQ(CompareModeName(4), "人脸或刷卡模式");
    EXPECT_STREQ(CompareModeName(11), "人脸＋身份证访客模式");
    // 12 is the first code past the last name checked above and -1 lies below the first. Callers
    // of CompareModeName must expect null, while CompareModeLabel falls back to the number as
    // text.
    EXPECT_EQ(CompareModeName(12), nullptr);
    EXPECT_EQ(CompareModeName(-1), nullptr);
    EXPECT_EQ(CompareModeLabel(0), "人脸模式");
    EXPECT_EQ(CompareModeLabel(200), "200");
}

}  // namespace
