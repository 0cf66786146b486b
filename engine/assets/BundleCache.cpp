/*
 * Stores bundle files on disk and keeps their name, hash, size and last use in entries_, which a
 * JSON index mirrors. The constructor loads the index and drops entries that do not match the
 * disk; from then on lookups go through entries_, and the index is rewritten after each change to
 * it. Recency is a counter, not a clock: a successful Get or Put takes the next value of
 * useCounter_, and Trim removes the entry with the smallest one. Methods that delete or write
 * files first need names and hashes that passed ValidKey, because both become parts of a path.
 */
#include "engine/assets/BundleCache.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/BundleName.h"
#include "engine/assets/Hash.h"
#include "engine/core/BoundedJson.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexName = "index.json";
// Bundles live in their own subfolder, so no bundle name can meet the cache's own files.
constexpr const char* kBundleFolder = "bundles";
// An index with another number, or with none, is taken as the first layout and has its files moved
// by LoadIndex.
constexpr int kLayout = 2;
// 2^53, far below the top of int64_t, so useCounter_ can still be raised for any practical number
// of uses after the largest accepted value is loaded.
constexpr int64_t kMaxUseCounter = int64_t{1} << 53;
constexpr uintmax_t kMaxIndexBytes = 16u << 20;

// The size is checked against the limit before the buffer is allocated. A file that shrinks
// between the size query and the read gives a short count and fails; an empty file succeeds with
// an empty string.
bool ReadAll(const fs::path& p, std::string& out, uintmax_t limit) {
    std::error_code ec;
    uintmax_t size = fs::file_size(p, ec);
    if (ec || size > limit) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(static_cast<size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    return static_cast<uintmax_t>(in.gcount()) == size;
}

bool ValidKey(const std::string& name, const std::string& hash) {
    return IsSafeBundleName(name) && IsBundleHashText(hash);
}

}  // namespace

// Loading does not trim, so an index that adds up to more than maximumBytes stays whole until
// SetMaximumBytes or Put calls Trim.
BundleCache::BundleCache(fs::path folder, int64_t maximumBytes)
    : folder_(std::move(folder)), maximumBytes_(maximumBytes) {
    LoadIndex();
}

void BundleCache::SetMaximumBytes(int64_t bytes) {
    maximumBytes_ = std::max<int64_t>(0, bytes);
    Trim(0);
}

// Adds up the recorded sizes without touching the disk. Trim calls this again after each removal,
// so the sum has to follow entries_.
int64_t BundleCache::usedBytes() const {
    int64_t sum = 0;
    for (const auto& e : entries_) sum += e.size;
    return sum;
}

fs::path BundleCache::PathOf(const std::string& name, const std::string& hash) const {
    return folder_ / kBundleFolder / name / (hash + ".bundle");
}

void BundleCache::LoadIndex() {
    entries_.clear();
    std::error_code ec;
    // Caches of the first layout kept bundles beside the index, so one named "index.json" could turn
    // the index into a folder; that folder can only hold such a bundle.
    if (fs::is_directory(folder_ / kIndexName, ec)) fs::remove_all(folder_ / kIndexName, ec);
    std::string text;
    if (!ReadAll(folder_ / kIndexName, text, kMaxIndexBytes)) return;
    nlohmann::json j = ParseJsonBounded(text);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
        Log::Warn("BundleCache: " + (folder_ / kIndexName).string() + " is damaged; starting empty");
        return;
    }
    // The layout number is compared as JSON, so a value of the wrong type also counts as the first
    // layout instead of throwing.
    const bool firstLayout = !j.contains("layout") || j["layout"] != kLayout;
    int damaged = 0;
    for (const auto& e : j["entries"]) {
        // The key must be known to exist before e[key] is used, since reading a missing key of a
        // const JSON object is undefined.
        auto isString = [&](const char* key) { return e.contains(key) && e[key].is_string(); };
        auto isInteger = [&](const char* key) { return e.contains(key) && e[key].is_number_integer(); };
        if (!e.is_object() || !isString("name") || !isString("hash") || !isInteger("size") ||
            (e.contains("lastUse") && !isInteger("lastUse"))) {
            ++damaged;
            continue;
        }
        Entry entry;
        entry.name = e["name"].get<std::string>();
        entry.hash = e["hash"].get<std::string>();
        // The JSON library stores non-negative integers as unsigned and would cast them silently.
        // A size of 9223372036854775808 does not fit int64_t, so it becomes -1 and the range check
        // below drops the entry.
        entry.size = e["size"].is_number_unsigned() && e["size"].get<uint64_t>() > INT64_MAX
                         ? -1
                         : e["size"].get<int64_t>();
        // A missing lastUse counts as 0, which makes the bundle one of the first to be evicted.
        // Values above kMaxUseCounter become -1 and are refused below.
        entry.lastUse = e.contains("lastUse") && e["lastUse"].is_number_unsigned() &&
                                e["lastUse"].get<uint64_t>() > static_cast<uint64_t>(kMaxUseCounter)
                            ? -1
                            : e.value("lastUse", int64_t{0});
        // Index lines that point outside the folder or at a missing file are dropped; so are use
        // counters that later uses could push past the integer's range.
        if (!ValidKey(entry.name, entry.hash) || entry.size < 0 || entry.lastUse < 0 ||
            entry.lastUse > kMaxUseCounter) {
            ++damaged;
            continue;
        }
        if (firstLayout) {
            fs::path target = PathOf(entry.name, entry.hash);
            fs::create_directories(target.parent_path(), ec);
            // The outcome is not read from ec here: file_size below sets it anew and decides
            // whether the bundle is in its new place. A file moved by an earlier, interrupted run
            // therefore still counts, although this rename fails.
            fs::rename(folder_ / entry.name / (entry.hash + ".bundle"), target, ec);
        }
        auto actual = fs::file_size(PathOf(entry.name, entry.hash), ec);
        // A missing file or another size only loses its entry and is not counted as damaged. The
        // content is not hashed at this point; Get does that when the bundle is used.
        if (ec || static_cast<int64_t>(actual) != entry.size) continue;
        // Counting resumes above the highest loaded value: with uses 3, 9 and 5 in the index, the
        // next use gets 10.
        useCounter_ = std::max(useCounter_, entry.lastUse);
        entries_.push_back(std::move(entry));
    }
    if (damaged > 0) {
        Log::Warn("BundleCache: skipped " + std::to_string(damaged) + " damaged entr" +
                  (damaged == 1 ? "y" : "ies") + " of " + (folder_ / kIndexName).string());
    }
    // Saved only after all moves, so a run that stops midway finds the old layout number again and
    // repeats the migration.
    if (firstLayout) SaveIndex();
}

