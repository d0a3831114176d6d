#include "core/ideas/KeywordIdeas.h"

#include "core/VideoRecord.h"
#include "core/search/KeywordList.h"
#include "core/table/ResultsModel.h"

#include <QChar>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QVarLengthArray>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

// For the few small functions called for every word and tag: the compiler would otherwise call
// them from the loops that read the rows.
#if defined(__GNUC__)
#define KORVELO_HOT_INLINE [[gnu::always_inline]] inline
#else
#define KORVELO_HOT_INLINE inline
#endif

// Starts reading the cache line holding address. GCC drops a __builtin_prefetch whose branch or
// loop does nothing else, as most of those here do; on x86 it is therefore an instruction of its
// own.
inline void FetchLine(const void* address)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address);
#endif
}

constexpr size_t LargePage = size_t(2) << 20;

#ifdef __linux__
#ifdef MADV_COLLAPSE
constexpr int CollapseAdvice = MADV_COLLAPSE;
#else
constexpr int CollapseAdvice = 25;
#endif
#endif

// Asks for 2 MB pages, as the working arrays below do, for the whole 2 MB blocks of a large heap
// allocation about to be filled for the first time. The small pages holding its first and last
// bytes count as whole: the heap's own header comes before an allocation that starts a block.
void AdviseLargePages(const void* start, size_t bytes)
{
#ifdef __linux__
    constexpr uintptr_t SmallPage = 4096;
    const auto at = reinterpret_cast<uintptr_t>(start);
    const uintptr_t first = ((at & ~(SmallPage - 1)) + LargePage - 1) & ~uintptr_t(LargePage - 1);
    const uintptr_t end =
        ((at + bytes + SmallPage - 1) & ~(SmallPage - 1)) & ~uintptr_t(LargePage - 1);
    if (end <= first)
        return;
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // The heap has written its header in the first block already, so the system would fill
    // that block a small page at a time: it is made one large page now (where the system can).
    if (first <= at)
        madvise(reinterpret_cast<void*>(first), LargePage, CollapseAdvice);
#else
    Q_UNUSED(start);
    Q_UNUSED(bytes);
#endif
}

// The working arrays of a hundred thousand rows take tens of megabytes, fresh on every call, and
// the system fills fresh memory a page at a time: in 4 KB pages that costs as much as the work
// itself. So on Linux an array of a quarter megabyte or more is mapped on its own, aligned to and
// asked for in 2 MB pages (a hint; without them it works the same, only slower): one large page
// costs less than the 64 small ones it replaces, and the heap would give arrays that size back
// to the system after each call and take them again a small page at a time. Smaller arrays, and
// every array elsewhere, come from the usual heap.
template <typename T> struct LargePageAllocator
{
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t count)
    {
#ifdef __linux__
        const size_t bytes = MappedBytes(count);
        if (bytes != 0) {
            // Recent systems place a mapping of whole large pages on a page boundary; elsewhere
            // it is mapped again with room to spare, then cut down to a block starting on one.
            // Every call changing the mappings costs more while another thread runs.
            void* mapped = Map(bytes);
            if (reinterpret_cast<uintptr_t>(mapped) % LargePage != 0) {
                munmap(mapped, bytes);
                mapped = MapAligned(bytes);
            }
            madvise(mapped, bytes, MADV_HUGEPAGE);
            return static_cast<T*>(mapped);
        }
#endif
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T* pointer, size_t count)
    {
#ifdef __linux__
        if (const size_t bytes = MappedBytes(count)) {
            munmap(pointer, bytes);
            return;
        }
#endif
        std::allocator<T>().deallocate(pointer, count);
    }

    template <typename U> bool operator==(const LargePageAllocator<U>&) const
    {
        return true;
    }

private:
#ifdef __linux__
    static void* Map(size_t bytes)
    {
        void* mapped =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        return mapped;
    }

    static void* MapAligned(size_t bytes)
    {
        const size_t spare = bytes + LargePage;
        void* mapped = Map(spare);
        const auto start = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (start + LargePage - 1) & ~uintptr_t(LargePage - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (aligned + bytes < start + spare)
            munmap(reinterpret_cast<void*>(aligned + bytes), start + spare - aligned - bytes);
        return reinterpret_cast<void*>(aligned);
    }
#endif

    static constexpr size_t SmallestMapped = size_t(256) << 10;

    // The size of the mapping for count elements; 0 for the heap.
    static size_t MappedBytes(size_t count)
    {
        if (count > std::numeric_limits<size_t>::max() / sizeof(T) / 2)
            return 0;
        const size_t bytes = count * sizeof(T);
        return bytes < SmallestMapped ? 0 : (bytes + LargePage - 1) & ~(LargePage - 1);
    }
};

template <typename T> using Array = std::vector<T, LargePageAllocator<T>>;

// Gives an array's memory back once it is no longer needed, for what is made after it.
template <typename T> void Release(Array<T>& array)
{
    Array<T>().swap(array);
}

uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

// The code units at at read as one unsigned integer: two of them as 32 bits, four as 64.
template <typename Integer> KORVELO_HOT_INLINE Integer LoadUnits(const char16_t* at)
{
    Integer units;
    std::memcpy(&units, at, sizeof units);
    return units;
}

// A hash of the text's code units, four at a time; the same on every machine. The last four are
// read as one, overlapping the four before (the length is hashed too), and a shorter text in
// fixed-size reads: a tail copied unit by unit would be read back before the copy is done.
KORVELO_HOT_INLINE uint64_t TextHash(QStringView text)
{
    const char16_t* at = text.utf16();
    const auto length = size_t(text.size());
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ length;
    uint64_t last = 0;
    if (length >= 4) {
        const char16_t* end = at + length - 4;
        for (; at < end; at += 4) {
            hash = (hash ^ LoadUnits<uint64_t>(at)) * 0xff51afd7ed558ccdULL;
            hash ^= hash >> 32;
        }
        last = LoadUnits<uint64_t>(end);
    } else if (length >= 2) {
        last = LoadUnits<uint32_t>(at) | uint64_t(LoadUnits<uint32_t>(at + length - 2)) << 32;
    } else if (length == 1) {
        last = at[0];
    }
    return Mix(hash ^ last);
}

// Whether count code units at a and b are the same. Most texts compared are a few words: they are
// read in a few loads of fixed size, the last overlapping the one before, rather than through a
// call.
KORVELO_HOT_INLINE bool SameUnits(const char16_t* a, const char16_t* b, size_t count)
{
    const auto same = [&](size_t at) {
        return LoadUnits<uint64_t>(a + at) == LoadUnits<uint64_t>(b + at);
    };
    if (count >= 4) {
        size_t at = 0;
        for (; at + 4 < count; at += 4) {
            if (!same(at))
                return false;
        }
        return same(count - 4);
    }
    if (count >= 2)
        return LoadUnits<uint32_t>(a) == LoadUnits<uint32_t>(b) &&
               LoadUnits<uint32_t>(a + count - 2) == LoadUnits<uint32_t>(b + count - 2);
    return count == 0 || a[0] == b[0];
}

struct NoExtra
{
};

// Rebuilds an open-addressing table (linear probing) with at least atLeast slots, a power of 2,
// at least twice as many as now: one step to the size asked for, since every table on the way
// would be fresh memory to fill. A slot is taken when its index member is not None; hashOf gives
// the hash that places a taken slot.
template <typename Slot, uint32_t Slot::*Index, typename HashOf>
void GrowSlots(Array<Slot>& table, size_t& mask, size_t atLeast, HashOf hashOf)
{
    size_t size = table.empty() ? 64 : table.size() * 2;
    while (size < atLeast)
        size *= 2;
    Array<Slot> grown(size);
    mask = size - 1;
    for (const Slot& old : table) {
        if (old.*Index == None)
            continue;
        size_t slot = hashOf(old) & mask;
        while (grown[slot].*Index != None)
            slot = (slot + 1) & mask;
        grown[slot] = old;
    }
    table.swap(grown);
}

// Texts kept once each in one buffer, found again by their text. Open addressing, so a lookup
// by a view into a title allocates nothing. A slot holds the hash, the first code units and a
// small extra value, so that most lookups read the slot only.
template <typename Extra = NoExtra, size_t SlotBytes = 32> class TextTable
{
public:
    struct Found
    {
        uint32_t index = None;
        Extra extra{};
    };

    Found Find(QStringView text, uint64_t hash) const
    {
        const Slot* slot = FindSlot(text, hash);
        return slot ? Found{slot->index, slot->extra} : Found{};
    }

    // As Find, the extra value read where it is kept: a lookup on the way through many words
    // takes it without a copy of both on the stack.
    const Extra* FindExtra(QStringView text, uint64_t hash, uint32_t& index) const
    {
        const Slot* slot = FindSlot(text, hash);
        if (!slot)
            return nullptr;
        index = slot->index;
        return &slot->extra;
    }

    // Starts reading the slot where a lookup of the hash begins.
    void Prefetch(uint64_t hash) const
    {
        if (!m_slots.empty())
            FetchLine(&m_slots[hash & m_mask]);
    }

    // The text must not be in the table yet.
    uint32_t Insert(QStringView text, uint64_t hash, const Extra& extra = {})
    {
        if ((m_offsets.size() + 1) * 2 > m_slots.size())
            Grow();
        const auto index = uint32_t(m_offsets.size());
        m_offsets.push_back(m_chars.size());
        m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
        Slot made;
        made.hash = uint32_t(hash);
        made.index = index;
        made.length = uint32_t(std::min<qsizetype>(text.size(), None));
        made.extra = extra;
        std::memcpy(made.head, text.utf16(),
                    size_t(std::min<qsizetype>(text.size(), HeadSize)) * sizeof(char16_t));
        size_t slot = hash & m_mask;
        while (m_slots[slot].index != None)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = made;
        return index;
    }

    QStringView Text(uint32_t index) const
    {
        const size_t end = index + 1 < m_offsets.size() ? m_offsets[index + 1] : m_chars.size();
        return QStringView(m_chars.data() + m_offsets[index], qsizetype(end - m_offsets[index]));
    }

    uint32_t Count() const { return uint32_t(m_offsets.size()); }

    // Room for count texts of about eight code units.
    void Reserve(size_t count)
    {
        m_offsets.reserve(count);
        m_chars.reserve(count * 8);
        if (m_slots.size() < count * 2)
            Grow(count * 2);
    }

    // Keeps the texts only: after this, Text and Count only.
    void ReleaseLookup()
    {
        Release(m_slots);
        m_mask = 0;
    }

private:
    static constexpr size_t HeadSize =
        (SlotBytes - 3 * sizeof(uint32_t) - (std::is_empty_v<Extra> ? 0 : sizeof(Extra))) /
        sizeof(char16_t);

    struct Slot
    {
        // The low bits of the full hash: enough to place it again when the table grows.
        uint32_t hash = 0;
        uint32_t index = None;
        uint32_t length = 0;
        [[no_unique_address]] Extra extra{};
        char16_t head[HeadSize];
    };

    const Slot* FindSlot(QStringView text, uint64_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot& at = m_slots[slot];
            if (at.index == None)
                return nullptr;
            if (at.hash == uint32_t(hash) && Equal(at, text))
                return &at;
        }
    }

    bool Equal(const Slot& slot, QStringView text) const
    {
        const size_t length = size_t(text.size());
        if (slot.length != std::min<size_t>(length, None))
            return false;
        const size_t head = std::min(length, HeadSize);
        if (!SameUnits(slot.head, text.utf16(), head))
            return false;
        return length <= HeadSize || Text(slot.index) == text;
    }

    void Grow(size_t atLeast = 0)
    {
        GrowSlots<Slot, &Slot::index>(m_slots, m_mask, atLeast,
                                      [](const Slot& slot) { return size_t(slot.hash); });
    }

    Array<char16_t> m_chars;
    Array<size_t> m_offsets;
    Array<Slot> m_slots;
    size_t m_mask = 0;
};

