#include "text/extract.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>

#include "base/big_buffers.h"
#include "base/gbk_literals.h"
#include "base/text_ops.h"
#include "model/share_services.h"
#include "model/share_url.h"

namespace quorvex {

namespace {

// The service's host names: "yun" is its older name, for the same shares.
constexpr std::string_view kHost = "pan.baidu.com/";
constexpr std::string_view kOtherHost = "yun.baidu.com/";
constexpr std::string_view kSharePath = "s/1";
constexpr std::array<std::string_view, 2> kSurlPaths = {"share/init?surl=", "wap/init?surl="};
constexpr std::string_view kLinkPath = "share/link?";
constexpr std::string_view kAddressStart = "https://pan.baidu.com/s/";
constexpr std::string_view kLinkAddressStart = "https://pan.baidu.com/share/link?";
constexpr std::size_t npos = std::string_view::npos;

// Words that name the link before it and are no part of a title; they may follow each other
// ("百度网盘链接", "夸克网盘链接") and end with a colon. Longer words before the words they begin
// with.
constexpr std::array<std::string_view, 22> kLinkLabelWords = {
    gbk::kXiaZaiLianJie,
    gbk::kWangPanLianJie,
    gbk::kBaiDuWangPan,
    gbk::kLianJie,
    "\xD2\xC6\xB6\xAF\xD4\xC6\xC5\xCC",  // 移动云盘
    "\xD1\xB8\xC0\xD7\xD4\xC6\xC5\xCC",  // 迅雷云盘
    "\xD1\xB8\xC0\xD7",                  // 迅雷
    "\xBA\xCD\xB2\xCA\xD4\xC6",          // 和彩云
    "UC\xCD\xF8\xC5\xCC",                // UC网盘
    "123\xD4\xC6\xC5\xCC",               // 123云盘
    "115\xCD\xF8\xC5\xCC",               // 115网盘
    "\xB5\xD8\xD6\xB7",                  // 地址
    "\xCF\xC2\xD4\xD8",                  // 下载
    "\xCD\xF8\xC5\xCC",                  // 网盘
    "\xBF\xE4\xBF\xCB",                  // 夸克
    "\xB0\xA2\xC0\xEF\xD4\xC6\xC5\xCC",  // 阿里云盘
    "\xCC\xEC\xD2\xED\xD4\xC6\xC5\xCC",  // 天翼云盘
    "\xCC\xEC\xD2\xED\xD4\xC6",          // 天翼云
    "\xC0\xB6\xD7\xE0\xD4\xC6\xC5\xCC",  // 蓝奏云盘
    "\xC0\xB6\xD7\xE0\xD4\xC6",          // 蓝奏云
    "\xD4\xC6\xC5\xCC",                  // 云盘
    "\xB7\xD6\xCF\xED\xC1\xB4\xBD\xD3",  // 分享链接
};

unsigned char at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_id_char(unsigned char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; }
// Characters that would make "pan.baidu.com" part of a longer host name ("xpan.baidu.com").
bool is_host_char(unsigned char c) { return is_id_char(c) || c == '.'; }
// What may follow a share's ID inside its address: a query or a fragment.
bool is_query_char(unsigned char c) {
  return is_id_char(c) || (c != 0 && std::strchr(".~%?&=#/+", c) != nullptr);
}

bool starts_with_at(std::string_view s, std::size_t i, std::string_view prefix) {
  return i <= s.size() && s.substr(i).starts_with(prefix);
}

// Width of the blank at i (a blank, a tab or the full-width blank), 0 when there is none.
std::size_t blank_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return 0;
  const unsigned char c = at(s, i);
  if (c == ' ' || c == '\t') return 1;
  return c == 0xA1 && i + 1 < s.size() && at(s, i + 1) == 0xA1 ? 2 : 0;  // the full-width blank
}

// Four letters or digits at i that no fifth one follows: a code. Empty otherwise.
std::string_view code_at(std::string_view s, std::size_t i) {
  if (i + 4 > s.size()) return {};
  for (std::size_t k = 0; k < 4; ++k)
    if (!is_ascii_alnum(at(s, i + k))) return {};
  if (i + 4 < s.size() && is_ascii_alnum(at(s, i + 4))) return {};
  return s.substr(i, 4);
}

// Four to eight letters or digits at i that no more follow: a code of some service (Baidu's
// have four). Empty otherwise.
std::string_view code_run_at(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && n <= 8 && is_ascii_alnum(at(s, i + n))) ++n;
  return n >= 4 && n <= 8 ? s.substr(i, n) : std::string_view();
}

