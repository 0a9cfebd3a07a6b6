// Drags over a document window, as the desktop hands them to the view.
#include "DocWindowTestSupport.h"

#include "document/DocView.h"
#include "document/Line.h"
#include "editing/Operations.h"
#include "platform/Clipboard.h"
#include "shell/ClipboardManager.h"
#include "shell/DocDragDrop.h"

using platform::TDragMessage;
using platform::TMimeItem;

namespace {

// What another program's drag offers: its formats in order, and the URLs of
// a URI list decoded as the desktop decodes them.
class TOfferedData final : public platform::TMimeSource {
public:
    // Takes the formats that the clipboard code renders from a real selection; the list
    // constructor below serves items written out in a test.
    explicit TOfferedData(std::vector<TMimeItem> items) : m_items(std::move(items)) {}
    TOfferedData(std::initializer_list<TMimeItem> items) : m_items(items) {}
    std::vector<std::string> Formats() const override {
        std::vector<std::string> out;
        for (const TMimeItem& i : m_items)
            out.push_back(i.Type);
        return out;
    }
    // The first item of the type wins. A type that is not offered gives an empty string, the same
    // as an offered one without content.
    std::string Data(const std::string& type) const override {
        for (const TMimeItem& i : m_items)
            if (i.Type == type)
                return i.Bytes;
        return {};
    }
    // A URI list ends its lines with CR LF. Splitting at LF leaves a CR on each line, which is cut
    // off, and blank lines are skipped.
    std::vector<std::string> Urls() const override {
        std::vector<std::string> out;
        std::istringstream in(Data(mime::kUriList));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                out.push_back(line);
        }
        return out;
    }

private:
    std::vector<TMimeItem> m_items;
};

class DocDragDropTest : public DocWindowTest {
protected:
    // The window point of the left edge of the character.
    static platform::TPoint PointAt(TDoc& doc, int32_t par, int32_t offset) {
        // Looks at the paragraph's first line only, so the offset must fall on that line.
        TLine& line = *doc.Par(par).Lines.front();
        // The 4 added to the line's top puts the point inside the line rather than on its edge.
        return Form(doc).DocToWindow(
            {LineOriginX(doc, line) + ZoomedCharX(line, offset - line.FirstChar), LineTopY(doc, line) + 4});
    }
    // Hands one drag message straight to the document's form. The message holds just a pointer to
    // the data, which must live until the call returns.
    static uint32_t Send(TDoc& doc, TDragMessage::TKind kind, const platform::TMimeSource& data, platform::TPoint at,
                         uint32_t keys = 0, bool fromThisWindow = false) {
        TDragMessage m;
        m.Kind = kind;
        m.X = at.X;
        m.Y = at.Y;
        m.Keys = keys;
        m.Data = &data;
        m.FromThisWindow = fromThisWindow;
        return Form(doc).DragMessage(m);
    }
    // Plays a whole drag: enter, move, drop. If the entry is refused the drag ends there, so a
    // result of kDropNone may come from either the first or the last step.
    static uint32_t DropAt(TDoc& doc, const platform::TMimeSource& data, platform::TPoint at, uint32_t keys = 0) {
        const uint32_t entered = Send(doc, TDragMessage::Enter, data, at, keys);
        if (entered == platform::kDropNone)
            return entered;
        Send(doc, TDragMessage::Move, data, at, keys);
        return Send(doc, TDragMessage::Drop, data, at, keys);
    }
    // The newest undo step, or null if nothing has been done yet.
    static const TOperation* Last(TDoc& doc) {
        const auto& list = UndoList(doc);
        return list.empty() ? nullptr : list.back().get();
    }
};

TEST_F(DocDragDropTest, TheSettingOffRefusesEveryDrag) {
    TDoc& doc = Open("abc");
    const TOfferedData text({{mime::kText, "x"}});
    Options().DragDrop = false;
    EXPECT_EQ(DropAt(doc, text, PointAt(doc, 0, 1)), platform::kDropNone);
    EXPECT_EQ(Text(doc, 0), "abc");
    // Turned back on so that the next refusal is due to the data, HTML alone, and not to the
    // setting.
    Options().DragDrop = true;
    EXPECT_EQ(DropAt(doc, TOfferedData({{mime::kHtml, "<b>x</b>"}}), PointAt(doc, 0, 1)), platform::kDropNone)
        << "nothing usable";
}