// A hash map from a small key to an index, open addressing.
template <typename Key, typename Hash> class IndexMap
{
public:
    uint32_t Find(const Key& key) const
    {
        if (m_slots.empty())
            return None;
        for (size_t slot = Hash()(key) & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot& at = m_slots[slot];
            if (at.value == None)
                return None;
            if (at.key == key)
                return at.value;
        }
    }

    // Starts reading the slot where a lookup of the key begins.
    void Prefetch(const Key& key) const
    {
        if (!m_slots.empty())
            FetchLine(&m_slots[Hash()(key) & m_mask]);
    }

    // The key's index; when absent, value is stored for it and returned.
    uint32_t FindOrInsert(const Key& key, uint32_t value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        size_t slot = Hash()(key) & m_mask;
        for (; m_slots[slot].value != None; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].key == key)
                return m_slots[slot].value;
        }
        m_slots[slot] = {key, value};
        ++m_count;
        return value;
    }

    void Reserve(size_t count)
    {
        if (m_slots.size() < count * 2)
            Grow(count * 2);
    }

    // Empties the map and gives its memory back.
    void Release()
    {
        ::Release(m_slots);
        m_count = 0;
        m_mask = 0;
    }

private:
    struct Slot
    {
        Key key{};
        uint32_t value = None;
    };

    void Grow(size_t atLeast = 0)
    {
        GrowSlots<Slot, &Slot::value>(m_slots, m_mask, atLeast,
                                      [](const Slot& slot) { return Hash()(slot.key); });
    }

    Array<Slot> m_slots;
    size_t m_count = 0;
    size_t m_mask = 0;
};

// Numbers texts found elsewhere (in the rows), by their hash: a slot holds 8 bytes, not the
// text, so a table for every row of a large table stays small. Equal hashes of unequal texts are
// told apart by the caller's comparison.
class NumberTable
{
public:
    explicit NumberTable(size_t count)
    {
        size_t size = 64;
        while (size < count * 2)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }

    // Starts reading the slot where a lookup of the hash begins.
    void Prefetch(uint64_t hash) const { FetchLine(&m_slots[hash & m_mask]); }

    // The number whose text same(number) says is the one hashed; when none is, number is
    // stored for it and returned. At most the count given to the constructor are stored.
    // Gives the table's memory back: after this, nothing.
    void Release() { ::Release(m_slots); }

    template <typename Same> uint32_t FindOrInsert(uint64_t hash, uint32_t number, Same same)
    {
        const auto check = uint32_t(hash >> 32);
        size_t slot = hash & m_mask;
        for (; m_slots[slot].number != None; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].check == check && same(m_slots[slot].number))
                return m_slots[slot].number;
        }
        m_slots[slot] = {check, number};
        return number;
    }

private:
    struct Slot
    {
        uint32_t check = 0;
        uint32_t number = None;
    };
    Array<Slot> m_slots;
    size_t m_mask = 0;
};

// A phrase node and the word that extends it. Two 32-bit halves rather than one 64-bit key: a
// slot of the edge table takes 12 bytes, not 16.
struct Edge
{
    uint32_t node = 0;
    uint32_t word = 0;
    bool operator==(const Edge& other) const { return node == other.node && word == other.word; }
};

struct EdgeHash
{
    size_t operator()(const Edge& edge) const
    {
        return size_t(Mix((uint64_t(edge.node) << 32) | edge.word));
    }
};

// Filler words, case-folded: articles, prepositions, conjunctions, possessives and forms of
// "to be" in English, French, German, Spanish, Portuguese and Italian, and the pronouns "i",
// "you", "we". Words that are also common words of meaning in another of these languages ("son",
// "sin", "con", "ton", "par") are left off; "die" stays, far more often the German article in a
// title than the English verb.
const QSet<QString>& FillerWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            // English
            "a", "an", "the", "and", "or", "but", "nor", "of", "to", "in", "on", "at", "for",
            "with", "by", "from", "as", "into", "onto", "about", "than", "vs", "is", "are", "was",
            "were", "be", "been", "it", "its", "it's", "this", "that", "these", "those", "my",
            "your", "our", "his", "her", "their", "i", "you", "we",
            // French
            "le", "la", "les", "un", "une", "des", "du", "de", "et", "ou", "à", "au", "aux", "en",
            "dans", "sur", "pour", "avec", "sans", "ce", "cet", "cette", "ces", "mon", "ma", "mes",
            "ta", "tes", "sa", "ses", "notre", "nos", "votre", "vos", "leur", "leurs", "est", "qui",
            "que",
            // German
            "der", "die", "das", "den", "dem", "ein", "eine", "einen", "einem", "einer", "eines",
            "und", "oder", "aber", "mit", "von", "vom", "zu", "zum", "zur", "im", "am", "auf",
            "für", "aus", "bei", "nach", "ist", "sind", "mein", "meine", "dein", "deine",
            // Spanish
            "el", "los", "las", "unos", "unas", "y", "e", "o", "u", "del", "al", "por", "para",
            "que", "es", "mi", "mis", "tu", "tus", "su", "sus", "lo",
            // Portuguese
            "os", "um", "uma", "uns", "umas", "do", "da", "dos", "das", "em", "no", "na", "nos",
            "nas", "com", "sem", "é", "ao", "aos", "meu", "minha", "seu", "sua",
            // Italian
            "il", "gli", "uno", "di", "della", "dei", "delle", "dello", "degli", "nel", "nella",
            "alla", "allo", "su", "per", "tra", "fra", "che", "è", "mio", "mia", "tuo", "tua"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words;
}

// The code point at i and its length in code units.
std::pair<char32_t, qsizetype> CodePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

// Scripts written without spaces between words.
bool HasUnsegmentedScript(QStringView word)
{
    for (qsizetype i = 0; i < word.size();) {
        const auto [c, length] = CodePointAt(word, i);
        i += length;
        if (c < 0x0E00)
            continue;
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Khmer:
        case QChar::Script_Myanmar:
            return true;
        default:
            break;
        }
    }
    return false;
}

// NFC, simple case folding, U+2019 read as an apostrophe.
QString Fold(QStringView text)
{
    QString normal = text.toString();
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            normal = normal.normalized(QString::NormalizationForm_C);
            break;
        }
    }
    QString folded;
    folded.reserve(normal.size());
    for (qsizetype i = 0; i < normal.size();) {
        auto [c, length] = CodePointAt(normal, i);
        i += length;
        c = c == 0x2019 ? char32_t(u'\'') : QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar(QChar::highSurrogate(c)));
            folded.append(QChar(QChar::lowSurrogate(c)));
        } else {
            folded.append(QChar(char16_t(c)));
        }
    }
    return folded;
}

void Append(std::u16string& text, QStringView part)
{
    text.append(part.utf16(), size_t(part.size()));
}

QStringView View(const std::u16string& text, size_t start = 0, size_t length = std::u16string::npos)
{
    return QStringView(text.data() + start, qsizetype(std::min(length, text.size() - start)));
}

struct WordSpan
{
    qsizetype start;
    qsizetype length;
    // Only white space between this word and the one before it.
    bool joined;
};

// What a character is to the splitting: part of a word (a letter, digit or combining mark), white
// space, an apostrophe (' or U+2019: inside a word when a word character follows) or anything
// else.
enum class CharKind : uint8_t
{
    Other,
    Word,
    Space,
    Apostrophe,
};

constexpr std::array<CharKind, 128> AsciiKinds = [] {
    std::array<CharKind, 128> kinds{};
    for (char16_t c = 0; c < 128; ++c) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            kinds[c] = CharKind::Word;
        else if (c == u' ' || (c >= u'\t' && c <= u'\r'))
            kinds[c] = CharKind::Space;
        else if (c == u'\'')
            kinds[c] = CharKind::Apostrophe;
    }
    return kinds;
}();

// The kind of the code point at i, and its length in code units.
CharKind KindAt(QStringView text, qsizetype i, qsizetype& length)
{
    const char16_t unit = text.utf16()[i];
    if (unit < 0x80) {
        length = 1;
        return AsciiKinds[unit];
    }
    const auto [c, units] = CodePointAt(text, i);
    length = units;
    if (c == 0x2019)
        return CharKind::Apostrophe;
    if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
        return CharKind::Word;
    return QChar::isSpace(c) ? CharKind::Space : CharKind::Other;
}

#ifdef __SSE2__
// The longest text split 16 code units at a time; most titles and tags are far shorter.
constexpr qsizetype WideSplitLimit = 256;

// Sets a bit for each of the 16 code units in first and second that is a letter or digit, white
// space, or an apostrophe; false when any of them is not ASCII.
KORVELO_HOT_INLINE bool ClassifyAscii(__m128i first, __m128i second, uint32_t& word,
                                      uint32_t& space, uint32_t& apostrophe)
{
    const auto kinds = [](__m128i units, __m128i& word, __m128i& space, __m128i& apostrophe) {
        const auto range = [](__m128i v, short low, short high) {
            return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(short(low - 1))),
                                 _mm_cmplt_epi16(v, _mm_set1_epi16(short(high + 1))));
        };
        const __m128i lower = _mm_or_si128(units, _mm_set1_epi16(0x20));
        word = _mm_or_si128(range(lower, 'a', 'z'), range(units, '0', '9'));
        space = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(' ')), range(units, '\t', '\r'));
        apostrophe = _mm_cmpeq_epi16(units, _mm_set1_epi16('\''));
        return _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xff80))),
                               _mm_setzero_si128());
    };
    __m128i word1, space1, apostrophe1, word2, space2, apostrophe2;
    const __m128i ascii1 = kinds(first, word1, space1, apostrophe1);
    const __m128i ascii2 = kinds(second, word2, space2, apostrophe2);
    const auto bits = [](__m128i a, __m128i b) {
        return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    };
    if (bits(ascii1, ascii2) != 0xffff)
        return false;
    word = bits(word1, word2);
    space = bits(space1, space2);
    apostrophe = bits(apostrophe1, apostrophe2);
    return true;
}

// The kinds, as ClassifyAscii, of a text of fewer than 16 code units: its first and last 8, 4, 2
// or 1 (as many as it has, overlapping), read where they are.
bool ClassifyShortAscii(const char16_t* units, qsizetype size, uint32_t& word, uint32_t& space,
                        uint32_t& apostrophe)
{
    const qsizetype width = size >= 8 ? 8 : size >= 4 ? 4 : size >= 2 ? 2 : 1;
    const auto load = [&](const char16_t* at) {
        if (width == 8)
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (width == 4)
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        return _mm_cvtsi32_si128(int(width == 2 ? LoadUnits<uint32_t>(at) : uint32_t(at[0])));
    };
    uint32_t w, s, a;
    if (!ClassifyAscii(load(units), load(units + size - width), w, s, a))
        return false;
    const uint32_t lanes = (1u << width) - 1;
    const auto join = [&](uint32_t bits) {
        return (bits & lanes) | ((bits >> 8) & lanes) << (size - width);
    };
    word = join(w);
    space = join(s);
    apostrophe = join(a);
    return true;
}