// Where a link label that ends the text starts (label words, then a colon, blanks allowed between
// and after), read from the end; npos when the text ends with none. The start is only a
// candidate: the caller checks that a character starts there.
std::size_t link_label_start(std::string_view s) {
  std::size_t end = s.size();
  const auto strip_blanks = [&] {
    for (;;) {
      if (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
      } else if (end >= 2 && s.substr(end - 2, 2) == gbk::kFullWidthBlank) {
        end -= 2;
      } else {
        return;
      }
    }
  };
  strip_blanks();
  if (end >= 2 && s.substr(end - 2, 2) == gbk::kFullColon) {
    end -= 2;
  } else if (end >= 1 && s[end - 1] == ':') {
    --end;
  } else {
    return npos;
  }
  // Words may follow each other ("百度网盘链接": 百度网盘 and 链接, not 百度 and 网盘链接): the
  // earliest start from which the words reach the colon.
  std::size_t earliest = npos;
  // Each place is tried once, so that a long run of words ("下载链接下载链接…") costs no more
  // than its length.
  std::vector<char> tried(end + 1, 0);
  const auto reach = [&](const auto& self, std::size_t stop) -> void {
    if (tried[stop]) return;
    tried[stop] = 1;
    std::size_t at_end = stop;
    while (at_end > 0 && (s[at_end - 1] == ' ' || s[at_end - 1] == '\t')) --at_end;
    while (at_end >= 2 && s.substr(at_end - 2, 2) == gbk::kFullWidthBlank) at_end -= 2;
    for (const std::string_view word : kLinkLabelWords) {
      if (at_end < word.size() || s.substr(at_end - word.size(), word.size()) != word) continue;
      const std::size_t start = at_end - word.size();
      if (earliest == npos || start < earliest) earliest = start;
      self(self, start);
    }
  };
  reach(reach, end);
  return earliest;
}

// The title a piece of text gives: without blanks at its ends and without a link label at its
// end. Empty when nothing is left.
std::string_view title_part(std::string_view s) {
  // The characters up to `stop` (a character start), without blanks at the ends; whether the
  // scan met `stop`.
  const auto up_to = [&](std::size_t stop, bool& met) {
    std::size_t i = 0;
    std::size_t first = npos;
    std::size_t last_end = 0;
    met = false;
    while (i < s.size()) {
      if (i == stop) {
        met = true;
        break;
      }
      if (const std::size_t b = blank_at(s, i)) {
        i += b;
        continue;
      }
      if (first == npos) first = i;
      i = std::min(i + char_width(at(s, i)), s.size());
      last_end = i;
    }
    return first == npos ? std::string_view() : s.substr(first, last_end - first);
  };
  bool met = false;
  const std::size_t label = link_label_start(s);
  const std::string_view title = up_to(label, met);
  // A label read from the end whose start is no character's start was none.
  if (label != npos && !met) return up_to(npos, met);
  return title;
}

// Appends the title as one cell: every run of blanks becomes one full-width blank.
void append_one_cell(std::string& out, std::string_view title) {
  std::size_t i = 0;
  while (i < title.size()) {
    if (blank_at(title, i)) {
      while (const std::size_t b = blank_at(title, i)) i += b;
      out.append(gbk::kFullWidthBlank);
      continue;
    }
    const std::size_t w = std::min(char_width(at(title, i)), title.size() - i);
    out.append(title.substr(i, w));
    i += w;
  }
}

// Whether a line is the footer the share service appends to a share's text.
bool is_share_footer(std::string_view line) {
  std::size_t i = 0;
  while (const std::size_t b = blank_at(line, i)) i += b;
  if (starts_with_at(line, i, gbk::kShareFooter)) return true;
  // The apps' words around a share:
  // "hi，这是我用百度网盘分享的内容~复制这段内容打开「百度网盘」APP".
  return find_aligned(line, gbk::kCopyHint, i) != npos;
}

enum class LinkKind {
  short_id,  // /s/1ID: `id` is "1ID"
  surl,      // …/init?surl=ID: `id` is "ID", the short ID without its "1"
  link,      // /share/link?shareid=N&uk=M: `share_number` and `user` are N and M
};

struct LinkMatch {
  std::size_t begin = 0;  // where the link starts, its scheme included
  std::size_t end = 0;    // just past the address, its query included
  LinkKind kind = LinkKind::short_id;
  std::string_view id;
  std::string_view share_number;
  std::string_view user;
  std::string_view code;   // from a pwd parameter, or a code written right after the ID with "#"
  std::size_t id_end = 0;  // the byte after the ID
};

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// The digits of a query parameter "name=" that starts at p (after its "?" or "&").
std::string_view number_parameter(std::string_view line, std::size_t p, std::string_view name) {
  if (!starts_with_at(line, p, name)) return {};
  std::size_t q = p + name.size();
  const std::size_t start = q;
  while (q < line.size() && is_digit(at(line, q))) ++q;
  return line.substr(start, q - start);
}

