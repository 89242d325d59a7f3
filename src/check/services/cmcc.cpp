// 移动云盘 (China Mobile's 139 cloud: yun.139.com, caiyun.139.com): the share's outer link, with
// the code the post gave.
#include "check/services/service_common.h"

namespace quorvex::services {

namespace {

constexpr std::string_view kOutLink =
    "https://share-kd-njs.yun.139.com/yun-share/richlifeApp/devapp/IOutLink/getOutLinkInfoV6";

class CmccModule final : public ServiceModule {
 public:
  ShareService service() const override { return ShareService::cmcc; }

  bool allows_host(std::string_view host) const override {
    return host == "share-kd-njs.yun.139.com";
  }

  ServiceRequest first_request(const ServiceLink& link, ServiceSession&) const override {
    ServiceRequest request =
        api_request("POST", std::string(kOutLink), "application/json, text/plain, */*");
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("Origin", "https://yun.139.com");
    request.headers.emplace_back("Referer", "https://yun.139.com/");
    request.body = "{\"getOutLinkInfoReq\":{\"linkID\":\"" + json_escaped(link.id) +
                   "\",\"passwd\":\"" + json_escaped(link.code) + "\",\"pCaID\":\"root\"}}";
    return request;
  }

  ServiceStep judge(const ServiceLink& link, const ServiceRequest&, const ServiceReply& reply,
                    ServiceSession&) const override {
    if (reply.status == 429) return throttled();
    const Answer answer(reply.body);
    if (!answer || !answer->find("code")) return undecided(reply.status);
    // The code comes as a string of digits; a number reads the same.
    const std::optional<long long> code = answer->find("code")->integer();
    const std::string_view desc = text_of(answer->find("desc"));
    if (code == 0) {
      const JsonValue* data = answer->find("data");
      if (!data || data->kind() != JsonValue::Kind::object) return undecided(reply.status);
      return valid(!link.code.empty());
    }
    if (code == 9188) return decided(Verdict::valid, Reason::need_code);
    if (code == 200000727)
      return decided(Verdict::invalid,
                     mentions(desc, {"取消"}) ? Reason::cancelled : Reason::not_found);
    if (code == 200000401) return decided(Verdict::invalid, Reason::expired);
    return undecided(reply.status);
  }
};

}  // namespace

const ServiceModule& cmcc_module() {
  static const CmccModule module;
  return module;
}

}  // namespace quorvex::services
