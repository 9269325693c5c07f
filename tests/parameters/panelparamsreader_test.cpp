// Readers of the parameters reply: a real-shaped reply field by field, malformed items, and the
// text search of the audio/video entity.
#include "parameters/panelparamsreader.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <string>

#include "paramstestutil.h"

namespace {

using namespace paramstest;

// EXPECT_EQ rather than ASSERT_EQ, because a function that returns a value can't use the fatal
// form. After a failed read the test therefore goes on with whatever p holds, and the reply is
// printed with the failure.
PanelParams Read(const std::string& reply) {
    PanelParams p;
    EXPECT_EQ(ReadPanelParamsReply(reply, &p), 0) << reply;
    return p;
}

TEST(PanelParamsReader, RealShapedReplyFillsEveryField) {
    EXPECT_TRUE(SameDocument(Read(Fixture("reply.json")), FixtureDocument()));
}

// The switch set before the loop shows that a refused reply resets the caller's document to the
// initial one instead of leaving old values in it. The texts are an empty one, an array, an object
// cut short and a bare string. A null document is refused with -1 as well, even for a reply that
// would parse.
TEST(PanelParamsReader, NotAnObjectLeavesTheInitialDocument) {
    PanelParams p;
    p.romSetting.networkAdbSwitch = Switch(1, 1);
    for (const char* text : {"", "[1,2]", "{\"a\":", "\"panelVideoAudioEntity\""}) {
        EXPECT_EQ(ReadPanelParamsReply(text, &p), -1) << text;
        EXPECT_TRUE(SameDocument(p, PanelParams())) << text;
    }
    EXPECT_EQ(ReadPanelParamsReply("{}", nullptr), -1);
}

// One reply and the document it should give. A row whose expect is null stands for a reply that
// must be refused with -1 and leave the initial document.
struct MalformedCase {
    const char* what;
    std::string reply;
    std::function<void(PanelParams&)> expect;  // applied to an initial document
};

// Puts body in unquoted and unchecked, so a row can pass an object, an array or 5000 nested
// brackets as the entity.
std::string Entity(const char* key, const std::string& body) {
    return std::string("{\"") + key + "\":" + body + "}";
}

TEST(PanelParamsReader, MalformedItemsLeaveTheStateTheyCan) {
    // The brackets balance, so it is the depth and not a syntax error that makes this reply fail.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    // Builds [0,1,...,299], which is 300 entries; the last number is followed by the closing
    // bracket instead of a comma.
    std::string longRange = "[";
    for (int i = 0; i < 300; ++i) longRange += std::to_string(i) + (i < 299 ? "," : "]");
    // Each lambda sets just the fields that should differ from an initial document. Since the
    // whole document is compared, a reader that touches some other field fails the row too.
    const MalformedCase cases[] = {
        {"quoted value, bare default",
         Entity(kEntranceControlKey, R"({"weigenSwitch":{"value":"1","defaultValue":0}})"),
         [](PanelParams& p) { p.entranceControl.weigenSwitch = Switch(1, 0); }},
        {"booleans, arrays and objects read as 0",
         Entity(kEntranceControlKey,
                R"({"weigenSwitch":{"value":true,"defaultValue":[7]},"gpioSwitch":{"value":{"a":1}}})"),
         [](PanelParams& p) {
             // An item that is an object counts as read even when its members hold no usable
             // number: true, [7] and {"a":1} give 0, and so does the default that gpioSwitch
             // lacks.
             p.entranceControl.weigenSwitch = Switch(0, 0);
             p.entranceControl.gpioSwitch = Switch(0, 0);
         }},
        {"item that is not an object stays absent",
         Entity(kEntranceControlKey, R"({"weigenSwitch":1,"rs485Switch":"1","gpioSwitch":null})"),
         [](PanelParams&) {}},
        {"entity that is not an object is not read",
         R"({"panelRomSettingEntity":[{"networkAdbSwitch":{"value":1}}],"panelPrivacySettingEntity":"x"})",
         [](PanelParams&) {}},
        {"8-bit fields keep their low 8 bits",
         Entity(kPrivacySettingKey,
                R"({"showPersonName":{"value":257,"defaultValue":-1},"showPassPicture":{"value":"300"}})"),
         [](PanelParams& p) {
             // 257 is 256 + 1 and keeps 1, and -1 becomes 255. The quoted "300" below goes the
             // same way, 300 - 256 = 44, and its missing default is 0.
             p.privacySetting.showPersonName = Switch(1, 255);
             p.privacySetting.showPassPicture = Switch(44, 0);
         }},
        {"leading number of a text, 0 for none",
         Entity(kSleepManagerKey, R"({"sleepTime":{"value":" 30s","min":"abc","max":"+7","defaultValue":1.9}})"),
         [](PanelParams& p) { p.sleepManager.sleepTime = Range(0, 7, 30, 1); }},
        {"missing members read as 0",
         Entity(kSleepManagerKey, R"({"sleepTime":{"value":30}})"),
         [](PanelParams& p) { p.sleepManager.sleepTime = Range(0, 0, 30, 0); }},
        {"32-bit fields clamp",
         Entity(kSleepManagerKey,
                R"({"sleepTime":{"min":-99999999999,"max":"99999999999999999999999","value":2147483647}})"),
         [](PanelParams& p) { p.sleepManager.sleepTime = Range(INT32_MIN, INT32_MAX, INT32_MAX, 0); }},
        {"floats: texts, not finite and beyond float read as 0",
         Entity(kTemperatureSettingKey,
                R"({"temperatureUpperLimit":{"value":"37.5abc","defaultValue":"nan"},"temperatureLowerLimit":{"value":1e39,"defaultValue":"-inf"},"temperatureCompensation":{"min":"-2","max":" +0x1p1","value":"1e-60","defaultValue":"x"}})"),
         [](PanelParams& p) {
             p.temperatureSetting.temperatureUpperLimit = {true, 37.5f, 0};
             p.temperatureSetting.temperatureLowerLimit = {true, 0, 0};
             // " +0x1p1" is a hexadecimal float after a space and a sign, 1 times 2 to the power
             // 1, so max is 2. "1e-60" is too small for a float and gives 0.
             p.temperatureSetting.temperatureCompensation = FloatRange(-2, 2, 0, 0);
         }},
        {"empty restart entity: switch absent, time 00:00 and still held",
         Entity(kRestartManagerKey, "{}"), [](PanelParams&) {}},
        {"restart time of the wrong type",
         Entity(kRestartManagerKey, R"({"scheduledRestartTime":[3,0],"scheduledRestartSwitch":{}})"),
         [](PanelParams& p) { p.restartManager.scheduledRestartSwitch = Switch(0, 0); }},
        {"time range with a start that is not an object",
         Entity(kFlashLightKey, R"({"flashLightOpenPeriod":{"start":5,"end":{"hour":"6","minute":300}}})"),
         [](PanelParams& p) {
             // The start of 5 falls back to a default ClockTime, yet the period is still held and
             // its end is still read: hour "6" is 6, and minute 300 keeps its low 8 bits, 300 -
             // 256 = 44.
             p.flashLight.flashLightOpenPeriod = {true, ClockTime(), Clock(6, 44, 0, 0)};
         }},
        {"choice list in order; codes of 12 and more kept",
         Entity(kCompareModelKey, R"({"compareModel":{"value":1,"defaultValue":0,"range":[0,1,2,12,"255",true]}})"),
         [](PanelParams& p) { p.compareModel.compareModel = {1, 0, {0, 1, 2, 12, 255, 0}, true}; }},
        {"choice list that is not a list",
         Entity(kWorkModelKey, R"({"transportProtocol":{"value":1,"range":{"0":0}}})"),
         [](PanelParams& p) { p.workModel.transportProtocol = {1, 0, {}, true}; }},
        {"choice list over 255 entries keeps the first 255",
         Entity(kWorkModelKey, R"({"transportProtocol":{"value":1,"range":)" + longRange + "}}"),
         [](PanelParams& p) {
             // The assignment replaces the whole item, list included, so it has to come before the
             // loop. The loop then adds 0 to 254, the first 255 of the 300 entries in longRange;
             // the other 45 are dropped.
             ChoiceItem& c = p.workModel.transportProtocol;
             c = {1, 0, {}, true};
             for (int i = 0; i < 255; ++i) c.range.push_back(static_cast<std::uint8_t>(i));
         }},
        {"texts: numbers by their text, objects empty",
         Entity(kWorkModelKey, R"({"platform2key":{"value":12,"defaultValue":{"x":1}},"platform2tcp":{}})"),
         [](PanelParams& p) {
             // The bare number 12 turns into the text "12" and the object default into an empty
             // text. An item with neither member, like platform2tcp, is still held, with two empty
             // texts.
             p.workModel.platform2key = {"12", "", true};
             p.workModel.platform2tcp = {"", "", true};
         }},
        {"nesting beyond the parser's limit", Entity(kAlgoParamsKey, deep), nullptr},
    };
    // Both outcomes end in the same document comparison, so a refused reply must also leave
    // nothing behind. A fresh PanelParams for each row keeps one row's values out of the next.
    for (const MalformedCase& c : cases) {
        PanelParams p;
        const int result = ReadPanelParamsReply(c.reply, &p);
        PanelParams expected;
        // A std::function made from nullptr tests false, which picks out the row that has to be
        // refused.
        if (c.expect) {
            EXPECT_EQ(result, 0) << c.what;
            c.expect(expected);
        } else {
            EXPECT_EQ(result, -1) << c.what;
        }
        EXPECT_TRUE(SameDocument(p, expected)) << c.what;
    }
}

TEST(PanelParamsReader, ReplyInCodePage936IsReadToo) {
    // A device that kept what a PC sent: some texts are code page 936 bytes, others UTF-8.
    const std::string reply = "{\"panelWorkModelEntity\":{\"platform2key\":{\"value\":\"" +
                              kGbkWelcome + "\"}},\"panelVideoAudioEntity\":{" +
                              "\"audioVolumeSuccessTips\":{\"defaultValue\":{\"fileName\":\"" +
                              kGbkRetry + "\"},\"value\":{\"index\":\"1\",\"fileName\":\"" +
                              kGbkWelcome + "\"},\"range\":[{\"fileName\":\"你好\"}]}}}";
    const PanelParams p = Read(reply);
    // Bytes already in code page 936 come through unchanged, though they are not valid UTF-8 and
    // the reply around them holds UTF-8 as well.
    EXPECT_EQ(p.workModel.platform2key.value, kGbkWelcome);
    EXPECT_EQ(p.videoAudio.audioVolumeSuccessTips.defaultValue.fileName, kGbkRetry);
    EXPECT_EQ(p.videoAudio.audioVolumeSuccessTips.value.fileName, kGbkWelcome);
    EXPECT_EQ(p.videoAudio.audioVolumeSuccessTips.value.index, 1);
    // Fatal on purpose: the next check indexes the list. It expects the UTF-8 name 你好 converted to
    // code page 936, where the two characters are C4 E3 and BA C3.
    ASSERT_EQ(p.videoAudio.audioVolumeSuccessTips.range.size(), 1u);
    EXPECT_EQ(p.videoAudio.audioVolumeSuccessTips.range[0].fileName, "\xc4\xe3\xba\xc3");
}

// ---- the audio/video entity by text search ----

VideoAudioEntity ReadVideoAudio(const std::string& entityBody) {
    // Goes through the two steps of the text search directly, without ReadPanelParamsReply:
    // VideoAudioEntityText picks the entity out of the reply, then ParseVideoAudio fills e from
    // that text.
    VideoAudioEntity e;
    const std::string reply = "{\"panelVideoAudioEntity\":" + entityBody + "}";
    ParseVideoAudio(&e, VideoAudioEntityText(reply));
    return e;
}

TEST(VideoAudioReader, QuotedNumbersAndBareOnes) {
    VideoAudioEntity e = ReadVideoAudio(
        R"({"audioVolumeSwitch":{"value":"1","defaultValue":"0"},"videoIntercomSwitch":{"value":1,"defaultValue":0},"videoIntercomrestoreDefault":{"value":"9x","defaultValue":"-1"}})");
    EXPECT_EQ(e.audioVolumeSwitch, Switch(1, 0));
    // Bare numbers are not seen: the next quoted ones in the text are read.
    EXPECT_EQ(e.videoIntercomSwitch, Switch(9, 255));
    // This item's own pair, the same one the bare numbers before it ran on to: "9x" gives its
    // leading 9, and "-1" keeps its low 8 bits, 255.
    EXPECT_EQ(e.videoIntercomrestoreDefault, Switch(9, 255));
    EXPECT_FALSE(e.audioVolumeValue.present);

    // The same bare numbers with no quoted one after them: the search finds nothing and both
    // values are 0.
    e = ReadVideoAudio(R"({"audioVolumeSwitch":{"value":1,"defaultValue":0}})");
    EXPECT_EQ(e.audioVolumeSwitch, Switch(0, 0));
}

TEST(VideoAudioReader, PromptListsAndNames) {
    // An empty list reads no entries even with "{" further on; a list ends at its "]".
    VideoAudioEntity e = ReadVideoAudio(
        R"({"audioVolumeSuccessTips":{"defaultValue":{"index":"0","type":"0","fileName":"a"},"value":{"index":"3","type":"1","fileName":"b"},"range":[]},)"
        R"("audioVolumeFailTips":{"defaultValue":{"index":"1","type":"0","fileName":"x\"y\\z\u0041\u4f60"},"value":{"index":"2","type":"1","fileName":"c:\\p\\q"},"range":[{"index":"5","type":"1","fileName":"one"},{"index":"6","type":"0","fileName":"two"}]},"videoIntercomSwitch":{"value":"1"}})");
    const TipsItem& ok = e.audioVolumeSuccessTips;
    EXPECT_TRUE(ok.present);
    EXPECT_EQ(ok.defaultValue, Volume(0, 0, "a"));
    EXPECT_EQ(ok.value, Volume(3, 1, "b"));
    EXPECT_TRUE(ok.range.empty());
    const TipsItem& fail = e.audioVolumeFailTips;
    // JSON escapes are decoded, so what is written back is what the device holds.
    EXPECT_EQ(fail.defaultValue, Volume(1, 0, "x\"y\\zA\xc4\xe3"));
    EXPECT_EQ(fail.value, Volume(2, 1, "c:\\p\\q"));
    ASSERT_EQ(fail.range.size(), 2u);
    EXPECT_EQ(fail.range[0], Volume(5, 1, "one"));
    EXPECT_EQ(fail.range[1], Volume(6, 0, "two"));
}

