// 迅雷云盘 (pan.xunlei.com): a captcha token for the share API, the one its browser client gets,
// then the share by its ID and code. A token serves many shares, so a run keeps it until the
// service refuses it.
#include <array>
#include <chrono>
#include <random>

#include "base/md5.h"
#include "check/services/service_common.h"

namespace quorvex::services {

namespace {

constexpr std::string_view kCaptchaInit = "https://xluser-ssl.xunlei.com/v1/shield/captcha/init";
constexpr std::string_view kShareApi = "https://api-pan.xunlei.com/drive/v1/share";
constexpr std::string_view kAction = "get:/drive/v1/share";
// The public browser client's identity and the salts its captcha sign is made with, as the
// maintained multi-service checkers send them (docs/services.md).
constexpr std::string_view kClientId = "ZUBzD9J_XPXfn7f7";
constexpr std::string_view kClientVersion = "1.10.0.2633";
constexpr std::string_view kPackageName = "com.xunlei.browser";
constexpr std::array<std::string_view, 9> kSignSalts = {"uWRwO7gPfdPB/0NfPtfQO+71",
                                                        "F93x+qPluYy6jdgNpq+lwdH1ap6WOM+nfz8/V",
                                                        "0HbpxvpXFsBK5CoTKam",
                                                        "dQhzbhzFRcawnsZqRETT9AuPAJ+wTQso82mRv",
                                                        "SAH98AmLZLRa6DB2u68sGhyiDh15guJpXhBzI",
                                                        "unqfo7Z64Rie9RNHMOB",
                                                        "7yxUdFADp3DOBvXdz0DPuKNVT35wqa5z0DEyEvf",
                                                        "RBG",
                                                        "ThTWPG5eC0UBqlbQ+04nZAptqGCdpv9o55A"};

// Session keys.
constexpr std::string_view kTokenKey = "captcha_token";
constexpr std::string_view kDeviceKey = "device_id";

// A device of this run's own: 32 hexadecimal digits, as the client makes one.
std::string device_id(ServiceSession& session) {
  std::string id = session.get(kDeviceKey);
  if (!id.empty()) return id;
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) id.push_back(kHex[random() % 16]);
  session.set(kDeviceKey, id);
  return session.get(kDeviceKey);  // another probe's, had it been first
}

std::string now_ms() {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

}  // namespace

// "1." and the MD5 of the client's identity and the time, hashed again with each salt in turn.
std::string xunlei_captcha_sign(std::string_view device, std::string_view timestamp) {
  std::string sign = std::string(kClientId)
                         .append(kClientVersion)
                         .append(kPackageName)
                         .append(device)
                         .append(timestamp);
  for (const std::string_view salt : kSignSalts) sign = md5_hex(sign + std::string(salt));
  return "1." + sign;
}

namespace {

// What a share that is gone is said to be, by the service's text first.
Reason gone_reason(std::string_view status, std::string_view text) {
  if (mentions(text, {"删除"})) return Reason::deleted;
  if (mentions(text, {"过期", "失效"})) return Reason::expired;
  if (mentions(text, {"违规", "敏感", "涉嫌", "违法"})) return Reason::blocked;
  if (mentions(text, {"不存在"})) return Reason::not_found;
  if (status == "DELETED") return Reason::deleted;
  if (status == "EXPIRED") return Reason::expired;
  if (status == "SENSITIVE_RESOURCE") return Reason::blocked;
  return Reason::not_found;
}

class XunleiModule final : public ServiceModule {
 public:
  ShareService service() const override { return ShareService::xunlei; }

  bool allows_host(std::string_view host) const override {
    return host == "xluser-ssl.xunlei.com" || host == "api-pan.xunlei.com";
  }

  ServiceRequest first_request(const ServiceLink& link, ServiceSession& session) const override {
    const std::string token = session.get(kTokenKey);
    if (!token.empty()) return share_request(link, token, session);
    const std::string device = device_id(session);
    const std::string timestamp = now_ms();
    ServiceRequest request =
        api_request("POST", std::string(kCaptchaInit), "application/json;charset=UTF-8");
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("x-client-id", kClientId);
    request.headers.emplace_back("x-device-id", device);
    request.body = "{\"client_id\":\"" + std::string(kClientId) + "\",\"action\":\"" +
                   std::string(kAction) + "\",\"device_id\":\"" + device +
                   "\",\"meta\":{\"package_name\":\"" + std::string(kPackageName) +
                   "\",\"client_version\":\"" + std::string(kClientVersion) +
                   "\",\"timestamp\":\"" + timestamp + "\",\"captcha_sign\":\"" +
                   xunlei_captcha_sign(device, timestamp) + "\",\"user_id\":\"0\"}}";
    return request;
  }

  ServiceStep judge(const ServiceLink& link, const ServiceRequest& request,
                    const ServiceReply& reply, ServiceSession& session) const override {
    if (reply.status == 429) return throttled();
    const Answer answer(reply.body);
    if (request.method == "POST") {
      // The token's answer: a token, or a page to prove oneself on, which is this client being
      // slowed down.
      if (!answer) return undecided(reply.status);
      const std::string_view token = text_of(answer->find("captcha_token"));
      if (reply.status != 200 || token.empty()) {
        if (!text_of(answer->find("url")).empty() || reply.status == 400) return throttled();
        return undecided(reply.status);
      }
      session.set(kTokenKey, std::string(token));
      ServiceStep step = decided(Verdict::none, Reason::none);
      step.next.push_back(share_request(link, std::string(token), session));
      return step;
    }
    if (!answer) return undecided(reply.status);
    const JsonValue* error_code = answer->find("error_code");
    if (text_of(answer->find("error")) == "captcha_invalid" ||
        (error_code && error_code->integer() == 9)) {
      // The token is spent: the next share gets a new one, in its turn.
      session.forget(kTokenKey, token_of(request));
      return throttled();
    }
    const std::string_view status = text_of(answer->find("share_status"));
    if (status == "OK") return valid(!link.code.empty());
    if (status == "PASS_CODE_EMPTY") return decided(Verdict::valid, Reason::need_code);
    if (status == "PASS_CODE_ERROR") return decided(Verdict::invalid, Reason::wrong_code);
    if (status == "NOT_FOUND" || status == "DELETED" || status == "EXPIRED" ||
        status == "SENSITIVE_RESOURCE")
      return decided(Verdict::invalid,
                     gone_reason(status, text_of(answer->find("share_status_text"))));
    return undecided(reply.status);
  }

 private:
  ServiceRequest share_request(const ServiceLink& link, const std::string& token,
                               ServiceSession& session) const {
    ServiceRequest request =
        api_request("GET",
                    std::string(kShareApi) + "?share_id=" + query_escaped(link.id) +
                        "&pass_code=" + query_escaped(link.code) +
                        "&limit=100&pass_code_token=&page_token=&thumbnail_size=SIZE_SMALL",
                    "application/json");
    request.headers.emplace_back("Origin", "https://pan.xunlei.com");
    request.headers.emplace_back("Referer", "https://pan.xunlei.com/");
    request.headers.emplace_back("x-captcha-token", token);
    request.headers.emplace_back("x-client-id", kClientId);
    request.headers.emplace_back("x-device-id", device_id(session));
    return request;
  }

  static std::string token_of(const ServiceRequest& request) {
    for (const auto& [name, value] : request.headers)
      if (name == "x-captcha-token") return value;
    return {};
  }
};

}  // namespace

const ServiceModule& xunlei_module() {
  static const XunleiModule module;
  return module;
}

}  // namespace quorvex::services
