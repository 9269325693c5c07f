// The set and get requests byte for byte, refusal of what does not fit, the masked log form, and
// reading back what was written.
#include "parameters/panelparamswriter.h"

#include <gtest/gtest.h>

#include "../support/decimalcomma.h"

#include <clocale>
#include <cmath>
#include <regex>
#include <string>

#include "parameters/panelparamsreader.h"
#include "parameters/parameterrequest.h"
#include "paramstestutil.h"

namespace {

using namespace paramstest;

// The password holds a quote, so every request built from this identity also exercises JSON
// escaping: 12"34 has to go out as 12\"34.
const ParameterRequestIdentity kIdentity{"admin", "12\"34", "10.77.0.1", "02:5A:4F:00:00:01"};

// The length counts header and body together, so the body is what remains after kHeaderSize. Call
// it only after a successful build: a refused one leaves length 0, and the subtraction would go
// below zero.
std::string Body(const SockBuffer* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data) + zolink::kHeaderSize,
                       buffer->length - zolink::kHeaderSize);
}

// Set and get requests share this header, command 9 included. What tells them apart is
// deviceRequestParams in the body, 1 for set and 0 for get. The body length in the header leaves
// the header itself out.
void ExpectHeader(const SockBuffer* buffer) {
    const DatagramHeader h = ReadDatagramHeader(buffer->data);
    EXPECT_EQ(h.command, 9);
    EXPECT_EQ(h.isFinal, 1);
    EXPECT_EQ(h.direction, 2);
    EXPECT_EQ(h.bodyLength + zolink::kHeaderSize, buffer->length);
}

TEST(PanelParamsWriter, FullDocumentByteForByte) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    // Fatal, because the header and body checks below need a filled buffer.
    ASSERT_EQ(BuildSetParamsRequest(buffer, kIdentity, FixtureDocument()), 0);
    ExpectHeader(buffer);
    EXPECT_EQ(Body(buffer), Fixture("setrequest.txt"));
}

TEST(PanelParamsWriter, AbsentItemsAreNotWritten) {
    // What an entity without any present item still sends: its restoreDefault group. The restart
    // entity is the exception below, since its scheduledRestartTime has no way to be absent and
    // goes out as zeros.
    const std::string none = "{\"restoreDefault\":{\"value\":0,\"defaultValue\":0}}";
    EXPECT_EQ(SetParamsRequestText({"u", "p", "1.2.3.4", "m"}, PanelParams()),
              "{\"ip\":\"1.2.3.4\",\"userName\":\"u\",\"deviceRequestParams\":1,"
              "\"userPassword\":\"p\",\"netWorkMacAddress\":\"m\","
              "\"panelAlgoParamsEntity\":" + none + ",\"panelWorkModelEntity\":" + none +
                  ",\"panelCompareModelEntity\":" + none + ",\"panelEntranceControlEntity\":" +
                  none + ",\"panelVideoAudioEntity\":" + none + ",\"panelFlashLightEntity\":" +
                  none + ",\"panelPrivacySettingEntity\":" + none +
                  ",\"panelTemperatureSettingEntity\":" + none +
                  ",\"panelRestartManagerEntity\":{\"restoreDefault\":{\"value\":0,"
                  "\"defaultValue\":0},\"scheduledRestartTime\":{\"hour\":0,\"minute\":0,"
                  "\"defaultHour\":0,\"defaultMinute\":0}},\"panelSleepManagerEntity\":" +
                  none + ",\"panelRomSettingEntity\":" + none + "}");

    // Items dropped from the full document leave exactly their groups out.
    PanelParams p = FixtureDocument();
    // Clearing the flag is enough to drop an item; its values stay in the structure and must not
    // show up in the request.
    p.algoParams.maskSwitch.present = false;
    p.workModel.platform2secret.present = false;
    p.videoAudio.audioVolumeSuccessTips.present = false;
    p.temperatureSetting.temperatureCompensation.present = false;
    std::string expected = Fixture("setrequest.txt");
    // Each group starts with the comma in front of it, so erasing it from the fixture leaves valid
    // JSON with the neighbours joined properly.
    for (const std::string group :
         {",\"maskSwitch\":{\"value\":2,\"defaultValue\":3}",
          ",\"platform2secret\":{\"value\":\"s3cr\\\"et\\\\x\",\"defaultValue\":\"d-secret\"}",
          ",\"temperatureCompensation\":{\"min\":-2.00,\"max\":2.00,\"value\":0.25,"
          "\"defaultValue\":-0.50}"}) {
        const std::size_t at = expected.find(group);
        ASSERT_NE(at, std::string::npos) << group;
        expected.erase(at, group.size());
    }
    // The success prompt is cut by position, from the comma before its key up to the comma before
    // the fail prompt. This relies on the writer putting the two side by side in that order.
    const std::size_t tips = expected.find(",\"audioVolumeSuccessTips\"");
    expected.erase(tips, expected.find(",\"audioVolumeFailTips\"") - tips);
    EXPECT_EQ(SetParamsRequestText(kIdentity, p), expected);
}

