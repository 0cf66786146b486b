#include "ui/ClientUtil.h"

#include <utility>

namespace Tamble {

std::string ClientUtil::ItemDescProcess(const std::string& desc, int size) {
    if (desc.empty()) return "";
    // Replaced in this order, every occurrence of each.
    static const std::pair<const char*, const char*> kTokens[] = {
        {"[BKHX]", "<quad name=UI/ImageText/xin2_half size="},
        {"[BKJX]", "<quad name=UI/ImageText/jinxin2_half size="},
        {"[HX]", "<quad name=UI/ImageText/xin2 size="},
        {"[JX]", "<quad name=UI/ImageText/jinxin2 size="},
        {"[JB]", "<quad name=UI/ImageText/jinbi size="},
        {"[FW]", "<quad name=UI/ImageText/fuwen size="},
        {"[XZRQ]", "<quad name=UI/ImageText/kongxin size="},
        {"[DC]", "<quad name=UI/ImageText/dianchi size="},
        {"[ZD]", "<quad name=UI/ImageText/bomb size="},
        {"[ZJJ]", "<quad name=UI/ImageText/attack_heavy size="},
        {"[PTGJJ]", "<quad name=UI/ImageText/attack size="},
        {"[DBJ]", "<quad name=UI/ImageText/duobi size="},
    };
    std::string out = desc;
    for (auto& [token, prefix] : kTokens) {
        std::string replacement = std::string(prefix) + std::to_string(size) + " width=1 />";
        std::string key = token;
        for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + replacement.size()))
            out.replace(p, key.size(), replacement);
    }
    return out;
}

}  // namespace Tamble
