// Real Word documents read as LibreOffice reads them: the plain text we
// export (list labels included) against the text LibreOffice extracts, in
// order, with whitespace folded and every bullet written "*". And what the
// character styles give the runs they format.
#include "FormatFileFixture.h"

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "document/Paragraph.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "files/FormatCodes.h"
#include "files/OpenDriver.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/ui/MessageBoxes.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(QUL_SHARED_DIR) / "corpus";

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u32string FromUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra ? b & (0x3F >> extra) : b;
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
        out += c;
        i += 1 + extra;
    }
    return out;
}

// UTF-16 little-endian, surrogate pairs joined.
std::u32string FromUtf16Le(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        char32_t c = static_cast<uint8_t>(s[i]) | static_cast<uint8_t>(s[i + 1]) << 8;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < s.size()) {
            const char32_t low = static_cast<uint8_t>(s[i + 2]) | static_cast<uint8_t>(s[i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out += c;
    }
    return out;
}

bool IsBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xFEFF || c == 0xA0 ||
           (c >= 0x2000 && c <= 0x200A);
}

bool IsBullet(char32_t c) {
    return c == U'*' || c == U'\u2022' || c == U'\u25E6' || c == U'\u25AA' || c == U'\u25A0' || c == U'\u25A1' ||
           c == U'\u25CF' || c == U'\u25CB' || c == U'\u25C6' || c == U'\u27A2' || c == U'\u25BA' ||
           c == U'\u2713' || c == U'\u2714' || c == U'\u00B7' || (c >= 0xF000 && c <= 0xF0FF);
}

// A line's text whose label the other program shows differently, and the
// line as the document's own text gives it.
struct TLineFix {
    const char* Theirs;
    const char* Fixed;
};

// Lines with their leading blanks dropped; a line that starts with a bullet
// and a blank starts with "*"; then every run of blanks one blank, none at
// either end; at most the first 60,000 characters.
std::u32string Normalize(const std::u32string& text, const std::vector<TLineFix>& fixes = {}) {
    std::u32string lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(U"\r\n", at);
        if (end == std::u32string::npos)
            end = text.size();
        std::u32string line = text.substr(at, end - at);
        line.erase(0, std::min(line.size(), static_cast<size_t>(std::find_if_not(line.begin(), line.end(), IsBlank) -
                                                                 line.begin())));
        if (!line.empty() && IsBullet(line[0]) && (line.size() == 1 || IsBlank(line[1])))
            line[0] = U'*';
        for (const TLineFix& fix : fixes)
            if (line == FromUtf8(fix.Theirs))
                line = FromUtf8(fix.Fixed);
        lines += line;
        lines += U'\n';
        at = end + 1;
    }
    std::u32string out;
    bool blank = false;
    for (char32_t c : lines) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += U' ';
        blank = false;
        out += c;
    }
    out.resize(std::min<size_t>(out.size(), 60000));
    return out;
}

// The longest run that a[alo, ahi) and b[blo, bhi) share, the earliest in a
// and then in b among the longest: difflib's choice without its junk rules.
struct TBlock {
    size_t A, B, Size;
};
TBlock LongestMatch(const std::u32string& a, const std::u32string& b, size_t alo, size_t ahi, size_t blo, size_t bhi) {
    TBlock best{alo, blo, 0};
    std::vector<size_t> previous(bhi - blo + 1, 0), current(bhi - blo + 1, 0);
    for (size_t i = alo; i < ahi; ++i) {
        for (size_t j = blo; j < bhi; ++j) {
            const size_t k = a[i] == b[j] ? previous[j - blo] + 1 : 0;
            current[j - blo + 1] = k;
            if (k > best.Size)
                best = {i + 1 - k, j + 1 - k, k};
        }
        std::swap(previous, current);
        std::fill(current.begin(), current.end(), 0);
    }
    return best;
}

size_t MatchedCharacters(const std::u32string& a, const std::u32string& b, size_t alo, size_t ahi, size_t blo,
                         size_t bhi) {
    if (alo >= ahi || blo >= bhi)
        return 0;
    const TBlock m = LongestMatch(a, b, alo, ahi, blo, bhi);
    if (m.Size == 0)
        return 0;
    return m.Size + MatchedCharacters(a, b, alo, m.A, blo, m.B) +
           MatchedCharacters(a, b, m.A + m.Size, ahi, m.B + m.Size, bhi);
}

// In-order similarity, 1 for equal texts: twice the characters the
// recursive longest matches share, over both lengths (difflib's ratio).
double Ratio(const std::u32string& a, const std::u32string& b) {
    if (a.empty() && b.empty())
        return 1;
    return 2.0 * static_cast<double>(MatchedCharacters(a, b, 0, a.size(), 0, b.size())) /
           static_cast<double>(a.size() + b.size());
}

