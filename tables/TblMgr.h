#pragma once

#include <google/protobuf/arena.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_enum_reflection.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "framework/core/Singleton.h"
#include "tables/TableCodec.h"
#include "tables/TblLoader.h"
#include "tables/TblPlatform.h"

namespace Tamble {

// Name of an enumeration value, or its number when it has no member.
template <class E>
std::string EnumText(int32_t value) {
    const auto* d = google::protobuf::GetEnumDescriptor<E>();
    if (const auto* v = d->FindValueByNumber(value)) return v->name();
    return std::to_string(value);
}

// How an index holds a table's key: a text key as a view of the row's own text (rows never move, so
// the index copies no text and frees none), any other key as it is. `Ref` is what a manager's GetKey
// gives: for text, a reference to the row's field.
template <class K>
struct TblKeyOf {
    using Stored = K;
    using Ref = K;
};
template <>
struct TblKeyOf<std::string> {
    using Stored = std::string_view;
    using Ref = const std::string&;
};

// A hash of a text key eight bytes at a time; which slot a key takes changes no lookup and no order.
inline uint64_t TblTextHash(std::string_view s) {
    uint64_t h = s.size() * 0x9E3779B97F4A7C15ull;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last eight bytes, overlapping the chunks before them, instead of a copy of the short rest.
    uint64_t tail = 0;
    if (s.size() >= 8)
        std::memcpy(&tail, s.data() + s.size() - 8, 8);
    else
        for (; i < s.size(); ++i) tail = tail << 8 | static_cast<unsigned char>(s[i]);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Rows under their keys, enumerated in insertion order.
template <class K, class T>
class TblDictionary {
public:
    using Entry = std::pair<K, T*>;
    // Entries are dropped with their storage, never one by one.
    static_assert(std::is_trivially_destructible_v<Entry>);

    TblDictionary() = default;
    // The index refers to this dictionary's own entries.
    TblDictionary(const TblDictionary&) = delete;
    TblDictionary& operator=(const TblDictionary&) = delete;
    ~TblDictionary() { ::operator delete(m_HeapBlock); }

    T* Find(const K& key) const {
        TAMBLE_PATCH(T*, "Tamble.TblDictionary.Find", this, key);
        const uint32_t at = m_SlotCount == 0 ? 0 : m_Slots[SlotOf(key)];
        return at ? m_Entries[at - 1].second : nullptr;
    }
    bool Contains(const K& key) const {
        TAMBLE_PATCH(bool, "Tamble.TblDictionary.Contains", this, key);
        return m_SlotCount != 0 && m_Slots[SlotOf(key)] != 0;
    }
    bool Add(const K& key, T* row) {
        TAMBLE_PATCH(bool, "Tamble.TblDictionary.Add", this, key, row);
        if (Contains(key)) return false;
        K copy = key;
        return Add(std::move(copy), row);
    }
    // Takes the key over when it is new; leaves it as it was otherwise.
    bool Add(K&& key, T* row) {
        TAMBLE_PATCH(bool, "Tamble.TblDictionary.Add", this, key, row);
        if (m_Size == m_Capacity) Reallocate(std::max<size_t>(16, m_Capacity * 2));
        const size_t slot = SlotOf(key);
        if (m_Slots[slot] != 0) return false;
        ::new (static_cast<void*>(m_Entries + m_Size)) Entry(std::move(key), row);
        m_Slots[slot] = static_cast<uint32_t>(++m_Size);
        return true;
    }
    // Room for `n` more rows without growing. With an arena, the storage moves there and goes with it: the
    // arena must outlive the dictionary.
    void Reserve(size_t n, google::protobuf::Arena* arena = nullptr) {
        TAMBLE_PATCH(void, "Tamble.TblDictionary.Reserve", this, n, arena);
        const size_t needed = std::max(m_Size + n, m_Capacity);
        if (arena && arena != m_Arena) {
            m_Arena = arena;
            Reallocate(needed);
        } else if (needed > m_Capacity) {
            Reallocate(needed);
        }
    }
    size_t size() const {
        TAMBLE_PATCH(size_t, "Tamble.TblDictionary.size", this);
        return m_Size;
    }
    bool empty() const {
        TAMBLE_PATCH(bool, "Tamble.TblDictionary.empty", this);
        return m_Size == 0;
    }
    const Entry* begin() const {
        TAMBLE_PATCH(const Entry*, "Tamble.TblDictionary.begin", this);
        return m_Entries;
    }
    const Entry* end() const {
        TAMBLE_PATCH(const Entry*, "Tamble.TblDictionary.end", this);
        return m_Entries + m_Size;
    }
    const Entry& operator[](size_t i) const {
        TAMBLE_PATCH(const Entry&, "Tamble.TblDictionary.operator[]", this, i);
        return m_Entries[i];
    }

private:
    // The index: open addressing over the entries' positions (one more than the position, 0 for an empty
    // slot), never more than half full. A key is kept once, in its entry, and adding a row allocates
    // nothing while there is room.
    size_t SlotOf(const K& key) const {
        TAMBLE_PATCH(size_t, "Tamble.TblDictionary.SlotOf", this, key);
        const size_t mask = m_SlotCount - 1;
        // Integer keys hash to themselves; the mix spreads runs of ids over the slots.
        uint64_t h;
        if constexpr (std::is_same_v<K, std::string_view>)
            h = TblTextHash(key);
        else
            h = static_cast<uint64_t>(std::hash<K>{}(key));
        h *= 0x9E3779B97F4A7C15ull;
        size_t i = static_cast<size_t>(h ^ (h >> 32)) & mask;
        while (m_Slots[i] != 0 && !(m_Entries[m_Slots[i] - 1].first == key)) i = (i + 1) & mask;
        return i;
    }
    // Entries and their index in one block sized for `capacity` rows: from the arena when there is one (it
    // frees the block with the table's rows), else from the heap.
    void Reallocate(size_t capacity) {
        TAMBLE_PATCH(void, "Tamble.TblDictionary.Reallocate", this, capacity);
        size_t slots = 16;
        while (slots < capacity * 2) slots *= 2;
        const size_t bytes = capacity * sizeof(Entry) + slots * sizeof(uint32_t);
        void* block = m_Arena ? m_Arena->AllocateAligned(bytes, alignof(Entry)) : ::operator new(bytes);
        auto* entries = static_cast<Entry*>(block);
        std::uninitialized_copy_n(m_Entries, m_Size, entries);
        ::operator delete(m_HeapBlock);
        m_HeapBlock = m_Arena ? nullptr : block;
        m_Entries = entries;
        m_Capacity = capacity;
        m_Slots = reinterpret_cast<uint32_t*>(entries + capacity);
        m_SlotCount = slots;
        std::fill_n(m_Slots, slots, 0u);
        for (size_t p = 0; p < m_Size; ++p)
            m_Slots[SlotOf(m_Entries[p].first)] = static_cast<uint32_t>(p + 1);
    }

    Entry* m_Entries = nullptr;
    uint32_t* m_Slots = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    size_t m_SlotCount = 0;
    google::protobuf::Arena* m_Arena = nullptr;
    void* m_HeapBlock = nullptr;  // the block, when it is the heap's
};

// A multicast parameterless callback. Nearly every table has one callback, the loader's: it is held
// in place, so that making a manager and telling it handled allocate nothing for it.
class TblCallbacks {
public:
    void Add(std::function<void()> callback) {
        TAMBLE_PATCH(void, "Tamble.TblCallbacks.Add", this, callback);
        if (m_Count++ == 0)
            m_First = std::move(callback);
        else
            m_More.push_back(std::move(callback));
    }
    // Calls the callbacks added so far, in order. It calls copies: a callback may add callbacks (they
    // are called from the next time on) or let the owner go.
    void Invoke() const {
        TAMBLE_PATCH(void, "Tamble.TblCallbacks.Invoke", this);
        if (m_More.empty()) {
            if (!m_First) return;
            const auto first = m_First;
            first();
            return;
        }
        std::vector<std::function<void()>> all;
        all.reserve(1 + m_More.size());
        all.push_back(m_First);
        all.insert(all.end(), m_More.begin(), m_More.end());
        for (const auto& callback : all)
            if (callback) callback();
    }

private:
    size_t m_Count = 0;
    std::function<void()> m_First;
    std::vector<std::function<void()>> m_More;
};

// Base of every table manager: rows of one table under a key of the table's own,
// loaded once from the "table" bundle, with hooks in which managers build indexes.
template <class TableArrayT, class T, class K, class T_1>
class TblMgr : public framework::Singleton<T_1>, public ITblMgr {
public:
    using Row = T;
    using Key = K;
    using StoredKey = typename TblKeyOf<K>::Stored;
    using KeyRef = typename TblKeyOf<K>::Ref;
    using Dictionary = TblDictionary<StoredKey, T>;

    // Name of the row type without its namespace ("ITEM").
    static std::string RowName() {
        TAMBLE_PATCH(std::string, "Tamble.TblMgr.RowName");
        return T::descriptor()->name();
    }

    explicit TblMgr(TblLoader* loader) : m_Loader(loader) {
        TAMBLE_PATCH_CTOR("Tamble.TblMgr.TblMgr<TableArrayT, T, K, T_1>", this, loader);
        loader->AddTblMgr(this);
    }
    TblMgr() : TblMgr(&TblLoader::Instance()) {
        TAMBLE_PATCH_CTOR("Tamble.TblMgr.TblMgr<TableArrayT, T, K, T_1>", this);
    }
    ~TblMgr() override { m_Loader->RemoveTblMgr(this); }
    TblMgr(const TblMgr&) = delete;
    TblMgr& operator=(const TblMgr&) = delete;

    // The game's manager of this table. The loader lets it go before the game loads its tables, so a
    // second boot in one process reads its rows afresh instead of keeping the first boot's (and their
    // indexes).
    static T_1& Instance() {
        TAMBLE_PATCH(T_1&, "Tamble.TblMgr.Instance");
        T_1*& slot = Slot();
        if (!slot) {
            slot = new T_1();
            TblLoader::Instance().AddDrop([] {
                delete Slot();
                Slot() = nullptr;
            });
        }
        return *slot;
    }

    void Init() { TAMBLE_PATCH(void, "Tamble.TblMgr.Init", this); }

    T* TryGetValue(const K& key, bool printNoDataLog = true) const {
        TAMBLE_PATCH(T*, "Tamble.TblMgr.TryGetValue", this, key, printNoDataLog);
        (void)printNoDataLog;  // a missing key is silent either way
        return m_DicData.Find(StoredKey(key));
    }
    bool TryGetValue(const K& key, T*& tbl, bool printNoDataLog = true) const {
        TAMBLE_PATCH(bool, "Tamble.TblMgr.TryGetValue", this, key, tbl, printNoDataLog);
        tbl = TryGetValue(key, printNoDataLog);
        return tbl != nullptr;
    }
    bool HasKey(const K& key) const {
        TAMBLE_PATCH(bool, "Tamble.TblMgr.HasKey", this, key);
        return m_DicData.Contains(StoredKey(key));
    }
    const Dictionary& GetDictionary() const {
        TAMBLE_PATCH(const Dictionary&, "Tamble.TblMgr.GetDictionary", this);
        return m_DicData;
    }
    auto begin() const { return m_DicData.begin(); }
    auto end() const { return m_DicData.end(); }

    void SetHandledCallback(std::function<void()> callback) final {
        TAMBLE_PATCH(void, "Tamble.TblMgr.SetHandledCallback", this, callback);
        m_OnTblHandled.Add(std::move(callback));
    }
    bool IsHandled() const override {
        TAMBLE_PATCH(bool, "Tamble.TblMgr.IsHandled", this);
        return m_Handled;
    }

    // Handles one table file: null when it could not be loaded. Whatever the file
    // holds, the table counts as handled exactly once.
    void OnResLoaded(const std::string* bytes) {
        TAMBLE_PATCH(void, "Tamble.TblMgr.OnResLoaded", this, bytes);
        if (m_Handled) {
            TblLogError("Table " + RowName() + " delivered twice; the second copy is ignored");
            return;
        }
        // The asset's name is spelled out only for an error line.
        auto asset = [] { return Table::TableAssetName(RowName()); };
        if (!bytes) {
            TblLogError("Table " + RowName() + ": asset " + asset() +
                        " could not be loaded; the table is empty");
        } else if (bytes->size() < 3) {
            TblLogError("Table " + RowName() + ": asset " + asset() +
                        " is shorter than three bytes; the table is empty");
        } else {
            // The rows live in one arena per table: parsing allocates from a few blocks instead of once
            // per string and row, and the rows go all at once with the manager.
            // The first block is sized to the table, so that a small table takes one block and a large one
            // a few.
            google::protobuf::ArenaOptions options;
            options.start_block_size = std::clamp(bytes->size() * 2, kMinArenaBlock, kMaxArenaBlock);
            options.max_block_size = kMaxArenaBlock;
            auto arena = std::make_unique<google::protobuf::Arena>(options);
            TableArrayT* rows = google::protobuf::Arena::CreateMessage<TableArrayT>(arena.get());
            if (!rows->ParseFromArray(bytes->data() + 3, static_cast<int>(bytes->size() - 3))) {
                TblLogError("Table " + RowName() + ": asset " + asset() +
                            " could not be decoded; the table is empty");
            } else {
                // The dictionary is sized once, in the table's arena: no allocation per row, no free.
                size_t rowsPerTableRow = 1;
                if constexpr (requires { T_1::kRowsPerTableRow; }) rowsPerTableRow = T_1::kRowsPerTableRow;
                m_DicData.Reserve(static_cast<size_t>(rows->rows_size()) * rowsPerTableRow, arena.get());
                m_Arenas.push_back(std::move(arena));
                for (T& row : *rows->mutable_rows()) GuardedAdd(&row);
                try {
                    AllTblHandled();
                } catch (const std::exception& e) {
                    TblLogError("Table " + RowName() + ": indexing after the last row failed: " + e.what());
                }
            }
        }
        NotifyHandled();
    }

protected:
    // A text key is a field of the row itself: the index keeps a view of it.
    virtual KeyRef GetKey(const T& row) = 0;

    virtual std::string AnalysisKey(const K& key) {
        TAMBLE_PATCH(std::string, "Tamble.TblMgr.AnalysisKey", this, key);
        if constexpr (std::is_enum_v<K>) {
            return EnumText<K>(static_cast<int32_t>(key));
        } else if constexpr (std::is_same_v<K, std::string>) {
            return key;
        } else {
            return std::to_string(key);
        }
    }

    virtual void OneTblHandled(T& row) {
        TAMBLE_PATCH(void, "Tamble.TblMgr.OneTblHandled", this, row);
        (void)row;
    }
    virtual void AllTblHandled() { TAMBLE_PATCH(void, "Tamble.TblMgr.AllTblHandled", this); }

    // Adds a row owned elsewhere (a loaded table). The first row of a key wins; a
    // duplicate still reaches OneTblHandled.
    T* AddTable(T* row) {
        TAMBLE_PATCH(T*, "Tamble.TblMgr.AddTable", this, row);
        KeyRef key = GetKey(*row);
        if (!m_DicData.Add(StoredKey(key), row))
            TblLogError(T::descriptor()->full_name() + "键值重复:" + AnalysisKey(key));
        OneTblHandled(*row);
        return row;
    }
    // Adds a row the manager made itself; the manager keeps it alive.
    T* AddTable(std::unique_ptr<T> row) {
        TAMBLE_PATCH(T*, "Tamble.TblMgr.AddTable", this, row);
        T* raw = row.get();
        m_OwnRows.push_back(std::move(row));
        return AddTable(raw);
    }

    // A copy of `row` that lives as long as `row` does: in its arena when it has one, else owned by the
    // manager. Every field is copied, unknown fields of newer tables too.
    T* CopyRow(const T& row) {
        TAMBLE_PATCH(T*, "Tamble.TblMgr.CopyRow", this, row);
        if (google::protobuf::Arena* arena = row.GetArena()) {
            T* copy = google::protobuf::Arena::CreateMessage<T>(arena);
            copy->MergeFrom(row);  // a fresh message: merging is copying, without the clear first
            return copy;
        }
        m_OwnRows.push_back(std::make_unique<T>(row));
        return m_OwnRows.back().get();
    }

    // Error naming the table and the row, for rows an index refuses.
    void LogRowError(const T& row, const std::string& what) {
        TAMBLE_PATCH(void, "Tamble.TblMgr.LogRowError", this, row, what);
        TblLogError("Table " + RowName() + " row " + AnalysisKey(GetKey(row)) + ": " + what);
    }

private:
    // Before the dictionary, whose storage may be in them.
    std::vector<std::unique_ptr<google::protobuf::Arena>> m_Arenas;

protected:
    Dictionary m_DicData;
    TblCallbacks m_OnTblHandled;

    void NotifyHandled() {
        TAMBLE_PATCH(void, "Tamble.TblMgr.NotifyHandled", this);
        m_Handled = true;
        m_OnTblHandled.Invoke();
    }

private:
    void GuardedAdd(T* row) {
        TAMBLE_PATCH(void, "Tamble.TblMgr.GuardedAdd", this, row);
        try {
            AddTable(row);
        } catch (const std::exception& e) {
            LogRowError(*row, std::string("indexing failed: ") + e.what());
        }
    }

    static T_1*& Slot() {
        TAMBLE_PATCH(T_1*&, "Tamble.TblMgr.Slot");
        static T_1* instance = nullptr;
        return instance;
    }

    static constexpr size_t kMinArenaBlock = 4096;
    static constexpr size_t kMaxArenaBlock = 256 * 1024;
    std::vector<std::unique_ptr<T>> m_OwnRows;
    TblLoader* m_Loader;
    bool m_Handled = false;
};

// Loads its table from the "table" bundle; every manager derives from it.
template <class TableArrayT, class T, class K, class T_1>
class BaseTblMgr : public TblMgr<TableArrayT, T, K, T_1> {
public:
    using TblMgr<TableArrayT, T, K, T_1>::TblMgr;

    void LoadRes() override {
        TAMBLE_PATCH(void, "Tamble.BaseTblMgr.LoadRes", this);
        // The managers outlive an engine restart in the same process (a continue after a quit in the
        // tests): the rows from the same package stay and are not read again. The file is still
        // fetched, so that the boot takes the frames a first boot takes and the session after it
        // replays as in a new process.
        if (this->IsHandled()) {
            TblPlatform::Get().loadBytesAsset("table", Table::TableAssetName(this->RowName()),
                                              [this](const std::string*) { this->NotifyHandled(); });
            return;
        }
        TblPlatform::Get().loadBytesAsset("table", Table::TableAssetName(this->RowName()),
                                          [this](const std::string* bytes) { this->OnResLoaded(bytes); });
    }

protected:
    using typename TblMgr<TableArrayT, T, K, T_1>::KeyRef;

    KeyRef GetKey(const T& row) override {
        TAMBLE_PATCH(KeyRef, "Tamble.BaseTblMgr.GetKey", this, row);
        (void)row;
        if constexpr (std::is_reference_v<KeyRef>) {
            static const K none{};
            return none;
        } else {
            return K{};
        }
    }
};

// Packed keys: each part widened to 64 bits (signed parts with their sign) and ORed.
inline int64_t PackHigh32Low32(int64_t high, int64_t low) {
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | static_cast<uint64_t>(low));
}
inline int32_t KeyHigh32(int64_t key) {
    return static_cast<int32_t>(static_cast<uint64_t>(key) >> 32);
}
inline uint32_t KeyLow32(int64_t key) {
    return static_cast<uint32_t>(static_cast<uint64_t>(key));
}

}  // namespace Tamble
