/*
 * Reads and writes bundles, which are zip archives holding a manifest.json and the asset contents
 * it lists. For reading, Open takes over the archive bytes, checks the entry count and manifest
 * size, and parses the manifest, whose paths ReadEntry can then fetch. For writing, AddAsset
 * collects names and contents, and Finish builds the whole archive in memory and returns its
 * bytes. Failures come back as null or an empty optional, with a message if the caller passed an
 * error string.
 */
#include "engine/assets/Bundle.h"

#include <zip.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/BundleName.h"
#include "engine/core/BoundedJson.h"

namespace engine {

namespace {

struct TypeName {
    AssetType type;
    std::string_view name;
};

// Serves both directions, so the names here are the ones stored in manifests, and renaming one
// makes manifests that use the old name fail to parse. A type without a row would be written as
// "text" by AssetTypeName's fallback.
constexpr TypeName kTypeNames[] = {
    {AssetType::Text, "text"},          {AssetType::Template, "template"},
    {AssetType::Level, "level"},        {AssetType::Texture, "texture"},
    {AssetType::Sound, "sound"},        {AssetType::Font, "font"},
    {AssetType::Material, "material"},  {AssetType::AnimatorController, "controller"},
    {AssetType::Clip, "clip"},          {AssetType::Curve, "curve"},
    {AssetType::BehaviourTree, "tree"}, {AssetType::NavMesh, "navmesh"},
};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

constexpr const char* kManifestPath = "manifest.json";

}  // namespace

std::string_view AssetTypeName(AssetType type) {
    for (const auto& t : kTypeNames) {
        if (t.type == type) return t.name;
    }
    return "text";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    for (const auto& t : kTypeNames) {
        if (t.name == name) return t.type;
    }
    return std::nullopt;
}

// The result points into the assets vector, so it is good only while that vector lives and is not
// changed.
const ManifestEntry* BundleManifest::Find(std::string_view assetName) const {
    for (const auto& a : assets) {
        if (a.name == assetName) return &a;
    }
    return nullptr;
}

std::string BundleManifest::ToJson() const {
    // The ordered variant keeps keys in insertion order, where plain nlohmann::json would sort
    // them.
    nlohmann::ordered_json j;
    j["name"] = name;
    j["assets"] = nlohmann::ordered_json::array();
    for (const auto& a : assets) {
        nlohmann::ordered_json e;
        e["name"] = a.name;
        e["type"] = std::string(AssetTypeName(a.type));
        e["path"] = a.path;
        j["assets"].push_back(std::move(e));
    }
    j["dependencies"] = dependencies;
    return j.dump(1);
}

// Absent "name", "assets" or "dependencies" keys are accepted and leave their fields empty, as
// does a name that is not a string. A single bad asset entry or dependency refuses the whole
// manifest instead of being skipped.
std::optional<BundleManifest> BundleManifest::Parse(std::string_view text, std::string* error) {
    nlohmann::json j = ParseJsonBounded(text);
    if (j.is_discarded() || !j.is_object()) {
        SetError(error, "manifest.json is not a JSON object");
        return std::nullopt;
    }
    BundleManifest m;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) m.name = it->get<std::string>();
    if (auto it = j.find("assets"); it != j.end()) {
        if (!it->is_array()) {
            SetError(error, "manifest.json: \"assets\" is not an array");
            return std::nullopt;
        }
        std::set<std::string> seen;
        for (const auto& e : *it) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("type") ||
                !e["type"].is_string() || !e.contains("path") || !e["path"].is_string()) {
                SetError(error, "manifest.json: asset entry without name, type or path");
                return std::nullopt;
            }
            ManifestEntry entry;
            entry.name = e["name"].get<std::string>();
            entry.path = e["path"].get<std::string>();
            auto type = ParseAssetType(e["type"].get<std::string>());
            if (!type) {
                SetError(error, "manifest.json: unknown asset type \"" + e["type"].get<std::string>() + "\"");
                return std::nullopt;
            }
            entry.type = *type;
            if (entry.name.empty() || entry.path.empty()) {
                SetError(error, "manifest.json: empty asset name or path");
                return std::nullopt;
            }
            // Find returns the first match, so a second asset of the same name could not be
            // reached.
            if (!seen.insert(entry.name).second) {
                SetError(error, "manifest.json: asset \"" + entry.name + "\" listed twice");
                return std::nullopt;
            }
            m.assets.push_back(std::move(entry));
        }
    }
    if (auto it = j.find("dependencies"); it != j.end()) {
        if (!it->is_array()) {
            SetError(error, "manifest.json: \"dependencies\" is not an array");
            return std::nullopt;
        }
        for (const auto& d : *it) {
            if (!d.is_string()) {
                SetError(error, "manifest.json: dependency is not a string");
                return std::nullopt;
            }
            std::string dep = d.get<std::string>();
            // An empty result means the name is acceptable; otherwise it says what is wrong.
            std::string problem = BundleNameProblem(dep);
            if (!problem.empty()) {
                SetError(error, "manifest.json: refused dependency name \"" + dep + "\": " + problem);
                return std::nullopt;
            }
            m.dependencies.push_back(std::move(dep));
        }
    }
    return m;
}

