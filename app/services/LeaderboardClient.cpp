/*
 * Builds a JSON request, posts it over HTTP and turns the answer back into a typed record. A
 * request's Send reaches ReqBody::DoSend, which wraps ToJson in an envelope, checks the shared
 * HttpUtil config and hands the text to the web layer. The answer comes back through
 * RspHeader::DecodeMsg: it is parsed under size and depth limits, its "cmd" picks a record from
 * RspBody::Make, and Read must accept the body before the record's own DecodeMsg runs. Input that
 * fails a step is logged and dropped there.
 */
#include "app/services/LeaderboardClient.h"

#include <limits>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/WebRequestUtil.h"

namespace Tamble {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

std::string Dump(const OJson& j) {
    // A name that is not valid UTF-8 is sent with replacement characters instead of throwing.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Members missing from an answer keep their defaults; a member of the wrong type spoils the record.
template <class T>
bool ReadInt(const Json& j, const char* key, T& out) {
    // A missing key counts as success, so callers can chain reads with && and stop only at a bad
    // value.
    auto it = j.find(key);
    if (it == j.end()) return true;
    // A number written as 3.0 is a float to the parser and fails here too.
    if (!it->is_number_integer()) return false;
    // The parser stores a non-negative integer as unsigned, so it is compared as uint64_t. For an
    // int32_t, 3000000000 exceeds 2147483647 and is refused instead of wrapping to a negative
    // number.
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v);
        return true;
    }
    const auto v = it->get<int64_t>();
    // Handles negative values: -1 read into a uint32_t is below 0 and refused. The upper bound is
    // tested only when v > 0, because a negative v cast to uint64_t would look huge.
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
        return false;
    out = static_cast<T>(v);
    return true;
}

bool ReadText(const Json& j, const char* key, std::string& out) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// The answer's "body" object (missing: empty); null when it is not an object.
const Json* BodyOf(const Json& whole) {
    // The returned pointer leads either to this static object or into the caller's document, so it
    // must not be used after that document is gone.
    static const Json empty = Json::object();
    auto it = whole.find("body");
    if (it == whole.end()) return &empty;
    return it->is_object() ? &*it : nullptr;
}

bool ReadRank(const Json& body, RankList& out) {
    auto it = body.find("result");
    if (it == body.end()) return true;
    return it->is_object() && out.Read(*it);
}

// The names must match the strings in RspBody::Make once "_Rsp" is added. A number outside the
// enum passes the switch and gives null.
const char* CmdName(int32_t cmd) {
    switch (static_cast<HttpCmd>(cmd)) {
        case HttpCmd::QueryServerTime: return "QueryServerTime";
        case HttpCmd::QueryRankList: return "QueryRankList";
        case HttpCmd::UpdateRankList: return "UpdateRankList";
        case HttpCmd::QueryPlayer: return "QueryPlayer";
        case HttpCmd::UpdatePlayer: return "UpdatePlayer";
    }
    return nullptr;
}

bool HostIsPlain(const std::string& host) {
    // The host is a name or an address: no scheme, path, user or space can ride in with it.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' ||
              c == '[' || c == ']'))
            return false;
    // An empty host has no character for the loop to refuse, so it is refused here.
    return !host.empty();
}

}  // namespace

HttpUtil::Config& HttpUtil::config() {
    // The static is built at first use, so a PlayerData can read its placeholder name however
    // early it is made.
    TAMBLE_PATCH(HttpUtil::Config&, "Tamble.HttpUtil.config");
    static Config c;
    return c;
}

void HttpUtil::Log(const std::string& msg, const std::string& tag) {
    TAMBLE_PATCH(void, "Tamble.HttpUtil.Log", msg, tag);
    // Answers are the server's text: one bounded line whatever they hold.
    engine::Log::Info(tag + " " + engine::LogSafe(msg, kMaxLoggedChars));
}

OJson PlayerData::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.PlayerData.ToJson", this);
    OJson j;
    j["name"] = name;
    j["lev"] = lev;
    return j;
}

bool PlayerData::Read(const Json& j) {
    TAMBLE_PATCH(bool, "Tamble.PlayerData.Read", this, j);
    // Reading stops at the first bad member. When "lev" fails, name may already hold the new text,
    // so a false result means the object should be discarded.
    return j.is_object() && ReadText(j, "name", name) && ReadInt(j, "lev", lev);
}

OJson RankList::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.RankList.ToJson", this);
    OJson j;
    j["rank"] = rank;
    j["id"] = id;
    j["weight"] = weight;
    j["data"] = data.ToJson();
    return j;
}

