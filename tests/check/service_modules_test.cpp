// The share services' modules: the requests they ask for and what every answer of the table in
// docs/services.md comes to.
#include "check/service_module.h"
#include "check/services/service_common.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

// The session a run keeps for a service; these modules keep nothing in it but Xunlei's token.
ServiceSession& test_session() {
  static ServiceSession session;
  return session;
}

ServiceLink link_of(std::string_view text) {
  const auto links = find_service_links(text);
  EXPECT_EQ(links.size(), 1u) << text;
  return links.empty() ? ServiceLink{} : links.front();
}

std::string header(const ServiceRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers)
    if (key == name) return value;
  return "(none)";
}

// verdict/reason, "+throttled" when it asks for a pause, "->URL" when it asks for more.
std::string outcome(const ServiceStep& step) {
  std::string out =
      std::string(verdict_code(step.verdict)) + "/" + std::string(reason_code(step.reason));
  if (step.throttled) out += "+throttled";
  for (const ServiceRequest& next : step.next) out += "->" + next.method + " " + next.url;
  return out;
}

// What the module makes of `body` with `status`, as the answer to the first request.
std::string judged(std::string_view link_text, int status, std::string_view body) {
  const ServiceLink link = link_of(link_text);
  const ServiceModule* module = service_module(link.service);
  if (!module) return "no module";
  return outcome(module->judge(link, module->first_request(link, test_session()), {status, body},
                               test_session()));
}

TEST(ServiceModules, EveryServiceButBaiduHasOne) {
  EXPECT_EQ(service_module(ShareService::baidu), nullptr);
  for (const ShareService service : all_services()) {
    if (service == ShareService::baidu) continue;
    const ServiceModule* module = service_module(service);
    ASSERT_NE(module, nullptr) << service_code(service);
    EXPECT_EQ(module->service(), service);
  }
}

TEST(ServiceModules, QuarkAsksForATokenThenTheFiles) {
  const ServiceLink link = link_of("https://pan.quark.cn/s/abc123?pwd=k9k9");
  const ServiceModule& quark = *service_module(ShareService::quark);
  const ServiceRequest token = quark.first_request(link, test_session());
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.url,
            "https://drive-h.quark.cn/1/clouddrive/share/sharepage/token?pr=ucpro&fr=pc");
  EXPECT_EQ(token.body,
            R"({"pwd_id":"abc123","passcode":"k9k9","support_visit_limit_private_share":true})");
  EXPECT_EQ(header(token, "Origin"), "https://pan.quark.cn");
  EXPECT_EQ(header(token, "Referer"), "https://pan.quark.cn");
  EXPECT_EQ(header(token, "Accept"), "application/json");
  EXPECT_NE(header(token, "User-Agent").find("Mozilla/5.0"), std::string::npos);
  EXPECT_EQ(quark.first_request(link_of("pan.quark.cn/s/abc"), test_session()).body,
            R"({"pwd_id":"abc","passcode":"","support_visit_limit_private_share":true})");

  const ServiceStep step = quark.judge(
      link, token, {200, R"({"status":200,"code":0,"data":{"stoken":"s+t/k="}})"}, test_session());
  ASSERT_EQ(step.next.size(), 1u);
  const ServiceRequest& detail = step.next[0];
  EXPECT_EQ(detail.method, "GET");
  EXPECT_EQ(detail.url,
            "https://drive-h.quark.cn/1/clouddrive/share/sharepage/detail?pr=ucpro&fr=pc&"
            "pwd_id=abc123&stoken=s%2Bt%2Fk%3D&pdir_fid=0&_page=1&_size=50");
  EXPECT_EQ(outcome(quark.judge(link, detail, {200, R"({"code":0,"data":{"list":[{"fid":1}]}})"},
                                test_session())),
            "valid/need_code");
  EXPECT_EQ(
      outcome(quark.judge(link_of("pan.quark.cn/s/x1"), detail,
                          {200, R"({"code":0,"data":{"list":[{"fid":1}]}})"}, test_session())),
      "valid/public");
  EXPECT_EQ(
      outcome(quark.judge(link, detail, {200, R"({"code":0,"data":{"list":[]}})"}, test_session())),
      "invalid/empty_share");

  EXPECT_EQ(judged("pan.quark.cn/s/a1", 200, R"({"code":41008,"message":"需要提取码"})"),
            "valid/need_code");
  EXPECT_EQ(judged("pan.quark.cn/s/a1?pwd=zz11", 200, R"({"code":41007,"message":"提取码错误"})"),
            "invalid/wrong_code");
  for (const int code : {41004, 41005, 41006, 41009, 41010, 41011, 41012, 41019})
    EXPECT_EQ(
        judged("pan.quark.cn/s/a1", 200, R"({"code":)" + std::to_string(code) + "}").substr(0, 8),
        "invalid/")
        << code;
  EXPECT_EQ(judged("pan.quark.cn/s/a1", 200, R"({"code":41011,"message":"分享者已删除"})"),
            "invalid/deleted");
  EXPECT_EQ(judged("pan.quark.cn/s/a1", 200, R"({"code":41021})"), "unknown/http_429+throttled");
  EXPECT_EQ(judged("pan.quark.cn/s/a1", 429, ""), "unknown/http_429+throttled");
  EXPECT_EQ(judged("pan.quark.cn/s/a1", 200, R"({"code":99999})"), "unknown/no_marker");
  EXPECT_EQ(judged("pan.quark.cn/s/a1", 502, "<html>bad gateway</html>"), "unknown/http_5xx");
}

