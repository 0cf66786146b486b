// Table content encoding, used by the content builder for the "table" bundle.
//
//   std::optional<std::string> Table::EncodeTableJson(const std::string& rowName,
//                                                      const std::string& json,
//                                                      std::string* error);
//   const std::vector<std::string>& Table::AllRowNames();
//
// EncodeTableJson turns one content/tables/<ROW>.json file (the protobuf JSON form
// of the <ROW>_ARRAY message, {"rows": [...]}; enumeration fields may be written
// as member names or numbers) into the bytes of the asset "c_table_" + rowName:
// three leading bytes, then the serialised <ROW>_ARRAY message. On failure it
// returns std::nullopt and, when error is not null, stores a readable reason.
// AllRowNames lists the 26 row names ("BUFF", "HERO", "ITEM", ...) in load order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Table {

std::optional<std::string> EncodeTableJson(const std::string& rowName, const std::string& json,
                                           std::string* error);

const std::vector<std::string>& AllRowNames();

// The asset name of a table in the "table" bundle.
std::string TableAssetName(const std::string& rowName);

}  // namespace Table