// Writes the whole list each time. Names and hashes in entries_ have passed ValidKey and are plain
// ASCII, so dump cannot throw over invalid UTF-8.
void BundleCache::SaveIndex() {
    nlohmann::ordered_json j;
    j["layout"] = kLayout;
    j["entries"] = nlohmann::ordered_json::array();
    for (const auto& e : entries_) {
        j["entries"].push_back(
            {{"name", e.name}, {"hash", e.hash}, {"size", e.size}, {"lastUse", e.lastUse}});
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    engine::FileUtil::WriteFileAtomic((folder_ / kIndexName).string(), j.dump(1));
}

// Leaves the index unsaved, so that a caller can remove several entries and save once. Later
// entries move down by one position.
void BundleCache::RemoveAt(size_t i) {
    std::error_code ec;
    fs::remove(PathOf(entries_[i].name, entries_[i].hash), ec);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
}

bool BundleCache::Remove(const std::string& name) {
    bool removed = false;
    // Runs backwards because RemoveAt shifts only the entries after i, which have been visited
    // already.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].name != name) continue;
        RemoveAt(i);
        removed = true;
    }
    if (removed) SaveIndex();
    return removed;
}

void BundleCache::Clear() {
    entries_.clear();
    std::error_code ec;
    // Deletes the folder as a whole, which also takes files that no entry names.
    fs::remove_all(folder_ / kBundleFolder, ec);
    SaveIndex();
}

// Makes space for `room` more bytes. With a limit of 100, sizes 40, 30 and 20 from oldest to
// newest and room 25, the total of 115 is too much; removing the 40 leaves 75 and the loop ends.
void BundleCache::Trim(int64_t room) {
    bool changed = false;
    while (!entries_.empty() && usedBytes() + room > maximumBytes_) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        RemoveAt(static_cast<size_t>(oldest - entries_.begin()));
        changed = true;
    }
    if (changed) SaveIndex();
}

// Asks only the list in memory and does not count as a use. Get can still return nullopt
// afterwards if the file proves damaged.
bool BundleCache::Contains(const std::string& name, const std::string& hash) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.name == name && e.hash == hash; });
}

std::optional<std::string> BundleCache::Get(const std::string& name, const std::string& hash) {
    if (!ValidKey(name, hash)) return std::nullopt;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name != name || entries_[i].hash != hash) continue;
        std::string bytes;
        // The recorded size serves as the read limit, so a file that grew is refused before it is
        // read. The length check catches one that shrank, and the hash catches changes that kept
        // the size.
        if (!ReadAll(PathOf(name, hash), bytes, static_cast<uintmax_t>(entries_[i].size)) ||
            static_cast<int64_t>(bytes.size()) != entries_[i].size || BundleHash(bytes) != hash) {
            RemoveAt(i);
            SaveIndex();
            return std::nullopt;
        }
        entries_[i].lastUse = ++useCounter_;
        SaveIndex();
        return bytes;
    }
    return std::nullopt;
}

bool BundleCache::Put(const std::string& name, const std::string& hash, const std::string& bytes,
                      std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    if (!ValidKey(name, hash)) return fail("refused cache key " + name + " / " + hash);
    if (BundleHash(bytes) != hash) return fail("bytes of " + name + " do not match hash " + hash);
    auto size = static_cast<int64_t>(bytes.size());
    // Tested before anything is removed, so a bundle that can never fit does not cost the cache
    // its older version.
    if (size > maximumBytes_) return fail("bundle " + name + " is larger than the download cache");
    // Older versions go before Trim so that their space counts as free. With a limit of 100, an
    // old version of 60, another bundle of 30 and a new version of 65, the other bundle stays,
    // since 30 + 65 fits.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].name == name) RemoveAt(i);
    }
    Trim(size);
    std::error_code ec;
    fs::path p = PathOf(name, hash);
    fs::create_directories(p.parent_path(), ec);
    if (ec || !engine::FileUtil::WriteFileAtomic(p.string(), bytes)) {
        // Older versions may be deleted by now, so the index is saved even though the new bundle
        // was not stored.
        SaveIndex();
        return fail("cannot write " + p.string());
    }
    // Listed only once the file is written, so the index does not name a bundle that failed to
    // reach the disk.
    entries_.push_back({name, hash, size, ++useCounter_});
    SaveIndex();
    return true;
}

}  // namespace engine