bool RankList::Read(const Json& j) {
    TAMBLE_PATCH(bool, "Tamble.RankList.Read", this, j);
    if (!j.is_object() || !ReadInt(j, "rank", rank) || !ReadInt(j, "id", id) || !ReadInt(j, "weight", weight))
        return false;
    // "data" may be absent, but when present it must be an object, which PlayerData::Read checks.
    auto it = j.find("data");
    return it == j.end() || data.Read(*it);
}

// A default QueryRankList_Req gives {"cmd":1001,"body":{"chart":"Rank1","begin":1,"count":10}}.
// Ordered JSON keeps members in the order they are added.
std::string ReqBody::Envelope(HttpCmd cmd) const {
    TAMBLE_PATCH(std::string, "Tamble.ReqBody.Envelope", this, cmd);
    OJson j;
    j["cmd"] = static_cast<int32_t>(cmd);
    j["body"] = ToJson();
    return Dump(j);
}

// Failures are only logged; the caller gets no result back from here.
void ReqBody::DoSend(HttpCmd cmd) {
    TAMBLE_PATCH(void, "Tamble.ReqBody.DoSend", this, cmd);
    const std::string text = Envelope(cmd);
    // Logged ahead of the host checks, so the request text can be seen even when nothing is sent.
    HttpUtil::Log(text, std::string("发送") + ClassName());
    const HttpUtil::Config& c = HttpUtil::config();
    if (c.host.empty()) {
        engine::Log::Error("HtppError no leaderboard host is set");
        return;
    }
    if (!HostIsPlain(c.host)) {
        engine::Log::Error("HtppError the leaderboard host setting is not a plain host name");
        return;
    }
    const std::string url = "http://" + c.host + ":" + std::to_string(c.port) + "/api";
    framework::WebRequestUtil::Headers headers;
    if (!c.clearance.empty()) headers.emplace_back("CLEARANCE", c.clearance);
    // The callback captures nothing, so the request object may be destroyed before the answer
    // arrives.
    framework::WebRequestUtil::Instance().Request(
        url, framework::WebRequestUtil::ReqMethod::POST,
        [](int64_t code, const std::string& answer, const std::string& error) {
            // Only status 200 without an error text goes on to decoding. The log prefers the
            // transport's error and falls back to the status, such as "HTTP 404".
            if (code != 200 || !error.empty()) {
                engine::Log::Error("HtppError " +
                                   (error.empty() ? "HTTP " + std::to_string(code) : engine::LogSafe(error)));
                return;
            }
            RspHeader::DecodeMsg(answer);
        },
        text, 5, std::move(headers));
}

OJson QueryRankList_Req::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.QueryRankList_Req.ToJson", this);
    OJson j;
    j["chart"] = chart;
    j["begin"] = begin;
    j["count"] = count;
    return j;
}

OJson UpdateRankList_Req::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.UpdateRankList_Req.ToJson", this);
    OJson j;
    j["chart"] = chart;
    j["id"] = id;
    j["weight"] = weight;
    return j;
}

OJson QueryPlayer_Req::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.QueryPlayer_Req.ToJson", this);
    OJson j;
    j["chart"] = chart;
    j["id"] = id;
    return j;
}

OJson UpdatePlayer_Req::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.UpdatePlayer_Req.ToJson", this);
    OJson j;
    j["id"] = id;
    j["data"] = data.ToJson();
    return j;
}

void RspHeader::DecodeMsg(const std::string& text) {
    TAMBLE_PATCH(void, "Tamble.RspHeader.DecodeMsg", text);
    // Logged before parsing, so the start of a rejected answer can still be seen.
    HttpUtil::Log(text, "收到");
    engine::JsonLimits limits;
    limits.maxDepth = HttpUtil::kMaxAnswerDepth;
    limits.maxBytes = HttpUtil::kMaxAnswerBytes;
    const Json whole = engine::ParseJsonBounded(text, nullptr, limits);
    RspHeader h;
    // The object test matters because find on an array or a number finds nothing, so such a text
    // would pass as a header made of defaults. A missing "cmd" stays 0 and ends as "0_Rsp" below.
    if (whole.is_discarded() || !whole.is_object() || !ReadInt(whole, "cmd", h.cmd) ||
        !ReadInt(whole, "ret", h.ret) || !ReadText(whole, "msg", h.msg)) {
        engine::Log::Warn("HttpUtil dropped an answer that is not a response header");
        return;
    }
    const char* name = CmdName(h.cmd);
    // Command 1003 becomes "QueryPlayer_Rsp". An unknown 7 becomes "7_Rsp", which Make does not
    // know, so the log still names the number.
    const std::string className = (name ? std::string(name) : std::to_string(h.cmd)) + "_Rsp";
    std::unique_ptr<RspBody> rsp = RspBody::Make(className);
    if (!rsp) {
        HttpUtil::Log("[" + className + "]未实现", "");
        return;
    }
    if (!rsp->Read(whole)) {
        engine::Log::Warn("HttpUtil dropped a malformed " + className);
        return;
    }
    rsp->DecodeMsg(h.ret);
}