// SplitWords for a text of ASCII only, of at most WideSplitLimit code units: the kinds of 16 code
// units at a time as bits, read where they are (the last 16 overlapping the 16 before), the words
// then as runs of bits. False, with words untouched, for any other text.
bool SplitAsciiWords(QStringView text, std::vector<WordSpan>& words)
{
    const qsizetype size = text.size();
    if (size == 0 || size > WideSplitLimit)
        return false;
    constexpr size_t Lanes = WideSplitLimit / 64;
    const size_t lanes = size_t(size + 63) / 64;
    uint64_t word[Lanes + 1], space[Lanes + 1], apostrophe[Lanes + 1];
    for (size_t k = 0; k <= lanes; ++k)
        word[k] = space[k] = apostrophe[k] = 0;
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < size; i += 16) {
        uint32_t w, s, a;
        const qsizetype read = size < 16 ? 0 : std::min(i, size - 16);
        if (size < 16
                ? !ClassifyShortAscii(units, size, w, s, a)
                : !ClassifyAscii(
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + read)),
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + read + 8)), w, s, a))
            return false;
        const auto shift = int(i - read);
        word[i / 64] |= uint64_t(w >> shift) << (i % 64);
        space[i / 64] |= uint64_t(s >> shift) << (i % 64);
        apostrophe[i / 64] |= uint64_t(a >> shift) << (i % 64);
    }
    // An apostrophe between two word characters is inside the word.
    uint64_t inWord[Lanes + 1];
    for (size_t k = 0; k < lanes; ++k) {
        const uint64_t before = (word[k] << 1) | (k > 0 ? word[k - 1] >> 63 : 0);
        const uint64_t after = (word[k] >> 1) | (word[k + 1] << 63);
        inWord[k] = word[k] | (apostrophe[k] & before & after);
    }
    // The first position at or after from whose bit is set (or, with flip, clear); size if none.
    const auto next = [&](const uint64_t* bits, qsizetype from, uint64_t flip) {
        while (from < size) {
            const uint64_t lane = (bits[from / 64] ^ flip) >> (from % 64);
            if (lane != 0)
                return std::min(size, from + qsizetype(std::countr_zero(lane)));
            from = (from / 64 + 1) * 64;
        }
        return size;
    };
    words.clear();
    for (qsizetype end = 0;;) {
        const qsizetype start = next(inWord, end, 0);
        if (start == size)
            return true;
        // Only white space between this word and the one before.
        const bool joined = !words.empty() && next(space, end, ~uint64_t(0)) >= start;
        end = next(inWord, start, ~uint64_t(0));
        words.push_back({start, end - start, joined});
    }
}
#endif

// SplitWords one code point at a time.
void SplitWordsByCodePoint(QStringView text, std::vector<WordSpan>& words)
{
    words.clear();
    bool onlySpace = false;
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0, length = 0;
    while (i < size) {
        const CharKind kind = KindAt(text, i, length);
        if (kind != CharKind::Word) {
            if (kind != CharKind::Space)
                onlySpace = false;
            i += length;
            continue;
        }
        const qsizetype start = i;
        i += length;
        while (i < size) {
            // Most words are ASCII letters throughout.
            if (units[i] < 0x80 && AsciiKinds[units[i]] == CharKind::Word) {
                ++i;
                continue;
            }
            const CharKind next = KindAt(text, i, length);
            qsizetype after = 0;
            if (next == CharKind::Word || (next == CharKind::Apostrophe && i + 1 < size &&
                                           KindAt(text, i + 1, after) == CharKind::Word))
                i += length;
            else
                break;
        }
        words.push_back({start, i - start, onlySpace && !words.empty()});
        onlySpace = true;
    }
}

void SplitWords(QStringView text, std::vector<WordSpan>& words)
{
#ifdef __SSE2__
    if (SplitAsciiWords(text, words))
        return;
#endif
    SplitWordsByCodePoint(text, words);
}

// The text is words with one space between each two and nothing else.
bool IsWordShaped(QStringView text, const std::vector<WordSpan>& words)
{
    if (words.empty() || words.front().start != 0 ||
        words.back().start + words.back().length != text.size())
        return false;
    for (size_t k = 1; k < words.size(); ++k) {
        const qsizetype gapStart = words[k - 1].start + words[k - 1].length;
        if (words[k].start != gapStart + 1 || text[gapStart] != u' ')
            return false;
    }
    return true;
}

constexpr int MaxPhraseWords = 4;
// A form is either the words' letter-case variants packed (up to four words, 7 bits each), or,
// with this bit set, the index of its text in the form texts; a phrase with a word of more
// variants than that takes its text. Four bytes, as there is one for each occurrence.
using Form = uint32_t;
constexpr int VariantBits = 7;
constexpr uint32_t VariantLimit = (1u << VariantBits) - 1;
constexpr Form TextForm = Form(1) << 31;
// In an occurrence, marks an idea found as a tag.
constexpr uint32_t FromTag = 1u << 31;
// In a tag's reading as prepared, marks a new one.
constexpr uint32_t FreshReading = 1u << 31;

struct TallyKey
{
    Form form = 0;
    uint32_t idea = 0;
    bool operator==(const TallyKey& other) const
    {
        return form == other.form && idea == other.idea;
    }
};

struct TallyHash
{
    size_t operator()(const TallyKey& key) const
    {
        return size_t(Mix((uint64_t(key.form) << 32) | key.idea));
    }
};

// A row's video and keyword, numbered: side by side, as both are kept for every row.
struct RowGroups
{
    uint32_t video = 0;
    uint32_t keyword = 0;
};

// Everything the rows' sources map to: words, phrases as paths of words, other texts as wholes.
//
// Most phrases of three and four words are in one video only. So the sources are read in
// passes: first the words, the two-word phrases and the tags; then three-word phrases only
// where their first two words are in two videos or more, then four-word phrases likewise (a
// phrase is in at least the videos of its start). Only what is in two videos or more becomes an
// idea.
//
// The first pass has three steps that share nothing but their hand-over: preparing (the video
// ids' hashes, and which tags were read before: each new one is a reading, numbered), reading the
// rows' texts (splitting, hashing, words by their text, the new tags' words) and adding what they
// hold to the phrases. On a machine with two cores or more the reading runs on a second thread, a
// few hundred rows ahead of the adding, and the adding side prepares a few hundred rows ahead of
// the reading, as the reading is the longest step; each step goes through the rows in order, so
// the numbering and the result are the same either way.
class IdeaIndex
{
public:
    explicit IdeaIndex(size_t rows)
    {
        // Titles and tags share most of their words: a table sized by the rows would be mostly
        // empty, and every empty slot costs cache. The word tables grow as needed.
        const size_t surfaceWords = std::min<size_t>(rows / 4 + 1024, size_t(1) << 22);
        const size_t foldedWords = std::min<size_t>(rows / 8 + 1024, size_t(1) << 22);
        m_surfaceWords.Reserve(surfaceWords);
        m_surfaces.reserve(surfaceWords);
        m_nextVariant.reserve(surfaceWords);
        m_foldedWords.Reserve(foldedWords);
        m_words.reserve(foldedWords);
        m_wordTraits.reserve(foldedWords);
        m_edges.Reserve(std::min<size_t>(rows * 4 + 1024, size_t(1) << 25));
        m_rows.resize(rows + 1);
        // Reserving only takes address space; pages are filled as used, and a vector grown
        // step by step would copy everything on the way.
        m_positions.reserve(rows * 9);
        m_tags.reserve(rows * 10);
        m_tagNodes.reserve(rows * 4);
        m_tagNodeStarts.reserve(rows * 4 + 1);
        m_tagNodeStarts.push_back(0);
        m_tagReads.reserve(rows * 4);
        m_settledReadings.reserve(rows * 4);
        m_nodes.reserve(rows * 6);
        m_nodeVideo.reserve(rows * 6);
        m_ideaOfNode.reserve(rows * 6);
        m_ring = std::make_unique<Ring>(std::min(rows, ChunkRows));
    }

