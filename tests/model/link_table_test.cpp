#include "model/link_table.h"

#include <gtest/gtest.h>

#include <set>

#include "base/gbk_literals.h"
#include "model/row_share.h"
#include "model/share_url.h"
#include "support/cells.h"
#include "support/gbk.h"

namespace quorvex {
namespace {

using test::cells;
using test::G;

TEST(LinkTable, VerdictsLandOnlyInTheirGeneration) {
  LinkTable table;
  const std::string link = "https://pan.baidu.com/s/1a";
  const std::uint64_t first = table.replace_text("a " + link + "\r\nb " + link + "\r\n");
  EXPECT_TRUE(table.set_verdict_if(first, 1, {Verdict::valid, Reason::public_share}));
  EXPECT_EQ(table.cell(1, kColumnStatus), G("√"));
  EXPECT_EQ(table.verdict(1), (RowVerdict{Verdict::valid, Reason::public_share}));
  EXPECT_TRUE(table.set_verdict_if(first, 0, {Verdict::invalid, Reason::deleted}));
  EXPECT_EQ(table.cell(0, kColumnStatus), "x");
  EXPECT_FALSE(table.set_verdict_if(first, 5, {Verdict::valid, Reason::need_code}));  // no such row
  // Once the list has been replaced, a writer of the old one changes nothing.
  const std::uint64_t second = table.replace_text("c " + link + "\r\n");
  EXPECT_NE(first, second);
  EXPECT_FALSE(table.set_verdict_if(first, 0, {Verdict::valid, Reason::need_code}));
  EXPECT_FALSE(table.set_cell_if(first, 0, kColumnDone, gbk::kDoneMark));
  EXPECT_EQ(table.verdict(0), RowVerdict{});
  EXPECT_EQ(table.cell(0, kColumnStatus), "");
  // Clearing a verdict empties the status and done cells.
  table.set_verdict_if(second, 0, {Verdict::unknown, Reason::timeout});
  EXPECT_EQ(table.cell(0, kColumnStatus), "?");
  EXPECT_TRUE(table.set_cell_if(second, 0, kColumnDone, gbk::kDoneMark));
  EXPECT_EQ(table.cell(0, kColumnDone), gbk::kDoneMark);
  table.set_verdict_if(second, 0, {});
  std::vector<std::string> seen;
  table.for_each_row([&](int, const RowView& row) { seen = cells(row); });
  EXPECT_EQ(seen, (std::vector<std::string>{"c", link, "", "", ""}));
  // The line's cells are the line's: only the done mark is written.
  EXPECT_FALSE(table.set_cell_if(second, 0, kColumnName, "other"));
  EXPECT_FALSE(table.set_cell_if(second, 0, kColumnDone, "y"));
}

TEST(LinkTable, ChangesAreReportedOncePerRow) {
  LinkTable table;
  const std::uint64_t g = table.replace_text("a\r\nb\r\n");
  EXPECT_TRUE(table.take_changes().reset);
  table.set_verdict_if(g, 1, {Verdict::invalid, Reason::deleted});
  table.set_verdict_if(g, 1, {Verdict::valid, Reason::need_code});
  table.set_cell_if(g, 0, kColumnDone, gbk::kDoneMark);
  const LinkTable::Changes changes = table.take_changes();
  EXPECT_FALSE(changes.reset);
  EXPECT_EQ(changes.rows, (std::vector<int>{0, 1}));
  EXPECT_TRUE(table.take_changes().rows.empty());
}

// What a row names is read once, when its list is loaded, and asked for by every layer: its
// service, ID, code and address, the key the store knows it by.
TEST(LinkTable, ARowsShareIsReadOnceWhenItsListIsLoaded) {
  struct Case {
    const char* line;  // UTF-8
    const char* key;   // "" for no share
    const char* address;
    const char* code;
  };
  const Case cases[] = {
      {"t 链接：https://pan.baidu.com/s/1Ab-c_D  密码：ab12", "1Ab-c_D",
       "https://pan.baidu.com/s/1Ab-c_D", "ab12"},
      {"t https://pan.baidu.com/s/1AbcD#wx34", "1AbcD", "https://pan.baidu.com/s/1AbcD#wx34",
       "wx34"},
      {"https://pan.baidu.com/share/init?surl=Zz9&pwd=q1q1", "1Zz9",
       "https://pan.baidu.com/share/init?surl=Zz9&pwd=q1q1", "q1q1"},
      {"t pan.baidu.com/share/link?uk=7&shareid=3", "/share/link?shareid=3&uk=7",
       "https://pan.baidu.com/share/link?uk=7&shareid=3", ""},
      {"t 链接:http://pan.quark.cn/s/abc?pwd=zz99#/list 密码：x", "quark:abc",
       "https://pan.quark.cn/s/abc?pwd=zz99#/list", "zz99"},
      {"t https://pan.xunlei.com/s/VN-a_1 提取码：k2k2", "xunlei:VN-a_1",
       "https://pan.xunlei.com/s/VN-a_1", "k2k2"},
      {"t https://cloud.189.cn/t/Ab12（访问码：9z9z）", "tianyi:Ab12",
       "https://cloud.189.cn/t/Ab12", "9z9z"},
      {"t aliyundrive.com/t/Qq1", "aliyun:t/Qq1", "https://aliyundrive.com/t/Qq1", ""},
      // A query naming another service's host is no link of that service.
      {"t https://pan.quark.cn/s/q1?from=pan.baidu.com", "quark:q1",
       "https://pan.quark.cn/s/q1?from=pan.baidu.com", ""},
      {"t https://pan.evil.example/s/1x", "", "", ""},
      {"t 提取码: ab12", "", "", ""},
      {"   ", "", "", ""},
  };
  std::string text;
  for (const Case& c : cases) text += G(c.line) + "\r\n";
  // A line too long for the offsets the table keeps is read again when asked, the same.
  text += std::string(70000, 'x') + " https://pan.quark.cn/s/far1 " + G("码：f4r1") + "\r\n";
  LinkTable table;
  table.replace_text(text);
  ASSERT_EQ(table.row_count(), static_cast<int>(std::size(cases)) + 1);
  EXPECT_EQ(table.share_count(), 10);
  RowView view;
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    const Case& c = cases[r];
    table.view_row(static_cast<int>(r), view);
    ASSERT_EQ(view.share().has_value(), *c.key != 0) << c.line;
    if (!view.share()) continue;
    EXPECT_EQ(share_key(*view.share()), c.key) << c.line;
    EXPECT_EQ(share_address(*view.share()), c.address) << c.line;
    EXPECT_EQ(view.share()->code, c.code) << c.line;
    // The store's key is the address's, as before.
    EXPECT_EQ(share_key(*view.share()), share_id(share_address(*view.share()))) << c.line;
  }
  table.view_row(static_cast<int>(std::size(cases)), view);
  ASSERT_TRUE(view.share());
  EXPECT_EQ(share_key(*view.share()), "quark:far1");
  EXPECT_EQ(view.share()->code, "f4r1");
  // Rows taken out take their shares with them.
  std::vector<char> drop(std::size(cases) + 1, 0);
  drop[0] = drop[9] = 1;
  table.keep_rows(drop);
  table.view_row(0, view);
  EXPECT_EQ(share_key(*view.share()), "1AbcD");
  table.view_row(7, view);
  EXPECT_EQ(share_key(*view.share()), "quark:q1");
  table.view_row(8, view);
  EXPECT_FALSE(view.share());
  table.view_row(10, view);
  EXPECT_EQ(share_key(*view.share()), "quark:far1");
  EXPECT_EQ(table.share_count(), 9);
}

TEST(ShareUrl, RebuiltAfterTheLastPan) {
  EXPECT_EQ(share_url_of_row("https://pan.baidu.com/s/1a", "x"), "https://pan.baidu.com/s/1a");
  EXPECT_EQ(share_url_of_row("", "pan.baidu.com/s/1a"), "https://pan.baidu.com/s/1a");
  EXPECT_EQ(share_url_of_row(G("链接：pan.baidu.com/s/1a"), ""), "https://pan.baidu.com/s/1a");
  EXPECT_EQ(share_url_of_row("", "no link"), "https://pan");
  // A "pan" that ends the text does not count.
  EXPECT_EQ(rebuild_share_url("x.pan.y/pan"), "https://pan.y/pan");
  // An ID holding "pan" stays whole: the address is rebuilt from the last share host.
  EXPECT_EQ(share_url_of_row("pan.baidu.com/s/1pandaX", ""), "https://pan.baidu.com/s/1pandaX");
  EXPECT_EQ(share_url_of_row(G("链接：https://pan.baidu.com/s/1xpanY"), ""),
            "https://pan.baidu.com/s/1xpanY");
  EXPECT_EQ(rebuild_share_url("pan.baidu.com/x?to=https://pan.baidu.com/s/1panpan"),
            "https://pan.baidu.com/s/1panpan");
  // The rebuilt address rebuilds to itself.
  EXPECT_EQ(rebuild_share_url("https://pan.baidu.com/s/1xpanY"), "https://pan.baidu.com/s/1xpanY");
  // The service's other host name is the same share on the share host.
  EXPECT_EQ(rebuild_share_url("https://yun.baidu.com/s/1abc?pwd=x1y2"),
            "https://pan.baidu.com/s/1abc?pwd=x1y2");
  // Without the share host the last "pan" still counts.
  EXPECT_EQ(share_url_of_row("pan.example/s/1pandaX", ""), "https://pandaX");
}

TEST(ShareUrl, EveryFormOfAShareHasOneIdentityAndOneFetchAddress) {
  EXPECT_EQ(share_identity("https://pan.baidu.com/wap/init?surl=abc&pwd=x"), "/s/1abc");
  EXPECT_EQ(share_identity("https://pan.baidu.com/share/init?from=1&surl=abc"), "/s/1abc");
  EXPECT_EQ(share_identity("https://pan.baidu.com/share/link?uk=2&x=y&shareid=1"),
            "/share/link?shareid=1&uk=2");
  EXPECT_EQ(share_id("https://pan.baidu.com/share/link?shareid=1&uk=2"),
            "/share/link?shareid=1&uk=2");
  EXPECT_EQ(share_id("https://pan.baidu.com/wap/init?surl=abc"), "1abc");
  EXPECT_TRUE(is_share_url("https://pan.baidu.com/wap/init?surl=abc"));
  EXPECT_FALSE(is_share_url("https://pan.baidu.com/wap/init?surl="));
  EXPECT_FALSE(is_share_url("https://pan.baidu.com/wap/init"));
  EXPECT_EQ(share_fetch_url("https://pan.baidu.com/wap/init?surl=abc&pwd=x"),
            "https://pan.baidu.com/s/1abc");
  for (const char* kept :
       {"https://pan.baidu.com/s/1abc?pwd=x", "https://pan.baidu.com/share/init?surl=abc",
        "https://pan.baidu.com/share/link?shareid=1&uk=2"})
    EXPECT_EQ(share_fetch_url(kept), kept);
}

// Only https, the exact host, no user or port, and a share path past its folder.
TEST(ShareUrl, OnlyTheShareHostsSharePagesAreShareAddresses) {
  for (const char* url : {"https://pan.baidu.com/s/1abc", "HTTPS://PAN.BAIDU.COM/s/1abc?x#y",
                          "https://pan.baidu.com/share/init?surl=abc"})
    EXPECT_TRUE(is_share_url(url)) << url;
  for (const char* url :
       {"http://pan.baidu.com/s/1abc", "ftp://pan.baidu.com/s/1abc",
        "https://pan.evil.example/s/1a", "https://pan.baidu.com.other.example/s/1a",
        "https://pan@127.0.0.1:9443/s/1a", "https://pan:secret@other.example/s/1a",
        "https://pan.baidu.com:8443/s/1a", "https://user@pan.baidu.com/s/1a",
        "https://pan.baidu.com/disk/home", "https://pan.baidu.com/s/", "https://pan.baidu.com/s//",
        "https://pan.baidu.com/share/", "https://pan.baidu.com", "https://pan",
        // Dot segments name another path once resolved, plainly or percent-encoded.
        "https://pan.baidu.com/s/1x/../../disk/home", "https://pan.baidu.com/s/./1x",
        "https://pan.baidu.com/s/1x/%2e%2E/y", "https://pan.baidu.com/s/1x/.%2e?a=b",
        "https://pan.baidu.com/share/%2E/init?surl=x", "https://pan.baidu.com/s/1x/.."})
    EXPECT_FALSE(is_share_url(url)) << url;
  // Dots inside a segment are no dot segment.
  for (const char* url : {"https://pan.baidu.com/s/1a.b", "https://pan.baidu.com/s/1x/...",
                          "https://pan.baidu.com/s/1x?next=../y"})
    EXPECT_TRUE(is_share_url(url)) << url;
  EXPECT_EQ(share_id("https://pan.baidu.com/share/init?a=1&surl=xyz"), "1xyz");
  EXPECT_EQ(share_id("https://pan.baidu.com/s/1abc/"), "1abc");
  EXPECT_EQ(share_id("https://pan.evil.example/s/1abc"), "");
}

TEST(Reasons, EachHasItsOwnCodeAndLabel) {
  std::set<std::string_view> codes, labels;
  for (const Reason r : all_reasons()) {
    EXPECT_FALSE(reason_code(r).empty());
    EXPECT_FALSE(reason_label(r).empty());
    for (const char c : reason_code(r))
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    codes.insert(reason_code(r));
    labels.insert(reason_label(r));
  }
  EXPECT_EQ(codes.size(), all_reasons().size());
  EXPECT_EQ(labels.size(), all_reasons().size());
  EXPECT_EQ(reason_code(Reason::public_share), "public");
  EXPECT_EQ(reason_label(Reason::need_code), "需提取码");
  EXPECT_EQ(reason_code(Reason::none), "");
  EXPECT_EQ(verdict_code(Verdict::unknown), "unknown");
}

}  // namespace
}  // namespace quorvex