// Reads the link whose host name starts at `host`, a character start that no host-name character
// precedes.
bool link_at(std::string_view line, std::size_t host, LinkMatch& m) {
  const std::size_t n = line.size();
  std::size_t p = host + kHost.size();
  m.share_number = m.user = {};
  if (starts_with_at(line, p, kLinkPath)) {
    // The query is read below; the share is its two numbers, in whichever order they stand.
    p += kLinkPath.size() - 1;
    m.kind = LinkKind::link;
  } else {
    std::size_t id_start = npos;
    if (starts_with_at(line, p, kSharePath)) {
      id_start = p + 2;
      p += kSharePath.size();
      m.kind = LinkKind::short_id;
    } else {
      for (const std::string_view path : kSurlPaths) {
        if (!starts_with_at(line, p, path)) continue;
        p += path.size();
        id_start = p;
        m.kind = LinkKind::surl;
        break;
      }
    }
    if (id_start == npos) return false;
    const std::size_t id_chars = p;
    while (p < n && is_id_char(at(line, p))) ++p;
    if (p == id_chars) return false;
    m.id = line.substr(id_start, p - id_start);
  }
  m.id_end = p;
  m.begin = host;
  if (host >= 8 && equals_nocase(line.substr(host - 8, 8), "https://")) {
    m.begin = host - 8;
  } else if (host >= 7 && equals_nocase(line.substr(host - 7, 7), "http://")) {
    m.begin = host - 7;
  }
  // The query and fragment belong to the link; a pwd parameter there is the code. A link glued
  // to the next one ends where that one starts.
  m.code = {};
  if (p < n && (line[p] == '?' || line[p] == '&' || line[p] == '#' || line[p] == '/')) {
    while (p < n && is_query_char(at(line, p))) {
      if (starts_with_at(line, p, kHost) || starts_with_at(line, p, kOtherHost) ||
          starts_with_at(line, p, "http://") || starts_with_at(line, p, "https://"))
        break;
      if ((line[p] == '?' || line[p] == '&') && m.code.empty() &&
          starts_with_at(line, p + 1, "pwd="))
        m.code = code_at(line, p + 5);
      // …/s/1ID#abcd: the code written right after the ID.
      if (line[p] == '#' && p == m.id_end && m.code.empty()) m.code = code_at(line, p + 1);
      if ((line[p] == '?' || line[p] == '&') && m.kind == LinkKind::link) {
        if (m.share_number.empty()) m.share_number = number_parameter(line, p + 1, "shareid=");
        if (m.user.empty()) m.user = number_parameter(line, p + 1, "uk=");
      }
      ++p;
    }
  }
  m.end = p;
  return m.kind != LinkKind::link || (!m.share_number.empty() && !m.user.empty());
}

// Whether the character that ends just before `pos` is a Chinese character (not punctuation): a
// "码" after one is part of another word (验证码, 激活码, 解压码).
bool after_chinese_character(std::string_view line, std::size_t pos) {
  if (pos < 2 || at(line, pos - 1) < 0x40) return false;
  const unsigned char lead = at(line, pos - 2);
  return lead >= 0x81 && !(lead >= 0xA1 && lead <= 0xA9);
}

// The code of a code label whose "码" stands at i (a character start): 提取码, 提取密码, 密码 or
// 访问码, perhaps with 为 or 是, then a colon or blanks or nothing, then the code; or "码" alone
// as its own word, then a colon. `end` receives where the code ends. The run of letters and
// digits is four to eight long (which of them a link takes is its service's matter). An unzip
// password (解压密码) is no share's code.
std::string_view labelled_code(std::string_view line, std::size_t i, std::size_t& end) {
  // The label's characters are double-byte, so a match of the two bytes before a character
  // start is the character before it.
  const auto before = [&](std::size_t pos, std::string_view word) {
    return pos >= word.size() && line.substr(pos - word.size(), word.size()) == word;
  };
  bool label = before(i, gbk::kTiQu) || before(i, gbk::kFangWen);
  if (!label && before(i, gbk::kMi)) label = !before(i - gbk::kMi.size(), gbk::kJieYa);
  const bool alone = !label && !after_chinese_character(line, i);
  if (!label && !alone) return {};
  std::size_t p = i + gbk::kMa.size();
  // 提取码为 / 提取码是
  if (label && (starts_with_at(line, p, "\xCE\xAA") || starts_with_at(line, p, "\xCA\xC7"))) p += 2;
  bool colon = false;
  for (;;) {
    if (const std::size_t b = blank_at(line, p)) {
      p += b;
    } else if (starts_with_at(line, p, gbk::kFullColon)) {
      p += gbk::kFullColon.size();
      colon = true;
    } else if (p < line.size() && line[p] == ':') {
      ++p;
      colon = true;
    } else {
      break;
    }
  }
  if (alone && !colon) return {};
  const std::string_view code = code_run_at(line, p);
  if (!code.empty()) end = p + code.size();
  return code;
}

// "pwd" in a post's words, as some write the code outside its link: "pwd: ab12", "pwd=ab12".
std::string_view pwd_label_code(std::string_view line, std::size_t i, std::size_t& end) {
  if (!starts_with_at(line, i, "pwd")) return {};
  std::size_t p = i + 3;
  while (const std::size_t b = blank_at(line, p)) p += b;
  if (starts_with_at(line, p, gbk::kFullColon)) {
    p += gbk::kFullColon.size();
  } else if (p < line.size() && (line[p] == ':' || line[p] == '=')) {
    ++p;
  } else {
    return {};
  }
  while (const std::size_t b = blank_at(line, p)) p += b;
  const std::string_view code = code_run_at(line, p);
  if (!code.empty()) end = p + code.size();
  return code;
}

// HTML's entities as forums write them in a text copied from their pages' source: the ones that
// stand for ASCII characters and the blank.
bool has_entity(std::string_view line) {
  const std::size_t amp = line.find('&');
  return amp != npos && line.find(';', amp) != npos;
}