TEST(ServiceModules, AliyunReadsTheSharesDescription) {
  const ServiceLink link = link_of("https://www.aliyundrive.com/s/Qx5Yw7ZkP2m");
  const ServiceRequest request =
      service_module(ShareService::aliyun)->first_request(link, test_session());
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url,
            "https://api.aliyundrive.com/adrive/v3/share_link/get_share_by_anonymous?share_id="
            "Qx5Yw7ZkP2m");
  EXPECT_EQ(request.body, R"({"share_id":"Qx5Yw7ZkP2m"})");
  EXPECT_EQ(header(request, "x-canary"), "client=web,app=share,version=v2.3.1");
  EXPECT_EQ(header(request, "Referer"), "https://www.alipan.com");
  const char* share = "alipan.com/s/Qx5";
  EXPECT_EQ(judged(share, 200, R"({"share_name":"a","file_count":3,"has_pwd":false})"),
            "valid/public");
  EXPECT_EQ(judged(share, 200, R"({"share_title":"a","file_count":1,"has_pwd":true})"),
            "valid/need_code");
  EXPECT_EQ(judged(share, 200, R"({"share_name":"a","file_count":0})"), "invalid/empty_share");
  EXPECT_EQ(judged(share, 404, R"({"code":"NotFound.ShareLink","message":"x"})"),
            "invalid/not_found");
  EXPECT_EQ(judged(share, 400, R"({"code":"ShareLink.Cancelled"})"), "invalid/cancelled");
  EXPECT_EQ(judged(share, 400, R"({"code":"ShareLink.Forbidden"})"), "invalid/blocked");
  EXPECT_EQ(judged(share, 400, R"({"code":"ShareLink.Expired"})"), "invalid/expired");
  EXPECT_EQ(judged(share, 429, ""), "unknown/http_429+throttled");
  EXPECT_EQ(judged(share, 200, R"({"code":"ParamFlowException"})"), "unknown/http_429+throttled");
  EXPECT_EQ(judged(share, 400, R"({"code":"InvalidParameter"})"), "unknown/no_marker");
  EXPECT_EQ(judged(share, 200, R"({"share_name":"a"})"), "unknown/no_marker");
}

