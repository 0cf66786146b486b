#pragma once

#include <string>

namespace google::protobuf {
class Message;
}

namespace Tamble {

// An indented text dump of a table row or any other record, for the developer panel's log.
class ProtoUtil {
public:
    // "*************Begin:<type>*************", the fields in declaration order (nested records,
    // lists and maps one level deeper between braces), then the End line. Null gives "".
    static std::string HandleProtoMsg(const google::protobuf::Message* msg);

    static inline std::string m_CurMsg;  // the dump being built
};

}  // namespace Tamble
