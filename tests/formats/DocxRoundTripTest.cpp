// Round trips through the DOCX writer, compared by the document dump: every
// DOCX of the corpus read, written and read again, and every RTF fixture and
// corpus file written as DOCX twice. What DOCX does not carry, or carries in
// another form, is one rule of the table below; nothing else may differ.
#include "FormatFileFixture.h"

#include "document/DocScript.h"
#include "document/Document.h"
#include "editing/EditingStartup.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/OutputWriter.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "foundation/drawing/FontManager.h"
#include "foundation/ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// A top-level line with the indented lines that follow it.
struct TBlock {
    std::string Head;
    TLines Body;
};

// A line that starts with two spaces joins the block before it; with no block yet, it becomes a
// head of its own. No line is lost or moved, so Lines() gives back exactly what went in. The rules
// below rely on that when they take the lines apart, edit blocks and put them together again.
std::vector<TBlock> Blocks(const TLines& lines) {
    std::vector<TBlock> blocks;
    for (const std::string& line : lines) {
        if (line.starts_with("  ") && !blocks.empty())
            blocks.back().Body.push_back(line);
        else
            blocks.push_back({line, {}});
    }
    return blocks;
}

TLines Lines(const std::vector<TBlock>& blocks) {
    TLines lines;
    for (const TBlock& b : blocks) {
        lines.push_back(b.Head);
        lines.insert(lines.end(), b.Body.begin(), b.Body.end());
    }
    return lines;
}

// "key=value" tokens, a quoted value kept whole.
std::vector<std::string> Tokens(const std::string& text) {
    // The quotes stay in the token, so font="Times New Roman" is one token and its value keeps
    // both quotes. Several spaces in a row yield no empty token, which lets callers look at
    // token[0] unchecked.
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

// Numbers of one kind of object, given anew in order of first appearance.
class TRenumber {
public:
    std::string operator()(const std::string& number) {
        // The new number is worked out before emplace inserts anything, so the first one is "1";
        // for a number already known emplace changes nothing and the old entry is returned. 7, 3,
        // 7 become 1, 2, 1.
        const auto [it, added] = m_map.emplace(number, std::to_string(m_map.size() + 1));
        (void)added;
        return it->second;
    }
    // Asks without giving out a number, as operator() would. The last rule uses it to tell a list
    // that nothing refers to.
    bool Knows(const std::string& number) const { return m_map.contains(number); }

private:
    std::map<std::string, std::string> m_map;
};

std::string ReplaceAll(const std::string& text, const std::regex& pattern,
                       const std::function<std::string(const std::smatch&)>& with) {
    // Unlike std::regex_replace, the replacement is computed by a callback, called from left to
    // right, so a TRenumber can count as it goes. The result is built in a string of its own, so a
    // caller may assign it back to the text it passed.
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += with(*it);
        last = (*it)[0].second;
    }
    // The tail after the last match; without a match this copies the whole text.
    out.append(last, text.cend());
    return out;
}

struct TRule {
    const char* Why;
    // Edits the lines in place; the next rule sees the result.
    std::function<void(TLines&)> Apply;
};

// The character format in effect at each offset, without the values every
// run has by default; what the reader emits first and what the writer
// repeats are no difference.
std::string CanonicalRuns(const std::string& line, const std::map<std::string, std::string>& defaults) {
    // The values in effect so far, starting from the defaults. With defaults bold=0 and size=24, "
    // runs @0 bold=0 size=24 @5 bold=1 @9 bold=1" becomes "  runs @5 bold=1": offset 0 states
    // defaults and offset 9 repeats what holds already.
    std::map<std::string, std::string> shown = defaults;
    std::string out = "  runs";
    // The values named at the current offset. Being a map, it gives them back sorted by key, so
    // the order in which a dump names them makes no difference.
    std::map<std::string, std::string> pending;
    std::string at;
    auto flush = [&] {
        std::string changes;
        for (const auto& [key, value] : pending) {
            const auto known = shown.find(key);
            // A key that has no default and was not seen before counts as a change and is kept.
            if (known != shown.end() && known->second == value)
                continue;
            shown[key] = value;
            changes += " " + key + "=" + value;
        }
        if (!changes.empty())
            out += " @" + at + changes;
        pending.clear();
    };
    // Skips the six characters of "  runs"; callers pass lines that begin with them.
    for (const std::string& token : Tokens(line.substr(6))) {
        if (token[0] == '@') {
            flush();
            at = token.substr(1);
            continue;
        }
        const size_t equals = token.find('=');
        if (equals != std::string::npos)
            pending[token.substr(0, equals)] = token.substr(equals + 1);
    }
    // No '@' follows the last offset to flush it, so its changes are flushed here.
    flush();
    return out;
}