TEST(VideoAudioReader, LongNamesAndNumbersAreCut) {
    // 200 two-byte characters: the name keeps 63 of them (126 bytes), never half of one.
    std::string chinese;
    for (int i = 0; i < 200; ++i) chinese += "你";
    std::string gbk;
    // 63 two-byte characters are 126 bytes; a 64th would need 128, one more than the 127 bytes a
    // name may have.
    for (int i = 0; i < 63; ++i) gbk += "\xc4\xe3";
    // A 1 followed by 200 zeros, far outside 32 bits; the value has to stop at INT32_MAX instead
    // of wrapping.
    const std::string digits = "1" + std::string(200, '0');
    VideoAudioEntity e = ReadVideoAudio(
        "{\"audioVolumeSuccessTips\":{\"defaultValue\":{\"fileName\":\"" + chinese +
        "\"},\"value\":{\"fileName\":\"" + "a" + std::string(300, 'b') +
        "\"}},\"audioVolumeValue\":{\"value\":\"" + digits + "\"}}");
    EXPECT_EQ(e.audioVolumeSuccessTips.defaultValue.fileName, gbk);
    // One-byte characters use the full limit: a and 126 times b make 127 bytes, out of the 301
    // sent.
    EXPECT_EQ(e.audioVolumeSuccessTips.value.fileName, "a" + std::string(126, 'b'));
    EXPECT_EQ(e.audioVolumeValue.value, INT32_MAX);
}