TEST(ServiceModules, Pan115TakesTheAccessCodeAndReadsTheSnapshot) {
  const ServiceLink link = link_of("https://115cdn.com/s/swz1?password=k2m3#");
  const ServiceRequest request =
      service_module(ShareService::pan115)->first_request(link, test_session());
  EXPECT_EQ(request.url,
            "https://webapi.115.com/share/snap?share_code=swz1&receive_code=k2m3&offset=0&"
            "limit=20&cid=");
  EXPECT_EQ(header(request, "Referer"), "https://115.com/");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":true,"data":{"list":[]}})"), "valid/public");
  EXPECT_EQ(judged("115.com/s/swz1#k2m3", 200, R"({"state":true,"data":{"list":[]}})"),
            "valid/need_code");
  EXPECT_EQ(
      judged(
          "115.com/s/swz1", 200,
          R"({"state":true,"data":{"shareinfo":{"share_state":7,"forbid_reason":"链接已过期"}}})"),
      "invalid/expired");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":false,"error":"请输入访问码"})"),
            "valid/need_code");
  EXPECT_EQ(judged("115.com/s/swz1#k2m3", 200, R"({"state":false,"error":"访问码错误"})"),
            "invalid/wrong_code");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":false,"error":"分享已取消"})"),
            "invalid/cancelled");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":false,"error":"链接不存在"})"),
            "invalid/not_found");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":false,"error":"系统繁忙"})"),
            "unknown/no_marker");
}

TEST(ServiceModules, Pan123AndTianyiAndLanzou) {
  const ServiceRequest pan123 = service_module(ShareService::pan123)
                                    ->first_request(link_of("123684.com/s/ab-C1"), test_session());
  EXPECT_EQ(pan123.url, "https://www.123pan.com/api/share/info?shareKey=ab-C1");
  const char* key = "123pan.com/s/ab-C1";
  EXPECT_EQ(judged(key, 200, R"({"code":0,"data":{"HasPwd":false}})"), "valid/public");
  EXPECT_EQ(judged(key, 200, R"({"code":0,"data":{"HasPwd":true}})"), "valid/need_code");
  EXPECT_EQ(judged(key, 200, R"({"code":5103,"message":"分享页面不存在"})"), "invalid/not_found");
  EXPECT_EQ(judged(key, 200, R"({"code":5104,"message":"分享已失效"})"), "invalid/expired");
  EXPECT_EQ(judged(key, 403, R"({"code":0})"), "unknown/http_403");  // peers disagree

  const ServiceRequest tianyi = service_module(ShareService::tianyi)
                                    ->first_request(link_of("cloud.189.cn/t/Ab1"), test_session());
  EXPECT_EQ(tianyi.url.rfind(
                "https://cloud.189.cn/api/open/share/getShareInfoByCodeV2.action?noCache=0.", 0),
            0u);
  EXPECT_TRUE(tianyi.url.ends_with("&shareCode=Ab1")) << tianyi.url;
  EXPECT_EQ(header(tianyi, "Accept"), "application/json;charset=UTF-8");
  EXPECT_EQ(header(tianyi, "sign-type"), "1");
  const char* code = "cloud.189.cn/t/Ab1";
  EXPECT_EQ(judged(code, 200, R"({"res_code":0,"shareId":12,"needAccessCode":1})"),
            "valid/need_code");
  EXPECT_EQ(judged(code, 200, R"({"res_code":0,"shareId":12,"needAccessCode":0})"), "valid/public");
  EXPECT_EQ(judged(code, 200, R"({"res_code":"ShareNotFound"})"), "invalid/not_found");
  EXPECT_EQ(judged(code, 200, R"({"res_code":"ShareExpiredError"})"), "invalid/expired");
  EXPECT_EQ(judged(code, 200, R"({"res_code":"ShareAuditNotPass"})"), "invalid/blocked");
  EXPECT_EQ(judged(code, 200, R"({"res_code":"ShareAuditWaiting"})"), "unknown/temporary");
  EXPECT_EQ(judged(code, 200, R"({"res_code":0})"), "unknown/no_marker");

  const ServiceLink lanzou = link_of("https://wwi.lanzoux.com/iAb12");
  EXPECT_EQ(service_module(ShareService::lanzou)->first_request(lanzou, test_session()).url,
            "https://wwi.lanzoux.com/iAb12");
  const char* page = "wwi.lanzoux.com/iAb12";
  EXPECT_EQ(judged(page, 200, "<div>请输入密码</div>"), "valid/need_code");
  EXPECT_EQ(judged(page, 200, "<div>来晚啦...文件取消分享了</div>"), "invalid/cancelled");
  EXPECT_EQ(judged(page, 200, "文件不存在，或已删除"), "invalid/not_found");
  EXPECT_EQ(judged(page, 200, "<span>文件大小：</span>12.3 M"), "valid/public");
  // The texts of other states in a page's script are no part of what it says.
  EXPECT_EQ(
      judged(page, 200,
             "<script>var a='输入密码', b='文件取消分享';</script><span>文件大小：</span>1 M"),
      "valid/public");
  EXPECT_EQ(judged(page, 200, "<html>something else</html>"), "unknown/no_marker");
  EXPECT_EQ(judged(page, 503, ""), "unknown/http_503");
}

