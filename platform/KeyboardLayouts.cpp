/*
 * Answers which character a key types in a language's layout, and which languages the desktop's
 * layouts stand for. One table links language ids to XKB layout names and is read in both
 * directions: FindRow goes from a language to its row, DesktopLayoutLanguages from a layout and
 * variant to the first row that has them. Key maps are compiled from the row on demand and cached
 * for the life of the process. One mutex guards the cache, the pinned names and the activated
 * language; it is not recursive, so no function here may call another that locks while holding it.
 */
#include "platform/KeyboardLayouts.h"

#include "platform/Environment.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace platform {
namespace {

struct TLayoutRow {
    int32_t LangId;
    const char* Layout;
    const char* Variant;
};

// The first row of a layout serves the desktop's layout of that name.
const TLayoutRow kLayouts[] = {
    {0x0409, "us", ""},       {0x0809, "gb", ""},      {0x1809, "ie", ""},
    {0x0436, "za", ""},       {0x0401, "ara", ""},     {0x042C, "az", ""},
    {0x0423, "by", ""},       {0x0402, "bg", ""},      {0x0405, "cz", ""},
    {0x0406, "dk", ""},       {0x0407, "de", ""},      {0x0C07, "at", ""},
    {0x0807, "ch", ""},       {0x0408, "gr", ""},      {0x0C0A, "es", ""},
    {0x040A, "es", ""},       {0x080A, "latam", ""},   {0x0425, "ee", ""},
    {0x0429, "ir", ""},       {0x040B, "fi", ""},      {0x0438, "fo", ""},
    {0x040C, "fr", ""},       {0x080C, "be", ""},      {0x0C0C, "ca", ""},
    {0x100C, "ch", "fr"},     {0x040D, "il", ""},      {0x0439, "in", ""},
    {0x041A, "hr", ""},       {0x040E, "hu", ""},      {0x042B, "am", ""},
    {0x040F, "is", ""},       {0x0410, "it", ""},      {0x0411, "jp", ""},
    {0x0437, "ge", ""},       {0x043F, "kz", ""},      {0x0412, "kr", ""},
    {0x0440, "kg", ""},       {0x0427, "lt", ""},      {0x0426, "lv", ""},
    {0x0481, "mao", ""},      {0x042F, "mk", ""},      {0x0850, "mn", ""},
    {0x043A, "mt", ""},       {0x0414, "no", ""},      {0x0814, "no", ""},
    {0x0413, "nl", ""},       {0x0813, "be", ""},      {0x0415, "pl", ""},
    {0x0416, "br", ""},       {0x0816, "pt", ""},      {0x0418, "ro", ""},
    {0x0419, "ru", ""},       {0x041B, "sk", ""},      {0x0424, "si", ""},
    {0x041C, "al", ""},       {0x0C1A, "rs", ""},      {0x081A, "rs", "latin"},
    {0x041D, "se", ""},       {0x081D, "fi", ""},      {0x041E, "th", ""},
    {0x0442, "tm", ""},       {0x041F, "tr", ""},      {0x0444, "ru", "tt"},
    {0x0422, "ua", ""},       {0x0420, "pk", ""},      {0x0843, "uz", ""},
    {0x0443, "uz", "latin"},  {0x042A, "vn", ""},      {0x0804, "cn", ""},
    {0x0404, "tw", ""},
};

// Looks for the exact id first, then compares only the low ten bits, the primary language. 0x0C09
// has no row of its own; 0x0C09 & 0x3FF is 0x009, as is 0x0409 & 0x3FF, so it gets "us". Null when
// the primary language has no row either.
const TLayoutRow* FindRow(int32_t langId) {
    for (const auto& row : kLayouts)
        if (row.LangId == langId)
            return &row;
    for (const auto& row : kLayouts)
        if ((row.LangId & 0x3FF) == (langId & 0x3FF))
            return &row;
    return nullptr;
}

struct TKeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct TStateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

// A compiled layout with one state per Shift position.
struct TCompiled {
    std::unique_ptr<xkb_keymap, TKeymapDeleter> Keymap;
    // Two fixed states let a lookup choose one of them instead of pressing and releasing Shift in
    // a shared state.
    std::unique_ptr<xkb_state, TStateDeleter> Plain, Shifted;
};

// Guards the three variables below and, through the callers of Compiled, its cache and the XKB
// context.
std::mutex g_mutex;
std::optional<std::string> g_layoutsOverride, g_variantsOverride;
int32_t g_activated = 0; // 0: none activated

xkb_context* Context() {
    // The desktop's XKB_DEFAULT_* settings name its own layouts; a language's
    // key map must not pick up their variants or options.
    static xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    return context;
}

// Compiled on first use and kept: a layout costs milliseconds to compile.
// A layout the XKB data cannot build is kept as null so it is tried once.
const TCompiled* Compiled(const TLayoutRow& row) {
    // The caller must hold g_mutex. Entries are neither replaced nor erased, so a returned pointer
    // stays valid after the lock is released.
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<TCompiled>> cache;
    auto key = std::make_pair(std::string(row.Layout), std::string(row.Variant));
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second.get();
    std::unique_ptr<TCompiled> compiled;
    if (xkb_context* context = Context()) {
        xkb_rule_names names{};
        names.layout = row.Layout;
        names.variant = row.Variant;
        std::unique_ptr<xkb_keymap, TKeymapDeleter> keymap(
            xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap) {
            compiled = std::make_unique<TCompiled>();
            compiled->Plain.reset(xkb_state_new(keymap.get()));
            compiled->Shifted.reset(xkb_state_new(keymap.get()));
            xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT);
            // The mask has one bit per modifier index and marks Shift as held down. In a key map
            // without a Shift modifier, the shifted state types the same as the plain one.
            if (compiled->Shifted && shift != XKB_MOD_INVALID)
                xkb_state_update_mask(compiled->Shifted.get(), 1u << shift, 0, 0, 0, 0, 0);
            compiled->Keymap = std::move(keymap);
            // A half-built entry is dropped, so callers need to test only the pointer and may then
            // use the key map and both states freely.
            if (!compiled->Plain || !compiled->Shifted)
                compiled.reset();
        }
    }
    return (cache[key] = std::move(compiled)).get();
}