    // Reads the rows' title words, their two-word phrases and their tags. numberRow(r, idHash)
    // is called on the reading side for each row in order, before the row is read, with the
    // hash of the row's video id: it sets rowGroups[r].video, which the adding reads.
    // prefetchVideo(idHash) is called for a run of rows first.
    template <typename PrefetchVideo, typename NumberRow>
    void AddRows(const std::vector<IdeaSourceRow>& rows, const Array<RowGroups>& rowGroups,
                 bool parallel, PrefetchVideo prefetchVideo, NumberRow numberRow)
    {
        const size_t chunkCount = (rows.size() + ChunkRows - 1) / ChunkRows;
        if (!parallel || chunkCount < 2) {
            for (size_t c = 0; c < chunkCount; ++c) {
                Chunk& chunk = m_ring->chunks[0];
                PrepareChunk(rows, c, chunk);
                ReadChunk(rows, chunk, prefetchVideo, numberRow);
                AddChunk(chunk, rowGroups);
            }
            return;
        }

        std::mutex mutex;
        std::condition_variable changed;
        size_t prepared = 0, read = 0;
        bool stop = false;
        std::exception_ptr error;
        std::thread reader([&] {
            try {
                for (size_t c = 0; c < chunkCount; ++c) {
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return stop || prepared > c; });
                        if (stop)
                            return;
                    }
                    ReadChunk(rows, m_ring->chunks[c % ChunkRing], prefetchVideo, numberRow);
                    {
                        std::lock_guard lock(mutex);
                        read = c + 1;
                    }
                    changed.notify_all();
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                error = std::current_exception();
            }
            changed.notify_all();
        });
        // Also when adding throws: the reader must not outlive what it reads and writes.
        const auto finish = qScopeGuard([&] {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            reader.join();
        });
        // Preparing a chunk needs it free: every chunk before it in the ring added.
        const auto prepareUpTo = [&](size_t end) {
            for (size_t p = prepared; p < std::min(end, chunkCount); ++p) {
                PrepareChunk(rows, p, m_ring->chunks[p % ChunkRing]);
                {
                    std::lock_guard lock(mutex);
                    prepared = p + 1;
                }
                changed.notify_all();
            }
        };
        for (size_t c = 0; c < chunkCount; ++c) {
            prepareUpTo(c + PreparedAhead);
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return error || read > c; });
                if (read <= c)
                    std::rethrow_exception(error);
            }
            AddChunk(m_ring->chunks[c % ChunkRing], rowGroups);
        }
    }

    // Gives back what only reading and adding the rows need, for what is made after them.
    void ReleaseReading()
    {
        m_surfaceWords.ReleaseLookup();
        Release(m_recentTags);
        m_ring.reset();
        Release(m_batch);
        Release(m_batchTags);
        Release(m_keptTexts);
        Release(m_tagNodes);
        Release(m_tagNodeStarts);
        Release(m_settledReadings);
        Release(m_starts);
    }

    // Gives back what only FindNode needs, once the last node is found. Record does not use it,
    // so this may run beside it.
    void ReleaseLookups()
    {
        m_edges.Release();
        m_foldedWords.ReleaseLookup();
        m_wholeTexts.ReleaseLookup();
    }

    // Reads the longer phrases whose start is in two videos or more; rowGroups as given to
    // AddRows. As when adding, the slots of a run of phrases are fetched first (a pass reads
    // nodes one word shorter than those it adds and marks, so nothing it reads changes).
    void ExtendPhrases(const Array<RowGroups>& rowGroups)
    {
        // The phrase to extend (in the longer phrases) and the video of its row.
        struct Extension
        {
            uint32_t longer;
            uint32_t video;
        };
        std::vector<Extension> run;
        const auto extend = [&](int length) {
            for (const Extension& e : run)
                m_edges.Prefetch(EdgeKey(Shorter(m_longer[e.longer], length),
                                         Word(m_longer[e.longer].position + length + 1)));
            for (const Extension& e : run) {
                LongerPhrase& phrase = m_longer[e.longer];
                const uint32_t node =
                    Child(Shorter(phrase, length), Word(phrase.position + length + 1));
                (length == 1 ? phrase.three : phrase.four) = node;
                Mark(node, e.video);
            }
            run.clear();
        };
        const size_t rowCount = m_rows.size() - 1;
        // Three words: the phrases are made in order, their nodes filled in a run at a time.
        // A large page at least: the first thing a mapped array touches anyway.
        m_longer.reserve(std::max(m_positions.size() / 16, LargePage / sizeof(LongerPhrase)));
        for (size_t r = 0; r < rowCount; ++r) {
            const uint32_t end = m_rows[r + 1].position;
            for (uint32_t i = m_rows[r].position; i + 2 < end; ++i) {
                const uint32_t pair = m_positions[i].pair;
                if (pair == None || m_nodeVideo[pair] != InSeveral || !Continues(i + 2))
                    continue;
                run.push_back({uint32_t(m_longer.size()), rowGroups[r].video});
                m_longer.push_back({i, None, None});
                if (run.size() == 32)
                    extend(1);
            }
            m_rows[r + 1].longer = uint32_t(m_longer.size());
        }
        extend(1);
        // Four words.
        for (size_t r = 0; r < rowCount; ++r) {
            const uint32_t end = m_rows[r + 1].position;
            for (uint32_t l = m_rows[r].longer; l < m_rows[r + 1].longer; ++l) {
                const LongerPhrase& phrase = m_longer[l];
                if (phrase.position + 3 >= end || m_nodeVideo[phrase.three] != InSeveral ||
                    !Continues(phrase.position + 3))
                    continue;
                run.push_back({l, rowGroups[r].video});
                if (run.size() == 32)
                    extend(2);
            }
        }
        extend(2);
    }

    // Makes the occurrences of what is in two videos or more, visiting the rows in the order
    // given. Ideas are numbered as first met. recorded(n) says the first n rows of the order are
    // done, every few hundred rows and at the end: their occurrences may then be read (the
    // occurrences' room is taken first, so they do not move), while later ones are made.
    template <typename Recorded> void Record(std::span<const uint32_t> order, Recorded recorded)
    {
        FlattenVariants();
        // At most each phrase at each title word, and each tag.
        const size_t most = m_positions.size() + m_longer.size() * 2 + m_tags.size();
        m_occurrenceIdeas.reserve(most);
        m_occurrenceForms.reserve(most);
        m_nodeOfIdea.reserve(m_nodes.size());
        // What a row looks up is spread over tables larger than the processor's cache: it is
        // fetched while the row before is recorded, the tags' readings a row earlier still.
        const auto fetchNodes = [&](uint32_t r) {
            for (uint32_t i = m_rows[r].position; i < m_rows[r + 1].position; ++i) {
                if (m_positions[i].pair != None)
                    FetchLine(&m_nodeVideo[m_positions[i].pair]);
            }
            for (uint32_t l = m_rows[r].longer; l < m_rows[r + 1].longer; ++l) {
                FetchLine(&m_nodeVideo[m_longer[l].three]);
                if (m_longer[l].four != None)
                    FetchLine(&m_nodeVideo[m_longer[l].four]);
            }
            for (uint32_t t = m_rows[r].tag; t < m_rows[r + 1].tag; ++t)
                FetchLine(&m_nodeVideo[m_tagReads[m_tags[t]].node]);
        };
        const auto fetchReadings = [&](uint32_t r) {
            for (uint32_t t = m_rows[r].tag; t < m_rows[r + 1].tag; ++t)
                FetchLine(&m_tagReads[m_tags[t]]);
        };
        for (size_t j = 0; j < order.size(); ++j) {
            const uint32_t r = order[j];
            if (j + 1 < order.size())
                fetchNodes(order[j + 1]);
            if (j + 2 < order.size())
                fetchReadings(order[j + 2]);
            const auto first = uint32_t(m_occurrenceIdeas.size());
            uint32_t longer = m_rows[r].longer;
            for (uint32_t i = m_rows[r].position; i < m_rows[r + 1].position; ++i) {
                std::array<uint32_t, MaxPhraseWords - 1> nodes{m_positions[i].pair, None, None};
                if (longer < m_rows[r + 1].longer && m_longer[longer].position == i) {
                    nodes[1] = m_longer[longer].three;
                    nodes[2] = m_longer[longer].four;
                    ++longer;
                }
                for (int k = 0; k < MaxPhraseWords - 1; ++k) {
                    const uint32_t node = nodes[k];
                    if (node == None)
                        break;
                    if (m_nodeVideo[node] != InSeveral || m_wordTraits[Word(i + k + 1)].filler)
                        continue;
                    Occur(node, TitleForm(i, i + k + 1), false);
                }
            }
            for (uint32_t t = m_rows[r].tag; t < m_rows[r + 1].tag; ++t) {
                const TagRead& read = m_tagReads[m_tags[t]];
                if (m_nodeVideo[read.node] == InSeveral)
                    Occur(read.node, read.form, true);
            }
            const auto end = uint32_t(m_occurrenceIdeas.size());
            m_rows[r].firstOccurrence = first;
            m_rows[r].endOccurrence = end;
            if ((j + 1) % RecordedRun == 0)
                recorded(j + 1);
        }
        recorded(order.size());
    }

    // The node a text stands for, without adding anything; None when no source had it. Reads
    // only what the reading and the phrases made, so it may run beside Record.
    uint32_t FindNode(const QString& text) const
    {
        const QString simple = text.simplified();
        std::vector<WordSpan> words;
        SplitWords(simple, words);
        uint32_t node = None;
        if (IsWordShaped(simple, words)) {
            for (const WordSpan& span : words) {
                const QString folded = Fold(QStringView(simple).mid(span.start, span.length));
                const uint32_t word = m_foldedWords.Find(folded, TextHash(folded)).index;
                if (word == None)
                    return None;
                node = node == None ? m_wordTraits[word].node : m_edges.Find(EdgeKey(node, word));
                if (node == None)
                    return None;
            }
        } else {
            const QString folded = Fold(simple);
            const uint32_t whole = m_wholeTexts.Find(folded, TextHash(folded)).index;
            if (whole == None)
                return None;
            node = m_wholeNodes[whole];
        }
        return node;
    }

    // The idea of a node found by FindNode, once recorded; None when it is none.
    uint32_t IdeaOfNode(uint32_t node) const { return node == None ? None : m_ideaOfNode[node]; }

    // Appends the case-folded text of an idea. Ranking and showing build many texts: they go
    // to a buffer the caller reuses, not to a string each.
    void AppendFoldedText(uint32_t idea, std::u16string& text) const
    {
        const uint32_t node = m_nodeOfIdea[idea];
        if (m_nodes[node].word == None)
            return Append(text, m_wholeTexts.Text(m_nodes[node].parent));
        const size_t start = text.size();
        for (uint32_t word : PathWords(node)) {
            if (text.size() > start)
                text.push_back(u' ');
            Append(text, m_foldedWords.Text(word));
        }
    }

    // Appends the text an idea shows in one of its forms.
    void AppendFormText(uint32_t idea, Form form, std::u16string& text) const
    {
        if (form & TextForm)
            return Append(text, m_formTexts.Text(form & ~TextForm));
        const size_t start = text.size();
        int k = 0;
        for (uint32_t word : PathWords(m_nodeOfIdea[idea])) {
            const uint32_t variant = (form >> (VariantBits * k++)) & VariantLimit;
            if (text.size() > start)
                text.push_back(u' ');
            Append(text, SurfaceText(word, variant));
        }
    }

    // How the texts of two forms of an idea compare, in code-unit order, as
    // QStringView::compare. Forms of words are compared word by word, without making their texts:
    // a word's characters all come after the space that joins it to the next, so where one word
    // begins the other, its text comes first either way.
    int CompareFormTexts(uint32_t idea, Form a, Form b, std::u16string& textA,
                         std::u16string& textB) const
    {
        if ((a | b) & TextForm) {
            textA.clear();
            AppendFormText(idea, a, textA);
            textB.clear();
            AppendFormText(idea, b, textB);
            return View(textA).compare(View(textB), Qt::CaseSensitive);
        }
        int k = 0;
        for (uint32_t word : PathWords(m_nodeOfIdea[idea])) {
            const int shift = VariantBits * k++;
            const uint32_t variantA = (a >> shift) & VariantLimit;
            const uint32_t variantB = (b >> shift) & VariantLimit;
            if (variantA == variantB)
                continue;
            return SurfaceText(word, variantA)
                .compare(SurfaceText(word, variantB), Qt::CaseSensitive);
        }
        return 0;
    }

    size_t IdeaCount() const { return m_nodeOfIdea.size(); }
    // At least as many as there will be ideas.
    size_t NodeCount() const { return m_nodes.size(); }

    // The occurrences: the idea (with FromTag when a tag) and its form; those of row r are
    // FirstOccurrence(r) up to EndOccurrence(r).
    const Array<uint32_t>& OccurrenceIdeas() const { return m_occurrenceIdeas; }
    const Array<Form>& OccurrenceForms() const { return m_occurrenceForms; }
    uint32_t FirstOccurrence(uint32_t r) const { return m_rows[r].firstOccurrence; }
    uint32_t EndOccurrence(uint32_t r) const { return m_rows[r].endOccurrence; }