std::string decode_entities(std::string_view line) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'},   {"&lt;", '<'},   {"&gt;", '>'},  {"&quot;", '"'},
      {"&apos;", '\''}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  out.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '&') {
      bool done = false;
      for (const auto& [name, c] : kNamed) {
        if (line.size() - i >= name.size() && equals_nocase(line.substr(i, name.size()), name)) {
          out.push_back(c);
          i += name.size();
          done = true;
          break;
        }
      }
      if (!done && starts_with_at(line, i, "&#")) {
        // &#NN; and &#xHH; of an ASCII character.
        const bool hex = i + 2 < line.size() && (line[i + 2] == 'x' || line[i + 2] == 'X');
        std::size_t p = i + (hex ? 3 : 2);
        unsigned value = 0;
        const std::size_t digits = p;
        while (p < line.size() && p - digits < 6 &&
               std::isxdigit(static_cast<unsigned char>(line[p])) &&
               (hex || std::isdigit(static_cast<unsigned char>(line[p])))) {
          const char d = line[p];
          value =
              value * (hex ? 16 : 10) +
              static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d))
                                        ? d - '0'
                                        : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10);
          ++p;
        }
        if (p > digits && p < line.size() && line[p] == ';' && value >= 0x20 && value < 0x7F) {
          out.push_back(static_cast<char>(value));
          i = p + 1;
          done = true;
        }
      }
      if (done) continue;
    }
    const std::size_t w = std::min(char_width(at(line, i)), line.size() - i);
    out.append(line.substr(i, w));
    i += w;
  }
  return out;
}

// Where an ASCII word (letter case aside) ends at `pos`: its start, or npos.
std::size_t word_before(std::string_view s, std::size_t pos, std::string_view word) {
  if (pos < word.size() || !equals_nocase(s.substr(pos - word.size(), word.size()), word))
    return npos;
  return pos - word.size();
}

// Markup around a link, as forums and pages write an anchor: where it begins (the title before
// it ends there), its own text (the title it gives, before tags are taken out), and where it
// ends (what follows it starts there).
struct Anchor {
  std::size_t begin;
  std::string_view text;
  std::size_t end;
};

// The anchor a link that starts at `begin` and ends at `end` stands in, if any: BBCode
// [url=L]T[/url] and [url]L[/url], HTML <a href="L">T</a>, Markdown [T](L).
std::optional<Anchor> anchor_around(std::string_view line, std::size_t begin, std::size_t end) {
  std::size_t open = begin;
  char quote = 0;
  if (open > 0 && (line[open - 1] == '"' || line[open - 1] == '\'')) quote = line[--open];
  // [url=L]T[/url] and [url]L[/url]
  if (std::size_t tag = word_before(line, open, "[url="); tag != npos) {
    std::size_t p = end;
    if (quote && p < line.size() && line[p] == quote) ++p;
    if (p >= line.size() || line[p] != ']') return Anchor{tag, {}, end};
    const std::size_t text = p + 1;
    std::size_t close = find_aligned_nocase(line, "[/url]", text);
    const std::size_t stop = close == npos ? line.size() : close;
    return Anchor{tag, line.substr(text, stop - text), close == npos ? stop : close + 6};
  }
  if (std::size_t tag = word_before(line, begin, "[url]"); tag != npos) {
    const std::size_t close = find_aligned_nocase(line, "[/url]", end);
    return Anchor{tag, {}, close == end ? close + 6 : end};
  }
  // <a … href="L" …>T</a>
  std::size_t attr = open;
  while (attr > 0 && line[attr - 1] == ' ') --attr;
  if (attr > 0 && line[attr - 1] == '=') {
    std::size_t name = attr - 1;
    while (name > 0 && line[name - 1] == ' ') --name;
    if (const std::size_t href = word_before(line, name, "href"); href != npos) {
      // The tag's start, within the line.
      std::size_t tag = href;
      while (tag > 0 && line[tag] != '<') --tag;
      if (line[tag] != '<') tag = href;
      const std::size_t gt = line.find('>', end);
      if (gt == npos) return Anchor{tag, {}, end};
      const std::size_t close = find_aligned_nocase(line, "</a>", gt + 1);
      const std::size_t stop = close == npos ? line.size() : close;
      return Anchor{tag, line.substr(gt + 1, stop - gt - 1), close == npos ? stop : close + 4};
    }
  }
  // [T](L)
  if (begin >= 2 && line[begin - 1] == '(' && line[begin - 2] == ']') {
    const std::size_t close_bracket = begin - 2;
    std::size_t depth = 0, p = close_bracket;
    while (p > 0) {
      --p;
      if (line[p] == ']') ++depth;
      if (line[p] == '[') {
        if (depth == 0) break;
        --depth;
      }
    }
    if (line[p] != '[') return std::nullopt;
    std::size_t after = end;
    while (after < line.size() && line[after] != ')') ++after;
    return Anchor{p, line.substr(p + 1, close_bracket - p - 1),
                  after < line.size() ? after + 1 : end};
  }
  return std::nullopt;
}

// A title without markup: HTML tags and BBCode tags taken out, a list's bullet and a heading's
// marks at its start too.
std::string without_markup(std::string_view title) {
  std::string out;
  for (std::size_t i = 0; i < title.size();) {
    const char c = title[i];
    if (c == '<' || c == '[') {
      // <tag …>, </tag>; [tag], [/tag], [tag=…] of ASCII names only: "[合集]" is a title's own.
      std::size_t p = i + 1;
      if (p < title.size() && title[p] == '/') ++p;
      const std::size_t name = p;
      while (p < title.size() && std::isalpha(static_cast<unsigned char>(title[p]))) ++p;
      const char close = c == '<' ? '>' : ']';
      const std::size_t end = title.find(close, p);
      if (p > name && end != npos &&
          (title[p] == close || title[p] == ' ' || title[p] == '=' ||
           (c == '<' && title[p] == '/'))) {
        i = end + 1;
        continue;
      }
    }
    const std::size_t w = std::min(char_width(at(title, i)), title.size() - i);
    out.append(title.substr(i, w));
    i += w;
  }
  // Markdown's emphasis, a bullet or a heading's marks at the start.
  for (const std::string_view mark : {"**", "__"})
    for (std::size_t at_mark; (at_mark = out.find(mark)) != npos;) out.erase(at_mark, mark.size());
  std::size_t lead = 0;
  while (lead < out.size() &&
         (out[lead] == ' ' || out[lead] == '\t' || out[lead] == '#' || out[lead] == '>' ||
          out[lead] == '-' || out[lead] == '*' || out[lead] == '+'))
    ++lead;
  out.erase(0, lead);
  // What is left of an anchor's own brackets: "[T](" and the like.
  while (!out.empty() && (out.back() == '[' || out.back() == '(' || out.back() == ' '))
    out.pop_back();
  return out;
}