char32_t CharOf(const TCompiled& compiled, xkb_keycode_t key, bool shift) {
    return xkb_state_key_get_utf32(shift ? compiled.Shifted.get() : compiled.Plain.get(), key);
}

// Empty parts are kept, because a variant belongs to the layout at the same position: ",latin"
// gives an empty part and "latin". Text without a comma gives one part, so the result has at least
// one element.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        // At the last part comma is npos, and the huge length makes substr take the rest of the
        // text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

} // namespace

TXkbLayoutName XkbLayoutOfLanguage(int32_t langId) {
    if (const TLayoutRow* row = FindRow(langId))
        return {row->Layout, row->Variant};
    return {};
}

std::vector<int32_t> LayoutLanguages() {
    std::vector<int32_t> ids;
    for (const auto& row : kLayouts)
        ids.push_back(row.LangId);
    return ids;
}

std::vector<TKeyStroke> KeyboardLayoutKeys(int32_t langId) {
    std::vector<TKeyStroke> keys;
    const TLayoutRow* row = FindRow(langId);
    if (!row)
        return keys;
    std::lock_guard lock(g_mutex);
    const TCompiled* compiled = Compiled(*row);
    if (!compiled)
        return keys;
    xkb_keycode_t first = xkb_keymap_min_keycode(compiled->Keymap.get());
    // The key code is returned in a uint8_t, so codes above 255 are cut off here rather than
    // wrapped to a wrong key.
    xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(compiled->Keymap.get()), 255);
    for (bool shift : {false, true})
        for (xkb_keycode_t key = first; key <= last; ++key)
            if (char32_t c = CharOf(*compiled, key, shift))
                keys.push_back({static_cast<uint8_t>(key), shift, c});
    return keys;
}

char32_t KeyboardLayoutChar(int32_t langId, uint8_t key, bool shift) {
    const TLayoutRow* row = FindRow(langId);
    if (!row)
        return 0;
    std::lock_guard lock(g_mutex);
    const TCompiled* compiled = Compiled(*row);
    if (!compiled)
        return 0;
    // Codes outside the key map's own range are turned away before the state is asked about them.
    if (key < xkb_keymap_min_keycode(compiled->Keymap.get()) || key > xkb_keymap_max_keycode(compiled->Keymap.get()))
        return 0;
    return CharOf(*compiled, key, shift);
}

std::vector<int32_t> DesktopLayoutLanguages() {
    std::string layouts, variants;
    {
        std::lock_guard lock(g_mutex);
        layouts = g_layoutsOverride ? *g_layoutsOverride : GetEnvironmentVariable("XKB_DEFAULT_LAYOUT");
        // Pinned layouts without pinned variants mean no variants at all; those of the environment
        // belong to other layouts and would be paired with the wrong ones.
        variants = g_variantsOverride ? *g_variantsOverride
                   : g_layoutsOverride ? std::string()
                                       : GetEnvironmentVariable("XKB_DEFAULT_VARIANT");
    }
    std::vector<std::string> layoutList = SplitCommas(layouts);
    std::vector<std::string> variantList = SplitCommas(variants);
    std::vector<int32_t> ids;
    for (size_t i = 0; i < layoutList.size(); ++i) {
        // A list of variants shorter than the list of layouts leaves the remaining layouts without
        // one.
        const std::string& variant = i < variantList.size() ? variantList[i] : std::string();
        for (const auto& row : kLayouts) {
            // Both names must match: "us,rs" with variants ",latin" gives 0x0409 and 0x081A. A
            // layout with a variant that has no row is left out instead of being taken for its
            // plain form.
            if (layoutList[i] != row.Layout || variant != row.Variant)
                continue;
            bool seen = false;
            for (int32_t id : ids)
                seen = seen || id == row.LangId;
            if (!seen)
                ids.push_back(row.LangId);
            // Several languages can share a layout; the first row decides, so "es" gives 0x0C0A
            // and not 0x040A.
            break;
        }
    }
    // The result is never empty, which ActiveLayoutLanguage relies on when it takes the front
    // element.
    if (ids.empty())
        ids.push_back(0x0409);
    return ids;
}

void ActivateLayoutLanguage(int32_t langId) {
    std::lock_guard lock(g_mutex);
    g_activated = langId;
}

int32_t ActiveLayoutLanguage() {
    // Called before the lock is taken, because it locks the same mutex itself.
    const std::vector<int32_t> desktop = DesktopLayoutLanguages();
    int32_t activated = 0;
    {
        std::lock_guard lock(g_mutex);
        activated = g_activated;
    }
    // The activated language is checked on every call and not when it is set, so a language the
    // desktop does not have is accepted by ActivateLayoutLanguage but has no effect here.
    if (activated != 0 && std::find(desktop.begin(), desktop.end(), activated) != desktop.end())
        return activated;
    return desktop.front();
}

void SetDesktopLayoutsOverride(std::optional<std::string> layouts, std::optional<std::string> variants) {
    std::lock_guard lock(g_mutex);
    g_activated = 0;
    g_layoutsOverride = std::move(layouts);
    g_variantsOverride = std::move(variants);
}

} // namespace platform