private:
    // A node's video when it has been seen in one only.
    static constexpr uint32_t InSeveral = None - 1;
    static constexpr size_t RecordedRun = 256;

    struct Node
    {
        // The node of the phrase one word shorter; for a whole text, the index of its text.
        uint32_t parent;
        // The phrase's last word; None for a whole text.
        uint32_t word;
    };

    // What the reading keeps of a folded word.
    struct FoldedWord
    {
        uint32_t firstSurface = None;
        uint32_t lastSurface = None;
        uint32_t variants = 0;
    };

    // What the phrases need of a folded word.
    struct WordTraits
    {
        uint32_t node = None;
        bool filler = false;
        bool unsegmented = false;
    };

    struct SurfaceWord
    {
        uint32_t word;
        uint32_t variant;
    };

    // One word of a title: eight bytes, as there are most of these.
    struct Position
    {
        // The word as written (its surface word), with Joined set when only white space is
        // between it and the word before.
        uint32_t surface;
        // The phrase of two words starting here; None when none.
        uint32_t pair;
    };
    static constexpr uint32_t Joined = 1u << 31;

    // A phrase of three words in two videos or more is rare: these are kept aside, in the order
    // of their positions.
    struct LongerPhrase
    {
        uint32_t position;
        uint32_t three;
        // The phrase of four words extending it; None when none.
        uint32_t four;
    };

    // Where a row's parts are, its figures together: one array of a large page, not one for
    // each. The row's positions, tags and longer phrases run up to where the next row's start;
    // its occurrences, made in another order, have their own end.
    struct RowParts
    {
        uint32_t position = 0;
        uint32_t tag = 0;
        uint32_t longer = 0;
        uint32_t firstOccurrence = 0;
        uint32_t endOccurrence = 0;
    };

    // A word of the row being read: of its title, or of a tag made of words.
    struct BatchWord
    {
        QStringView text;
        uint64_t hash;
        bool joined;
        SurfaceWord info;
        uint32_t surface;
    };

    // Tags repeat, mostly among the videos of one keyword, so the last tags read are kept in a
    // table of fixed size, small enough for the processor's cache; a tag meeting another in its
    // place there pushes it out, and is simply read again when it comes back. Each reading of a
    // tag is numbered; a tag found there is handed over as the number of its reading. Preparing
    // keeps the table: it has the tags' texts at hand for their hashes, so the reading touches
    // only the texts of the tags it reads.
    struct RecentTag
    {
        uint64_t hash = 0;
        const char16_t* text = nullptr;
        // No tag's while the place is empty.
        size_t length = std::numeric_limits<size_t>::max();
        uint32_t reading = None;
    };
    static constexpr size_t RecentTagCount = size_t(1) << 14;

    // A tag of the row being read: its reading, and when that is new, its text trimmed and made
    // one space inside, with its words (0 when it is not words with one space between).
    struct BatchTag
    {
        QStringView text;
        size_t firstWord;
        size_t words;
        uint32_t reading;
        bool fresh;
    };

    // What the reading hands over of a title word.
    struct ReadWord
    {
        uint32_t surface;
        uint32_t word;
        bool joined;
    };

    // What the reading hands over of a tag: a new reading with its folded words (in the
    // chunk's tag words) or its whole text, and its form; or the number of an earlier reading.
    struct ReadTag
    {
        Form form = 0;
        uint32_t reading = 0;
        // Fresh: the first of its words in the tag words, or for a whole text, the index of its
        // folded text among the whole texts.
        uint32_t start = 0;
        // Fresh: how many words (0 for a whole text).
        uint32_t words : 31 = 0;
        uint32_t fresh : 1 = 0;
    };

    // A run of rows as read, handed over to the phrases. The reading side's arrays and the
    // preparing side's come from two memory resources, each used by its own side only.
    struct Chunk
    {
        // Room taken for rows of a dozen title words and tags, once: each step of a growing
        // array is fresh memory to fill.
        static constexpr size_t RoomPerRow = 12;

        Chunk(size_t rows, std::pmr::memory_resource* reading, std::pmr::memory_resource* preparing)
            : newWords(reading), titleWords(reading), titleEnds(reading), tags(reading),
              tagEnds(reading), tagWords(reading), videoHashes(preparing), tagReadings(preparing),
              tagReadingEnds(preparing)
        {
            titleWords.reserve(rows * RoomPerRow);
            titleEnds.reserve(rows);
            tags.reserve(rows * RoomPerRow);
            tagEnds.reserve(rows);
            tagWords.reserve(rows * RoomPerRow);
            videoHashes.reserve(rows);
            tagReadings.reserve(rows * RoomPerRow);
            tagReadingEnds.reserve(rows);
        }

        // What the room above takes of each resource, with some to spare for alignment.
        static size_t ReadingBytes(size_t rows)
        {
            return rows * (RoomPerRow * (sizeof(ReadWord) + sizeof(ReadTag) + sizeof(uint32_t)) +
                           2 * sizeof(uint32_t)) +
                   256;
        }
        static size_t PreparingBytes(size_t rows)
        {
            return rows * (sizeof(uint64_t) + (RoomPerRow + 1) * sizeof(uint32_t)) + 256;
        }

        size_t firstRow = 0;
        size_t rowCount = 0;
        // The folded words first met in these rows, in the order they were numbered.
        std::pmr::vector<WordTraits> newWords;
        std::pmr::vector<ReadWord> titleWords;
        std::pmr::vector<uint32_t> titleEnds;
        std::pmr::vector<ReadTag> tags;
        std::pmr::vector<uint32_t> tagEnds;
        std::pmr::vector<uint32_t> tagWords;
        // Made before the reading, by the adding side: the hashes of the rows' video ids, and the
        // reading of each tag as given (with FreshReading when it is new; None for a blank one),
        // with the end of each row's tags.
        std::pmr::vector<uint64_t> videoHashes;
        std::pmr::vector<uint32_t> tagReadings;
        std::pmr::vector<uint32_t> tagReadingEnds;

        // The readings of the tags of the chunk's row k, one for each tag as given.
        const uint32_t* TagReadingsOf(size_t k) const
        {
            return tagReadings.data() + (k == 0 ? 0 : tagReadingEnds[k - 1]);
        }
    };
    static constexpr size_t ChunkRows = 256;
    static constexpr size_t ChunkRing = 8;
    // How many chunks the adding side prepares ahead of the one it adds: at most the ring, so
    // that it never prepares into a chunk not yet added.
    static constexpr size_t PreparedAhead = ChunkRing / 2;

    // The ring's arrays, together in one block: as arrays of their own, each would be heap the
    // process has not used yet, filled a small page at a time. An array grown past its room
    // takes more from the heap.
    struct Ring
    {
        explicit Ring(size_t rows)
            : memory(ChunkRing * (Chunk::ReadingBytes(rows) + Chunk::PreparingBytes(rows))),
              reading(memory.data(), ChunkRing * Chunk::ReadingBytes(rows)),
              preparing(memory.data() + ChunkRing * Chunk::ReadingBytes(rows),
                        ChunkRing * Chunk::PreparingBytes(rows))
        {
            chunks.reserve(ChunkRing);
            for (size_t c = 0; c < ChunkRing; ++c)
                chunks.emplace_back(rows, &reading, &preparing);
        }

        Array<std::byte> memory;
        std::pmr::monotonic_buffer_resource reading;
        std::pmr::monotonic_buffer_resource preparing;
        std::vector<Chunk> chunks;
    };

    // What a tag adds: its node and its form. The nodes it marks, the last being its own, are
    // in the tag nodes, from the start of its reading to the next; those are needed only while
    // adding.
    struct TagRead
    {
        uint32_t node = None;
        Form form = 0;
    };

    static Edge EdgeKey(uint32_t node, uint32_t word) { return {node, word}; }

    // How many rows ahead the preparing and the reading fetch a row's texts (its list of tags
    // twice as far): a little more than a main-memory round trip at the pace of each.
    static constexpr size_t PrepareAhead = 4;
    static constexpr size_t ReadAhead = 2;

    // Preparing: the hashes of the video ids of the rows of chunk c, and their tags' readings.
    void PrepareChunk(const std::vector<IdeaSourceRow>& rows, size_t c, Chunk& chunk)
    {
        chunk.firstRow = c * ChunkRows;
        chunk.rowCount = std::min(ChunkRows, rows.size() - chunk.firstRow);
        chunk.tagReadings.clear();
        chunk.tagReadingEnds.clear();
        chunk.videoHashes.clear();
        for (size_t r = chunk.firstRow; r < chunk.firstRow + chunk.rowCount; ++r) {
            // Hashing a row's few texts takes less than fetching them: they are fetched well
            // ahead, the lists further still.
            if (r + 2 * PrepareAhead < rows.size() && rows[r + 2 * PrepareAhead].tags)
                FetchStrings(*rows[r + 2 * PrepareAhead].tags);
            if (r + PrepareAhead < rows.size()) {
                const IdeaSourceRow& ahead = rows[r + PrepareAhead];
                FetchText(ahead.videoId);
                if (ahead.tags) {
                    for (const QString& tag : *ahead.tags)
                        FetchText(tag);
                }
            }
            chunk.videoHashes.push_back(TextHash(rows[r].videoId));
            if (rows[r].tags)
                PrepareTags(*rows[r].tags, chunk.tagReadings);
            chunk.tagReadingEnds.push_back(uint32_t(chunk.tagReadings.size()));
        }
    }

    // The readings of a row's tags: hashed first and their places in the recent tags fetched,
    // then looked up. A blank tag is no tag.
    void PrepareTags(const QStringList& tags, std::pmr::vector<uint32_t>& readings)
    {
        m_tagHashes.clear();
        for (const QString& tag : tags) {
            const uint64_t hash = TextHash(tag);
            FetchLine(&m_recentTags[hash & (RecentTagCount - 1)]);
            m_tagHashes.push_back(hash);
        }
        for (qsizetype t = 0; t < tags.size(); ++t) {
            const QString& tag = tags[t];
            if (tag.isEmpty() || (tag.front().isSpace() && QStringView(tag).trimmed().isEmpty())) {
                readings.push_back(None);
                continue;
            }
            const uint64_t hash = m_tagHashes[size_t(t)];
            RecentTag& recent = m_recentTags[hash & (RecentTagCount - 1)];
            if (recent.hash == hash && recent.length == size_t(tag.size()) &&
                SameUnits(recent.text, QStringView(tag).utf16(), recent.length)) {
                readings.push_back(recent.reading);
                continue;
            }
            recent = {hash, QStringView(tag).utf16(), size_t(tag.size()), m_readings};
            readings.push_back(m_readings++ | FreshReading);
        }
    }

    // Reading: the rows of a prepared chunk, their words numbered, their tags by their text.
    template <typename PrefetchVideo, typename NumberRow>
    void ReadChunk(const std::vector<IdeaSourceRow>& rows, Chunk& chunk,
                   PrefetchVideo& prefetchVideo, NumberRow& numberRow)
    {
        for (size_t k = 0; k < chunk.rowCount; ++k)
            prefetchVideo(chunk.videoHashes[k]);
        for (size_t k = 0; k < chunk.rowCount; ++k)
            numberRow(chunk.firstRow + k, chunk.videoHashes[k]);
        chunk.newWords.clear();
        chunk.titleWords.clear();
        chunk.titleEnds.clear();
        chunk.tags.clear();
        chunk.tagEnds.clear();
        chunk.tagWords.clear();
        const size_t end = chunk.firstRow + chunk.rowCount;
        for (size_t r = chunk.firstRow; r < end; ++r) {
            FetchReadAhead(rows, r, chunk);
            ReadRow(rows[r], r - chunk.firstRow, chunk);
        }
    }

    // The rows' texts are strings of their own all over the heap: a row's list of tags is
    // fetched a few rows ahead of row r, its title and the tags read anew half as far.
    static void FetchReadAhead(const std::vector<IdeaSourceRow>& rows, size_t r, const Chunk& chunk)
    {
        if (r + 2 * ReadAhead < rows.size() && rows[r + 2 * ReadAhead].tags)
            FetchStrings(*rows[r + 2 * ReadAhead].tags);
        if (r + ReadAhead >= rows.size())
            return;
        const IdeaSourceRow& ahead = rows[r + ReadAhead];
        FetchText(ahead.title);
        const size_t k = r + ReadAhead - chunk.firstRow;
        if (!ahead.tags || k >= chunk.rowCount)
            return;
        const uint32_t* readings = chunk.TagReadingsOf(k);
        for (qsizetype t = 0; t < ahead.tags->size(); ++t) {
            if (readings[t] != None && (readings[t] & FreshReading))
                FetchText(ahead.tags->at(t));
        }
    }

    static void FetchStrings(const QStringList& list)
    {
        const char* at = reinterpret_cast<const char*>(list.constData());
        const char* end = reinterpret_cast<const char*>(list.constData() + list.size());
        for (; at < end; at += 64)
            FetchLine(at);
    }

    // Every cache line of the text, up to four.
    static void FetchText(const QString& text)
    {
        constexpr uintptr_t Line = 64;
        const auto start = reinterpret_cast<uintptr_t>(text.constData());
        const uintptr_t end = start + size_t(std::max<qsizetype>(text.size(), 1)) * sizeof(QChar);
        for (uintptr_t at = start & ~(Line - 1); at < std::min(end, start + 4 * Line); at += Line)
            FetchLine(reinterpret_cast<const void*>(at));
    }

    // The row's words are hashed and their slots fetched first; only then is anything looked
    // up, as the tables are too large for the processor's cache.
    void ReadRow(const IdeaSourceRow& row, size_t k, Chunk& chunk)
    {
        m_batch.clear();
        m_batchTags.clear();
        m_keptTexts.clear();
        SplitWords(row.title, m_spans);
        for (const WordSpan& span : m_spans)
            QueueWord(QStringView(row.title).mid(span.start, span.length), span.joined);
        const size_t titleWords = m_batch.size();
        if (row.tags) {
            const uint32_t* readings = chunk.TagReadingsOf(k);
            for (qsizetype t = 0; t < row.tags->size(); ++t) {
                const uint32_t reading = readings[t];
                if (reading == None)
                    continue;
                if (reading & FreshReading)
                    QueueTag(row.tags->at(t), reading & ~FreshReading);
                else
                    m_batchTags.push_back({{}, 0, 0, reading, false});
            }
        }
        for (BatchWord& word : m_batch)
            ReadSurfaceWord(word, chunk);

        for (size_t k = 0; k < titleWords; ++k) {
            const BatchWord& word = m_batch[k];
            chunk.titleWords.push_back({word.surface, word.info.word, word.joined});
        }
        chunk.titleEnds.push_back(uint32_t(chunk.titleWords.size()));
        for (const BatchTag& tag : m_batchTags) {
            ReadTag made;
            made.reading = tag.reading;
            if (tag.fresh) {
                made.fresh = true;
                ReadTagText(tag, made, chunk);
            }
            chunk.tags.push_back(made);
        }
        chunk.tagEnds.push_back(uint32_t(chunk.tags.size()));
    }

    // The words or whole text of a tag read anew, and its form.
    void ReadTagText(const BatchTag& tag, ReadTag& made, Chunk& chunk)
    {
        if (tag.words > 0) {
            made.start = uint32_t(chunk.tagWords.size());
            made.words = uint32_t(tag.words);
            Form form = 0;
            bool packed = tag.words <= size_t(MaxPhraseWords);
            for (size_t k = 0; k < tag.words; ++k) {
                const SurfaceWord& surface = m_batch[tag.firstWord + k].info;
                chunk.tagWords.push_back(surface.word);
                if (surface.variant >= VariantLimit)
                    packed = false;
                else if (packed)
                    form |= surface.variant << (VariantBits * k);
            }
            made.form = packed ? form : TextFormOf(tag.text.toString());
        } else {
            const QString folded = Fold(tag.text);
            const uint64_t hash = TextHash(folded);
            made.start = m_wholeTexts.Find(folded, hash).index;
            if (made.start == None)
                made.start = m_wholeTexts.Insert(folded, hash);
            made.form = TextFormOf(tag.text.toString());
        }
    }

    // Phrases: the words, two-word phrases and tags of the rows of a chunk.
    void AddChunk(const Chunk& chunk, const Array<RowGroups>& rowGroups)
    {
        for (const WordTraits& word : chunk.newWords) {
            const auto index = uint32_t(m_wordTraits.size());
            m_wordTraits.push_back(word);
            m_wordTraits.back().node = NewNode(None, index);
        }
        for (size_t k = 0; k < std::min(EdgesAhead, chunk.rowCount); ++k)
            FetchEdges(chunk, k);
        uint32_t firstWord = 0, firstTag = 0;
        for (size_t k = 0; k < chunk.rowCount; ++k) {
            if (k + EdgesAhead < chunk.rowCount)
                FetchEdges(chunk, k + EdgesAhead);
            AddRow(chunk, chunk.firstRow + k, firstWord, chunk.titleEnds[k], firstTag,
                   chunk.tagEnds[k], rowGroups[chunk.firstRow + k].video);
            firstWord = chunk.titleEnds[k];
            firstTag = chunk.tagEnds[k];
        }
    }

    // The edge table is far larger than the processor's cache: the slots of a row's phrases
    // are fetched a few rows before they are looked up.
    static constexpr size_t EdgesAhead = 2;

    // Whether the title words at k and k + 1 make a phrase to add.
    bool StartsPair(const ReadWord* words, uint32_t k) const
    {
        const WordTraits& word = m_wordTraits[words[k].word];
        return !word.filler && !word.unsegmented && words[k + 1].joined &&
               !m_wordTraits[words[k + 1].word].unsegmented;
    }

    // Starts reading the edge slots that row k of the chunk looks up first: its title's phrases
    // of two words and its new tags' first two words.
    void FetchEdges(const Chunk& chunk, size_t k) const
    {
        const ReadWord* words = chunk.titleWords.data();
        for (uint32_t w = k == 0 ? 0 : chunk.titleEnds[k - 1]; w + 1 < chunk.titleEnds[k]; ++w) {
            if (StartsPair(words, w))
                m_edges.Prefetch(EdgeKey(m_wordTraits[words[w].word].node, words[w + 1].word));
        }
        for (uint32_t t = k == 0 ? 0 : chunk.tagEnds[k - 1]; t < chunk.tagEnds[k]; ++t) {
            const ReadTag& tag = chunk.tags[t];
            if (tag.fresh && tag.words >= 2)
                m_edges.Prefetch(EdgeKey(m_wordTraits[chunk.tagWords[tag.start]].node,
                                         chunk.tagWords[tag.start + 1]));
        }
    }

    void AddRow(const Chunk& chunk, size_t row, uint32_t firstWord, uint32_t endWord,
                uint32_t firstTag, uint32_t endTag, uint32_t video)
    {
        // The surface words are the reading's until it is done: the words come from the chunk.
        const ReadWord* words = chunk.titleWords.data();
        const auto first = uint32_t(m_positions.size());
        for (uint32_t k = firstWord; k < endWord; ++k)
            m_positions.push_back({words[k].surface | (words[k].joined ? Joined : 0), None});
        m_starts.clear();
        for (uint32_t k = firstWord; k + 1 < endWord; ++k) {
            if (StartsPair(words, k))
                m_starts.push_back(k);
        }
        for (uint32_t k : m_starts)
            m_positions[first + k - firstWord].pair =
                Child(m_wordTraits[words[k].word].node, words[k + 1].word);
        for (uint32_t k : m_starts)
            Mark(m_positions[first + k - firstWord].pair, video);
        m_rows[row + 1].position = uint32_t(m_positions.size());

        for (uint32_t t = firstTag; t < endTag; ++t)
            AddTag(chunk, chunk.tags[t], video);
        m_rows[row + 1].tag = uint32_t(m_tags.size());
    }

    // Every phrase on the way to a tag is marked with the video, so that a longer phrase of a
    // title that equals the tag is read. Once all of them are in several videos, marking
    // changes nothing: the reading is then settled, and its nodes are not read again.
    void AddTag(const Chunk& chunk, const ReadTag& tag, uint32_t video)
    {
        if (tag.fresh) {
            m_tagReads.push_back(TagNodes(chunk, tag));
            m_settledReadings.push_back(false);
        }
        if (!m_settledReadings[tag.reading]) {
            const uint32_t end = m_tagNodeStarts[tag.reading + 1];
            bool settled = true;
            for (uint32_t k = m_tagNodeStarts[tag.reading]; k < end; ++k)
                settled = Mark(m_tagNodes[k], video) && settled;
            m_settledReadings[tag.reading] = settled;
        }
        m_tags.push_back(tag.reading);
    }

    // The nodes of a tag read anew.
    TagRead TagNodes(const Chunk& chunk, const ReadTag& tag)
    {
        TagRead made;
        made.form = tag.form;
        if (tag.words > 0) {
            uint32_t node = None;
            for (uint32_t k = tag.start; k < tag.start + tag.words; ++k) {
                const uint32_t word = chunk.tagWords[k];
                node = node == None ? m_wordTraits[word].node : Child(node, word);
                m_tagNodes.push_back(node);
            }
        } else {
            if (tag.start == m_wholeNodes.size())
                m_wholeNodes.push_back(NewNode(tag.start, None));
            m_tagNodes.push_back(m_wholeNodes[tag.start]);
        }
        m_tagNodeStarts.push_back(uint32_t(m_tagNodes.size()));
        made.node = m_tagNodes.back();
        return made;
    }

    // The word at position i may extend a phrase ending just before it.
    bool Continues(size_t i) const
    {
        return (m_positions[i].surface & Joined) && !m_wordTraits[Word(i)].unsegmented;
    }

    // The folded word and the variant at position i; once the reading is done.
    uint32_t Word(size_t i) const { return m_surfaces[m_positions[i].surface & ~Joined].word; }
    uint32_t Variant(size_t i) const
    {
        return m_surfaces[m_positions[i].surface & ~Joined].variant;
    }

    // The phrase one word shorter than the one of length + 2 words to make from a longer phrase.
    uint32_t Shorter(const LongerPhrase& phrase, int length) const
    {
        return length == 1 ? m_positions[phrase.position].pair : phrase.three;
    }

    uint32_t NewNode(uint32_t parent, uint32_t word)
    {
        m_nodes.push_back({parent, word});
        m_nodeVideo.push_back(None);
        m_ideaOfNode.push_back(None);
        return uint32_t(m_nodes.size() - 1);
    }

    uint32_t Child(uint32_t node, uint32_t word)
    {
        const uint32_t next = uint32_t(m_nodes.size());
        const uint32_t child = m_edges.FindOrInsert(EdgeKey(node, word), next);
        if (child == next)
            NewNode(node, word);
        return child;
    }

    // Whether the node is in several videos now.
    bool Mark(uint32_t node, uint32_t video)
    {
        uint32_t& seen = m_nodeVideo[node];
        if (seen == None)
            seen = video;
        else if (seen != video)
            seen = InSeveral;
        return seen == InSeveral;
    }

    QVarLengthArray<uint32_t, 8> PathWords(uint32_t node) const
    {
        QVarLengthArray<uint32_t, 8> words;
        for (; node != None; node = m_nodes[node].parent)
            words.push_back(m_nodes[node].word);
        std::reverse(words.begin(), words.end());
        return words;
    }

    // A folded word's letter-case variant as written; after FlattenVariants.
    QStringView SurfaceText(uint32_t word, uint32_t variant) const
    {
        return m_surfaceWords.Text(m_variantSurfaces[m_firstVariant[word] + variant]);
    }

    // Lays the letter-case variants of each folded word out one after the other, once the
    // reading is done: texts are then found without following a chain.
    void FlattenVariants()
    {
        m_firstVariant.assign(m_words.size() + 1, 0);
        for (size_t w = 0; w < m_words.size(); ++w)
            m_firstVariant[w + 1] = m_firstVariant[w] + m_words[w].variants;
        m_variantSurfaces.resize(m_firstVariant.back());
        for (size_t w = 0; w < m_words.size(); ++w) {
            uint32_t surface = m_words[w].firstSurface;
            for (uint32_t v = m_firstVariant[w]; v < m_firstVariant[w + 1]; ++v) {
                m_variantSurfaces[v] = surface;
                surface = m_nextVariant[surface];
            }
        }
    }

    // The surface word, its folded word and its variant, added (with its folded word) when new;
    // a new folded word goes to the chunk.
    void ReadSurfaceWord(BatchWord& read, Chunk& chunk)
    {
        const QStringView text = read.text;
        const uint64_t hash = read.hash;
        if (const SurfaceWord* found = m_surfaceWords.FindExtra(text, hash, read.surface)) {
            read.info = *found;
            return;
        }
        const QString folded = Fold(text);
        const uint64_t foldedHash = TextHash(folded);
        uint32_t word = m_foldedWords.Find(folded, foldedHash).index;
        if (word == None) {
            word = m_foldedWords.Insert(folded, foldedHash);
            m_words.emplace_back();
            WordTraits traits;
            traits.filler = FillerWords().contains(folded);
            traits.unsegmented = HasUnsegmentedScript(folded);
            chunk.newWords.push_back(traits);
        }
        FoldedWord& info = m_words[word];
        const SurfaceWord surface{word, info.variants++};
        const uint32_t index = m_surfaceWords.Insert(text, hash, surface);
        m_surfaces.push_back(surface);
        m_nextVariant.push_back(None);
        if (info.lastSurface == None)
            info.firstSurface = index;
        else
            m_nextVariant[info.lastSurface] = index;
        info.lastSurface = index;
        read.surface = index;
        read.info = surface;
    }

    Form TextFormOf(const QString& text)
    {
        const uint64_t hash = TextHash(text);
        uint32_t index = m_formTexts.Find(text, hash).index;
        if (index == None)
            index = m_formTexts.Insert(text, hash);
        return TextForm | index;
    }

    // The form of a title's words at positions first .. last.
    Form TitleForm(size_t first, size_t last)
    {
        Form form = 0;
        for (size_t i = first; i <= last; ++i) {
            if (Variant(i) >= VariantLimit) {
                QString text;
                for (size_t k = first; k <= last; ++k) {
                    if (k > first)
                        text.append(u' ');
                    text.append(SurfaceText(Word(k), Variant(k)));
                }
                return TextFormOf(text);
            }
            form |= Variant(i) << (VariantBits * (i - first));
        }
        return form;
    }

    void Occur(uint32_t node, Form form, bool tag)
    {
        uint32_t& idea = m_ideaOfNode[node];
        if (idea == None) {
            idea = uint32_t(m_nodeOfIdea.size());
            m_nodeOfIdea.push_back(node);
        }
        m_occurrenceIdeas.push_back(idea | (tag ? FromTag : 0));
        m_occurrenceForms.push_back(form);
    }

    void QueueWord(QStringView text, bool joined)
    {
        const uint64_t hash = TextHash(text);
        m_surfaceWords.Prefetch(hash);
        m_batch.push_back({text, hash, joined, {}, 0});
    }

    // A tag read anew, not blank.
    void QueueTag(const QString& tag, uint32_t reading)
    {
        QStringView text = tag;
        if (text.front().isSpace() || text.back().isSpace())
            text = text.trimmed();
        // Most tags have no runs of white space inside: no copy for those.
        bool simple = true;
        for (qsizetype i = 0; i < text.size() && simple; ++i) {
            const QChar c = text[i];
            if (c.isSpace() && (c != u' ' || text[i - 1] == u' '))
                simple = false;
        }
        if (!simple) {
            // Moving a QString keeps its characters where they are: the view stays good.
            m_keptTexts.push_back(text.toString().simplified());
            text = m_keptTexts.back();
        }
        SplitWords(text, m_spans);
        if (!IsWordShaped(text, m_spans)) {
            m_batchTags.push_back({text, 0, 0, reading, true});
            return;
        }
        m_batchTags.push_back({text, m_batch.size(), m_spans.size(), reading, true});
        for (const WordSpan& span : m_spans)
            QueueWord(text.mid(span.start, span.length), true);
    }

    // The reading's own: words and texts by their text, the row being read.
    // Most words fit in the slot whole.
    TextTable<SurfaceWord, 64> m_surfaceWords;
    // The next letter-case variant of the same folded word, by surface word.
    Array<uint32_t> m_nextVariant;
    // By surface word, its folded word and variant.
    Array<SurfaceWord> m_surfaces;
    // By folded word, the first of its variants in the surface words of the variants.
    Array<uint32_t> m_firstVariant;
    Array<uint32_t> m_variantSurfaces;
    TextTable<> m_foldedWords;
    Array<FoldedWord> m_words;
    TextTable<> m_wholeTexts;
    TextTable<> m_formTexts;

    std::vector<WordSpan> m_spans;
    Array<BatchWord> m_batch;
    Array<BatchTag> m_batchTags;
    Array<QString> m_keptTexts;

    // Preparing's own.
    Array<RecentTag> m_recentTags = Array<RecentTag>(RecentTagCount);
    uint32_t m_readings = 0;
    Array<uint64_t> m_tagHashes;

    // Handed over from the reading to the phrases.
    std::unique_ptr<Ring> m_ring;

    // The phrases' own.
    Array<WordTraits> m_wordTraits;
    Array<uint32_t> m_wholeNodes;
    // By the number of a tag's reading.
    Array<TagRead> m_tagReads;
    Array<uint32_t> m_tagNodes;
    Array<uint32_t> m_tagNodeStarts;
    Array<bool> m_settledReadings;

    Array<Node> m_nodes;
    Array<uint32_t> m_nodeVideo;
    IndexMap<Edge, EdgeHash> m_edges;
    Array<uint32_t> m_ideaOfNode;
    Array<uint32_t> m_nodeOfIdea;

    Array<Position> m_positions;
    // By row, where its parts start; one more for the end of the last.
    Array<RowParts> m_rows;
    Array<LongerPhrase> m_longer;
    // A row's tags by the number of their reading: four bytes each, as most rows have a dozen.
    Array<uint32_t> m_tags;
    Array<uint32_t> m_starts;

    Array<uint32_t> m_occurrenceIdeas;
    Array<Form> m_occurrenceForms;
};