TEST(PanelParamsWriter, ValuesAsTheDeviceReadsThem) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because none of the lambdas below captures anything.
        void (*edit)(PanelParams&);
        const char* piece;
    };
    // A piece is looked for anywhere in the request. Its leading comma shows that something comes
    // before the item, and a piece with one closing brace more than the item needs also shows that
    // the item is the last in its entity.
    const Case cases[] = {
        {"empty choice list", [](PanelParams& p) { p.workModel.transportProtocol = {1, 0, {}, true}; },
         ",\"transportProtocol\":{\"value\":1,\"defaultValue\":0,\"range\":[]}}"},
        {"choice list", [](PanelParams& p) { p.workModel.transportProtocol = {0, 1, {0, 1}, true}; },
         ",\"transportProtocol\":{\"value\":0,\"defaultValue\":1,\"range\":[0,1]}}"},
        {"two decimals, rounded",
         [](PanelParams& p) { p.temperatureSetting.temperatureUpperLimit = {true, 36.999f, 0.756f}; },
         ",\"temperatureUpperLimit\":{\"value\":37.00,\"defaultValue\":0.76}"},
        {"not finite goes out as 0.00",
         [](PanelParams& p) {
             // JSON has no spelling for NaN or infinity, so letting either through would make the
             // whole request unreadable, not just this item.
             p.temperatureSetting.temperatureLowerLimit = {true, NAN, -INFINITY};
         },
         ",\"temperatureLowerLimit\":{\"value\":0.00,\"defaultValue\":0.00}"},
        {"8-bit values are never negative",
         [](PanelParams& p) { p.romSetting.networkAdbSwitch = Switch(255, 128); },
         ",\"networkAdbSwitch\":{\"value\":255,\"defaultValue\":128}}"},
        {"texts JSON-escaped",
         [](PanelParams& p) { p.workModel.platform2key = {"a\"b\\c\n\x01", "\t", true}; },
         ",\"platform2key\":{\"value\":\"a\\\"b\\\\c\\n\\u0001\",\"defaultValue\":\"\\t\"}"},
        {"prompt list of two, one comma",
         [](PanelParams& p) {
             // The braces give the current entry, the default entry, the list and the present
             // flag, in that order. The quote in the default's name checks that prompt names are
             // escaped too.
             p.videoAudio.audioVolumeFailTips = {Volume(1, 1, "x"), Volume(0, 0, "q\""),
                                                 {Volume(0, 0, "a"), Volume(1, 1, "b")}, true};
         },
         ",\"audioVolumeFailTips\":{\"value\":{\"index\":1,\"type\":1,\"fileName\":\"x\"},"
         "\"defaultValue\":{\"index\":0,\"type\":0,\"fileName\":\"q\\\"\"},\"range\":[{\"index\":"
         "0,\"type\":0,\"fileName\":\"a\"},{\"index\":1,\"type\":1,\"fileName\":\"b\"}]}}"},
    };
    // Each case edits an otherwise initial document, so nothing from an earlier case can supply
    // the piece being searched for.
    for (const Case& c : cases) {
        PanelParams p;
        c.edit(p);
        EXPECT_NE(SetParamsRequestText(kIdentity, p).find(c.piece), std::string::npos) << c.what;
    }
}