BundleArchive::~BundleArchive() {
    // Discarding closes the archive without writing. It happens in the destructor body, before the
    // members are destroyed, so the bytes that the zip source reads from are still there.
    if (zip_) zip_discard(zip_);
}

std::unique_ptr<BundleArchive> BundleArchive::Open(std::string bytes, std::string* error) {
    std::unique_ptr<BundleArchive> archive(new BundleArchive());
    // The bytes must be in their final place before the source is created: the source reads this
    // buffer in place and, with the free flag 0, does not own it. The string must not change while
    // the archive is open.
    archive->bytes_ = std::move(bytes);
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &zerr);
    if (!src) {
        SetError(error, std::string("cannot read bundle bytes: ") + zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return nullptr;
    }
    archive->zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!archive->zip_) {
        SetError(error, std::string("not a bundle archive: ") + zip_error_strerror(&zerr));
        // libzip takes over the source only when opening succeeds, so on failure it has to be
        // freed here.
        zip_source_free(src);
        zip_error_fini(&zerr);
        return nullptr;
    }
    zip_error_fini(&zerr);
    zip_int64_t count = zip_get_num_entries(archive->zip_, 0);
    if (count < 0 || static_cast<uint64_t>(count) > BundleLimits::kMaxEntries) {
        SetError(error, "bundle archive has too many entries");
        return nullptr;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The manifest gets its own size limit before being read, as ReadEntry applies only the
    // general entry limit. From here on, a failed return destroys the archive object, which closes
    // the zip.
    if (zip_stat(archive->zip_, kManifestPath, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > BundleLimits::kMaxManifestBytes) {
        SetError(error, "bundle archive has no usable manifest.json");
        return nullptr;
    }
    auto text = archive->ReadEntry(kManifestPath, error);
    if (!text) return nullptr;
    auto manifest = BundleManifest::Parse(*text, error);
    if (!manifest) return nullptr;
    archive->manifest_ = std::move(*manifest);
    return archive;
}

std::unique_ptr<BundleArchive> BundleArchive::OpenFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open bundle file " + path);
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Open(std::move(bytes), error);
}

