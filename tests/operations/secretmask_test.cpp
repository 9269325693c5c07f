// Masking of credentials in texts bound for the log.
#include "operations/secretmask.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(MaskSecretsInJson, CredentialValuesOnly) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {R"({"userName":"admin","userPassword":"123456","ip":"10.0.0.1"})",
         R"({"userName":"admin","userPassword":"***","ip":"10.0.0.1"})"},
        {R"({"userPassword":"o","netWorkMacAddress":"AA","newPassword":"n\"x\\","ip":"1"})",
         R"({"userPassword":"***","netWorkMacAddress":"AA","newPassword":"***","ip":"1"})"},
        {R"({"oldPassword":"","PASSWORD":"x"})", R"({"oldPassword":"***","PASSWORD":"***"})"},
        {"{ \"userPassword\" : \"a b\" , \"x\":1}", "{ \"userPassword\" : \"***\" , \"x\":1}"},
        {R"({"password":123456,"pin":7})", R"({"password":***,"pin":7})"},
        // Items of the parameter document: every value inside, member names kept.
        {R"({"panelWorkModelEntity":{"platform2key":{"value":"k7","defaultValue":""},"platform2secret":{"value":"s","defaultValue":"d"},"platform2tcp":{"value":"1.2.3.4:9000"}}})",
         R"({"panelWorkModelEntity":{"platform2key":{"value":"***","defaultValue":"***"},"platform2secret":{"value":"***","defaultValue":"***"},"platform2tcp":{"value":"1.2.3.4:9000"}}})"},
        {R"({"userSecret":["a",{"b":2}],"n":"userPassword"})",
         R"({"userSecret":["***",{"b":***}],"n":"userPassword"})"},
        // A value that merely looks like a member name stays.
        {R"({"note":"userPassword","k":"v"})", R"({"note":"userPassword","k":"v"})"},
        // Fragments and malformed text: what can be recognised is masked, nothing is lost.
        {R"({"userPassword":"unterminated)", R"({"userPassword":"***)"},
        {R"({"userPassword":)", R"({"userPassword":)"},
        {R"("newPassword":"x"}garbage{)", R"("newPassword":"***"}garbage{)"},
        {"", ""},
        {"plain log text", "plain log text"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskSecretsInJson(c.text), c.masked) << c.text;
}

TEST(MaskSecretsInJson, SecretNames) {
    for (const char* name : {"userPassword", "newPassword", "oldPassword", "platform2secret",
                             "platform2key", "opsPasswd"}) {
        EXPECT_TRUE(IsSecretMemberName(name)) << name;
    }
    for (const char* name : {"userName", "ip", "platform2tcp", "netWorkMacAddress", "key"}) {
        EXPECT_FALSE(IsSecretMemberName(name)) << name;
    }
}

// Any text at all, cut anywhere: nothing is read past its end, a text that names no secret comes
// back unchanged, and a password of any characters is masked whole.
TEST(MaskSecretsInJson, ArbitraryTextIsSafe) {
    static const char kAlphabet[] = "{}[]\":,\\ \tax1-.";
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 40);
        for (int i = 0; i < length; ++i) text += kAlphabet[rng() % (sizeof kAlphabet - 1)];
        EXPECT_EQ(MaskSecretsInJson(text), text);
        // The same characters as a password (quotes and backslashes escaped) vanish whole.
        std::string escaped;
        for (char c : text) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        EXPECT_EQ(MaskSecretsInJson("{\"newPassword\":\"" + escaped + "\",\"ip\":1}"),
                  "{\"newPassword\":\"***\",\"ip\":1}")
            << escaped;
    }
}

}  // namespace