// Whether an anchor's text only says where to click ("点此下载", "下载地址", "click here"): it
// names no share, so the text before the anchor is the title.
bool is_generic_anchor(std::string_view text) {
  static constexpr std::string_view kWords[] = {
      "\xB5\xE3\xB4\xCB",          // 点此
      "\xB5\xE3\xBB\xF7",          // 点击
      "\xB5\xE3\xCE\xD2",          // 点我
      "\xD5\xE2\xC0\xEF",          // 这里
      "\xB4\xCB\xB4\xA6",          // 此处
      "\xCF\xC2\xD4\xD8",          // 下载
      "\xC1\xB4\xBD\xD3",          // 链接
      "\xB5\xD8\xD6\xB7",          // 地址
      "\xCD\xF8\xC5\xCC",          // 网盘
      "\xD4\xC6\xC5\xCC",          // 云盘
      "\xB0\xD9\xB6\xC8",          // 百度
      "\xBF\xE4\xBF\xCB",          // 夸克
      "\xBD\xF8\xC8\xEB",          // 进入
      "\xBB\xF1\xC8\xA1",          // 获取
      "\xC7\xB0\xCD\xF9",          // 前往
      "\xCC\xF8\xD7\xAA",          // 跳转
      "\xB4\xF2\xBF\xAA",          // 打开
      "\xB2\xE9\xBF\xB4",          // 查看
      "\xB4\xAB\xCB\xCD\xC3\xC5",  // 传送门
      "\xB4\xC1",                  // 戳
      "download",
      "link",
      "here",
      "click",
      "url",
      "go",
  };
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t b = blank_at(text, i)) {
      i += b;
      continue;
    }
    bool word = false;
    for (const std::string_view w : kWords) {
      if (text.size() - i >= w.size() && equals_nocase(text.substr(i, w.size()), w)) {
        i += w.size();
        word = any = true;
        break;
      }
    }
    if (word) continue;
    // Punctuation (ASCII, or GBK's symbols) says nothing either.
    const unsigned char c = at(text, i);
    const bool punctuation = c < 0x80 ? !is_ascii_alnum(c) : (c >= 0xA1 && c <= 0xA9);
    if (!punctuation) return false;
    i += char_width(c);
  }
  return any;
}

// The title a service's app puts in the text it shares: "通过百度网盘分享的文件：TITLE",
// "分享文件：TITLE", "我用夸克网盘分享了「TITLE」". The text itself when it is none of them.
std::string_view app_share_title(std::string_view text) {
  constexpr std::string_view kShare = "\xB7\xD6\xCF\xED";                   // 分享
  constexpr std::string_view kQuoted = "\xC1\xCB\xA1\xB8";                  // 了「
  constexpr std::string_view kCloseQuote = "\xA1\xB9";                      // 」
  constexpr std::string_view kOfFile = "\xB5\xC4\xCE\xC4\xBC\xFE\xA3\xBA";  // 的文件：
  constexpr std::string_view kFile = "\xCE\xC4\xBC\xFE\xA3\xBA";            // 文件：
  // Most texts hold none of these: a byte search (whatever the alignment) says so at once.
  const auto holds = [&](std::string_view what) { return text.find(what) != npos; };
  if (!holds("\xB7\xD6\xCF\xED\xC1\xCB\xA1\xB8") &&
      !holds("\xB7\xD6\xCF\xED\xB5\xC4\xCE\xC4\xBC\xFE") &&
      !holds("\xB7\xD6\xCF\xED\xCE\xC4\xBC\xFE"))
    return text;
  for (std::size_t at_share = find_aligned(text, kShare); at_share != npos;
       at_share = find_aligned(text, kShare, at_share + kShare.size())) {
    const std::size_t after = at_share + kShare.size();
    if (starts_with_at(text, after, kQuoted)) {
      const std::size_t from = after + kQuoted.size();
      const std::size_t to = find_aligned(text, kCloseQuote, from);
      if (to != npos && to > from) return text.substr(from, to - from);
    }
    for (const std::string_view file : {kOfFile, kFile})
      if (starts_with_at(text, after, file) && after + file.size() < text.size())
        return text.substr(after + file.size());
  }
  return text;
}

// Today's short IDs: "1" and 22 letters, digits, "-" or "_". A link shorter than that at the end
// of a line, the rest of it at the start of the next, was cut there by a forum's wrapping.
constexpr std::size_t kShortIdLength = 23;

class Extractor {
 public:
  // A share found: its key and code point into the text (or into keys_ where they stand nowhere
  // in it as such), its title into titles_, so that a text of a million links costs no
  // allocation per link.
  struct Found {
    std::string_view key;  // the ID without its leading "1", or another service's key
    std::size_t hash = 0;
    std::size_t title_at = 0;
    std::size_t title_size = 0;
    std::string_view code;     // empty when none was found
    std::string_view address;  // another service's share address; empty for Baidu's
  };