TEST_F(DocDragDropTest, DroppedTextGoesToThePointAndCtrlCopies) {
    TDoc& doc = Open("abcd");
    const TOfferedData text({{mime::kText, "XY"}});
    EXPECT_EQ(DropAt(doc, text, PointAt(doc, 0, 2)), platform::kDropMove);
    // Smart spacing ("WiseCut&Paste") puts blanks at the seams.
    EXPECT_EQ(Text(doc, 0), "ab XY cd");
    // Offset 1 of "ab XY cd" lies between a and b, so the blanks go on both sides there: "a", " XY
    // ", "b XY cd".
    EXPECT_EQ(DropAt(doc, text, PointAt(doc, 0, 1), platform::TMouseMessage::kControl), platform::kDropCopy);
    EXPECT_EQ(Text(doc, 0), "a XY b XY cd");
}

TEST_F(DocDragDropTest, ADroppedFileInsertsItsContentAndALinkItsAddress) {
    TDoc& doc = Open("ab");
    const std::string file = Folder + "part.rtf";
    std::ofstream(file) << "{\\rtf1 dropped\\par}";
    EXPECT_NE(DropAt(doc, TOfferedData({{mime::kUriList, "file://" + file + "\r\n"}}), PointAt(doc, 0, 1)),
              platform::kDropNone);
    // As Insert File puts it: its paragraph whole, with smart spacing.
    ASSERT_EQ(doc.ParCount(), 2);
    // The file's paragraph end comes along and splits "ab": the first half takes the text after a
    // blank, and b starts the next paragraph.
    EXPECT_EQ(Text(doc, 0), "a dropped");
    EXPECT_EQ(Text(doc, 1), "b");

    // A missing file is no file list; a web address is text and is not fetched.
    EXPECT_EQ(DropAt(doc, TOfferedData({{mime::kUriList, "file://" + Folder + "gone.rtf\r\n"}}), PointAt(doc, 1, 1)),
              platform::kDropNone);
    TDoc& other = Open("");
    EXPECT_NE(DropAt(other, TOfferedData({{mime::kUriList, "https://example.org/page\r\n"}}), PointAt(other, 0, 0)),
              platform::kDropNone);
    EXPECT_EQ(Text(other, 0), "https://example.org/page");
}

// A 1x1 24-bit BMP: the smallest picture our decoders read.
std::string TinyBmp() {
    std::string b = "BM";
    // Appends a number low byte first, as BMP stores it: le(58, 4) adds the bytes 3A 00 00 00.
    auto le = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    // The file size is 58: 14 bytes of file header, 40 of info header and 4 of pixel data. The
    // pixels therefore start at 14 + 40 = 54.
    le(58, 4), le(0, 4), le(54, 4);                       // file header
    le(40, 4), le(1, 4), le(1, 4), le(1, 2), le(24, 2);   // info header
    le(0, 4), le(4, 4), le(2835, 4), le(2835, 4), le(0, 4), le(0, 4);
    // Three bytes of pixel and one of padding, since a BMP row must fill a multiple of four bytes;
    // this is the image size of 4 given above.
    le(0x0000FF, 4);                                      // one red pixel, padded
    return b;
}

