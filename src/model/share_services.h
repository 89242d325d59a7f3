// The netdisks people share on besides Baidu, as far as their links go: which addresses each one
// gives out, the share a link names, and the code a link carries. Baidu's own rules stay in
// share_url.h (its rebuilt "https://pan…" addresses are the list's shape); this is what finds the
// others in forum text and in a row's cell. docs/services.md lists every form and its source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// New services go at the end: the order is kept in stores and settings by name, and in per-service
// arrays by place.
enum class ShareService : std::uint8_t {
  baidu,
  quark,
  aliyun,
  pan115,
  pan123,
  tianyi,
  lanzou,
  uc,
  cmcc,  // China Mobile's 移动云盘 (139)
  xunlei,
};
inline constexpr std::size_t kServiceCount = 10;
// Services as indices of per-service arrays.
constexpr std::size_t service_index(ShareService service) {
  return static_cast<std::size_t>(service);
}
// A flag per service.
using ServiceFlags = std::array<bool, kServiceCount>;
inline constexpr ServiceFlags kEveryService = {true, true, true, true, true,
                                               true, true, true, true, true};

// Every service, Baidu first.
std::span<const ShareService> all_services();
// The service's stable name, as JSON and --services write it: "baidu", "quark", "aliyun",
// "115", "123pan", "tianyi", "lanzou", "uc", "139", "xunlei".
std::string_view service_code(ShareService service);
std::optional<ShareService> service_of_code(std::string_view code);

// A share link of a service other than Baidu found in a text.
struct ServiceLink {
  ShareService service = ShareService::quark;
  std::string id;    // the share within its service, as written (the services tell case apart)
  std::string url;   // the address the share is opened at: https, the service's own form
  std::string code;  // the code the link itself carries (?pwd=, ?password=, #…); "" when none
  // False for a form the service's API cannot be asked of (Aliyun's /t/ short links): such a
  // share is known, and stays unknown.
  bool askable = true;
  std::size_t id_begin = 0;  // where `id` stands in the text
  std::size_t begin = 0;     // where the link stands in the text: its host's first byte…
  std::size_t end = 0;       // …and the byte after its last
  // Where its code stands in the text (the code's first byte), or npos when it has none. The code
  // may stand just after the link too, in the shapes its service writes ("（访问码：xxxx）"),
  // which then end at `tail_end`.
  std::size_t code_at = std::string_view::npos;
  std::size_t tail_end = 0;
};

// The links of the services other than Baidu in `text`, in order. The text is GBK, as the list
// holds it (a double-byte character's second byte is never read as ASCII); a link may stand with
// or without its scheme, in any letter case of its host.
std::vector<ServiceLink> find_service_links(std::string_view text);

// The share of another service that an address names: `url` is "https://" and one link of
// find_service_links, nothing before or after it; nullopt otherwise.
std::optional<ServiceLink> service_link_of_url(std::string_view url);
// The service whose share an address names: another's (service_link_of_url) or Baidu.
ShareService service_of_url(std::string_view url);

// The service whose shares `host` (lower case) serves; nullopt for Baidu's and any other. Every
// host is named in a list of the service's own domains: nothing that merely looks like one.
std::optional<ShareService> service_of_host(std::string_view host);

// The address a share of `service` is opened at: the service's own form, on `host` (lower case)
// where the service serves a share on the host it was given out on (Lanzou's mirrors).
std::string service_share_url(ShareService service, std::string_view host, std::string_view id);

// `code` when it is a code these services give out (four to eight letters or digits), else "".
std::string usable_share_code(std::string_view code);

// The key a share is known by across spellings and mirrors: "quark:ID", "lanzou:ID", …
std::string service_share_key(const ServiceLink& link);
std::string service_share_key(ShareService service, std::string_view id);

}  // namespace quorvex