  void run(std::string_view text) {
    const char* const begin = text.data();
    const char* const stop = begin + text.size();
    auto next = [stop](const char* from, char c) {
      const void* hit = std::memchr(from, c, static_cast<std::size_t>(stop - from));
      return hit ? static_cast<const char*>(hit) : stop;
    };
    const char* cr = next(begin, '\r');
    const char* lf = next(begin, '\n');
    // Each line is read with the one after it at hand, for a link the forum wrapped onto it.
    const auto line_from = [&](const char* p, const char*& after) {
      if (cr < p) cr = next(p, '\r');
      if (lf < p) lf = next(p, '\n');
      const char* line_end = std::min(cr, lf);
      const bool pair = line_end == cr && lf != stop && line_end + 1 == lf;  // CR LF
      after = line_end == stop ? nullptr : line_end + (pair ? 2 : 1);
      return std::string_view(p, static_cast<std::size_t>(line_end - p));
    };
    const char* after = nullptr;
    std::string_view current = line_from(begin, after);
    for (;;) {
      const char* following = nullptr;
      const std::string_view next_line = after ? line_from(after, following) : std::string_view();
      line(current, next_line);
      if (!after) break;
      current = next_line;
      after = following;
    }
  }

  const std::vector<Found>& found() const { return found_; }
  std::string_view title(const Found& f) const {
    return std::string_view(titles_).substr(f.title_at, f.title_size);
  }

 private:
  // A line above the current one, as a title may be taken from it.
  struct Above {
    std::string_view text;
    bool usable = false;  // neither a link nor a code line
  };

  // A link of the line being read.
  struct LinkEvent {
    std::size_t begin = 0;  // its first byte, its scheme included
    std::size_t end = 0;    // the byte after it (and after a code written on to it)
    std::string_view key;
    std::string_view address;  // another service's; empty for Baidu's
    std::string_view code;     // the code it carries
    bool baidu = true;
    std::size_t share = npos;  // in found_
    bool has_code = false;     // this appearance of the share has had a code
  };
  struct CodeEvent {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view code;
  };

  void line(std::string_view text, std::string_view next_line) {
    // Entities decoded first, as a page's source writes "&amp;" in a link; the decoded line lives
    // as long as the shares that point into it.
    if (has_entity(text)) text = decoded_.emplace_back(decode_entities(text));
    // A line read decoded may be shorter than what a cut link took of it.
    std::size_t from = std::min(carry_, text.size());
    carry_ = 0;
    links_.clear();
    codes_.clear();
    find_events(text, from, next_line);
    // Titles: the text between the last link or code before a link and the link (or the markup it
    // stands in), else the anchor's own text, else a line above.
    std::size_t boundary = from;
    std::size_t code_index = 0;
    for (LinkEvent& link : links_) {
      while (code_index < codes_.size() && codes_[code_index].end <= link.begin)
        boundary = std::max(boundary, codes_[code_index++].end);
      std::size_t markup_begin = link.begin;
      std::string_view anchor_text;
      std::size_t resume = link.end;
      if (const std::optional<Anchor> a = anchor_around(text, link.begin, link.end)) {
        markup_begin = std::max(a->begin, boundary);
        anchor_text = a->text;
        resume = std::max(resume, a->end);
      }
      // A link inside the text of an anchor before it has nothing before it of its own.
      const std::string_view before = markup_begin > boundary
                                          ? text.substr(boundary, markup_begin - boundary)
                                          : std::string_view();
      add(link, before, anchor_text);
      boundary = std::max(boundary, resume);
    }
    assign_codes();
    if (!links_.empty()) {
      const LinkEvent& last = links_.back();
      open_ = last.share;
      open_has_code_ = last.has_code;
    }
    above_[1] = above_[0];
    above_[0] = {text, links_.empty() && codes_.empty()};
  }

  // Every link and labelled code of the line, in order, from `from` on.
  void find_events(std::string_view line, std::size_t from, std::string_view next_line) {
    const std::size_t n = line.size();
    // The other services' links are found apart: their hosts need not hold a "p" or a "y". Each
    // has a "/" after its host.
    services_.clear();
    if (line.find('/', from) != npos) services_ = find_service_links(line.substr(from));
    for (ServiceLink& link : services_) {
      link.begin += from;
      link.end += from;
      link.tail_end += from;
      if (link.code_at != npos) link.code_at += from;
    }
    std::size_t next_service = 0;
    bool after_host_char = false;  // the character before i would lengthen a host name
    std::size_t i = from;
    while (i < n) {
      if (next_service < services_.size() && i >= services_[next_service].begin) {
        const ServiceLink& s = services_[next_service++];
        // One inside a Baidu link's query or a code label that went past it is no link.
        if (s.begin < i) continue;
        add_service_event(s, line);
        i = s.tail_end;
        after_host_char = is_host_char(at(line, i - 1));
        continue;
      }
      const std::size_t stop = next_service < services_.size() ? services_[next_service].begin : n;
      // Runs of plain ASCII without a "p" or a "y" hold neither a link's start nor a label.
      if (i + 8 <= stop && ascii_run8(line.data() + i, 'p', 'y') == 8) {
        i += 8;
        after_host_char = is_host_char(at(line, i - 1));
        continue;
      }
      const unsigned char c = at(line, i);
      if ((c == 'p' || c == 'y') && !after_host_char &&
          starts_with_at(line, i, c == 'p' ? kHost : kOtherHost)) {
        LinkMatch m;
        if (link_at(line, i, m)) {
          add_baidu_event(m, line, next_line);
          i = m.end;
          after_host_char = is_host_char(at(line, i - 1));
          continue;
        }
      }
      std::size_t end = 0;
      std::string_view code;
      if (c == 0xC2 && i + 1 < n && at(line, i + 1) == 0xEB) {
        code = labelled_code(line, i, end);
      } else if (c == 'p' && !after_host_char) {
        code = pwd_label_code(line, i, end);
      }
      if (!code.empty()) {
        codes_.push_back({i, end, code});
        i = end;
        after_host_char = true;
        continue;
      }
      after_host_char = c < 0x80 && is_host_char(c);
      i += char_width(c);
    }
  }

