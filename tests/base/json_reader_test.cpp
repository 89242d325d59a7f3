#include "base/json_reader.h"
#include "base/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

TEST(JsonReader, ReadsWhatTheServicesAnswer) {
  const auto answer = parse_json(
      R"( {"code":0,"message":"ok","data":{"stoken":"a\/b","list":[{"fid":"1"},{"fid":"2"}],)"
      R"("has_pwd":true,"size":-1.5e2,"none":null}} )");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind(), JsonValue::Kind::object);
  EXPECT_EQ(answer->find("code")->integer(), 0);
  EXPECT_EQ(answer->at({"data", "stoken"})->text(), "a/b");
  EXPECT_EQ(answer->at({"data", "list"})->items().size(), 2u);
  EXPECT_EQ(answer->at({"data", "list"})->items()[1].find("fid")->integer(), 2);  // "2"
  EXPECT_EQ(answer->at({"data", "has_pwd"})->boolean(), true);
  EXPECT_EQ(answer->at({"data", "size"})->number(), -150.0);
  EXPECT_EQ(answer->at({"data", "size"})->integer(), -150);
  EXPECT_EQ(answer->at({"data", "none"})->kind(), JsonValue::Kind::null);
  EXPECT_EQ(answer->at({"data", "missing"}), nullptr);
  EXPECT_EQ(answer->at({"message", "deeper"}), nullptr);
  EXPECT_EQ(answer->find("message")->integer(), std::nullopt);
  EXPECT_EQ(answer->find("message")->boolean(), std::nullopt);
  EXPECT_TRUE(answer->find("message")->items().empty());
}

TEST(JsonReader, AMemberNamedTwiceMakesTheAnswerUnreadableAtAnyDepthAndSize) {
  // Readers differ on which of the two they take: the answer says nothing for certain.
  EXPECT_FALSE(parse_json(R"({"code":41004,"code":0})"));
  EXPECT_FALSE(parse_json(R"({"data":{"state":false,"x":1,"state":true}})"));
  EXPECT_FALSE(parse_json(R"([{"a":1},{"b":2,"b":2}])"));
  // Escapes are decoded before names are compared.
  EXPECT_FALSE(parse_json(R"({"code":1,"code":0})"));
  // An object of many members is searched by sorting, not member by member.
  std::string many = "{";
  for (int i = 0; i < 5000; ++i)
    many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  EXPECT_TRUE(parse_json(many + "\"last\":0}"));
  EXPECT_FALSE(parse_json(many + "\"k4321\":0}"));
  // The same name in two objects is no repeat.
  EXPECT_TRUE(parse_json(R"({"a":{"code":1},"b":{"code":1}})"));
}

TEST(JsonReader, ATreeLargerThanItsBoundIsRefusedAsItIsBuilt) {
  // Half a megabyte of empty arrays is 175,000 values: a tree of many megabytes.
  std::string arrays = "[";
  for (int i = 0; i < 175000; ++i) arrays += "[],";
  arrays += "[]]";
  EXPECT_FALSE(parse_json(arrays, std::size_t{1} << 20));
  ASSERT_TRUE(parse_json(arrays, json_tree_bound(arrays.size())));
  EXPECT_EQ(parse_json(arrays, json_tree_bound(arrays.size()))->items().size(), 175001u);
  // Long strings count by their length.
  const std::string text = "\"" + std::string(300000, 'x') + "\"";
  EXPECT_FALSE(parse_json(text, 200000));
  EXPECT_TRUE(parse_json(text, json_tree_bound(text.size())));
  // The bound holds for every shape of text: values, members and escapes.
  for (const std::string& sample :
       {std::string(R"({"a":[1,2,{"b":"\u00e9"}],"c":null})"), std::string("[0,0,0,0,0,0,0]"),
        std::string(R"({"":{"":{"":[]}}})"), std::string("\"\"")})
    EXPECT_TRUE(parse_json(sample, json_tree_bound(sample.size()))) << sample;
}

TEST(JsonReader, DecodesEscapesIntoUtf8) {
  const auto answer =
      parse_json(R"(["\u5206\u4eab\u5df2\u5931\u6548", "\ud83c\udfac", "\"\\\n\t"])");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->items()[0].text(), "分享已失效");
  EXPECT_EQ(answer->items()[1].text(), "🎬");
  EXPECT_EQ(answer->items()[2].text(), "\"\\\n\t");
  EXPECT_EQ(parse_json(R"("直接的 UTF-8")")->text(), "直接的 UTF-8");
}

TEST(JsonReader, RefusesAnythingThatIsNotExactlyJson) {
  for (const char* bad : {"",
                          " ",
                          "{",
                          "}",
                          "[1,]",
                          "{\"a\":1,}",
                          "{'a':1}",
                          "{\"a\" 1}",
                          "[1 2]",
                          "01",
                          "1.",
                          ".5",
                          "-",
                          "1e",
                          "+1",
                          "tru",
                          "nul",
                          "\"open",
                          "\"tab\there\"",
                          R"("\x41")",
                          R"("\ud83c")",
                          R"("\udfac")",
                          R"("\u12G4")",
                          "[1] [2]",
                          "{\"a\":1} x",
                          "NaN",
                          "<html>"})
    EXPECT_FALSE(parse_json(bad)) << bad;
  // Deep nesting is refused, not followed down the stack.
  EXPECT_FALSE(parse_json(std::string(100000, '[') + std::string(100000, ']')));
  EXPECT_TRUE(parse_json(std::string(60, '[') + std::string(60, ']')));
  // Numbers too large for a whole number are numbers still, but no integer.
  EXPECT_EQ(parse_json("1e300")->integer(), std::nullopt);
  EXPECT_EQ(parse_json("1.5")->integer(), std::nullopt);
  EXPECT_EQ(parse_json("\"12x\"")->integer(), std::nullopt);
}

// The digest one service signs its requests with: RFC 1321's own examples, and inputs across
// the 55/56/64-byte edges of its padding.
TEST(Md5, RfcExamplesAndPaddingEdges) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5_hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(
      md5_hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
      "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(md5_hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(md5_hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(md5_hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

}  // namespace
}  // namespace quorvex
