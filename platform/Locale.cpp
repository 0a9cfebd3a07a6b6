/*
 * Maps case, compares texts and builds sort keys for a locale given by language tag, using ICU.
 * Tags become ICU locales in ToIcu, and MakeCollator turns a tag and a strength into the collator
 * that comparison, sort keys and per-character keys work with. Those three functions keep
 * function-local static caches, each behind its own mutex that is held for the whole call, so
 * calls to one of them run one at a time. Case mapping shares no locked state; it remembers the
 * last tag per thread.
 */
#include "platform/Locale.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A tag that does not parse ends as the root locale, so callers get a usable locale without
// checking for errors.
icu::Locale ToIcu(const std::string& tag) {
    if (tag.empty())
        return icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.c_str(), status);
    if (U_FAILURE(status) || locale.isBogus())
        return icu::Locale::getRoot();
    return locale;
}

bool HasTurkishCasing(const std::string& tag) {
    // Asked for each typed word's case: the last tag's answer is kept, since
    // making the locale costs more than the case mapping itself.
    thread_local std::string lastTag;
    // The flag tells a stored answer from the initial state, where lastTag is empty and would
    // already equal an empty tag.
    thread_local bool lastAnswer = false, known = false;
    if (known && tag == lastTag)
        return lastAnswer;
    const std::string language = ToIcu(tag).getLanguage();
    lastTag = tag;
    lastAnswer = language == "tr" || language == "az";
    known = true;
    return lastAnswer;
}

// Applies map to each code point but writes back only a result that fills the same number of
// UTF-16 units, so the length and the offsets never change. U+10428 is the pair D801 DC28; its
// capital U+10400 gives D801 DC00 in the same two places. A result of the other width is dropped
// and the character stays as it was.
template <typename Map>
std::u16string MapEachChar(std::u16string_view text, Map map) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        char16_t c = out[i];
        if (U16_IS_LEAD(c) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1])) {
            UChar32 cp = U16_GET_SUPPLEMENTARY(c, out[i + 1]);
            UChar32 mapped = map(cp);
            if (mapped > 0xFFFF) {
                out[i] = U16_LEAD(mapped);
                out[i + 1] = U16_TRAIL(mapped);
            }
            // Steps over the trail unit, which must not be mapped again as a character of its own.
            ++i;
            continue;
        }
        UChar32 mapped = map(c);
        if (mapped <= 0xFFFF)
            out[i] = static_cast<char16_t>(mapped);
    }
    return out;
}

// Collators are costly to make; one per tag and strength is kept.
std::unique_ptr<icu::Collator> MakeCollator(const std::string& tag, TCaseSense caseSense) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(ToIcu(tag), status));
    if (U_FAILURE(status) || !collator)
        return nullptr;
    collator->setStrength(caseSense == TCaseSense::Loose         ? icu::Collator::PRIMARY
                          : caseSense == TCaseSense::Insensitive ? icu::Collator::SECONDARY
                                                                 : icu::Collator::TERTIARY);
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    return collator;
}

} // namespace

std::u16string UpperCase(std::u16string_view text, const std::string& tag) {
    bool turkish = HasTurkishCasing(tag);
    // u_toupper knows no locale and maps one code point to one, so the Turkish dotted i has to be
    // caught before it. With "tr" the letter i becomes U+0130, with "en" it becomes I.
    return MapEachChar(text, [turkish](UChar32 c) -> UChar32 {
        if (turkish && c == u'i')
            return 0x0130;
        return u_toupper(c);
    });
}

std::u16string LowerCase(std::u16string_view text, const std::string& tag) {
    bool turkish = HasTurkishCasing(tag);
    return MapEachChar(text, [turkish](UChar32 c) -> UChar32 {
        if (turkish && c == u'I')
            return 0x0131;
        if (turkish && c == 0x0130)
            return u'i';
        return u_tolower(c);
    });
}