std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Where two normal forms first part, for the failure message.
std::string FirstDifference(const std::u32string& ours, const std::u32string& theirs) {
    size_t i = 0;
    while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
        ++i;
    const size_t from = i > 30 ? i - 30 : 0;
    return "first difference at " + std::to_string(i) + ": ours \"" + ToUtf8(ours.substr(from, 70)) +
           "\" LibreOffice \"" + ToUtf8(theirs.substr(from, 70)) + "\"";
}

class WordFidelityTest : public FormatsEngineTest {
protected:
    void SetUp() override {
        FormatsEngineTest::SetUp();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultCancel); });
        char pattern[] = "/tmp/qul-docfid-XXXXXX";
        Folder = ::mkdtemp(pattern);
    }
    void TearDown() override {
        Docs.clear();
        SetMessageDialog(nullptr);
        fs::remove_all(Folder);
        SharedServicesTest::TearDown();
    }
    TDoc* OpenFile(const fs::path& path) {
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path.string();
        return OpenDocument(*Docs.back(), o) ? Docs.back().get() : nullptr;
    }
    // A copy: an open document keeps its file.
    TDoc* OpenCopy(const fs::path& source) {
        const fs::path path = Folder / (std::to_string(Docs.size()) + "-" + source.filename().string());
        fs::copy_file(source, path);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        return OpenFile(path);
    }
    fs::path Save(TDoc& doc, int32_t format, const std::string& name, uint8_t flags = 0) {
        const fs::path path = Folder / name;
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = format;
        o.Range = doc.MainTextRange();
        o.Flags = static_cast<uint8_t>(kSaveCopy | flags);
        EXPECT_EQ(WriteDocumentToFile(doc, o, path.string()), kSaveDone) << name;
        return path;
    }
    // The main text as the plain-text writer gives it, labels included.
    std::u32string TextOf(TDoc& doc) {
        doc.RepaginateAll();
        return FromUtf16Le(ReadBytes(Save(doc, kFormatPlainText, "text-" + std::to_string(++m_saved) + ".txt",
                                          kSaveWideText)));
    }
    static std::u32string Reference(const std::string& name) {
        const fs::path path = kCorpus / "_reference_txt" / "doc" / (fs::path(name).stem().string() + ".txt");
        return FromUtf8(ReadBytes(path));
    }

    fs::path Folder;
    std::vector<std::unique_ptr<TDoc>> Docs;

private:
    int m_saved = 0;
};