// Logs the record as encoded again after reading, so defaults that stood in for missing members
// show up. The result code is not looked at here.
void RspBody::DecodeMsg(int) {
    TAMBLE_PATCH(void, "Tamble.RspBody.DecodeMsg", this);
    HttpUtil::Log(ToString(), std::string("解析") + ClassName());
}

std::string RspBody::ToString() const {
    TAMBLE_PATCH(std::string, "Tamble.RspBody.ToString", this);
    return Dump(ToJson());
}

// A new response type needs a line here, an HttpCmd value and a CmdName case; without the last
// two, DecodeMsg never asks for it by name.
std::unique_ptr<RspBody> RspBody::Make(const std::string& className) {
    TAMBLE_PATCH(std::unique_ptr<RspBody>, "Tamble.RspBody.Make", className);
    if (className == "QueryServerTime_Rsp") return std::make_unique<QueryServerTime_Rsp>();
    if (className == "QueryRankList_Rsp") return std::make_unique<QueryRankList_Rsp>();
    if (className == "UpdateRankList_Rsp") return std::make_unique<UpdateRankList_Rsp>();
    if (className == "QueryPlayer_Rsp") return std::make_unique<QueryPlayer_Rsp>();
    if (className == "UpdatePlayer_Rsp") return std::make_unique<UpdatePlayer_Rsp>();
    return nullptr;
}

bool QueryServerTime_Rsp::Read(const Json& whole) {
    TAMBLE_PATCH(bool, "Tamble.QueryServerTime_Rsp.Read", this, whole);
    const Json* b = BodyOf(whole);
    return b && ReadInt(*b, "timestamp", body.timestamp);
}

OJson QueryServerTime_Rsp::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.QueryServerTime_Rsp.ToJson", this);
    OJson j;
    // Indexing a null value by key turns it into an object, so "body" needs no separate setup.
    j["body"]["timestamp"] = body.timestamp;
    return j;
}

bool QueryRankList_Rsp::Read(const Json& whole) {
    TAMBLE_PATCH(bool, "Tamble.QueryRankList_Rsp.Read", this, whole);
    const Json* b = BodyOf(whole);
    if (!b) return false;
    auto it = b->find("result");
    if (it == b->end()) return true;
    // 1000 entries pass; 1001 drop the whole answer instead of giving a shortened list.
    if (!it->is_array() || it->size() > HttpUtil::kMaxEntries) return false;
    body.result.clear();
    for (const Json& e : *it) {
        RankList r;
        // One bad entry fails the whole list. Entries already added stay in body.result, so the
        // caller must discard the record.
        if (!r.Read(e)) return false;
        body.result.push_back(std::move(r));
    }
    return true;
}

OJson QueryRankList_Rsp::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.QueryRankList_Rsp.ToJson", this);
    // Starts as an array so that an empty list prints as [] and not as null.
    OJson list = OJson::array();
    for (const RankList& r : body.result) list.push_back(r.ToJson());
    OJson j;
    j["body"]["result"] = std::move(list);
    return j;
}

bool UpdateRankList_Rsp::Read(const Json& whole) {
    TAMBLE_PATCH(bool, "Tamble.UpdateRankList_Rsp.Read", this, whole);
    const Json* b = BodyOf(whole);
    return b && ReadRank(*b, body.result);
}

OJson UpdateRankList_Rsp::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.UpdateRankList_Rsp.ToJson", this);
    OJson j;
    j["body"]["result"] = body.result.ToJson();
    return j;
}

bool QueryPlayer_Rsp::Read(const Json& whole) {
    TAMBLE_PATCH(bool, "Tamble.QueryPlayer_Rsp.Read", this, whole);
    const Json* b = BodyOf(whole);
    return b && ReadRank(*b, body.result);
}

OJson QueryPlayer_Rsp::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.QueryPlayer_Rsp.ToJson", this);
    OJson j;
    j["body"]["result"] = body.result.ToJson();
    return j;
}

bool UpdatePlayer_Rsp::Read(const Json& whole) {
    TAMBLE_PATCH(bool, "Tamble.UpdatePlayer_Rsp.Read", this, whole);
    // Nothing is read from the body. A missing one passes as empty, while a string or an array in
    // its place fails.
    return BodyOf(whole) != nullptr;
}

OJson UpdatePlayer_Rsp::ToJson() const {
    TAMBLE_PATCH(OJson, "Tamble.UpdatePlayer_Rsp.ToJson", this);
    OJson j;
    j["body"] = OJson::object();
    return j;
}

}  // namespace Tamble
