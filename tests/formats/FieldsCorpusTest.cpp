// The field and table-of-contents commands on the real documents of the
// shared corpus, read as the program reads them: the table is built from
// their headings, every field is updated, and one undo restores each stream.

#include "document/Document.h"
#include "document/Fields.h"
#include "document/ParStream.h"
#include "editing/FieldUpdates.h"
#include "editing/Operations.h"
#include "editing/TableOfContents.h"
#include "files/OpenDriver.h"
#include "foundation/settings/Options.h"
#include "support/SharedServicesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Each paragraph's stream with every group of attribute items between two
// characters in one order (the last value of a kind counts): the order of
// such items says nothing, so an undo may restore them in another.
std::vector<std::string> Streams(TDoc& doc) {
    std::vector<std::string> out;
    for (int32_t p = 0; p < doc.ParCount(); ++p) {
        TPar& par = doc.Par(p);
        par.Normalize();
        std::string text;
        std::map<uint8_t, std::string> group;
        auto flush = [&] {
            for (const auto& [kind, bytes] : group)
                text += bytes;
            group.clear();
        };
        TStreamWalker walker(par.Stream);
        TStreamElement e;
        while (walker.Next(e)) {
            const std::string bytes(reinterpret_cast<const char*>(par.Stream.Data()) + e.Offset,
                                    static_cast<size_t>(e.Length));
            if (e.IsItem && IsAttributeKind(e.Kind)) {
                group[e.Kind] = bytes;
                continue;
            }
            flush();
            text += bytes;
        }
        flush();
        out.push_back(std::move(text));
    }
    return out;
}

class FieldsCorpusTest : public SharedServicesTest {};

TEST_F(FieldsCorpusTest, TableOfContentsAndFieldUpdatesAreUndoneExactly) {
    const fs::path corpus = fs::path(QUL_SHARED_DIR) / "corpus";
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no corpus";
    int tables = 0;
    for (const char* folder : {"docx", "odt", "doc", "rtf"}) {
        if (!fs::is_directory(corpus / folder))
            continue;
        for (const auto& entry : fs::directory_iterator(corpus / folder)) {
            SCOPED_TRACE(entry.path().string());
            auto doc = std::make_unique<TDoc>(THeadless::Yes);
            TDocOpeningOptions open;
            open.FileName = entry.path().string();
            if (!OpenDocument(*doc, open))
                continue;
            doc->RebuildSectionRanges();
            doc->RepaginateAll();
            doc->SetCaretAt(0, 0, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
            const std::vector<std::string> before = Streams(*doc);
            auto op = std::make_unique<TOperation>(*doc, 48);
            BeginOperation(*doc, op.get());
            TGenerateTOC_Options options;
            tables += BuildTableOfContents(*doc, options, nullptr, false) > 0 ? 1 : 0;
            doc->RepaginateAll();
            const TFragment all = doc->WholeRange();
            UpdateFields(*doc, nullptr, &all, StandardFieldTypes());
            EndOperation(*doc);
            const std::vector<std::string> after = Streams(*doc);
            op->Undo();
            {
                const auto now = Streams(*doc);
                EXPECT_EQ(now.size(), before.size());
                for (size_t i = 0; i < std::min(now.size(), before.size()); ++i)
                    if (now[i] != before[i]) {
                        ADD_FAILURE() << "paragraph " << i << " of " << now.size() << " differs:\n"
                                      << testing::PrintToString(now[i]) << "\n" << testing::PrintToString(before[i]);
                        break;
                    }
            }
            op->Redo();
            EXPECT_EQ(Streams(*doc), after);
            op->Undo();
            op.reset();
        }
    }
    std::cout << "[fields] corpus documents given a table of contents: " << tables << "\n";
}

} // namespace