  void add_service_event(const ServiceLink& link, std::string_view line) {
    // The key names the service and the share, so no share of another service or of Baidu
    // (whose keys hold no ":") is taken for it; it and the address are kept aside, as they
    // stand nowhere in the text as such.
    LinkEvent e;
    e.begin = with_scheme(line, link.begin);
    e.end = link.tail_end;
    e.baidu = false;
    e.key = keys_.emplace_back(service_share_key(link));
    e.address = keys_.emplace_back(link.url);
    if (link.code_at != npos) e.code = line.substr(link.code_at, link.code.size());
    links_.push_back(e);
  }

  void add_baidu_event(LinkMatch& m, std::string_view line, std::string_view next_line) {
    LinkEvent e;
    e.begin = m.begin;
    e.end = m.end;
    e.code = m.code;
    switch (m.kind) {
      case LinkKind::short_id:
      case LinkKind::surl: {
        // Every spelling of a share's address names its ID without the "1" the same way.
        std::string_view key = m.kind == LinkKind::short_id ? m.id.substr(1) : m.id;
        const std::size_t whole = kShortIdLength - (m.kind == LinkKind::short_id ? 0 : 1);
        if (m.id.size() < whole && m.id_end == m.end && ends_line(line, m.end))
          key = joined_key(key, whole - m.id.size(), next_line, e.code);
        e.key = key;
        break;
      }
      case LinkKind::link:
        // A /share/link share is named by its two numbers, which no short ID holds ("=").
        e.key = keys_.emplace_back(
            std::string("shareid=").append(m.share_number).append("&uk=").append(m.user));
        break;
    }
    links_.push_back(e);
  }

  static bool ends_line(std::string_view line, std::size_t at_pos) {
    while (const std::size_t b = blank_at(line, at_pos)) at_pos += b;
    return at_pos >= line.size();
  }

  // The key of a link whose ID the forum cut: the rest of it is the next line's first `missing`
  // characters (exactly so many, and nothing more of an ID after them). The next line is then
  // read from after them (and after a code its query carries, which `code` receives).
  std::string_view joined_key(std::string_view key, std::size_t missing, std::string_view next,
                              std::string_view& code) {
    std::size_t k = 0;
    while (k < next.size() && is_id_char(at(next, k))) ++k;
    if (k != missing) return key;
    std::size_t p = k;
    if (starts_with_at(next, p, "?pwd=") || starts_with_at(next, p, "&pwd=")) {
      if (const std::string_view c = code_at(next, p + 5); !c.empty()) {
        code = c;
        p += 5 + c.size();
      }
    } else if (starts_with_at(next, p, "#")) {
      if (const std::string_view c = code_at(next, p + 1); !c.empty()) {
        code = c;
        p += 1 + c.size();
      }
    }
    carry_ = p;
    return keys_.emplace_back(std::string(key).append(next.substr(0, k)));
  }

  // Codes go to links: one after a link on its line belongs to the last link before it; one with
  // no link before it on its line to the first link after it there ("提取码：xxxx 链接：…");
  // else to the last link of the lines above. A link that has its code keeps it.
  void assign_codes() {
    std::size_t link_index = 0;
    for (const CodeEvent& code : codes_) {
      while (link_index < links_.size() && links_[link_index].end <= code.begin) ++link_index;
      LinkEvent* target = nullptr;
      if (link_index > 0) {
        target = &links_[link_index - 1];
      } else if (link_index < links_.size() && !links_[link_index].has_code) {
        target = &links_[link_index];
      }
      if (target) {
        if (target->has_code) continue;
        if (take_code(target->share, target->baidu, code.code)) target->has_code = true;
        continue;
      }
      if (open_ == npos || open_has_code_) continue;
      if (take_code(open_, found_[open_].address.empty(), code.code)) open_has_code_ = true;
    }
  }

  // Gives a share a code when it is one of its service's (Baidu's have four characters) and
  // the share has none yet; whether the code was one.
  bool take_code(std::size_t share, bool baidu, std::string_view code) {
    if (baidu && code.size() != 4) return false;
    if (found_[share].code.empty()) found_[share].code = code;
    return true;
  }

  // A title from the lines above; false (nothing appended) when neither gives one.
  bool append_title_above() {
    for (const Above& a : above_) {
      if (!a.usable) continue;
      // An app's words are no title, unless they name the share ("分享了「TITLE」").
      if (is_share_footer(a.text) && app_share_title(a.text).size() == a.text.size()) continue;
      if (append_title(a.text)) return true;
    }
    return false;
  }

