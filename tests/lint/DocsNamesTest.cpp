// The design notes name code as `Class::member`; a rename or a removal in the code leaves the note
// pointing at nothing. Every such name must still be found: the qualified name itself somewhere in the
// sources, or the member's name in a file that declares the class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each path listed in `decl` must also be a key of `text`: StaleNames looks it up with `at`, which
// throws on a missing key.
struct Sources {
    std::map<std::string, std::string> text;                // path -> contents
    std::map<std::string, std::vector<std::string>> decl;  // class, struct or namespace -> paths
    std::string all;
};

Sources ReadSources(const fs::path& root) {
    static const char* kFolders[] = {"engine", "framework", "tables", "app",  "hero", "dungeon", "items",
                                     "monsters", "ui", "menus", "game", "tools", "tests", "bench"};
    // Matches any mention after these keywords, so a forward declaration also lists its file under
    // the class.
    static const std::regex kDecl(R"(\b(?:class|struct|namespace|enum)\s+([A-Za-z_]\w*))");
    Sources s;
    for (const char* folder : kFolders) {
        // The directory iterator throws on a folder that does not exist, so an absent one is
        // skipped first.
        if (!fs::exists(root / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".cc" && ext != ".py")) continue;
            const std::string path = fs::relative(e.path(), root).string();
            std::string t = ReadAll(e.path());
            // The iterators and their matches point into `t`, so it may be moved into `text` only
            // after this loop and the append to `all`.
            for (std::sregex_iterator it(t.begin(), t.end(), kDecl), end; it != end; ++it)
                s.decl[(*it)[1]].push_back(path);
            s.all += t;
            // Keeps the last word of one file from joining the first word of the next.
            s.all += '\n';
            s.text.emplace(path, std::move(t));
        }
    }
    return s;
}

// Finds `word` only as a whole identifier. For "Open" in "OpenDoor Open" the hit at 0 is rejected
// because 'D' follows, and the search resumes at 1 and accepts the hit at 9.
bool HasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // isalnum is undefined for negative values, which a plain char holding a non-ASCII byte
        // can have.
        const auto isId = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        const bool before = at > 0 && isId(text[at - 1]);
        const bool after = at + word.size() < text.size() && isId(text[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// Each `Class::member` of the notes under `docs` that the sources do not have, as "file:line: name".
std::vector<std::string> StaleNames(const fs::path& docs, const Sources& src) {
    // Applied line by line, so a code span must open and close on the same line to be seen.
    static const std::regex kCode("`([^`]+)`");
    static const std::regex kQualified(R"(\b([A-Za-z_]\w*)::(~?[A-Za-z_]\w*))");
    std::vector<std::string> stale;
    // Directory order is unspecified; the sorted set makes the report come out in the same order
    // each run.
    std::set<fs::path> notes;
    for (const auto& e : fs::directory_iterator(docs))
        if (e.path().extension() == ".md") notes.insert(e.path());
    for (const fs::path& note : notes) {
        std::ifstream in(note);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            for (std::sregex_iterator c(line.begin(), line.end(), kCode), ce; c != ce; ++c) {
                // A named copy, because the inner regex iterators point into it and would dangle
                // on a temporary.
                const std::string span = (*c)[1];
                for (std::sregex_iterator q(span.begin(), span.end(), kQualified), qe; q != qe; ++q) {
                    const std::string cls = (*q)[1], member = (*q)[2];
                    // Covers definitions outside the class and qualified uses. A member written
                    // only inside its class body has no such text and needs the lookup by
                    // declaring file below.
                    if (src.all.find(cls + "::" + member) != std::string::npos) continue;
                    bool found = false;
                    if (auto d = src.decl.find(cls); d != src.decl.end())
                        for (const std::string& path : d->second)
                            if (HasWord(src.text.at(path), member)) found = true;
                    if (!found)
                        stale.push_back(note.filename().string() + ":" + std::to_string(n) + ": " + cls + "::" + member);
                }
            }
        }
    }
    return stale;
}

TEST(DocsNames, EveryQualifiedNameInTheNotesExistsInTheSources) {
    const fs::path root = TAMBLE_SOURCE_DIR;
    const Sources src = ReadSources(root);
    // With a wrong root nothing is read; stopping here shows that cause instead of reporting the
    // names in the notes as stale.
    ASSERT_FALSE(src.text.empty());
    std::string list;
    for (const std::string& s : StaleNames(root / "docs", src)) list += "\n  " + s;
    EXPECT_TRUE(list.empty()) << "names in docs/ that the code no longer has:" << list;
}

TEST(DocsNames, ARemovedMemberAndAnUnknownClassAreReported) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tamble_docs_names_" + std::to_string(::getpid()));
    fs::create_directories(dir / "docs");
    // The temporary stream closes at the end of this statement, so the note is fully written
    // before StaleNames reads it.
    std::ofstream(dir / "docs" / "note.md") << "Uses `Box::Open` and `Box::Shut`.\n"
                                               "Then `Crate::Open`, `Box::Lid` and plain Box::Gone.\n";
    Sources src;
    src.text["box.h"] = "class Box {\n    void Open();\n    int Lid;\n};\n";
    src.decl["Box"].push_back("box.h");
    // Holds no "Box::" text, so `Box::Open` and `Box::Lid` can pass only through the declaring
    // file.
    src.all = src.text["box.h"];
    const std::vector<std::string> stale = StaleNames(dir / "docs", src);
    fs::remove_all(dir);
    // Only names in code spans count; a member found in the class's own file passes.
    EXPECT_EQ(stale, (std::vector<std::string>{"note.md:1: Box::Shut", "note.md:2: Crate::Open"}));
}

}  // namespace