int CompareText(std::u16string_view a, std::u16string_view b, const std::string& tag,
                TCaseSense caseSense) {
    static std::mutex lock;
    static std::map<std::pair<std::string, TCaseSense>, std::unique_ptr<icu::Collator>> cache;
    std::lock_guard<std::mutex> guard(lock);
    // Looking up a new pair inserts a null entry, which is then filled. If no collator can be
    // made, the entry stays null, the texts are compared by code units, and the next call tries
    // again.
    auto& collator = cache[{tag, caseSense}];
    if (!collator)
        collator = MakeCollator(tag, caseSense);
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result =
        collator->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                          reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                          status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Keeps its own collators and lock, apart from those of CompareText, but both get them from
// MakeCollator with the same settings, which is what makes their orders agree.
std::string CollationKey(std::u16string_view text, const std::string& tag, TCaseSense caseSense) {
    static std::mutex lock;
    static std::map<std::pair<std::string, TCaseSense>, std::unique_ptr<icu::Collator>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto& collator = cache[{tag, caseSense}];
    if (!collator)
        collator = MakeCollator(tag, caseSense);
    if (!collator)
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    const UChar* chars = reinterpret_cast<const UChar*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    std::string key(64, '\0');
    int32_t needed = collator->getSortKey(chars, length, reinterpret_cast<uint8_t*>(key.data()),
                                          static_cast<int32_t>(key.size()));
    // getSortKey returns the full size needed, terminator included, even when the buffer is too
    // small. A key of 90 bytes does not fit in the first 64, so the buffer grows to 90, the key is
    // written again, and 89 bytes remain after the trim.
    if (needed > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<size_t>(needed));
        needed = collator->getSortKey(chars, length, reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    // The key ends with its terminating zero, which takes no part in the order.
    key.resize(needed > 0 ? static_cast<size_t>(needed - 1) : 0);
    return key;
}

// Characters with identical primary-strength sort keys share a number. If e comes first it gets 0,
// é then finds the same key bytes and also gets 0, and x gets 1. There are at most 0x10000 such
// numbers, so they stay below the 0x10000 + c used for characters that stand for themselves.
int32_t LooseCharKey(char16_t c, const std::string& tag) {
    struct TKeys {
        std::unique_ptr<icu::Collator> Collator;
        // One slot per UTF-16 unit, with -1 for not yet computed. The vector is never resized, so
        // the reference id stays valid until it is assigned.
        std::vector<int32_t> ByChar = std::vector<int32_t>(0x10000, -1);
        std::map<std::string, int32_t> Ids;
    };
    static std::mutex lock;
    static std::map<std::string, TKeys> cache;
    std::lock_guard<std::mutex> guard(lock);
    TKeys& keys = cache[tag];
    int32_t& id = keys.ByChar[c];
    if (id >= 0)
        return id;
    if (!keys.Collator)
        keys.Collator = MakeCollator(tag, TCaseSense::Loose);
    // Without a collator each character is only itself.
    if (!keys.Collator || U16_IS_SURROGATE(c))
        return id = 0x10000 + c;
    uint8_t buffer[64];
    const UChar text = c;
    const int32_t length = keys.Collator->getSortKey(&text, 1, buffer, sizeof buffer);
    // A key longer than the buffer would be cut off and could equal another one, so such a
    // character gets its own number instead.
    if (length <= 0 || length > static_cast<int32_t>(sizeof buffer))
        return id = 0x10000 + c;
    auto [it, added] = keys.Ids.try_emplace(std::string(reinterpret_cast<char*>(buffer), length),
                                           static_cast<int32_t>(keys.Ids.size()));
    return id = it->second;
}

bool IsLetterChar(char16_t c) { return u_isalpha(c); }

bool IsLetterOrDigitChar(char16_t c) { return u_isalnum(c); }

std::string LocaleDisplayName(const std::string& tag) {
    if (tag.empty())
        return {};
    icu::Locale locale = ToIcu(tag);
    // The root locale has no language, so a tag that fell back to it yields an empty name here.
    if (std::string(locale.getLanguage()).empty())
        return {};
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getEnglish(), name);
    std::string out;
    name.toUTF8String(out);
    return out;
}

} // namespace platform
