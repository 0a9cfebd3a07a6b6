#pragma once

#include "document/Document.h"
#include "document/Paragraph.h"
#include "files/FormatCodes.h"
#include "foundation/drawing/Colors.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Controls.h"
#include "platform/Keys.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "support/SharedServicesFixture.h"
#include "support/TestFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// `count` RTF paragraphs of the text.
inline std::string Paragraphs(int count, const std::string& text) {
    std::string body;
    for (int i = 0; i < count; ++i)
        body += (i ? "\\par " : "") + text;
    return body;
}

// Documents opened by the registry into the main window's frame, offscreen,
// as the program opens them; the documents are set in the fixed-metrics
// test font (8 pixels a character at 12 points and 100 %, 16-pixel lines).
// Keys go to the view's widget as key events.
class DocWindowTest : public SharedServicesTest {
protected:
    void SetUp() override {
        SharedServicesTest::SetUp();
        m_saved = Options();
        Options().Maximize = false;
        // The colours the program's start-up takes from its options.
        if (TColorManager* colors = ColorManager()) {
            TColorScheme scheme;
            scheme.LoadFromText(Options().Colors);
            colors->ApplyOptionsScheme(scheme);
        }
        ASSERT_TRUE(LoadTestFont());
        char pattern[] = "/tmp/qul-docform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        ClearShownMessages();
        Main = &CreateMainForm();
        Main->Frame().SetClientSize(1000, 800);
        Main->Show();
        platform::ProcessPendingEvents();
    }
    void TearDown() override {
        SetMessageDialog(nullptr);
        if (TDocDispatcher* registry = GetDocDispatcher())
            while (registry->Count() > 0)
                registry->CloseDocument(*registry->Documents().back(), true);
        platform::ProcessPendingEvents();
        FreeMainForm();
        Options() = m_saved;
        std::filesystem::remove_all(Folder);
        SharedServicesTest::TearDown();
    }

    TDocDispatcher& Registry() { return *GetDocDispatcher(); }

    // An RTF document with the test font; `section` goes before the text
    // (page size, margins, columns).
    TDoc& Open(const std::string& body, const std::string& section = "") {
        const std::string path = Folder + "doc" + std::to_string(++m_files) + ".rtf";
        std::ofstream(path, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 " << kTestFontName << ";}}" << section
                                              << "\\pard\\plain\\f0\\fs24 " << body << "\\par}";
        EXPECT_TRUE(Registry().OpenDocument(path, kFormatDetect, kOpenFromUser));
        TDoc& doc = *Registry().ActiveDocument();
        platform::ProcessPendingEvents();
        return doc;
    }

    static TDocForm& Form(TDoc& doc) {
        TDocForm* form = TDocForm::Of(doc);
        EXPECT_NE(form, nullptr);
        return *form;
    }

    static void* Widget(TDoc& doc) { return Form(doc).Native().NativeWidget(); }

    static void Press(TDoc& doc, uint16_t key, uint8_t shift = 0) {
        platform::SendKeyToWidget(Widget(doc), key, shift);
        if (TDocForm::Of(doc))
            platform::SendKeyToWidget(Widget(doc), key, shift, true);
    }

    // Letters, digits and spaces as a US keyboard types them.
    static void Type(TDoc& doc, const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            const uint16_t key = c >= 'a' && c <= 'z' ? uint16_t(c - 'a' + 'A') : uint16_t(c);
            Press(doc, key, upper ? platform::kShiftByteShift : 0);
        }
    }

    static std::string Text(TDoc& doc, int32_t par) {
        const TPar& p = doc.Par(par);
        return std::string(reinterpret_cast<const char*>(p.PlainText().Data()), size_t(p.CharCount() - 1));
    }

    // As a click puts it: no column is remembered.
    static void CaretAt(TDoc& doc, int32_t par, int32_t offset) {
        doc.SetCaretAt(par, offset, TDoc::kCaretClearSelection, TDoc::kNoLineHint);
        Form(doc).RememberedX = TDocForm::kNoColumn;
    }

    std::string Folder;
    TMainForm* Main = nullptr;

private:
    TOptions m_saved;
    int m_files = 0;
};