TEST_F(DocDragDropTest, SeveralDroppedFilesGoInAsOneUndoStep) {
    const std::string rtf = Folder + "part.rtf", bmp = Folder + "dot.bmp";
    std::ofstream(rtf) << "{\\rtf1 dropped\\par}";
    std::ofstream(bmp, std::ios::binary) << TinyBmp();
    const TOfferedData both({{mime::kUriList, "file://" + rtf + "\r\nfile://" + bmp + "\r\n"}});

    TDoc& doc = Open("ab");
    ASSERT_NE(DropAt(doc, both, PointAt(doc, 0, 1)), platform::kDropNone);
    ASSERT_EQ(doc.ParCount(), 2) << "the document's paragraph, whole";
    EXPECT_EQ(Text(doc, 0), "a dropped");
    EXPECT_EQ(Text(doc, 1).size(), 2u) << "then the picture, one character, before the rest";
    EXPECT_EQ(Text(doc, 1).back(), 'b');
    // A single Ctrl+Z, although two files went in: the whole drop has to be one step.
    Press(doc, 'Z', platform::kShiftByteCtrl);
    ASSERT_EQ(doc.ParCount(), 1);
    EXPECT_EQ(Text(doc, 0), "ab") << "one undo takes both out";

    // With Ctrl each file becomes a link to it, a space between them.
    TDoc& links = Open("");
    ASSERT_NE(DropAt(links, both, PointAt(links, 0, 0), platform::TMouseMessage::kControl), platform::kDropNone);
    EXPECT_EQ(Text(links, 0), rtf + " " + bmp);
    // Each link is a field of its own; the text alone would not tell links from plain paths.
    EXPECT_EQ(links.FieldsByStart().size(), 2u);
    Press(links, 'Z', platform::kShiftByteCtrl);
    EXPECT_EQ(Text(links, 0), "");
}

TEST_F(DocDragDropTest, TextDraggedToAnotherWindowMovesAsOneLinkedStepInEach) {
    TDoc& source = Open("Hello world");
    TDoc& target = Open("abc");
    // Selects six characters, "Hello" and the blank after it, so the source is left with "world"
    // and no leading blank.
    source.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    const TOfferedData data(ClipboardManager().RenderSelection(source));
    // Tells the drop which document the text comes from, so that both halves of the move can be
    // joined.
    DragState() = {&source, nullptr};
    EXPECT_EQ(DropAt(target, data, PointAt(target, 0, 3)), platform::kDropMove);
    // The source's half of the move: the target has inserted the text, and on a result of move the
    // source now deletes its selection. It has to follow the drop.
    Form(source).FinishDragOut(platform::kDropMove);
    EXPECT_EQ(Text(target, 0), "abc Hello");
    EXPECT_EQ(Text(source, 0), "world");
    const TOperation* removed = Last(source);
    const TOperation* inserted = Last(target);
    ASSERT_NE(removed, nullptr);
    ASSERT_NE(inserted, nullptr);
    // Each step points at the other, so the move can be recognised as one from either document.
    EXPECT_EQ(removed->LinkedOperation, inserted);
    EXPECT_EQ(inserted->LinkedOperation, removed);
    EXPECT_EQ(removed->NameIndex, 21);
    EXPECT_EQ(inserted->NameIndex, 21);
    EXPECT_EQ(DragState().Source, nullptr);
}

TEST_F(DocDragDropTest, ADropBackOnTheSourceWindowMovesThereAndReportsNothing) {
    TDoc& doc = Open("Hello big world");
    doc.SetSelection(0, 0, TDoc::kSelReplace, 6, 0);
    const TOfferedData data(ClipboardManager().RenderSelection(doc));
    TDocForm& form = Form(doc);
    // Set by hand to stand for a drag out of this window that is still running.
    form.Set(TDocForm::OleDragOut, true);
    // "Hello big world" has 15 characters, so this is the end of the text.
    const platform::TPoint at = PointAt(doc, 0, 15);
    Send(doc, TDragMessage::Enter, data, at, 0, true);
    Send(doc, TDragMessage::Move, data, at, 0, true);
    // The drop handler does the whole move itself. Reporting a move would make the source delete
    // its selection a second time.
    EXPECT_EQ(Send(doc, TDragMessage::Drop, data, at, 0, true), platform::kDropNone)
        << "the source must delete nothing";
    form.Set(TDocForm::OleDragOut, false);
    EXPECT_EQ(Text(doc, 0), "big world Hello");
}

} // namespace