// Writes the row indexes ordered by their group (stable) to order, groups numbered 0 ..
// groupCount - 1.
void OrderByGroup(const Array<RowGroups>& rowGroups, uint32_t RowGroups::*group, size_t groupCount,
                  std::span<uint32_t> order)
{
    Array<uint32_t> start(groupCount + 1, 0);
    for (const RowGroups& groups : rowGroups)
        ++start[groups.*group + 1];
    for (size_t g = 0; g < groupCount; ++g)
        start[g + 1] += start[g];
    for (uint32_t row = 0; row < rowGroups.size(); ++row)
        order[start[rowGroups[row].*group]++] = row;
}

// Runs work(0) and work(1): on two threads when parallel, else one after the other.
template <typename Work> void RunTwo(bool parallel, Work work)
{
    if (!parallel) {
        work(0);
        work(1);
        return;
    }
    std::exception_ptr error;
    std::thread other([&] {
        try {
            work(1);
        } catch (...) {
            error = std::current_exception();
        }
    });
    {
        const auto join = qScopeGuard([&] { other.join(); });
        work(0);
    }
    if (error)
        std::rethrow_exception(error);
}

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// The heap maps a large allocation on its own, with a header of a few bytes first, and recent
// systems place a mapping of whole 2 MB blocks on a block boundary: an allocation of whole blocks
// less that header may then be large pages throughout. Such a size of at least bytes.
constexpr size_t HeapHeader = 64;
size_t WholeLargePages(size_t bytes)
{
    return (bytes + HeapHeader + LargePage - 1) / LargePage * LargePage - HeapHeader;
}