  // Appends a title made of `text`: without markup, without a link label at its end, as a
  // service's app names its share; false (nothing appended) when nothing is left of it.
  bool append_title(std::string_view text) {
    std::string_view part = title_part(app_share_title(text));
    if (part.empty()) return false;
    if (part.find_first_of("<[*_#>-+") != npos) {
      scratch_ = without_markup(part);
      part = title_part(scratch_);
      if (part.empty()) return false;
    }
    append_one_cell(titles_, part);
    return true;
  }

  // Where a link whose host starts at `host` begins, its scheme included.
  static std::size_t with_scheme(std::string_view line, std::size_t host) {
    if (host >= 8 && equals_nocase(line.substr(host - 8, 8), "https://")) return host - 8;
    if (host >= 7 && equals_nocase(line.substr(host - 7, 7), "http://")) return host - 7;
    return host;
  }

  void add(LinkEvent& link, std::string_view before, std::string_view anchor_text) {
    bool added = false;
    link.share = find_or_add(link.key, added);
    Found& f = found_[link.share];
    if (added) {
      f.address = link.address;
      f.title_at = titles_.size();
      // The anchor's own text names the share, unless it is only the link again or only says
      // where to click, which still beats no title at all.
      const bool usable = !anchor_text.empty() && find_aligned_nocase(anchor_text, "http") == npos;
      const bool generic = usable && is_generic_anchor(without_markup(anchor_text));
      const bool named = (usable && !generic && append_title(anchor_text)) ||
                         append_title(before) || append_title_above() ||
                         (generic && append_title(anchor_text));
      if (!named) titles_.append(gbk::kUnnamed);
      f.title_size = titles_.size() - f.title_at;
    }
    link.has_code = !link.code.empty();
    if (link.has_code && f.code.empty()) f.code = link.code;
  }

  // The share of this key: found before, or added now. An open-addressing table of places in
  // found_ (0 for an empty slot), kept at most half full.
  std::size_t find_or_add(std::string_view key, bool& added) {
    if ((found_.size() + 1) * 2 > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::size_t slot = slots_[i];
      if (slot == 0) {
        slots_[i] = found_.size() + 1;
        found_.push_back({key, hash, 0, 0, {}, {}});
        added = true;
        return found_.size() - 1;
      }
      const Found& f = found_[slot - 1];
      if (f.hash == hash && f.key == key) {
        added = false;
        return slot - 1;
      }
    }
  }
  void grow() {
    std::vector<std::size_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = 0; k < found_.size(); ++k) {
      std::size_t i = found_[k].hash & mask;
      while (slots[i] != 0) i = (i + 1) & mask;
      slots[i] = k + 1;
    }
    slots_ = std::move(slots);
  }

  std::vector<Found> found_;
  std::string titles_;
  std::vector<std::size_t> slots_;
  std::size_t open_ = npos;     // the share of the last link met
  bool open_has_code_ = false;  // whether that appearance of it has had its code
  std::array<Above, 2> above_;  // the line just above, and the one above that
  // Keys and addresses that stand nowhere in the text as such, and lines read decoded; a deque
  // keeps each where it is as more come.
  std::deque<std::string> keys_;
  std::deque<std::string> decoded_;
  std::size_t carry_ = 0;  // how much of the next line a cut link took
  // The current line's links, codes and other services' links.
  std::vector<LinkEvent> links_;
  std::vector<CodeEvent> codes_;
  std::vector<ServiceLink> services_;
  std::string scratch_;
};

// The address of a share by its key: the ID without its leading "1", or the query of a
// /share/link share.
void append_address(std::string& out, std::string_view key) {
  if (key.find('=') != std::string_view::npos) {
    out.append(kLinkAddressStart).append(key);
    return;
  }
  out.append(kAddressStart);
  out.push_back('1');
  out.append(key);
}

// The line of one share.
void append_share_line(std::string& out, std::string_view title, std::string_view key,
                       std::string_view code, std::string_view address) {
  out.append(title).append("  ").append(gbk::kExportLink);
  if (address.empty()) {
    append_address(out, key);
  } else {
    out.append(address);
  }
  if (!code.empty()) out.append("  ").append(gbk::kExportCode).append(code);
  out.append("\r\n");
}

}  // namespace

std::vector<ExtractedShare> find_shares(std::string_view text) {
  Extractor extractor;
  extractor.run(text);
  std::vector<ExtractedShare> shares;
  shares.reserve(extractor.found().size());
  for (const Extractor::Found& f : extractor.found()) {
    std::string link;
    if (f.address.empty()) {
      append_address(link, f.key);
    } else {
      link = f.address;
    }
    std::string id = share_id(link);
    const ShareService service = service_of_url(link);
    shares.push_back({std::string(extractor.title(f)), std::move(id), std::string(f.code),
                      std::move(link), service});
  }
  return shares;
}

std::string extract_share_text(std::string_view text, std::size_t* count) {
  Extractor extractor;
  extractor.run(text);
  const auto& found = extractor.found();
  std::size_t size = 0;
  for (const Extractor::Found& f : found)
    size += f.title_size + f.key.size() + f.address.size() + 66;
  std::string out;
  reserve_big(out, size);
  for (const Extractor::Found& f : found)
    append_share_line(out, extractor.title(f), f.key, f.code, f.address);
  if (count) *count = found.size();
  return out;
}

}  // namespace quorvex