TEST(WordFidelityRatioTest, CountsCharactersInOrder) {
    struct Case {
        std::u32string A, B;
        double Ratio;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {U"abcd", U"abcd", 1.0, "equal"},
             {U"", U"", 1.0, "both empty"},
             {U"abcd", U"", 0.0, "one empty"},
             {U"abcd", U"bcda", 0.75, "a moved letter counts once, not in both places"},
             {U"ab cd", U"cd ab", 0.4, "swapped halves match only one of them in order"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_DOUBLE_EQ(Ratio(c.A, c.B), c.Ratio);
    }
    EXPECT_EQ(ToUtf8(Normalize(U"  \u2022\tone\n\t\u25E6 two  three\n1.\tfour\n")), "* one * two three 1. four");
}

// One corpus file with the lines where LibreOffice's label is not the one
// the document's own text says Word shows.
struct TFidelityRow {
    const char* File;
    const char* Fault;
    std::vector<TLineFix> Fixes;
};

std::ostream& operator<<(std::ostream& out, const TFidelityRow& row) { return out << row.File; }

class WordListTextTest : public WordFidelityTest, public testing::WithParamInterface<TFidelityRow> {};

TEST_P(WordListTextTest, MatchesLibreOfficesText) {
    const TFidelityRow& row = GetParam();
    const fs::path file = kCorpus / "doc" / row.File;
    if (!fs::exists(file))
        GTEST_SKIP() << "no " << file;
    SCOPED_TRACE(row.Fault);
    TDoc* doc = OpenCopy(file);
    ASSERT_NE(doc, nullptr);
    const std::u32string ours = Normalize(TextOf(*doc));
    const std::u32string theirs = Normalize(Reference(row.File), row.Fixes);
    EXPECT_GE(Ratio(ours, theirs), 0.99) << FirstDifference(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, WordListTextTest,
    testing::Values(
        TFidelityRow{"poi__Lists.doc", "multi-level lists flattened: 2.1 and 2.2.1 counted as 1, 2, 3 ...", {}},
        TFidelityRow{"tika__testWORD_numbered_list.doc", "\"1)\" shown as \"1.\", a) and i) levels counted 2, 3",
                     {}},
        // The file's lines repeat the label Word shows. Where the list model
        // differs from Word (a level that restarts only after some levels,
        // a format override of a list that shares its counter) ours differs
        // from both, within the ratio.
        TFidelityRow{"tika__testWORD_override_list_numbering.doc",
                     "levels of overridden lists lost their level texts",
                     {{"0 0th", "0th 0th"},                   // ordinal numbers
                      {"0 00", "00 00"},                      // leading zero
                      {"1.b.I 1.b.III", "1.b.III 1.b.III"},   // a level without restart
                      {"2.18.ii.1 2.18.2.1", "2.18.2.1 2.18.2.1"}, // legal numbering
                      {"01.", "01. 01."},                     // a level without number
                      {"01.1 01..1", "01..1 01..1"}}},
        TFidelityRow{"tika__testWORD_various.doc", "note marks and hyperlinks of character styles", {}}),
    [](const testing::TestParamInfo<TFidelityRow>& info) {
        std::string name = fs::path(info.param.File).stem().string();
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                        '_');
        return name;
    });

// Saved as RTF or DOCX and read back, the multi-level lists keep their
// levels and labels.
TEST_F(WordFidelityTest, MultiLevelListsSurviveSavingAsRtfAndDocx) {
    const fs::path file = kCorpus / "doc" / "poi__Lists.doc";
    if (!fs::exists(file))
        GTEST_SKIP() << "no " << file;
    TDoc* doc = OpenCopy(file);
    ASSERT_NE(doc, nullptr);
    const std::u32string theirs = Normalize(Reference("poi__Lists.doc"));
    const fs::path rtf = Save(*doc, kFormatRtf, "lists.rtf");
    EXPECT_EQ(ReadBytes(rtf).find("\\listsimple"), std::string::npos) << "a multi-level list written as simple";
    for (const fs::path& saved : {rtf, Save(*doc, kFormatDocx, "lists.docx")}) {
        SCOPED_TRACE(saved.filename().string());
        TDoc* back = OpenFile(saved);
        ASSERT_NE(back, nullptr);
        const std::u32string ours = Normalize(TextOf(*back));
        EXPECT_GE(Ratio(ours, theirs), 0.99) << FirstDifference(ours, theirs);
    }
}

} // namespace

namespace {

// The value of a character slot in force at the first character of the
// first main-text paragraph that holds `text`, from the paragraph's items.
int32_t SlotAt(const TDoc& doc, const std::string& text, size_t offsetInText, int slot) {
    for (int32_t p = 0; p < doc.StoryCounts[kStoryMain]; ++p) {
        const TPar& par = doc.Par(p);
        const std::string plain(reinterpret_cast<const char*>(par.PlainText().Data()),
                                static_cast<size_t>(par.CharCount()));
        const size_t found = plain.find(text);
        if (found == std::string::npos)
            continue;
        const size_t wanted = found + offsetInText;
        int32_t value = kUndefinedAttr;
        size_t at = 0;
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            if (e.IsItem && e.Kind == slot) {
                value = static_cast<int32_t>(e.Value);
                continue;
            }
            const size_t length = !e.IsItem ? static_cast<size_t>(e.Length) : IsCharacterKind(e.Kind) ? 1 : 0;
            if (wanted < at + length)
                return value;
            at += length;
        }
        return value;
    }
    ADD_FAILURE() << "no paragraph holds \"" << text << "\"";
    return kUndefinedAttr;
}

// The character styles lie over the paragraph style: what the style sets
// stays even where the paragraph style says otherwise or nothing.
TEST_F(WordFidelityTest, CharacterStylesKeepTheirOwnFormat) {
    const fs::path file = kCorpus / "doc" / "tika__testWORD_various.doc";
    if (!fs::exists(file))
        GTEST_SKIP() << "no " << file;
    TDoc* doc = OpenCopy(file);
    ASSERT_NE(doc, nullptr);
    struct Case {
        const char* Text;
        size_t Offset;
        int Slot;
        int32_t Value;
        const char* Why;
    };
    for (const Case& c : std::vector<Case>{
             {"Footnote appears here", 21, kCharScript, 1, "the note mark is raised"},
             {"Footnote appears here", 0, kCharScript, kUndefinedAttr, "the text before it is not"},
             {"This is a hyperlink", 0, kCharUnderline, 1, "a link is underlined"},
             {"This is a hyperlink", 0, kCharColor, 0xFF0000, "a link is blue"}}) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(SlotAt(*doc, c.Text, c.Offset, c.Slot), c.Value);
    }
}

} // namespace