// The order of the table matters. Empty headers and footers go while field numbers are still those
// of the dump, character styles go before runs are reduced so that an offset with no other change
// vanishes, and renumbering comes last so that removed blocks use up no number.
std::vector<TRule> Rules() {
    return {
        {"the stories' sizes follow from the paragraphs compared",
         [](TLines& lines) { std::erase_if(lines, [](const std::string& l) { return l.starts_with("stories "); }); }},
        {"the reader's empty last paragraph of the main text, left without an end mark and a format, is written as "
         "a paragraph: a package has no other kind",
         [](TLines& lines) {
             std::vector<TBlock> blocks = Blocks(lines);
             // Points into blocks, which keeps its size for as long as the pointer is used.
             TBlock* last = nullptr;
             for (TBlock& b : blocks)
                 if (b.Head.starts_with("paragraph ") && b.Head.find(" story=main ") != std::string::npos)
                     last = &b;
             // A last main paragraph with any text is left alone, end mark and format included,
             // and so is compared in full.
             if (!last || std::find(last->Body.begin(), last->Body.end(), "  text \"\"") == last->Body.end())
                 return;
             // The nine characters of " end=none" are replaced; a paragraph that already has
             // another end is not touched. Thus the first reading and the reading of the written
             // file meet at the same line.
             if (const size_t at = last->Head.find(" end=none"); at != std::string::npos)
                 last->Head.replace(at, 9, " end=par");
             std::erase_if(last->Body, [](const std::string& l) { return l.starts_with("  format "); });
             lines = Lines(blocks);
         }},
        {"an empty header or footer is written only when the range begins before its section",
         [](TLines& lines) {
             // Matches a text line that holds the two marks of a header or footer and nothing
             // between them. The number caught is that of the start mark.
             static const std::regex empty(R"re(  text "\[header-footer (\d+) start\]\[header-footer \d+ end\]")re");
             std::vector<TBlock> blocks = Blocks(lines);
             std::set<std::string> dropped;
             std::erase_if(blocks, [&](const TBlock& b) {
                 if (!b.Head.starts_with("paragraph ") || b.Head.find("story=headers-footers") == std::string::npos)
                     return false;
                 for (const std::string& l : b.Body) {
                     std::smatch m;
                     if (std::regex_match(l, m, empty)) {
                         dropped.insert(m[1]);
                         return true;
                     }
                 }
                 return false;
             });
             // The field's own block must go with its paragraph, or it would remain on one side of
             // the comparison.
             std::erase_if(blocks, [&](const TBlock& b) {
                 static const std::regex field(R"(field (\d+) kind=header-footer.*)");
                 std::smatch m;
                 return std::regex_match(b.Head, m, field) && dropped.contains(m[1]);
             });
             lines = Lines(blocks);
         }},
        {"character styles are not written: \"rStyle\" names only the temporary note reference styles",
         [](TLines& lines) {
             static const std::regex style(R"( char-style=-?\d+)");
             for (std::string& l : lines)
                 if (l.starts_with("  runs"))
                     l = std::regex_replace(l, style, "");
         }},
        {"runs: the writer starts a run at every change and the reader emits its base format first",
         [](TLines& lines) {
             // Values are kept as the text the dump shows. -16777216 is 0xFF000000 read as a
             // signed 32-bit number, the value the writer turns into an automatic colour or no
             // highlight.
             std::map<std::string, std::string> defaults = {
                 {"size", "24"}, {"underline-color", "-16777216"}, {"color", "-16777216"},
                 {"highlight", "-16777216"}, {"scale", "100"}};
             for (const char* zero : {"bold", "italic", "strikeout", "double-strikeout", "underline", "small-caps",
                                      "all-caps", "shadow", "outline", "emboss", "engrave", "script", "spacing",
                                      "vertical-offset", "kerning"})
                 defaults[zero] = "0";
             // Language and font come from the program's default format at run time. Without a
             // font manager, or with a font index outside its registry, no font default is set and
             // the first font named stays in the line. The name is quoted because Tokens() keeps
             // the quotes.
             const TCharFormat& d = DefaultCharFormat();
             defaults["language"] = std::to_string(d[kCharLanguage]);
             if (FontManagerExists() && d[kCharFont] >= 0 &&
                 d[kCharFont] < static_cast<int32_t>(FontManager().Registry().size()))
                 defaults["font"] = "\"" + FontManager().Registry()[static_cast<size_t>(d[kCharFont])]->FaceName + "\"";
             for (std::string& l : lines)
                 if (l.starts_with("  runs"))
                     l = CanonicalRuns(l, defaults);
             // A line whose values were all defaults has shrunk to the bare word; without it, such
             // a paragraph equals one that has no runs line.
             std::erase(lines, std::string("  runs"));
         }},
        {"numbers of fields, objects, sections, lists and tab tables are positions in their tables, given anew; "
         "only the lists the text or a style uses are written, numbered in list order",
         [](TLines& lines) {
             // Each numbering counts for itself, except that pictures and embedded objects share
             // one. They live inside the rule's call, so every dump starts again from 1.
             TRenumber fields, objects, sections, lists, tabs;
             static const std::regex mark(R"(\[([a-z-]+) (\d+) (start|end)\])");
             static const std::regex object(R"(\[(picture|object) (\d+)\])");
             static const std::regex brk(R"(\[section break (\d+)\])");
             static const std::regex list(R"( list=(\d+))");
             static const std::regex tab(R"( tab-table=(\d+))");
             static const std::regex range(R"( range=\S+)");
             static const std::regex paragraph(R"(^paragraph \d+)");
             // This pass gives numbers in the order the text mentions them. The heads of field,
             // section and list blocks do not match these patterns and keep their old numbers,
             // which the second pass looks up.
             for (std::string& l : lines) {
                 l = ReplaceAll(l, mark, [&](const std::smatch& m) {
                     return "[" + m[1].str() + " " + fields(m[2]) + " " + m[3].str() + "]";
                 });
                 l = ReplaceAll(l, object, [&](const std::smatch& m) {
                     return "[" + m[1].str() + " " + objects(m[2]) + "]";
                 });
                 l = ReplaceAll(l, brk, [&](const std::smatch& m) { return "[section break " + sections(m[1]) + "]"; });
                 // List 0 stays 0 and takes no number, so the first real list is 1.
                 l = ReplaceAll(l, list, [&](const std::smatch& m) {
                     return m[1] == "0" ? std::string(" list=0") : " list=" + lists(m[1]);
                 });
                 l = ReplaceAll(l, tab, [&](const std::smatch& m) { return " tab-table=" + tabs(m[1]); });
                 l = std::regex_replace(l, range, "");
                 l = std::regex_replace(l, paragraph, "paragraph");
             }
             // Now the table blocks get the numbers given above. A field or section not mentioned
             // in the text gets the next free number here, in table order; a list not mentioned is
             // dropped.
             std::vector<TBlock> blocks = Blocks(lines);
             static const std::regex head(R"(^(field|section|list) (\d+)(.*))");
             std::vector<std::pair<std::string, TBlock>> sorted;
             std::vector<TBlock> kept;
             for (TBlock& b : blocks) {
                 std::smatch m;
                 if (!std::regex_match(b.Head, m, head)) {
                     kept.push_back(b);
                     continue;
                 }
                 const std::string kind = m[1];
                 TRenumber& numbers = kind == "field" ? fields : kind == "section" ? sections : lists;
                 if (kind == "list" && !numbers.Knows(m[2]))
                     continue; // a list nothing uses
                 const std::string number = numbers(m[2]);
                 b.Head = kind + " " + number + m[3].str();
                 // Zeros fill the number up to eight digits so that text order is number order:
                 // "field00000002" comes before "field00000010", while "field10" would come before
                 // "field2". The min keeps the unsigned subtraction from wrapping for longer
                 // numbers.
                 sorted.emplace_back(kind + std::string(8 - std::min<size_t>(8, number.size()), '0') + number, b);
             }
             std::stable_sort(sorted.begin(), sorted.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
             // The numbered blocks follow all the others, sorted by kind and then by new number,
             // wherever they stood in the dump.
             for (auto& [key, b] : sorted)
                 kept.push_back(b);
             lines = Lines(kept);
         }},
    };
}

// Brings one dump into the form in which two documents can be compared line by line. Both sides
// must go through it, since it also rewrites lines that did not differ.
TLines Canonical(const std::string& dump) {
    TLines lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (const TRule& rule : Rules())
        rule.Apply(lines);
    return lines;
}

// Returns an empty string for equal input, so a test that expects "" prints the differing pair
// when it fails. The shorter side is filled with "<end>". Line numbers count canonical lines, not
// those of the raw dump.
std::string FirstDifference(const TLines& a, const TLines& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "<end>";
        const std::string y = i < b.size() ? b[i] : "<end>";
        if (x != y)
            return "line " + std::to_string(i + 1) + ":\n  before: " + x.substr(0, 300) + "\n  after:  " +
                   y.substr(0, 300);
    }
    return {};
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    // With the error code a missing folder gives an empty list instead of an exception; the caller
    // decides whether that means a skip or a failure.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension)
            files.push_back(e.path());
    // Directory order is unspecified, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    return files;
}