TEST(ServiceModules, AnAnswerThatSaysTwoThingsOrTheWrongKindOfThingDecidesNothing) {
  // A repeated member: whichever a reader takes (the first here, the last in a browser), the
  // answer is unknown, never a verdict by chance.
  EXPECT_EQ(judged("pan.quark.cn/s/ab12", 200, R"({"code":41004,"code":0,"data":{}})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("alipan.com/s/Qx5", 404,
                   R"({"code":"NotFound.ShareLink","share_name":"a","file_count":2,"code":""})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":false,"error":"链接不存在","state":true})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("123pan.com/s/ab-C1", 200,
                   R"({"code":5103,"message":"分享页面不存在","code":0,"data":{"HasPwd":false}})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("cloud.189.cn/t/Ab1", 200,
                   R"({"res_code":"ShareNotFound","res_code":0,"shareId":1,"needAccessCode":0})"),
            "unknown/no_marker");
  // Members of the wrong type or out of range.
  EXPECT_EQ(judged("alipan.com/s/Qx5", 200, R"({"share_name":"a","file_count":-3})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("alipan.com/s/Qx5", 200, R"({"share_name":"a","file_count":2,"has_pwd":"no"})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":-1,"data":{"list":[]}})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":"true","data":{"list":[]}})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("115.com/s/swz1", 200, R"({"state":1,"data":{"list":[]}})"), "valid/public");
  for (const char* id : {"null", "0", "\"\"", "\"x\"", "{}"})
    EXPECT_EQ(judged("cloud.189.cn/t/Ab1", 200,
                     std::string(R"({"res_code":0,"needAccessCode":0,"shareId":)") + id + "}"),
              "unknown/no_marker")
        << id;
  EXPECT_EQ(
      judged("cloud.189.cn/t/Ab1", 200, R"({"res_code":0,"shareId":"77","needAccessCode":1})"),
      "valid/need_code");
  EXPECT_EQ(judged("cloud.189.cn/t/Ab1", 200, R"({"res_code":0,"shareId":7,"needAccessCode":"?"})"),
            "unknown/no_marker");
  EXPECT_EQ(judged("123pan.com/s/ab-C1", 200, R"({"code":0,"data":{"HasPwd":"false"}})"),
            "unknown/no_marker");
  // Half a megabyte of empty arrays is read within its bound, and refused, not held.
  std::string arrays = R"({"code":0,"data":{"list":[)";
  for (int i = 0; i < 170000; ++i) arrays += "[],";
  arrays += "[]]}}";
  EXPECT_EQ(judged("alipan.com/s/Qx5", 200, arrays), "unknown/no_marker");
}

TEST(ServiceModules, RequestsStayOnTheServicesOwnHosts) {
  for (const char* text : {"pan.quark.cn/s/a1", "alipan.com/s/a1", "115.com/s/a1", "123pan.cn/s/a1",
                           "cloud.189.cn/t/a1", "x.lanzouw.com/a1", "drive.uc.cn/s/a1",
                           "yun.139.com/w/i/a1", "pan.xunlei.com/s/a1"}) {
    const ServiceLink link = link_of(text);
    const ServiceModule& module = *service_module(link.service);
    EXPECT_TRUE(is_service_url(module, module.first_request(link, test_session()).url)) << text;
    EXPECT_FALSE(is_service_url(module, "https://example.com/")) << text;
    EXPECT_FALSE(is_service_url(
        module, "http://" + module.first_request(link, test_session()).url.substr(8)))
        << text;
  }
  const ServiceModule& quark = *service_module(ShareService::quark);
  EXPECT_TRUE(is_service_url(quark, "HTTPS://Drive-H.Quark.cn/1/x"));
  EXPECT_FALSE(is_service_url(quark, "https://drive-h.quark.cn@evil.com/"));
  EXPECT_FALSE(is_service_url(quark, "https://drive-h.quark.cn:8443/"));
  EXPECT_FALSE(is_service_url(quark, "https://drive-h.quark.cn.evil.com/"));
  const ServiceModule& lanzou = *service_module(ShareService::lanzou);
  EXPECT_TRUE(is_service_url(lanzou, "https://developer.lanzoug.com/file"));
  EXPECT_FALSE(is_service_url(lanzou, "https://lanzou.evil.com/"));
}