// Strings of the ideas' texts. A hundred thousand strings, each its own allocation, take heap the
// process has never used, filled a small page at a time; so the texts of a long list share blocks
// of 2 MB pages instead. A string holds a reference to its block, which is freed with the last
// string using it; a string changed later gets a copy of its own, as any shared string does.
class TextBlocks
{
public:
    // Below this many texts, each is a string of its own.
    static constexpr size_t FewestShared = 8192;

    explicit TextBlocks(size_t count) : m_shared(count >= FewestShared) {}

    QString Make(QStringView text)
    {
        const auto length = size_t(text.size());
        if (!m_shared || length == 0 || length + 1 > BlockChars / 16)
            return text.toString();
        if (m_used + length + 1 > BlockChars)
            NewBlock();
        char16_t* at = m_start + m_used;
        std::memcpy(at, text.utf16(), length * sizeof(char16_t));
        // Strings of their own end in a 0; so do these.
        at[length] = 0;
        m_used += length + 1;
        m_header->ref();
        return QString(QString::DataPointer(m_header, at, qsizetype(length)));
    }

private:
    // A large page, less the heap's and the string's headers.
    static constexpr size_t BlockChars =
        (LargePage - HeapHeader - sizeof(QArrayData)) / sizeof(char16_t);

    void NewBlock()
    {
        const auto [header, data] = QTypedArrayData<char16_t>::allocate(qsizetype(BlockChars));
        if (!header)
            throw std::bad_alloc();
        // The block's own reference, dropped with this object or the next block.
        m_owner = QString(QString::DataPointer(header, data, 0));
        m_header = header;
        m_start = data;
        AdviseLargePages(m_start, BlockChars * sizeof(char16_t));
        m_used = 0;
    }

    bool m_shared;
    QString m_owner;
    QTypedArrayData<char16_t>* m_header = nullptr;
    char16_t* m_start = nullptr;
    size_t m_used = BlockChars;
};

// The videos using a form of an idea.
struct FormTally
{
    Form form = 0;
    int videos = 0;
    uint32_t lastVideo = None;
};

// What counting, ranking and showing need of an idea, together: each occurrence is counted in
// one place.
struct IdeaFigures
{
    uint32_t lastVideo = None;
    uint32_t lastKeyword = None;
    int videos = 0;
    int keywords = 0;
    qint64 views = 0;
    // The form first met, counted here, as most ideas have one form; once the others (counted
    // aside) are weighed, the form most videos use.
    FormTally form;
    // 1: found as a tag, 2: in a title.
    uint8_t sources = 0;
    bool kept = false;
};

} // namespace