// The fixture holds decimals such as 0.25. Formatting that followed the C locale would write 0,25
// here, and the comma would split the JSON member.
TEST(PanelParamsWriter, DecimalPointInAnyLocale) {
    std::string text, chosen;
    {
        // The request is built while comma is alive. The name is copied into chosen because comma
        // is gone by the time of the comparison outside the block. Without a usable locale the
        // test is skipped rather than passed.
        CDecimalCommaLocale comma;
        if (comma.Name() == nullptr) GTEST_SKIP() << "no locale with a decimal comma could be made";
        chosen = comma.Name();
        text = SetParamsRequestText(kIdentity, FixtureDocument());
    }
    EXPECT_EQ(text, Fixture("setrequest.txt")) << chosen;
}

TEST(PanelParamsWriter, RefusedWholeWhenItDoesNotFit) {
    const std::string text = SetParamsRequestText(kIdentity, FixtureDocument());
    // The smallest room that is accepted: header, text and one byte more. The two blocks below try
    // the capacities on either side of this limit.
    const std::uint32_t need = static_cast<std::uint32_t>(text.size()) + zolink::kHeaderSize + 1;
    {
        SockBufferOwner owner;  // capacities are even: the smallest one that holds it
        // Rounds up to an even capacity: a need of 101 asks for 102, and a need of 100 stays 100.
        SockBuffer* buffer = owner.GetSockBuffer(need + need % 2);
        EXPECT_EQ(BuildSetParamsRequest(buffer, kIdentity, FixtureDocument()), 0);
        EXPECT_EQ(Body(buffer), text);
    }
    {
        SockBufferOwner owner;  // the largest one that does not
        // Rounds need - 1 down to an even number: a need of 101 asks for 100, and a need of 100
        // asks for 98. Both are too small, so the build must fail and leave length 0 rather than a
        // cut request.
        SockBuffer* buffer = owner.GetSockBuffer(need - 1 - (need - 1) % 2);
        EXPECT_EQ(BuildSetParamsRequest(buffer, kIdentity, FixtureDocument()), -1);
        EXPECT_EQ(buffer->length, 0u);
    }
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    PanelParams huge = FixtureDocument();
    // One oversized text is enough to have the whole request refused. The null buffer further down
    // has to give -1 as well instead of being written to.
    huge.workModel.platform2http.value.assign(70000, 'h');
    EXPECT_EQ(BuildSetParamsRequest(buffer, kIdentity, huge), -1);
    EXPECT_EQ(buffer->length, 0u);
    EXPECT_EQ(BuildSetParamsRequest(nullptr, kIdentity, huge), -1);
}

TEST(PanelParamsWriter, MaskedFormHidesTheSecretsOnly) {
    std::string expected = Fixture("setrequest.txt");
    // The search texts are in escaped form, as they stand in the fixture. The mask has six stars
    // whatever the secret's length, 5 characters for the password and 8 for d-secret, so the log
    // does not give the length away.
    for (const auto& [secret, mask] :
         {std::pair<std::string, std::string>{"\"userPassword\":\"12\\\"34\"",
                                              "\"userPassword\":\"******\""},
          {"\"value\":\"s3cr\\\"et\\\\x\",\"defaultValue\":\"d-secret\"",
           "\"value\":\"******\",\"defaultValue\":\"******\""}}) {
        const std::size_t at = expected.find(secret);
        ASSERT_NE(at, std::string::npos) << secret;
        expected.replace(at, secret.size(), mask);
    }
    EXPECT_EQ(SetParamsRequestText(kIdentity, FixtureDocument(), SecretForm::Masked), expected);
    // Empty secrets stay empty: nothing to hide.
    const std::string bare = SetParamsRequestText({"u", "", "i", "m"}, PanelParams(), SecretForm::Masked);
    EXPECT_NE(bare.find("\"userPassword\":\"\""), std::string::npos);
}

TEST(ParameterRequest, GetRequestByteForByte) {
    SockBufferOwner owner;
    SockBuffer* buffer = owner.GetSockBuffer(zolink::kSockBufferSize);
    ASSERT_EQ(BuildGetParamsRequest(buffer, kIdentity), 0);
    ExpectHeader(buffer);
    EXPECT_EQ(Body(buffer),
              R"({"userName":"admin","userPassword":"12\"34","netWorkMacAddress":"02:5A:4F:00:00:01","ip":"10.77.0.1","deviceRequestParams":0})");
    // The buffer still holds the request built above. A refused build has to set its length back
    // to 0, or the old request could be sent again by mistake.
    const ParameterRequestIdentity huge{std::string(70000, 'u'), "", "", ""};
    EXPECT_EQ(BuildGetParamsRequest(buffer, huge), -1);
    EXPECT_EQ(buffer->length, 0u);
}

