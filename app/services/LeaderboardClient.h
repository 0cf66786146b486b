/*
 * Declares the connection settings, the JSON records and the request and response types of an HTTP
 * exchange. A caller builds a request and calls Send, which names the command and leaves the work
 * to ReqBody::DoSend. Answers arrive at the static RspHeader::DecodeMsg, which makes the matching
 * RspBody, calls Read and then DecodeMsg on it. No answer is tied to the request object that
 * caused it: the "cmd" in the text alone decides the record type. The shared config must be filled
 * first, because the host has no default.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// A JSON client for the game's own leaderboard server. Nothing in the game sends these; a hot patch
// may. Bodies are logged, the access header never is.
enum class HttpCmd : int32_t {
    // These numbers travel as "cmd" in both directions, so changing one breaks the exchange with a
    // server that still uses the old value.
    QueryServerTime = 1000,
    QueryRankList = 1001,
    UpdateRankList = 1002,
    QueryPlayer = 1003,
    UpdatePlayer = 1004,
};

class HttpUtil {
public:
    // One shared instance is handed out by reference, so a change affects later requests and
    // PlayerData objects made afterwards.
    struct Config {
        std::string host;  // no default: without it every request fails at once
        int port = 50005;
        std::string clearance;  // the "CLEARANCE" header, sent only when set
        std::string placeholderName = "Player";
    };
    static Config& config();
    static void Log(const std::string& msg, const std::string& tag);
    // The largest answer array read; a longer one is dropped.
    static constexpr size_t kMaxEntries = 1000;
    // Bounds on an answer: larger or deeper ones are dropped before anything reads them, and a
    // logged answer is cut to this many characters.
    static constexpr size_t kMaxAnswerBytes = size_t{4} << 20;
    static constexpr size_t kMaxAnswerDepth = 32;
    static constexpr size_t kMaxLoggedChars = 2000;
};

struct PlayerData {
    // Taken from the config at construction, so an object made before the config is filled keeps
    // the name "Player". Read leaves it in place when the answer has no "name".
    std::string name = HttpUtil::config().placeholderName;
    int32_t lev = 100;
    nlohmann::ordered_json ToJson() const;
    bool Read(const nlohmann::json& j);
};

// One entry, held singly by UpdateRankList_Rsp and QueryPlayer_Rsp and in a vector by
// QueryRankList_Rsp.
struct RankList {
    int32_t rank = 0;
    // Unsigned, so Read refuses -1 but accepts 4000000000, which an int32_t could not hold.
    uint32_t id = 0;
    int32_t weight = 0;
    PlayerData data;
    nlohmann::ordered_json ToJson() const;
    // On false, members read before the bad one have already changed.
    bool Read(const nlohmann::json& j);
};

// A subclass supplies the body and the command; the envelope, the host checks and the posting are
// shared.
class ReqBody {
public:
    virtual ~ReqBody() = default;
    virtual void Send() = 0;
    // Goes into the log tag only; the server sees the command number instead.
    virtual const char* ClassName() const = 0;
    virtual nlohmann::ordered_json ToJson() const = 0;
    // The whole request text: {"cmd":N,"body":{...}}.
    std::string Envelope(HttpCmd cmd) const;

protected:
    // Protected, so outside code goes through Send, where the command is paired with the right
    // body type.
    void DoSend(HttpCmd cmd);
};

struct QueryServerTime_Req : ReqBody {
    void Send() override {
        TAMBLE_PATCH(void, "Tamble.QueryServerTime_Req.Send", this);
        DoSend(HttpCmd::QueryServerTime);
    }
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryServerTime_Req.ClassName", this);
        return "QueryServerTime_Req";
    }
    nlohmann::ordered_json ToJson() const override {
        TAMBLE_PATCH(nlohmann::ordered_json, "Tamble.QueryServerTime_Req.ToJson", this);
        // An explicit empty object: a default-built JSON value is null and would be sent as
        // "body":null.
        return nlohmann::ordered_json::object();
    }
};

// A default-built request is complete and sends chart "Rank1", begin 1 and count 10.
struct QueryRankList_Req : ReqBody {
    std::string chart = "Rank1";
    int32_t begin = 1;
    int32_t count = 10;
    QueryRankList_Req() = default;
    QueryRankList_Req(std::string chart, int32_t begin, int32_t count)
        : chart(std::move(chart)), begin(begin), count(count) {
        TAMBLE_PATCH_CTOR("Tamble.QueryRankList_Req.QueryRankList_Req", this, chart, begin, count);
    }
    void Send() override {
        TAMBLE_PATCH(void, "Tamble.QueryRankList_Req.Send", this);
        DoSend(HttpCmd::QueryRankList);
    }
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryRankList_Req.ClassName", this);
        return "QueryRankList_Req";
    }
    nlohmann::ordered_json ToJson() const override;
};

// Defaults are sent as they stand, so an untouched request names id 9999 with weight 1.
struct UpdateRankList_Req : ReqBody {
    std::string chart = "Rank1";
    uint32_t id = 9999;
    int32_t weight = 1;
    UpdateRankList_Req() = default;
    UpdateRankList_Req(std::string chart, uint32_t id, int32_t weight)
        : chart(std::move(chart)), id(id), weight(weight) {
        TAMBLE_PATCH_CTOR("Tamble.UpdateRankList_Req.UpdateRankList_Req", this, chart, id, weight);
    }
    void Send() override {
        TAMBLE_PATCH(void, "Tamble.UpdateRankList_Req.Send", this);
        DoSend(HttpCmd::UpdateRankList);
    }
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.UpdateRankList_Req.ClassName", this);
        return "UpdateRankList_Req";
    }
    nlohmann::ordered_json ToJson() const override;
};

// Sends the chart and the id together; the matching response holds a single RankList and not a
// list.
struct QueryPlayer_Req : ReqBody {
    std::string chart = "Rank1";
    uint32_t id = 9999;
    QueryPlayer_Req() = default;
    QueryPlayer_Req(std::string chart, uint32_t id) : chart(std::move(chart)), id(id) {
        TAMBLE_PATCH_CTOR("Tamble.QueryPlayer_Req.QueryPlayer_Req", this, chart, id);
    }
    void Send() override {
        TAMBLE_PATCH(void, "Tamble.QueryPlayer_Req.Send", this);
        DoSend(HttpCmd::QueryPlayer);
    }
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryPlayer_Req.ClassName", this);
        return "QueryPlayer_Req";
    }
    nlohmann::ordered_json ToJson() const override;
};

// Carries no chart, unlike the other requests that have an id. Untouched data sends the
// placeholder name and lev 100.
struct UpdatePlayer_Req : ReqBody {
    uint32_t id = 9999;
    PlayerData data;
    UpdatePlayer_Req() = default;
    UpdatePlayer_Req(uint32_t id, PlayerData data) : id(id), data(std::move(data)) {
        TAMBLE_PATCH_CTOR("Tamble.UpdatePlayer_Req.UpdatePlayer_Req", this, id, data);
    }
    void Send() override {
        TAMBLE_PATCH(void, "Tamble.UpdatePlayer_Req.Send", this);
        DoSend(HttpCmd::UpdatePlayer);
    }
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.UpdatePlayer_Req.ClassName", this);
        return "UpdatePlayer_Req";
    }
    nlohmann::ordered_json ToJson() const override;
};

// The members that surround the body. One missing from the answer keeps its default, and cmd 0
// matches no HttpCmd.
struct RspHeader {
    int32_t cmd = 0;
    // Passed on to RspBody::DecodeMsg without being judged: the body is read whatever this holds.
    int32_t ret = 0;
    // May be absent, but a value that is not a string drops the whole answer.
    std::string msg;
    // Handles one answer text; answers are outside input, so a malformed one is logged and dropped.
    static void DecodeMsg(const std::string& text);
};

// Make builds the record with defaults, Read fills it and DecodeMsg acts on it, in that order. The
// virtual destructor is needed because the record is destroyed through a unique_ptr to this base.
class RspBody {
public:
    struct BodyBase {};
    virtual ~RspBody() = default;
    virtual const char* ClassName() const = 0;
    // Reads the whole answer; false when its body does not have the record's form.
    virtual bool Read(const nlohmann::json& whole) = 0;
    // Writes back only the "body" part, not cmd, ret or msg.
    virtual nlohmann::ordered_json ToJson() const = 0;
    // Runs only after Read has returned true; override it to act on an answer.
    virtual void DecodeMsg(int ret);
    std::string ToString() const;
    // The response record of a command's name + "_Rsp", or null.
    static std::unique_ptr<RspBody> Make(const std::string& className);
};

struct QueryServerTime_Rsp : RspBody {
    struct Body : BodyBase {
        int64_t timestamp = 0;
    } body;
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryServerTime_Rsp.ClassName", this);
        return "QueryServerTime_Rsp";
    }
    bool Read(const nlohmann::json& whole) override;
    nlohmann::ordered_json ToJson() const override;
};

struct QueryRankList_Rsp : RspBody {
    struct Body : BodyBase {
        // Empty when the answer has no "result"; Read never leaves more than HttpUtil::kMaxEntries
        // here.
        std::vector<RankList> result;
    } body;
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryRankList_Rsp.ClassName", this);
        return "QueryRankList_Rsp";
    }
    bool Read(const nlohmann::json& whole) override;
    nlohmann::ordered_json ToJson() const override;
};

struct UpdateRankList_Rsp : RspBody {
    struct Body : BodyBase {
        // A single object: an array under "result" makes Read fail here.
        RankList result;
    } body;
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.UpdateRankList_Rsp.ClassName", this);
        return "UpdateRankList_Rsp";
    }
    bool Read(const nlohmann::json& whole) override;
    nlohmann::ordered_json ToJson() const override;
};

struct QueryPlayer_Rsp : RspBody {
    struct Body : BodyBase {
        RankList result;
    } body;
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.QueryPlayer_Rsp.ClassName", this);
        return "QueryPlayer_Rsp";
    }
    bool Read(const nlohmann::json& whole) override;
    nlohmann::ordered_json ToJson() const override;
};

struct UpdatePlayer_Rsp : RspBody {
    struct Body : BodyBase {
    } body;
    const char* ClassName() const override {
        TAMBLE_PATCH(const char*, "Tamble.UpdatePlayer_Rsp.ClassName", this);
        return "UpdatePlayer_Rsp";
    }
    bool Read(const nlohmann::json& whole) override;
    nlohmann::ordered_json ToJson() const override;
};

}  // namespace Tamble