std::optional<std::string> BundleArchive::ReadEntry(const std::string& path, std::string* error) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip_, path.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        SetError(error, "bundle has no entry \"" + path + "\"");
        return std::nullopt;
    }
    // The declared size decides the allocation below, so it is checked against the limit first.
    if (st.size > BundleLimits::kMaxEntryBytes) {
        SetError(error, "bundle entry \"" + path + "\" is too large");
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen(zip_, path.c_str(), 0);
    if (!f) {
        SetError(error, "cannot open bundle entry \"" + path + "\": " + zip_strerror(zip_));
        return std::nullopt;
    }
    std::string out(static_cast<size_t>(st.size), '\0');
    zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    char extra = 0;
    // Tries to read one byte beyond the declared size; if that succeeds, the entry holds more than
    // it declares and is refused, just like one that ends early.
    bool more = zip_fread(f, &extra, 1) > 0;
    zip_fclose(f);
    if (got < 0 || static_cast<uint64_t>(got) != st.size || more) {
        SetError(error, "bundle entry \"" + path + "\" is damaged");
        return std::nullopt;
    }
    return out;
}

void BundleWriter::AddAsset(const std::string& name, AssetType type, std::string bytes) {
    ManifestEntry e;
    e.name = name;
    e.type = type;
    // Paths are numbered by the count of assets added before, so the first is "assets/0" and the
    // third "assets/2". Asset names therefore never have to be valid zip paths. The manifest list
    // and contents_ grow together, and Finish relies on equal indexes.
    e.path = "assets/" + std::to_string(manifest_.assets.size());
    manifest_.assets.push_back(std::move(e));
    contents_.push_back(std::move(bytes));
}

std::optional<std::string> BundleWriter::Finish(std::string* error) const {
    // Duplicates are accepted by AddAsset and caught here, since Parse would refuse such a
    // manifest.
    std::set<std::string> seen;
    for (const auto& a : manifest_.assets) {
        if (!seen.insert(a.name).second) {
            SetError(error, "asset \"" + a.name + "\" added twice to bundle " + manifest_.name);
            return std::nullopt;
        }
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (!src) {
        SetError(error, zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
    if (!z) {
        SetError(error, zip_error_strerror(&zerr));
        zip_source_free(src);
        zip_error_fini(&zerr);
        return std::nullopt;
    }
    zip_error_fini(&zerr);
    // The archive gives up its reference to the source on zip_close or zip_discard. This extra one
    // keeps the written bytes readable afterwards, and each path below must release it with
    // zip_source_free.
    zip_source_keep(src);

    // Sources point into these strings until zip_close has run.
    std::vector<std::string> data;
    data.reserve(manifest_.assets.size() + 1);
    // The manifest takes index 0 in both lists, so asset i sits at i + 1. Both are filled
    // completely before the first source is created, so no string moves while a source points at
    // it.
    data.push_back(manifest_.ToJson());
    std::vector<std::string> paths{kManifestPath};
    for (size_t i = 0; i < manifest_.assets.size(); ++i) {
        data.push_back(contents_[i]);
        paths.push_back(manifest_.assets[i].path);
    }
    bool ok = true;
    for (size_t i = 0; i < data.size() && ok; ++i) {
        zip_source_t* fs = zip_source_buffer(z, data[i].data(), data[i].size(), 0);
        zip_int64_t idx = fs ? zip_file_add(z, paths[i].c_str(), fs, ZIP_FL_ENC_UTF_8) : -1;
        if (idx < 0) {
            // Adding a file hands its source to the archive only on success; after a failure it
            // still belongs to this function.
            if (fs) zip_source_free(fs);
            ok = false;
            break;
        }
        // A fixed time stamp keeps the archive bytes reproducible.
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), 315532800, 0);
    }
    // The archive is really written in zip_close, which is skipped if adding failed. A failed
    // close leaves z open, so its message is read first and then it is discarded.
    if (!ok || zip_close(z) != 0) {
        SetError(error, std::string("cannot write bundle: ") + zip_strerror(z));
        zip_discard(z);
        zip_source_free(src);
        return std::nullopt;
    }
    std::string out;
    if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        zip_source_close(src);
    }
    zip_source_free(src);
    // Also reached when the finished source could not be opened for reading, which leaves the
    // output empty.
    if (out.empty()) {
        SetError(error, "cannot write bundle: empty archive");
        return std::nullopt;
    }
    return out;
}

}  // namespace engine
