#include "model/share_services.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvex {

namespace {

constexpr std::array kServices = {ShareService::baidu,  ShareService::quark,  ShareService::aliyun,
                                  ShareService::pan115, ShareService::pan123, ShareService::tianyi,
                                  ShareService::lanzou, ShareService::uc,     ShareService::cmcc,
                                  ShareService::xunlei};
static_assert(kServices.size() == kServiceCount);

constexpr std::array<std::string_view, kServiceCount> kCodes = {
    "baidu", "quark", "aliyun", "115", "123pan", "tianyi", "lanzou", "uc", "139", "xunlei"};

// Every domain a service gives its share links out on, by its last two labels, sorted, and
// which names under it are the service's: any (123pan's UID.share.123pan.cn, Lanzou's mirrors),
// the domain itself with or without "www.", or the hosts service_of_host names one by one.
enum class Names : std::uint8_t { any, bare_or_www, listed };
struct Domain {
  std::string_view name;
  ShareService service;
  Names names;
};
constexpr std::array<Domain, 52> kDomains = {{
    {"10086.cn", ShareService::cmcc, Names::listed},
    {"115.com", ShareService::pan115, Names::bare_or_www},
    {"115cdn.com", ShareService::pan115, Names::bare_or_www},
    {"123242.com", ShareService::pan123, Names::any},
    {"123245.com", ShareService::pan123, Names::any},
    {"123254.com", ShareService::pan123, Names::any},
    {"123259.com", ShareService::pan123, Names::any},
    {"123278.com", ShareService::pan123, Names::any},
    {"123294.com", ShareService::pan123, Names::any},
    {"123295.com", ShareService::pan123, Names::any},
    {"123592.com", ShareService::pan123, Names::any},
    {"123624.com", ShareService::pan123, Names::any},
    {"123635.com", ShareService::pan123, Names::any},
    {"123641.com", ShareService::pan123, Names::any},
    {"123652.com", ShareService::pan123, Names::any},
    {"123684.com", ShareService::pan123, Names::any},
    {"123685.com", ShareService::pan123, Names::any},
    {"123773.com", ShareService::pan123, Names::any},
    {"123795.com", ShareService::pan123, Names::any},
    {"123842.com", ShareService::pan123, Names::any},
    {"123860.com", ShareService::pan123, Names::any},
    {"123865.com", ShareService::pan123, Names::any},
    {"123912.com", ShareService::pan123, Names::any},
    {"123952.com", ShareService::pan123, Names::any},
    {"123957.com", ShareService::pan123, Names::any},
    {"123pan.cn", ShareService::pan123, Names::any},
    {"123pan.com", ShareService::pan123, Names::any},
    {"123panpay.com", ShareService::pan123, Names::any},
    {"139.com", ShareService::cmcc, Names::listed},
    {"189.cn", ShareService::tianyi, Names::listed},
    {"alipan.com", ShareService::aliyun, Names::bare_or_www},
    {"aliyundrive.com", ShareService::aliyun, Names::bare_or_www},
    {"anxia.com", ShareService::pan115, Names::bare_or_www},
    {"bakstotre.com", ShareService::lanzou, Names::any},
    {"dmpdmp.com", ShareService::lanzou, Names::any},
    {"ilanzou.com", ShareService::lanzou, Names::any},
    {"lanosso.com", ShareService::lanzou, Names::any},
    {"lanpv.com", ShareService::lanzou, Names::any},
    {"lanpw.com", ShareService::lanzou, Names::any},
    {"lanrar.com", ShareService::lanzou, Names::any},
    {"lanwp.com", ShareService::lanzou, Names::any},
    {"lanzb.com", ShareService::lanzou, Names::any},
    {"lanzn.com", ShareService::lanzou, Names::any},
    {"lanzo.com", ShareService::lanzou, Names::any},
    {"lanzoo.com", ShareService::lanzou, Names::any},
    {"lanzou.com", ShareService::lanzou, Names::any},
    {"lanzov.com", ShareService::lanzou, Names::any},
    {"lanzv.com", ShareService::lanzou, Names::any},
    {"quark.cn", ShareService::quark, Names::listed},
    {"t-is.cn", ShareService::lanzou, Names::any},
    {"uc.cn", ShareService::uc, Names::listed},
    {"ulanzou.com", ShareService::lanzou, Names::any},
}};
static_assert(std::is_sorted(kDomains.begin(), kDomains.end(),
                             [](const Domain& a, const Domain& b) { return a.name < b.name; }));
// Besides these: Lanzou's woozooo.com, webgetstore.com and lanzou?.com for any letter, and
// Xunlei's pan.xunlei.com, which service_of_host names itself.

bool is_alnum_ascii(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_host_char(char c) { return is_alnum_ascii(c) || c == '.' || c == '-'; }
bool is_id_char(char c) { return is_alnum_ascii(c); }
// What an address may hold once past its host; a blank, a quote, a bracket or a Chinese
// character ends it.
bool is_url_char(char c) {
  return is_alnum_ascii(c) ||
         std::string_view("-._~:/?#@!$&*+,;=%").find(c) != std::string_view::npos;
}
// Punctuation that ends a sentence rather than an address: "见 pan.quark.cn/s/abc." ends at "c".
bool is_trailing_punctuation(char c) {
  return std::string_view(".,;:!").find(c) != std::string_view::npos;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// `host` without a leading "www.".
std::string_view bare(std::string_view host) {
  return host.starts_with("www.") ? host.substr(4) : host;
}

// The last two labels of a host: "lanzoux.com" of "wwi.lanzoux.com".
std::string_view registrable(std::string_view host) {
  const std::size_t last = host.rfind('.');
  if (last == std::string_view::npos || last == 0) return host;
  const std::size_t before = host.rfind('.', last - 1);
  return before == std::string_view::npos ? host : host.substr(before + 1);
}

}  // namespace

std::optional<ShareService> service_of_host(std::string_view host) {
  const std::string_view domain = registrable(host);
  // Most hosts met in a text are nobody's share host: one look-up of their domain says so.
  const auto it = std::lower_bound(kDomains.begin(), kDomains.end(), domain,
                                   [](const Domain& d, std::string_view n) { return d.name < n; });
  if (it != kDomains.end() && it->name == domain) {
    switch (it->names) {
      case Names::any:
        return it->service;
      case Names::bare_or_www:
        if (bare(host) == domain) return it->service;
        return std::nullopt;
      case Names::listed:
        break;
    }
    const std::string_view name = bare(host);
    if (host == "pan.quark.cn") return ShareService::quark;
    if (host == "drive.uc.cn" || host == "fast.uc.cn") return ShareService::uc;
    if (host == "cloud.189.cn" || host == "h5.cloud.189.cn") return ShareService::tianyi;
    if (name == "yun.139.com" || name == "caiyun.139.com" || host == "caiyun.feixin.10086.cn")
      return ShareService::cmcc;
    return std::nullopt;
  }
  if (host == "pan.xunlei.com") return ShareService::xunlei;
  if (domain == "woozooo.com" || domain == "webgetstore.com") return ShareService::lanzou;
  // lanzou?.com: one letter after "lanzou", the service's many mirrors.
  if (domain.size() == 11 && domain.starts_with("lanzou") && domain.ends_with(".com") &&
      domain[6] >= 'a' && domain[6] <= 'z')
    return ShareService::lanzou;
  return std::nullopt;
}

namespace {

// The run of ID characters at `at` (with "-" and "_" where the service's IDs hold them).
std::string_view id_at(std::string_view text, std::size_t at, bool dashes = false) {
  std::size_t end = at;
  while (end < text.size() &&
         (is_id_char(text[end]) || (dashes && (text[end] == '-' || text[end] == '_'))))
    ++end;
  return text.substr(std::min(at, text.size()), end - std::min(at, text.size()));
}

// The value of `name` in `rest` (what follows the ID), up to "&" or "#": a parameter of its query
// or of its fragment, as the services' own links put it in either ("#?password=…").
std::string_view parameter(std::string_view rest, std::string_view name) {
  for (std::size_t at = 0; at < rest.size(); ++at) {
    const char c = rest[at];
    if (c != '?' && c != '&' && c != '#') continue;
    const std::string_view pair = rest.substr(at + 1);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
      const std::string_view value = pair.substr(name.size() + 1);
      return value.substr(0, value.find_first_of("&#"));
    }
  }
  return {};
}

// A code of four to eight letters or digits, as these services make them; empty otherwise.
std::string_view usable_code(std::string_view code) {
  if (code.size() < 4 || code.size() > 8) return {};
  for (const char c : code)
    if (!is_id_char(c)) return {};
  return code;
}

// The first of `options` that `text` starts with, letter case aside; its size, or 0.
std::size_t one_of(std::string_view text, std::initializer_list<std::string_view> options) {
  for (const std::string_view option : options)
    if (starts_with_nocase(text, option)) return option.size();
  return 0;
}

std::size_t blanks_at(std::string_view text, std::size_t at) {
  std::size_t n = at;
  while (n < text.size()) {
    if (text[n] == ' ' || text[n] == '\t') {
      ++n;
    } else if (text.substr(n).starts_with("\xA1\xA1")) {  // the full-width blank
      n += 2;
    } else {
      break;
    }
  }
  return n - at;
}

// A code label written inside a link, as Tianyi's and 123pan's links carry their codes: an
// opening bracket or not, 访问码 or 提取码, a colon, the code, and the closing bracket when one was
// opened. `text` is GBK (the label as people see it) or percent-encoded UTF-8 (as a browser copies
// the link). The code, or empty; `used` receives how much of `text` it took.
std::string_view code_label_in_link(std::string_view text, std::size_t& used) {
  std::size_t at = 0;
  // （ ( %EF%BC%88 %28
  const std::size_t open = one_of(text, {"\xA3\xA8", "(", "%EF%BC%88", "%28"});
  at += open;
  at += blanks_at(text, at);
  // 访问码 提取码, as GBK or as percent-encoded UTF-8
  const std::size_t label =
      one_of(text.substr(at), {"\xB7\xC3\xCE\xCA\xC2\xEB", "\xCC\xE1\xC8\xA1\xC2\xEB",
                               "%E8%AE%BF%E9%97%AE%E7%A0%81", "%E6%8F%90%E5%8F%96%E7%A0%81"});
  if (label == 0) return {};
  at += label;
  at += blanks_at(text, at);
  // ： : %EF%BC%9A %3A
  const std::size_t colon = one_of(text.substr(at), {"\xA3\xBA", ":", "%EF%BC%9A", "%3A"});
  if (colon == 0) return {};
  at += colon;
  at += blanks_at(text, at);
  const std::string_view code = usable_code(id_at(text, at));
  if (code.empty()) return {};
  at += code.size();
  if (open > 0) {
    const std::size_t blank = blanks_at(text, at);
    if (const std::size_t close =
            one_of(text.substr(at + blank), {"\xA3\xA9", ")", "%EF%BC%89", "%29"}))
      at += blank + close;
  }
  used = at;
  return code;
}

// What a link of a service says once its host is known: the share, its code and how far it goes.
struct Reading {
  std::string_view id;
  std::string_view id_prefix;  // put before the ID where a form names a share of its own kind
  std::string_view code;       // a view into the text, or empty
  std::size_t extra = 0;       // bytes after the address characters that belong to the link
  bool askable = true;
};

// The share of `service` that a link names: `path` is what follows the host, up to the last
// address character; `after` the text after that. False when the path names no share.
bool read_share(ShareService service, std::string_view host, std::string_view path,
                std::string_view after, Reading& out) {
  std::string_view rest;  // what follows the ID
  const auto after_prefix = [&](std::string_view prefix, bool dashes = false) {
    if (!starts_with_nocase(path, prefix)) return false;
    out.id = id_at(path, prefix.size(), dashes);
    rest = path.substr(prefix.size() + out.id.size());
    return !out.id.empty();
  };
  const auto code_from = [&](std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names)
      if (const std::string_view code = usable_code(parameter(rest, name)); !code.empty()) {
        out.code = code;
        return;
      }
  };
  // A code label right after the link (GBK) or inside it (percent-encoded), where the link ends
  // with its query's "?" or the label is its query.
  const auto code_from_label = [&]() {
    if (!out.code.empty()) return;
    std::size_t used = 0;
    const std::size_t mark = rest.find('?');
    if (mark != std::string_view::npos)
      if (const std::string_view code = code_label_in_link(rest.substr(mark + 1), used);
          !code.empty()) {
        out.code = code;
        return;
      }
    if (const std::string_view code = code_label_in_link(rest, used); !code.empty()) {
      out.code = code;
      return;
    }
    if (rest.empty() || rest == "?")
      if (const std::string_view code = code_label_in_link(after, used); !code.empty()) {
        out.code = code;
        out.extra = used;
      }
  };
  switch (service) {
    case ShareService::quark:
      if (!after_prefix("/s/")) return false;
      code_from({"pwd"});
      return true;
    case ShareService::uc:
      if (!after_prefix("/s/")) return false;
      code_from({"password", "pwd"});
      return true;
    case ShareService::aliyun:
      if (after_prefix("/s/")) return true;
      // A short link leads to a share the API knows by another ID.
      if (!after_prefix("/t/")) return false;
      out.id_prefix = "t/";
      out.askable = false;
      return true;
    case ShareService::pan115:
      if (!after_prefix("/s/")) return false;
      code_from({"password", "pwd"});
      // …/s/ID#CODE, the other way 115 writes the code into its links.
      if (out.code.empty() && rest.starts_with("#")) out.code = usable_code(id_at(rest, 1));
      return true;
    case ShareService::pan123:
      if (!after_prefix("/s/", true) && !after_prefix("/123pan/", true)) return false;
      if (rest.starts_with(".html")) rest.remove_prefix(5);
      code_from({"pwd"});
      code_from_label();
      return true;
    case ShareService::tianyi:
      if (host == "h5.cloud.189.cn") {
        if (!after_prefix("/share.html#/t/")) return false;
      } else if (!after_prefix("/t/")) {
        if (!starts_with_nocase(path, "/web/share?")) return false;
        const std::string_view query = path.substr(10);
        const std::string_view value = parameter(query, "code");
        out.id = id_at(value, 0);
        if (out.id.empty()) return false;
        rest = path.substr(static_cast<std::size_t>(out.id.data() - path.data()) + out.id.size());
      }
      code_from({"pwd"});
      code_from_label();
      return true;
    case ShareService::lanzou:
      if (!after_prefix("/tp/") && !after_prefix("/s/") && !after_prefix("/")) return false;
      // A page of the site's own (/u/NAME, a folder's files) is no share; a slash that ends the
      // link is.
      if (rest.starts_with("/") && rest.size() > 1 && rest[1] != '?' && rest[1] != '#')
        return false;
      code_from({"pwd"});
      return true;
    case ShareService::cmcc:
      if (host == "caiyun.feixin.10086.cn") return after_prefix("/");
      if (bare(host) == "yun.139.com")
        return after_prefix("/shareweb/#/w/i/") || after_prefix("/link/w/i/") ||
               after_prefix("/w/i/");
      if (after_prefix("/m/i?") || after_prefix("/w/i/")) return true;
      if (!starts_with_nocase(path, "/front/#/detail?")) return false;
      out.id = id_at(parameter(path.substr(14), "linkID"), 0);
      return !out.id.empty();
    case ShareService::xunlei:
      if (!after_prefix("/s/", true)) return false;
      code_from({"pwd"});
      return true;
    case ShareService::baidu:
      return false;
  }
  return false;
}

}  // namespace