std::vector<KeywordIdea> FindKeywordIdeas(const std::vector<IdeaSourceRow>& rows,
                                          const QStringList& keywordLines,
                                          const IdeaOptions& options)
{
    const size_t rowCount = rows.size();

    // Videos by id and keywords by text, numbered in row order as the rows are added.
    // A row without an id is a video of its own: the table gives each id its video's number.
    NumberTable videoIds(rowCount);
    TextTable<NoExtra, 48> keywordIds;
    // The rows' keywords are mostly the lines: one table of that size rather than every size on
    // the way to it.
    keywordIds.Reserve(std::min<size_t>(size_t(keywordLines.size()), rowCount));
    Array<RowGroups> rowGroups(rowCount);
    Array<qint64> videoViews;
    videoViews.reserve(rowCount);
    // The first row of each video, whose id the video's number stands for.
    Array<uint32_t> videoRow;
    videoRow.reserve(rowCount);
    uint32_t keyword = None;
    const auto numberRow = [&](size_t r, uint64_t idHash) {
        const IdeaSourceRow& row = rows[r];
        uint32_t video = uint32_t(videoViews.size());
        if (!row.videoId.isEmpty()) {
            video = videoIds.FindOrInsert(idHash, video, [&](uint32_t v) {
                return rows[videoRow[v]].videoId == row.videoId;
            });
        }
        if (video == videoViews.size()) {
            videoViews.push_back(0);
            videoRow.push_back(uint32_t(r));
        }
        videoViews[video] = std::max(videoViews[video], std::max<qint64>(0, row.views));
        rowGroups[r].video = video;

        // Rows of a keyword mostly come together.
        if (r == 0 || row.keyword != rows[r - 1].keyword) {
            const uint64_t hash = TextHash(row.keyword);
            keyword = keywordIds.Find(row.keyword, hash).index;
            if (keyword == None)
                keyword = keywordIds.Insert(row.keyword, hash);
        }
        rowGroups[r].keyword = keyword;
    };

    // A few rows take less time than starting a thread (under Wine, several milliseconds).
    constexpr size_t FewestRowsForTwoThreads = 2000;
    const bool parallel =
        options.parallel && rowCount >= FewestRowsForTwoThreads && QThread::idealThreadCount() > 1;
    IdeaIndex index(rowCount);
    const auto prefetchVideo = [&](uint64_t idHash) { videoIds.Prefetch(idHash); };
    index.AddRows(rows, rowGroups, parallel, prefetchVideo, numberRow);
    index.ReleaseReading();
    videoIds.Release();
    Release(videoRow);
    keywordIds.ReleaseLookup();
    index.ExtendPhrases(rowGroups);

    // The occurrences are made, each video's rows together; then the nodes of the texts that are
    // not new (the keyword lines and the rows' keywords), which only read the phrases, and the
    // rows by keyword for later. Beside it, the videos, views, sources and forms of the ideas,
    // counted following the recording a few hundred rows behind, each once per video: the
    // longer work. Most ideas have one form: the first form of each is counted in place, the
    // others in a map.
    // The rows by video, then by keyword: one array for both.
    Array<uint32_t> orders(rowCount * 2);
    const std::span<uint32_t> byVideo(orders.data(), rowCount);
    const std::span<uint32_t> byKeyword(orders.data() + rowCount, rowCount);
    OrderByGroup(rowGroups, &RowGroups::video, videoViews.size(), byVideo);
    // By idea, grown as ideas are met; there are at most as many as nodes.
    Array<IdeaFigures> figures;
    figures.reserve(index.NodeCount());
    Array<uint32_t> excludedNodes;
    Array<std::pair<uint32_t, FormTally>> otherForms;
    otherForms.reserve(index.NodeCount());
    std::mutex mutex;
    std::condition_variable changed;
    size_t recordedRows = 0;
    bool recordingEnded = false;
    RunTwo(parallel, [&](int part) {
        if (part == 1) {
            IndexMap<TallyKey, TallyHash> otherIndex;
            // Most ideas have one form; the others come to up to about a quarter of the
            // phrases. One table rather than every size on the way to it.
            otherIndex.Reserve(index.NodeCount() / 4);
            const auto count = [](FormTally& tally, uint32_t video) {
                if (tally.lastVideo != video) {
                    tally.lastVideo = video;
                    ++tally.videos;
                }
            };
            for (size_t done = 0;;) {
                size_t until = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return recordedRows > done || recordingEnded; });
                    until = recordedRows;
                    if (until == done)
                        return;
                }
                // Rows recorded: their occurrences stay where they are.
                const uint32_t* occurrenceIdeas = index.OccurrenceIdeas().data();
                const Form* occurrenceForms = index.OccurrenceForms().data();
                // What a row counts is spread over tables larger than the processor's cache:
                // the figures of its ideas are fetched two rows ahead (an idea met for the first
                // time is made then), and the places of its other forms one row ahead, once the
                // figures tell which forms are other.
                const auto fetchFigures = [&](size_t k) {
                    const uint32_t r = byVideo[k];
                    for (uint32_t at = index.FirstOccurrence(r); at < index.EndOccurrence(r);
                         ++at) {
                        const uint32_t idea = occurrenceIdeas[at] & ~FromTag;
                        if (idea < figures.size())
                            FetchLine(&figures[idea]);
                        else
                            figures.resize(idea + 1);
                    }
                };
                const auto fetchOtherForms = [&](size_t k) {
                    const uint32_t r = byVideo[k];
                    for (uint32_t at = index.FirstOccurrence(r); at < index.EndOccurrence(r);
                         ++at) {
                        const uint32_t idea = occurrenceIdeas[at] & ~FromTag;
                        const FormTally& first = figures[idea].form;
                        if (first.videos != 0 && first.form != occurrenceForms[at])
                            otherIndex.Prefetch({occurrenceForms[at], idea});
                    }
                };
                for (size_t k = done; k < std::min(until, done + 2); ++k)
                    fetchFigures(k);
                fetchOtherForms(done);
                for (; done < until; ++done) {
                    if (done + 2 < until)
                        fetchFigures(done + 2);
                    if (done + 1 < until)
                        fetchOtherForms(done + 1);
                    const uint32_t r = byVideo[done];
                    const uint32_t video = rowGroups[r].video;
                    const uint32_t first = index.FirstOccurrence(r);
                    const uint32_t end = index.EndOccurrence(r);
                    const qint64 views = videoViews[video];
                    for (uint32_t at = first; at < end; ++at) {
                        const uint32_t idea = occurrenceIdeas[at] & ~FromTag;
                        IdeaFigures& figure = figures[idea];
                        figure.sources |= (occurrenceIdeas[at] & FromTag) ? 1 : 2;
                        if (figure.lastVideo != video) {
                            figure.lastVideo = video;
                            ++figure.videos;
                            figure.views = SaturatingAdd(figure.views, views);
                        }
                        const Form form = occurrenceForms[at];
                        FormTally& first = figure.form;
                        if (first.videos == 0)
                            first.form = form;
                        if (first.form == form) {
                            count(first, video);
                            continue;
                        }
                        const uint32_t t =
                            otherIndex.FindOrInsert({form, idea}, uint32_t(otherForms.size()));
                        if (t == otherForms.size())
                            otherForms.push_back({idea, FormTally{form}});
                        count(otherForms[t].second, video);
                    }
                }
            }
        }
        {
            // Also when recording throws: the counting must not wait for ever.
            const auto ended = qScopeGuard([&] {
                {
                    std::lock_guard lock(mutex);
                    recordingEnded = true;
                }
                changed.notify_all();
            });
            index.Record(byVideo, [&](size_t rows) {
                {
                    std::lock_guard lock(mutex);
                    recordedRows = rows;
                }
                changed.notify_all();
            });
        }
        QSet<QString> lines;
        const auto exclude = [&](const QString& text) {
            const uint32_t node = index.FindNode(text);
            if (node != None)
                excludedNodes.push_back(node);
        };
        for (const QString& line : keywordLines) {
            lines.insert(line);
            exclude(line);
        }
        // The keywords are mostly the lines themselves.
        for (uint32_t k = 0; k < keywordIds.Count(); ++k) {
            const QString text = keywordIds.Text(k).toString();
            if (!lines.contains(text))
                exclude(text);
        }
        index.ReleaseLookups();
        OrderByGroup(rowGroups, &RowGroups::keyword, keywordIds.Count(), byKeyword);
    });
    const Array<uint32_t>& occurrenceIdeas = index.OccurrenceIdeas();
    const size_t ideaCount = index.IdeaCount();

    const int minVideos = std::max(2, options.minVideos);
    for (IdeaFigures& idea : figures)
        idea.kept = idea.videos >= minVideos;
    for (uint32_t node : excludedNodes) {
        const uint32_t idea = index.IdeaOfNode(node);
        if (idea != None)
            figures[idea].kept = false;
    }

    // The ranking needs only videos and views; beside it, the form most videos use is chosen
    // for each idea kept, and the keywords are counted.
    Array<uint32_t> ranked;
    size_t shown = 0;
    RunTwo(parallel, [&](int part) {
        if (part == 1) {
            std::u16string bestText, otherText;
            for (size_t o = 0; o < otherForms.size(); ++o) {
                if (o + 8 < otherForms.size())
                    FetchLine(&figures[otherForms[o + 8].first]);
                const auto& [idea, tally] = otherForms[o];
                FormTally& best = figures[idea].form;
                if (tally.videos < best.videos || !figures[idea].kept)
                    continue;
                // Ties go to the form first in code-unit order.
                if (tally.videos == best.videos &&
                    index.CompareFormTexts(idea, tally.form, best.form, otherText, bestText) >= 0)
                    continue;
                best.form = tally.form;
                best.videos = tally.videos;
            }
            // Keywords, visiting each keyword's rows together, for the ideas kept only, the
            // figures of a row's ideas fetched while the row before is counted. Only the
            // keywords' own fields of the figures are written: the ranking reads others.
            for (size_t k = 0; k < byKeyword.size(); ++k) {
                if (k + 1 < byKeyword.size()) {
                    const uint32_t next = byKeyword[k + 1];
                    for (uint32_t at = index.FirstOccurrence(next); at < index.EndOccurrence(next);
                         ++at)
                        FetchLine(&figures[occurrenceIdeas[at] & ~FromTag]);
                }
                const uint32_t r = byKeyword[k];
                const uint32_t kw = rowGroups[r].keyword;
                for (uint32_t at = index.FirstOccurrence(r); at < index.EndOccurrence(r); ++at) {
                    IdeaFigures& idea = figures[occurrenceIdeas[at] & ~FromTag];
                    if (idea.kept && idea.lastKeyword != kw) {
                        idea.lastKeyword = kw;
                        ++idea.keywords;
                    }
                }
            }
            return;
        }
        // Videos and views first; the text only where those tie. The keys are sorted by
        // value, not through the figures.
        struct RankKey
        {
            int videos;
            qint64 views;
            uint32_t idea;
        };
        Array<RankKey> keys;
        keys.reserve(ideaCount);
        for (uint32_t idea = 0; idea < ideaCount; ++idea) {
            if (figures[idea].kept)
                keys.push_back({figures[idea].videos, figures[idea].views, idea});
        }
        std::sort(keys.begin(), keys.end(), [](const RankKey& a, const RankKey& b) {
            if (a.videos != b.videos)
                return a.videos > b.videos;
            if (a.views != b.views)
                return a.views > b.views;
            return a.idea < b.idea;
        });
        ranked.resize(keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
            ranked[k] = keys[k].idea;
        shown = options.top > 0 ? std::min(ranked.size(), size_t(options.top)) : ranked.size();
        struct Tied
        {
            size_t start;
            size_t length;
            uint32_t idea;
        };
        Array<Tied> tied;
        std::u16string tiedText;
        for (size_t first = 0; first < shown;) {
            size_t end = first + 1;
            while (end < keys.size() && keys[end].videos == keys[first].videos &&
                   keys[end].views == keys[first].views)
                ++end;
            if (end - first > 1) {
                tiedText.clear();
                tied.clear();
                for (size_t k = first; k < end; ++k) {
                    const size_t start = tiedText.size();
                    index.AppendFoldedText(ranked[k], tiedText);
                    tied.push_back({start, tiedText.size() - start, ranked[k]});
                }
                const auto view = [&](const Tied& t) { return View(tiedText, t.start, t.length); };
                std::sort(tied.begin(), tied.end(), [&](const Tied& a, const Tied& b) {
                    return view(a).compare(view(b), Qt::CaseSensitive) < 0;
                });
                for (size_t k = first; k < end; ++k)
                    ranked[k] = tied[k - first].idea;
            }
            first = end;
        }
    });
    ranked.resize(shown);

    // The texts of the ideas shown, half on each core. A long list takes whole large pages.
    std::vector<KeywordIdea> ideas;
    if (ranked.size() * sizeof(KeywordIdea) >= LargePage) {
        ideas.reserve(WholeLargePages(ranked.size() * sizeof(KeywordIdea)) / sizeof(KeywordIdea));
        AdviseLargePages(ideas.data(), ideas.capacity() * sizeof(KeywordIdea));
    }
    ideas.resize(ranked.size());
    // The ideas are made in the order they were met, which is about the order of their
    // phrases and figures in memory, each put at its rank: in rank order each text would be a
    // walk through all of it. Each core takes the next run of ideas when done with one, as one
    // core may run slower than the other (on a virtual machine, for minutes at a time).
    Array<uint32_t> rankOf(ideaCount, None);
    for (size_t rank = 0; rank < ranked.size(); ++rank)
        rankOf[ranked[rank]] = uint32_t(rank);
    constexpr uint32_t IdeasPerRun = 4096;
    std::atomic<uint32_t> nextRun{0};
    const auto makeIdeas = [&] {
        TextBlocks blocks(ranked.size() / 2);
        std::u16string text;
        for (;;) {
            const uint64_t firstIdea = uint64_t(nextRun.fetch_add(1)) * IdeasPerRun;
            if (firstIdea >= ideaCount)
                return;
            const auto endIdea = uint32_t(std::min<uint64_t>(firstIdea + IdeasPerRun, ideaCount));
            for (auto ideaNumber = uint32_t(firstIdea); ideaNumber < endIdea; ++ideaNumber) {
                const uint32_t rank = rankOf[ideaNumber];
                if (rank == None)
                    continue;
                const IdeaFigures& idea = figures[ideaNumber];
                KeywordIdea& made = ideas[rank];
                text.clear();
                index.AppendFormText(ideaNumber, idea.form.form, text);
                made.text = blocks.Make(View(text));
                made.videos = idea.videos;
                made.keywords = idea.keywords;
                made.views = idea.views;
                made.source = idea.sources == 1   ? IdeaSource::Tag
                              : idea.sources == 2 ? IdeaSource::Title
                                                  : IdeaSource::Both;
            }
        }
    };
    RunTwo(parallel, [&](int) { makeIdeas(); });
    return ideas;
}

QStringList NewKeywordLines(const QStringList& keywordLines, const QStringList& ideas)
{
    QSet<QString> present;
    for (const QString& line : keywordLines)
        present.insert(Fold(KeywordOfLine(line)));
    QStringList added;
    for (const QString& idea : ideas) {
        const QString line = KeywordOfLine(idea);
        if (line.isEmpty())
            continue;
        const QString folded = Fold(line);
        if (present.contains(folded))
            continue;
        present.insert(folded);
        added.append(line);
    }
    return added;
}

std::vector<IdeaSourceRow> IdeaSourceRows(const ResultsModel& model)
{
    std::vector<IdeaSourceRow> rows;
    rows.reserve(size_t(model.RowCount()));
    for (int i = 0; i < model.RowCount(); ++i) {
        const ResultRow& row = model.Row(i);
        const VideoRecord& record = *row.record;
        rows.push_back(
            {record.id, record.keyword, record.title, record.viewCount, row.extras.tags});
    }
    return rows;
}

const std::array<QString, IdeaColumnCount>& IdeaColumnCaptions()
{
    static const std::array<QString, IdeaColumnCount> captions{
        QStringLiteral("Idea"), QStringLiteral("Videos"), QStringLiteral("Keywords"),
        QStringLiteral("Views"), QStringLiteral("Source")};
    return captions;
}

QString IdeaSourceText(IdeaSource source)
{
    switch (source) {
    case IdeaSource::Tag:
        return QStringLiteral("tag");
    case IdeaSource::Title:
        return QStringLiteral("title");
    case IdeaSource::Both:
        return QStringLiteral("both");
    }
    return QString();
}

QStringList IdeaCells(const KeywordIdea& idea)
{
    return {idea.text, QString::number(idea.videos), QString::number(idea.keywords),
            QString::number(idea.views), IdeaSourceText(idea.source)};
}