TEST(ServiceModules, UcAsksQuarksApiOnItsOwnHost) {
  const ServiceLink link = link_of("https://drive.uc.cn/s/e623b6da278e4?public=1#/list/share");
  const ServiceModule& uc = *service_module(ShareService::uc);
  ServiceSession session;
  const ServiceRequest token = uc.first_request(link, session);
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.url,
            "https://pc-api.uc.cn/1/clouddrive/share/sharepage/token?pr=UCBrowser&fr=pc");
  EXPECT_EQ(token.body, R"({"pwd_id":"e623b6da278e4","passcode":""})");
  EXPECT_EQ(header(token, "Origin"), "https://drive.uc.cn");
  EXPECT_EQ(header(token, "Referer"), "https://drive.uc.cn/");
  const ServiceStep step =
      uc.judge(link, token, {200, R"({"code":0,"data":{"stoken":"a/b"}})"}, session);
  ASSERT_EQ(step.next.size(), 1u);
  EXPECT_EQ(step.next[0].url,
            "https://pc-api.uc.cn/1/clouddrive/share/sharepage/detail?pr=UCBrowser&fr=pc&pwd_id="
            "e623b6da278e4&stoken=a%2Fb&pdir_fid=0&_page=1&_size=50&_fetch_total=1&_fetch_share=1");
  // Quark's codes, with UC's own meanings for the gone ones.
  const char* uc_link = "https://fast.uc.cn/s/abc1";
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41008})"), "valid/need_code");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41004})"), "invalid/deleted");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41006})"), "invalid/cancelled");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41011})"), "invalid/expired");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41012})"), "invalid/cancelled");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41010})"), "invalid/blocked");
  EXPECT_EQ(judged(uc_link, 200, R"({"code":41031})"), "unknown/no_marker");
}

TEST(ServiceModules, TheMobileCloudTakesTheLinkAndTheCodeOfThePost) {
  ServiceLink link = link_of("https://caiyun.139.com/m/i?2qiAg5Fz7UGsK");
  link.code = "ab12";  // from the post: its links carry none
  ServiceSession session;
  const ServiceRequest request = service_module(ShareService::cmcc)->first_request(link, session);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url,
            "https://share-kd-njs.yun.139.com/yun-share/richlifeApp/devapp/IOutLink/"
            "getOutLinkInfoV6");
  EXPECT_EQ(request.body,
            R"({"getOutLinkInfoReq":{"linkID":"2qiAg5Fz7UGsK","passwd":"ab12","pCaID":"root"}})");
  EXPECT_EQ(header(request, "Content-Type"), "application/json");
  EXPECT_EQ(header(request, "Referer"), "https://yun.139.com/");
  const char* cmcc = "https://yun.139.com/shareweb/#/w/i/x1";
  EXPECT_EQ(judged(cmcc, 200, R"({"success":true,"code":"0","desc":"成功","data":{"lkName":"a"}})"),
            "valid/public");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":true,"code":0,"data":{"lkName":"a"}})"),
            "valid/public");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":true,"code":"0","data":null})"), "unknown/no_marker");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":false,"code":"9188","desc":"需要提取码"})"),
            "valid/need_code");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":false,"code":"200000727","desc":"外链不存在"})"),
            "invalid/not_found");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":false,"code":"200000727","desc":"外链已被取消"})"),
            "invalid/cancelled");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":false,"code":"200000401","desc":"已过期"})"),
            "invalid/expired");
  EXPECT_EQ(judged(cmcc, 200, R"({"success":false,"code":"1","desc":"?"})"), "unknown/no_marker");
}

