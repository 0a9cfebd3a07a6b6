// RTF built from a grammar: the input bytes choose how many styles, fonts,
// colours, lists, overrides, sections, notes, bookmarks, fields, pictures and
// nested groups a document holds and how they are named and nested, so that
// effects of size (work or memory growing faster than the file) are reached
// by inputs of a few bytes. Any document ends read, never in a crash, a hang
// or unbounded memory.
#include "FuzzerFlags.h"
#include "document/Document.h"
#include "document/TabManager.h"
#include "files/RtfReader.h"
#include "foundation/system/Files.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Items per document. Under the sanitizers an item costs tens of
// microseconds, so the default keeps a run near a millisecond; a hunt for
// work that grows with the square of a count sets QUL_GRAMMAR_ITEMS to
// thousands and runs with a short -timeout, which such growth then passes.
// Pictures go through temporary files: fewer of them.
int g_maxItems = 4;
constexpr int kMaxPictures = 16;

const char* const kPng = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154"
                         "08d763f8ffff3f0005fe02fedccc59e70000000049454e44ae426082";

struct TByteSource {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    bool Done() const { return At >= Size; }
    uint8_t Next() { return At < Size ? Data[At++] : 0; }
};

std::string Num(int n) { return std::to_string(n); }

// A name from a small alphabet: with few letters, names repeat.
std::string Name(int i, uint8_t variant) {
    if (variant & 1)
        return "n" + Num(i % (1 + variant / 2));
    return (variant & 2 ? "N" : "n") + Num(i);
}

struct TGrammarDocument {
    std::string Fonts, Colors, Styles, Lists, Overrides, Body;
    int Items = 0;

    // Takes one construct: a kind, a count and a variant.
    void Take(uint8_t kind, int count, uint8_t variant) {
        count = std::min(count, g_maxItems - Items);
        if (kind % 16 == 11)
            count = std::min(count, kMaxPictures);
        Items += count;
        for (int i = 0; i < count; ++i)
            TakeOne(kind, i, variant);
    }

    void TakeOne(uint8_t kind, int i, uint8_t v) {
        switch (kind % 16) {
        case 0: Fonts += "{\\f" + Num(v & 4 ? i % 7 : i) + "\\fcharset" + Num(v % 3 == 0 ? 0 : v) + " " + Name(i, v) + ";}"; break;
        case 1: Colors += "\\red" + Num(i & 255) + "\\green" + Num(v) + "\\blue1;"; break;
        case 2:
            Styles += "{" + std::string(v & 8 ? "\\*\\cs" : "\\s") + Num(v & 4 ? i % 5 : i + 1) + "\\sbasedon" +
                      Num((i * 7 + v) % (i + 2)) + "\\snext" + Num(i) + (v & 16 ? "" : " " + Name(i, v)) + ";}";
            break;
        case 3:
            Lists += "{\\list\\listid" + Num(v & 4 ? i % 3 : i) + (v & 1 ? "\\listsimple" : "") +
                     "{\\listlevel\\levelnfc" + Num(v % 5) + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}}";
            break;
        case 4:
            Overrides += "{\\listoverride\\listid" + Num(v & 4 ? i % 3 : i) + (v & 1 ? "\\listoverridestartat" : "") +
                         "\\ls" + Num(v & 2 ? i % 4 + 1 : i + 1) + "}";
            break;
        case 5: Body += "\\pard\\s" + Num(i % (v + 1)) + "\\ls" + Num(i % (v + 2)) + "\\f" + Num(i % (v + 3)) + "\\cf" + Num(i % 9) + " p\\par "; break;
        case 6: Body += v & 1 ? "\\sect\\sectd\\cols2 " : "\\sect "; break;
        case 7: Body += v & 1 ? "x{\\footnote n}" : "\\chftn{\\footnote\\pard\\chftn  n\\par}"; break;
        case 8: {
            const std::string name = Name(i, v);
            Body += v & 8 ? "{\\*\\bkmkstart " + name + "}w" : "{\\*\\bkmkstart " + name + "}w{\\*\\bkmkend " + name + "}";
            break;
        }
        case 9: Body += "{\\*\\bkmkend " + Name(i, v) + "}"; break;
        case 10: {
            static const char* const kCodes[] = {"PAGE", "HYPERLINK \"u\"", "PRIVATE", "SYMBOL 65", "DATE", "TOC \\o"};
            std::string field = "{\\field{\\*\\fldinst " + std::string(kCodes[v % 6]) + "}{\\fldrslt " + (v & 8 ? "" : "r") + "}}";
            for (int depth = 0; depth < (v >> 6); ++depth)
                field = "{\\field{\\*\\fldinst PAGE}{\\fldrslt " + field + "}}";
            Body += field;
            break;
        }
        case 11:
            Body += std::string("{\\pict\\pngblip\\picwgoal") + Num(v * 999) + "\\pichgoal" + Num(v) + " " + kPng + "}" +
                    (v & 1 ? "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt }}" : "");
            break;
        case 12: Body += std::string(v % 64, '{') + "g" + std::string(v % 64, '}'); break;
        case 13: Body += v & 1 ? "{\\header h\\par}" : "{\\footerf f}"; break;
        case 14: Body += "{\\pntext 1.}{\\*\\pn\\pnlvlbody\\pnf" + Num(i % 5) + "{\\pntxta .}}t\\par "; break;
        default: Body += "\\b\\i\\ul x\\plain y\\tab\\line "; break;
        }
    }

    std::string Text() const {
        return "{\\rtf1\\ansi{\\fonttbl" + Fonts + "}{\\colortbl;" + Colors + "}{\\stylesheet{\\s0 Normal;}" + Styles +
               "}{\\*\\listtable" + Lists + "}{\\*\\listoverridetable" + Overrides + "}" + Body + "}";
    }
};

} // namespace

// The reader needs only the character tables and the tab manager; without
// the font manager text keeps its fonts as read.
// Each input reaches thousands of features, and weighing them for the
// entropic schedule costs more than the input.
// Every picture is written to a temporary file and removed with its
// document; on a busy disk that creation and removal take longer than the
// reading, so the temporary files go to memory when it can hold a folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddFuzzerFlags(argc, argv, {"-entropic=0"});
    static char memoryFolder[] = "/dev/shm/quillane-fuzz-XXXXXX";
    if (mkdtemp(memoryFolder) != nullptr) {
        setenv("XDG_CACHE_HOME", memoryFolder, 1);
        ResetFolderCaches();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(memoryFolder, ignored);
        });
    }
    BuildCharTables(UserDefaultLangId());
    CreateTabManager();
    if (const char* items = std::getenv("QUL_GRAMMAR_ITEMS"))
        g_maxItems = std::clamp(std::atoi(items), 1, 1 << 20);
    return 0;
}

// Each three bytes are one construct: its kind, its count (in steps of 8)
// and a variant that picks names, numbers and nesting; the counts are cut
// to the items allowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TByteSource input{data, size};
    TGrammarDocument document;
    while (!input.Done() && document.Items < g_maxItems) {
        const uint8_t kind = input.Next();
        const int count = 1 + 8 * input.Next();
        document.Take(kind, count, input.Next());
    }
    const std::string rtf = document.Text();
    TDoc doc(THeadless::Yes);
    ReadRtfFromMemory(doc, rtf.data(), rtf.size());
    return 0;
}
