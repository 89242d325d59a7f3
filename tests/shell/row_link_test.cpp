#include "shell/row_link.h"

#include <gtest/gtest.h>

#include "support/gbk.h"

namespace quorvex {
namespace {

using test::G;

struct Recorded {
  std::vector<std::string> clipboard;
  std::vector<std::string> opened;
  std::vector<std::string> refused;
};

Recorded act(const std::vector<LinkRow>& rows, int selected) {
  LinkTable table;
  table.replace_rows(rows);
  Recorded r;
  open_row_link(table, selected,
                {[&](const std::string& t) { r.clipboard.push_back(t); },
                 [&](const std::string& u) { r.opened.push_back(u); },
                 [&](const std::string& u) { r.refused.push_back(u); }});
  return r;
}

TEST(OpenRowLink, TypesetRowCopiesItsCodeAndOpensItsAddress) {
  const Recorded r = act({LinkRow("t", "https://pan.baidu.com/s/1a", "ab12")}, 0);
  EXPECT_EQ(r.clipboard, (std::vector<std::string>{"ab12"}));
  EXPECT_EQ(r.opened, (std::vector<std::string>{"https://pan.baidu.com/s/1a"}));
}

TEST(OpenRowLink, CodeFromTheNextRowOfAnUntypesetList) {
  const LinkRow link("https://pan.baidu.com/s/1a", "", "");
  EXPECT_EQ(act({link, LinkRow(G("提取码：k7"), "", "")}, 0).clipboard.back(), "k7");
  EXPECT_EQ(act({link, LinkRow(G("提取码:k7"), "", "")}, 0).clipboard.back(), "");
  EXPECT_EQ(act({link, LinkRow(G("提取码："), "https://pan", "")}, 0).clipboard.back(), "");
  EXPECT_EQ(act({link}, 0).clipboard, (std::vector<std::string>{"", ""}));
  // A bare link in column 0 opens from there.
  EXPECT_EQ(act({link}, 0).opened, (std::vector<std::string>{"https://pan.baidu.com/s/1a"}));
}

TEST(OpenRowLink, PrefixOnlyRowsAndNoSelection) {
  const Recorded bare = act({LinkRow(G("链接：https://pan.baidu.com/s/1a"), "https://pan", "")}, 0);
  EXPECT_TRUE(bare.opened.empty());
  EXPECT_EQ(bare.refused, (std::vector<std::string>{"https://pan"}));
  const Recorded none = act({LinkRow("t", "https://pan.baidu.com/s/1a", "c")}, -1);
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
    const Recorded r = act({LinkRow("t", link, "c")}, 0);
    EXPECT_TRUE(r.opened.empty());
    ASSERT_EQ(r.refused.size(), 1u);
  }
  EXPECT_EQ(act({LinkRow("t", "pan.baidu.com/share/init?surl=a", "")}, 0).opened.size(), 1u);
}

}  // namespace
}  // namespace quorvex