std::span<const ShareService> all_services() { return kServices; }

std::string_view service_code(ShareService service) {
  return kCodes[static_cast<std::size_t>(service)];
}

std::optional<ShareService> service_of_code(std::string_view code) {
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (kCodes[i] == code) return kServices[i];
  return std::nullopt;
}

std::string service_share_url(ShareService service, std::string_view host, std::string_view id) {
  const std::string share(id);
  switch (service) {
    case ShareService::quark:
      return "https://pan.quark.cn/s/" + share;
    case ShareService::uc:
      return "https://drive.uc.cn/s/" + share;
    case ShareService::aliyun:
      // The short links' "t/" is part of their ID.
      return "https://www.alipan.com/" + std::string(id.starts_with("t/") ? "" : "s/") + share;
    case ShareService::pan115:
      return "https://115.com/s/" + share;
    case ShareService::pan123:
      return "https://www.123pan.com/s/" + share;
    case ShareService::tianyi:
      return "https://cloud.189.cn/t/" + share;
    case ShareService::lanzou:
      return "https://" + std::string(host) + "/" + share;
    case ShareService::cmcc:
      return "https://yun.139.com/shareweb/#/w/i/" + share;
    case ShareService::xunlei:
      return "https://pan.xunlei.com/s/" + share;
    case ShareService::baidu:
      break;
  }
  return "https://pan.baidu.com/s/" + share;
}