TEST(ServiceModules, XunleiSignsItsCaptchaRequestAndKeepsTheToken) {
  // The sign of the browser client: MD5 over its identity and the time, again with each salt.
  EXPECT_EQ(services::xunlei_captcha_sign("0123456789abcdef0123456789abcdef", "1700000000000"),
            "1.4244c08d2ec27b9184dd349fa8260ceb");
  const ServiceLink link = link_of("https://pan.xunlei.com/s/VNab-1?pwd=q8rt#");
  const ServiceModule& xunlei = *service_module(ShareService::xunlei);
  ServiceSession session;
  const ServiceRequest init = xunlei.first_request(link, session);
  EXPECT_EQ(init.method, "POST");
  EXPECT_EQ(init.url, "https://xluser-ssl.xunlei.com/v1/shield/captcha/init");
  const std::optional<JsonValue> body = parse_json(init.body);
  ASSERT_TRUE(body);
  const auto text = [&](std::initializer_list<std::string_view> path) {
    return std::string(body->at(path) ? body->at(path)->text().value_or("") : "");
  };
  EXPECT_EQ(text({"client_id"}), "ZUBzD9J_XPXfn7f7");
  EXPECT_EQ(text({"action"}), "get:/drive/v1/share");
  EXPECT_EQ(text({"meta", "user_id"}), "0");
  EXPECT_EQ(text({"meta", "captcha_sign"}),
            services::xunlei_captcha_sign(text({"device_id"}), text({"meta", "timestamp"})));
  EXPECT_EQ(text({"device_id"}).size(), 32u);
  const ServiceStep got = xunlei.judge(link, init, {200, R"({"captcha_token":"ck1"})"}, session);
  ASSERT_EQ(got.next.size(), 1u);
  EXPECT_EQ(got.next[0].url,
            "https://api-pan.xunlei.com/drive/v1/share?share_id=VNab-1&pass_code=q8rt&limit=100&"
            "pass_code_token=&page_token=&thumbnail_size=SIZE_SMALL");
  EXPECT_EQ(header(got.next[0], "x-captcha-token"), "ck1");
  EXPECT_EQ(header(got.next[0], "x-device-id"), text({"device_id"}));
  // The next share goes straight to the API with the same token…
  const ServiceRequest again = xunlei.first_request(link_of("pan.xunlei.com/s/other"), session);
  EXPECT_EQ(again.method, "GET");
  EXPECT_EQ(header(again, "x-captcha-token"), "ck1");
  // …until the service refuses it: throttling, and a new token for the share after.
  const ServiceStep refused =
      xunlei.judge(link, again, {400, R"({"error_code":9,"error":"captcha_invalid"})"}, session);
  EXPECT_EQ(outcome(refused), "unknown/http_429+throttled");
  EXPECT_EQ(xunlei.first_request(link, session).method, "POST");
  const auto answer = [&](const char* json) {
    return outcome(xunlei.judge(link, again, {200, json}, session));
  };
  EXPECT_EQ(answer(R"({"share_status":"OK"})"), "valid/need_code");
  EXPECT_EQ(answer(R"({"share_status":"PASS_CODE_EMPTY"})"), "valid/need_code");
  EXPECT_EQ(answer(R"({"share_status":"PASS_CODE_ERROR"})"), "invalid/wrong_code");
  EXPECT_EQ(answer(R"({"share_status":"DELETED","share_status_text":"x"})"), "invalid/deleted");
  EXPECT_EQ(answer(R"({"share_status":"NOT_FOUND","share_status_text":"分享已过期"})"),
            "invalid/expired");
  EXPECT_EQ(answer(R"({"share_status":"SENSITIVE_RESOURCE"})"), "invalid/blocked");
  EXPECT_EQ(answer(R"({"share_status":"SOMETHING_NEW"})"), "unknown/no_marker");
}

}  // namespace
}  // namespace quorvex