class DocxRoundTripTest : public FormatFileTest {
protected:
    DocxRoundTripTest() : FormatFileTest("docxrt", "") {}

    // A copy: an open document locks its file, and other tests open the
    // same corpus files at the same time.
    TDoc* Open(const std::string& source) {
        std::string path = source;
        // A file the test wrote itself already lies in the test folder and is opened where it is.
        if (!source.starts_with(Folder)) {
            path = Folder + "src-" + std::to_string(m_count++) + "-" + fs::path(source).filename().string();
            fs::copy_file(source, path);
            // The copy can inherit a read-only mode from its source, so it is made writable for
            // its owner.
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
        // Docs owns the document even when opening fails. The returned pointer stays good when
        // more documents are added, because the vector moves the unique_ptrs and not the
        // documents.
        Docs.push_back(std::make_unique<TDoc>(THeadless::Yes));
        TDocOpeningOptions o;
        o.Source = kSourceFile;
        o.Format = kFormatDetect;
        o.FileName = path;
        return OpenDocument(*Docs.back(), o) ? Docs.back().get() : nullptr;
    }
    std::string Write(TDoc& doc) {
        const std::string path = Folder + std::to_string(m_count++) + ".docx";
        TDocSavingOptions o;
        o.Target = kTargetFile;
        o.Format = kFormatDocx;
        o.Range = doc.MainTextRange();
        o.Flags = kSaveCopy;
        // A method that returns a value cannot use ASSERT, so a failed save is recorded and the
        // path returned all the same.
        EXPECT_EQ(WriteDocumentToFile(doc, o, path), kSaveDone);
        return path;
    }
    static std::string Dump(TDoc& doc) {
        doc.RebuildSectionRanges();
        std::ostringstream out;
        DumpDocument(doc, out);
        return out.str();
    }

private:
    // Counts copies and written files together, so no two names in the folder clash.
    int m_count = 0;
};

} // namespace