std::vector<ServiceLink> find_service_links(std::string_view text) {
  std::vector<ServiceLink> links;
  bool boundary = true;  // whether the byte before `at` may precede a host
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x81 && c != 0xFF) {
      // A GBK character: two bytes, the second of which may look like ASCII.
      at += at + 1 < text.size() ? 2 : 1;
      boundary = true;
      continue;
    }
    if (!boundary || !is_alnum_ascii(static_cast<char>(c))) {
      boundary = !is_host_char(text[at]);
      ++at;
      continue;
    }
    std::size_t host_end = at;
    while (host_end < text.size() && is_host_char(text[host_end])) ++host_end;
    const std::string host = lowered(text.substr(at, host_end - at));
    const std::optional<ShareService> service = service_of_host(host);
    std::size_t end = host_end;
    while (end < text.size() && is_url_char(text[end])) ++end;
    while (end > host_end && is_trailing_punctuation(text[end - 1])) --end;
    Reading reading;
    if (service && read_share(*service, host, text.substr(host_end, end - host_end),
                              text.substr(end), reading)) {
      ServiceLink link;
      link.service = *service;
      link.id = std::string(reading.id_prefix).append(reading.id);
      // A prefix is written just before the ID ("/t/ID"), so the two stand together.
      link.id_begin =
          static_cast<std::size_t>(reading.id.data() - text.data()) - reading.id_prefix.size();
      link.url = service_share_url(*service, host, link.id);
      link.code = std::string(reading.code);
      link.askable = reading.askable;
      link.begin = at;
      link.end = end;
      if (!reading.code.empty())
        link.code_at = static_cast<std::size_t>(reading.code.data() - text.data());
      link.tail_end = end + reading.extra;
      at = link.tail_end;
      links.push_back(std::move(link));
    } else {
      at = host_end;
    }
    boundary = false;
  }
  return links;
}

std::optional<ServiceLink> service_link_of_url(std::string_view url) {
  constexpr std::string_view kHttps = "https://";
  if (url.size() <= kHttps.size() || !starts_with_nocase(url, kHttps)) return std::nullopt;
  const std::string_view rest = url.substr(kHttps.size());
  std::vector<ServiceLink> links = find_service_links(rest);
  if (links.empty() || links.front().begin != 0 || links.front().end != rest.size())
    return std::nullopt;
  return std::move(links.front());
}

ShareService service_of_url(std::string_view url) {
  const std::optional<ServiceLink> link = service_link_of_url(url);
  return link ? link->service : ShareService::baidu;
}

std::string usable_share_code(std::string_view code) { return std::string(usable_code(code)); }

std::string service_share_key(ShareService service, std::string_view id) {
  return std::string(service_code(service)).append(":").append(id);
}

std::string service_share_key(const ServiceLink& link) {
  return service_share_key(link.service, link.id);
}

}  // namespace quorvex