TEST(VideoAudioReader, EntityMissingOrCutShort) {
    // A missing entity gives an empty text, and parsing that empty text must leave the entity in
    // its initial state.
    EXPECT_TRUE(VideoAudioEntityText(R"({"panelRomSettingEntity":{}})").empty());
    VideoAudioEntity e;
    ParseVideoAudio(&e, VideoAudioEntityText(R"({"panelRomSettingEntity":{}})"));
    EXPECT_EQ(e, VideoAudioEntity());
    // Text that ends inside a marker or a name reads what is there.
    for (const char* text : {"panelVideoAudioEntity\":{\"audioVolumeValue\":{\"value\":\"",
                             "panelVideoAudioEntity\":{\"audioVolumeFailTips\":{\"range\":[{\"fileName\":\"ab\\",
                             "panelVideoAudioEntity\":{\"audioVolumeFailTips\":{\"defaultValue\":{\"fileName\":\"\\u12"}) {
        VideoAudioEntity cut;
        // The cut text goes straight to ParseVideoAudio. The first text ends in audioVolumeValue
        // and the other two in audioVolumeFailTips, hence the either-or below. It asks just that
        // the item was noticed; the partly read value is left open.
        ParseVideoAudio(&cut, text);
        EXPECT_TRUE(cut.audioVolumeValue.present || cut.audioVolumeFailTips.present) << text;
    }
}

}  // namespace