TEST_F(DocxRoundTripTest, CorpusDocxReadWrittenAndReadAgain) {
    const auto files = FilesIn(fs::path(QUL_SHARED_DIR) / "corpus" / "docx", ".docx");
    if (files.empty())
        GTEST_SKIP() << "no DOCX corpus";
    int compared = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        TDoc* first = Open(file.string());
        // A file that does not open is passed over and not counted in compared.
        if (!first)
            continue; // a protected package is no document
        TDoc* again = Open(Write(*first));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(FirstDifference(Canonical(Dump(*first)), Canonical(Dump(*again))), "");
        ++compared;
    }
    // Files that fail to open are skipped without an error, so this keeps the test from passing
    // with next to nothing compared: at least eleven must get through.
    EXPECT_GT(compared, 10);
}

TEST_F(DocxRoundTripTest, RtfWrittenAsDocxTwiceReadsTheSame) {
    std::vector<fs::path> files = FilesIn(QUL_TEST_DATA "/rtf", ".rtf");
    const auto corpus = FilesIn(fs::path(QUL_SHARED_DIR) / "corpus" / "rtf", ".rtf");
    files.insert(files.end(), corpus.begin(), corpus.end());
    // The fixtures alone must fill the list; the shared corpus may be absent, and then adds
    // nothing.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        TDoc* source = Open(file.string());
        ASSERT_NE(source, nullptr);
        TDoc* once = Open(Write(*source));
        ASSERT_NE(once, nullptr);
        TDoc* twice = Open(Write(*once));
        ASSERT_NE(twice, nullptr);
        // The RTF reading itself is not compared, since the first DOCX may lose what the format
        // cannot carry. Once that is gone, a second trip must change nothing more.
        EXPECT_EQ(FirstDifference(Canonical(Dump(*once)), Canonical(Dump(*twice))), "");
    }
}
