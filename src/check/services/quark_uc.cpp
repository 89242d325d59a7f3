// Quark (pan.quark.cn) and UC (drive.uc.cn), one company's two drives on one API: a token for the
// share and its code, then the share's first page of files.
#include "check/services/service_common.h"

namespace quorvex::services {

namespace {

// What tells the two apart: where the API is, what the page calls itself, what the token request
// adds.
struct Drive {
  ShareService service;
  std::string_view api;     // up to and including "sharepage/"
  std::string_view client;  // the query every call carries
  std::string_view origin;  // the share page's site, as its page sends it
  std::string_view referer;
  std::string_view token_extra;   // members the token request adds after the code
  std::string_view detail_extra;  // parameters the files' request adds
  std::string_view page_host;     // the share page's host, where a redirect may go
};

constexpr Drive kQuark = {ShareService::quark,
                          "https://drive-h.quark.cn/1/clouddrive/share/sharepage/",
                          "pr=ucpro&fr=pc",
                          "https://pan.quark.cn",
                          "https://pan.quark.cn",
                          ",\"support_visit_limit_private_share\":true",
                          "",
                          "pan.quark.cn"};
constexpr Drive kUc = {ShareService::uc,
                       "https://pc-api.uc.cn/1/clouddrive/share/sharepage/",
                       "pr=UCBrowser&fr=pc",
                       "https://drive.uc.cn",
                       "https://drive.uc.cn/",
                       "",
                       "&_fetch_total=1&_fetch_share=1",
                       "drive.uc.cn"};

// Codes of a share that is gone, and what the message beside them adds.
Reason gone_reason(long long code, std::string_view message) {
  if (mentions(message, {"删除"})) return Reason::deleted;
  if (mentions(message, {"违规", "非法"})) return Reason::blocked;
  if (mentions(message, {"取消"})) return Reason::cancelled;
  if (mentions(message, {"过期", "失效"})) return Reason::expired;
  switch (code) {
    case 41004:
      return Reason::deleted;
    case 41005:
    case 41010:
      return Reason::blocked;
    case 41006:
    case 41012:
      return Reason::cancelled;
    case 41009:
    case 41011:
      return Reason::expired;
    default:
      return Reason::not_found;
  }
}

// What the codes every answer of theirs can carry say; nullopt for one that decides nothing.
std::optional<ServiceStep> judged_code(long long code, std::string_view message) {
  switch (code) {
    case 41008:  // a code is needed and none was given
      return decided(Verdict::valid, Reason::need_code);
    case 41007:
      return decided(Verdict::invalid, Reason::wrong_code);
    case 41021:
      return throttled();
    case 41004:
    case 41005:
    case 41006:
    case 41009:
    case 41010:
    case 41011:
    case 41012:
    case 41019:
      return decided(Verdict::invalid, gone_reason(code, message));
    default:
      return std::nullopt;
  }
}

class DriveModule final : public ServiceModule {
 public:
  explicit constexpr DriveModule(const Drive& drive) : drive_(drive) {}

  ShareService service() const override { return drive_.service; }

  bool allows_host(std::string_view host) const override {
    const std::string_view api = drive_.api.substr(8);
    return host == api.substr(0, api.find('/')) || host == drive_.page_host;
  }

  ServiceRequest first_request(const ServiceLink& link, ServiceSession&) const override {
    ServiceRequest request = with_site(
        api_request("POST", std::string(drive_.api) + "token?" + std::string(drive_.client),
                    "application/json"));
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = "{\"pwd_id\":\"" + json_escaped(link.id) + "\",\"passcode\":\"" +
                   json_escaped(link.code) + "\"" + std::string(drive_.token_extra) + "}";
    return request;
  }

  ServiceStep judge(const ServiceLink& link, const ServiceRequest& request,
                    const ServiceReply& reply, ServiceSession&) const override {
    if (reply.status == 429) return throttled();
    const Answer answer(reply.body);
    if (!answer) return undecided(reply.status);
    const std::optional<long long> code =
        answer->find("code") ? answer->find("code")->integer() : std::nullopt;
    if (!code) return undecided(reply.status);
    if (request.method == "POST") {
      // The token's answer.
      const std::string_view token = text_of(answer->at({"data", "stoken"}));
      if (*code == 0 && !token.empty()) {
        ServiceStep step = decided(Verdict::none, Reason::none);
        step.next.push_back(with_site(api_request(
            "GET",
            std::string(drive_.api) + "detail?" + std::string(drive_.client) +
                "&pwd_id=" + query_escaped(link.id) + "&stoken=" + query_escaped(token) +
                "&pdir_fid=0&_page=1&_size=50" + std::string(drive_.detail_extra),
            "application/json")));
        return step;
      }
    } else if (*code == 0) {
      // The share's files: a share that holds none is no share worth its link.
      const JsonValue* list = answer->at({"data", "list"});
      if (!list || list->kind() != JsonValue::Kind::array) return undecided(reply.status);
      if (list->items().empty()) return decided(Verdict::invalid, Reason::empty_share);
      return valid(!link.code.empty());
    }
    if (auto step = judged_code(*code, text_of(answer->find("message")))) return *step;
    return undecided(reply.status);
  }

 private:
  // Origin and Referer as the share page sends them.
  ServiceRequest with_site(ServiceRequest request) const {
    request.headers.emplace_back("Origin", drive_.origin);
    request.headers.emplace_back("Referer", drive_.referer);
    return request;
  }

  const Drive& drive_;
};

}  // namespace

const ServiceModule& quark_module() {
  static const DriveModule module(kQuark);
  return module;
}

const ServiceModule& uc_module() {
  static const DriveModule module(kUc);
  return module;
}

}  // namespace quorvex::services
