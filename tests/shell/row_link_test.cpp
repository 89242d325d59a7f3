#include "shell/row_link.h"

#include <gtest/gtest.h>

#include "support/cells.h"
#include "support/gbk.h"

namespace quorvex {
namespace {

using test::G;

struct Recorded {
  std::vector<std::string> clipboard;
  std::vector<std::string> opened;
  std::vector<std::string> refused;
};

// Acts on a list of these lines (see test::row_line).
Recorded act(const std::vector<std::string>& lines, int selected) {
  LinkTable table;
  std::string text;
  for (const std::string& line : lines) text += line;
  table.replace_text(text);
  Recorded r;
  open_row_link(table, selected,
                {[&](const std::string& t) { r.clipboard.push_back(t); },
                 [&](const std::string& u) { r.opened.push_back(u); },
                 [&](const std::string& u) { r.refused.push_back(u); }});
  return r;
}

TEST(OpenRowLink, TypesetRowCopiesItsCodeAndOpensItsAddress) {
  const Recorded r = act({test::row_line("t", "https://pan.baidu.com/s/1a", "ab12")}, 0);
  EXPECT_EQ(r.clipboard, (std::vector<std::string>{"ab12"}));
  // The share opens with its code filled in.
  EXPECT_EQ(r.opened, (std::vector<std::string>{"https://pan.baidu.com/s/1a?pwd=ab12"}));
}

TEST(OpenRowLink, TheCodeIsAddedOnceAndOnlyWhenItIsOne) {
  EXPECT_EQ(with_share_code("https://pan.baidu.com/s/1a?pwd=zz99", "ab12"),
            "https://pan.baidu.com/s/1a?pwd=zz99");
  EXPECT_EQ(with_share_code("https://pan.baidu.com/s/1a?from=x", "ab12"),
            "https://pan.baidu.com/s/1a?from=x&pwd=ab12");
  EXPECT_EQ(with_share_code("https://pan.baidu.com/s/1a#list", "ab12"),
            "https://pan.baidu.com/s/1a?pwd=ab12#list");
  // Each service's page by its own parameter; a page that takes none is opened as it is.
  EXPECT_EQ(with_share_code("https://pan.quark.cn/s/q1#/list", "ab12"),
            "https://pan.quark.cn/s/q1?pwd=ab12#/list");
  EXPECT_EQ(with_share_code("https://115.com/s/sw1", "ab12"),
            "https://115.com/s/sw1?password=ab12");
  EXPECT_EQ(with_share_code("https://115.com/s/sw1?password=k9k9", "ab12"),
            "https://115.com/s/sw1?password=k9k9");
  EXPECT_EQ(with_share_code("https://www.alipan.com/s/a1", "ab12"), "https://www.alipan.com/s/a1");
  for (const char* not_a_code : {"", "abc", "abcde", "ab 1", "ab&1"})
    EXPECT_EQ(with_share_code("https://pan.baidu.com/s/1a", not_a_code),
              "https://pan.baidu.com/s/1a");
  // A code on the line after the link fills it in too.
  const Recorded r = act(
      {test::row_line("https://pan.baidu.com/s/1a"), test::row_line(G("提取码：k7m2"), "", "")}, 0);
  EXPECT_EQ(r.opened, (std::vector<std::string>{"https://pan.baidu.com/s/1a?pwd=k7m2"}));
}

TEST(OpenRowLink, CodeFromTheNextRowOfAnUntypesetList) {
  const std::string link = test::row_line("https://pan.baidu.com/s/1a");
  EXPECT_EQ(act({link, test::row_line(G("提取码：k7"), "", "")}, 0).clipboard.back(), "k7");
  EXPECT_EQ(act({link, test::row_line(G("提取码:k7"), "", "")}, 0).clipboard.back(), "");
  EXPECT_EQ(act({link, test::row_line(G("提取码："), "https://pan", "")}, 0).clipboard.back(), "");
  EXPECT_EQ(act({link}, 0).clipboard, (std::vector<std::string>{"", ""}));
  // A bare link in column 0 opens from there.
  EXPECT_EQ(act({link}, 0).opened, (std::vector<std::string>{"https://pan.baidu.com/s/1a"}));
}

TEST(OpenRowLink, PrefixOnlyRowsAndNoSelection) {
  const Recorded bare =
      act({test::row_line(G("链接：https://pan.baidu.com/s/1a"), "https://pan", "")}, 0);
  EXPECT_TRUE(bare.opened.empty());
  EXPECT_EQ(bare.refused, (std::vector<std::string>{"https://pan"}));
  const Recorded none = act({test::row_line("t", "https://pan.baidu.com/s/1a", "c")}, -1);
  EXPECT_TRUE(none.clipboard.empty());
  EXPECT_TRUE(none.opened.empty());
}

// A list line decides the address after "pan": nothing but the share host's share pages may be
// opened from it, however the line spells another host.
TEST(OpenRowLink, AddressesOffTheShareServiceAreNeverOpened) {
  for (const char* link :
       {"pan.evilhost.example/s/1a", "pan.baidu.com.other.example/s/1a",
        "https://pan@127.0.0.1:9443/s/1a", "https://pan:secret@other.example/s/1a",
        "pan.baidu.com:8443/s/1a", "pan.baidu.com/disk/home", "pan.baidu.com"}) {
    SCOPED_TRACE(link);
    const Recorded r = act({test::row_line("t", link, "c")}, 0);
    EXPECT_TRUE(r.opened.empty());
    ASSERT_EQ(r.refused.size(), 1u);
  }
  EXPECT_EQ(act({test::row_line("t", "pan.baidu.com/share/init?surl=a", "")}, 0).opened.size(), 1u);
}

}  // namespace
}  // namespace quorvex
