// qul_makecollation OUTPUT
// Writes the C++ source of the collation weights of every locale tag of the
// language tables (language/CollationWeights.h), asking the collator once
// for each tag and code page, so that the program never needs to.
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "language/CollationWeights.h"
#include "platform/AtomicFile.h"

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qul_makecollation OUTPUT\n");
        return 2;
    }
    // The tags as the tables resolve them.
    std::map<std::pair<std::string, uint32_t>, size_t> rows;
    std::vector<std::array<uint16_t, 256>> tables;
    const auto add = [&](const std::string& tag, uint32_t codePage) {
        const std::pair<std::string, uint32_t> key{tag, codePage};
        if (rows.count(key))
            return;
        const std::array<uint16_t, 256> weights = CollationWeightsFromCollator(tag, SingleByteChars(codePage));
        size_t at = 0;
        while (at < tables.size() && tables[at] != weights)
            ++at;
        if (at == tables.size())
            tables.push_back(weights);
        rows[key] = at;
    };
    add("", 1252); // an id the tables do not know
    for (const TLangStrAndIntCode& row : LocaleTagTable()) {
        const uint32_t codePage = LocaleAnsiCodePage(row.Code);
        add(LcidToLocaleTag(row.Code), codePage ? codePage : 1252);
    }

    std::string out = "// Made by qul_makecollation (resources/MakeCollation.cpp) at build time.\n"
                      "#include \"language/CollationWeights.h\"\n\nnamespace {\n\n"
                      "const uint8_t kWeights[][256] = {\n";
    for (const std::array<uint16_t, 256>& weights : tables) {
        out += "    {";
        for (size_t b = 0; b < weights.size(); ++b) {
            if (weights[b] > 255) {
                std::fprintf(stderr, "qul_makecollation: a weight past 255\n");
                return 1;
            }
            out += (b ? "," : "") + std::to_string(weights[b]);
        }
        out += "},\n";
    }
    out += "};\n\nconst TBuiltCollation kRows[] = {\n";
    for (const auto& [key, at] : rows)
        out += "    {\"" + key.first + "\", " + std::to_string(key.second) + ", kWeights[" + std::to_string(at) + "]},\n";
    out += "};\n\n} // namespace\n\nstd::span<const TBuiltCollation> BuiltCollations() { return kRows; }\n";
    std::string error;
    if (!platform::WriteFileAtomically(argv[1], out, &error)) {
        std::fprintf(stderr, "qul_makecollation: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