// The device answers the audio/video entity with its numbers quoted and a prompt's default entry
// ahead of its current one: turn a written request into such a reply.
std::string AsDeviceReply(const std::string& request) {
    // The entity is taken as the text between its own key and the flash light key, so this depends
    // on the writer putting the flash light entity right after it. The rest of the request is
    // passed on unchanged.
    const std::size_t at = request.find("\"panelVideoAudioEntity\"");
    const std::size_t end = request.find("\"panelFlashLightEntity\"");
    const std::string entity = request.substr(at, end - at);
    // Quotes an integer that directly follows a colon, so "index":1 becomes "index":"1". It does
    // not know about texts: a prompt name containing a colon and a digit would be altered as well,
    // so the documents below avoid such names.
    std::string quoted = std::regex_replace(entity, std::regex(":(-?[0-9]+)"), ":\"$1\"");
    // Swaps the two entries of a prompt. Switches are left alone, because their value is a number
    // and not an object. Since an entry is matched up to its first closing brace, a prompt name
    // must not contain one.
    quoted = std::regex_replace(quoted, std::regex(R"re("value":(\{[^}]*\}),"defaultValue":(\{[^}]*\}))re"),
                                R"("defaultValue":$2,"value":$1)");
    return request.substr(0, at) + quoted + request.substr(end);
}

TEST(PanelParamsWriter, ReadingWhatWasWrittenGivesTheDocumentBack) {
    std::vector<std::pair<const char*, PanelParams>> docs;
    docs.emplace_back("full", FixtureDocument());
    docs.emplace_back("empty", PanelParams());
    PanelParams sparse;
    sparse.algoParams.threshold = FloatRange(0, 1, 0.75f, 0.8f);
    // A quote, a backslash, a DEL and a line feed in one text: escaping on the way out and
    // decoding on the way in must cancel out exactly.
    sparse.workModel.platform2secret = {"\"quoted\\\" \x7f\n", "", true};
    sparse.videoAudio.audioVolumeFailTips = {Volume(0, 1, "c:\\x\\\"y\""), Volume(255, 255, ""),
                                             {}, true};
    // 255 fills the 8-bit default hour, and the next line does the same with both ends of the
    // 32-bit range. Writer and reader have to agree on these without a sign change or a clamp.
    sparse.restartManager.scheduledRestartTime = Clock(23, 59, 255, 0);
    sparse.sleepManager.sleepTime = Range(INT32_MIN, INT32_MAX, -1, 0);
    docs.emplace_back("sparse", sparse);
    PanelParams edges = FixtureDocument();
    // The fixture's list already has entries, so 255 more overshoot; the resize brings it to
    // exactly 255, the longest list the reader keeps.
    for (int i = 0; i < 255; ++i) edges.compareModel.compareModel.range.push_back(i & 0xFF);
    edges.compareModel.compareModel.range.resize(255);
    // The reader keeps at most 127 bytes of a name, so the 200 characters go in through the
    // setter. The comparison can hold only if the setter cuts them the same way.
    SetVolumeFileName(&edges.videoAudio.audioVolumeSuccessTips.value, std::string(200, 'n'));
    // Floats are sent with two decimals, so the values here have no more than two. Something like
    // 0.755 would come back changed and fail the comparison.
    edges.temperatureSetting.temperatureCompensation = FloatRange(-99999.5f, 12345.25f, -0.01f, 0);
    docs.emplace_back("edges", edges);

    for (const auto& [what, doc] : docs) {
        PanelParams back;
        // The request also carries the identity and deviceRequestParams beside the entities; the
        // reader has to pass over them.
        ASSERT_EQ(ReadPanelParamsReply(AsDeviceReply(SetParamsRequestText(kIdentity, doc)), &back), 0)
            << what;
        EXPECT_TRUE(SameDocument(back, doc)) << what;
    }
}

}  // namespace
