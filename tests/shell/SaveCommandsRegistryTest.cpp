/*
 * Drives SaveCopyAs through scripted dialogs, with no user present, and checks which target names
 * it turns down while two documents are open. The fixture makes a temporary folder, answers
 * message boxes with OK and feeds the file dialog from a queue of names. The test fills that queue
 * after opening its documents, then judges the outcome by the messages shown and the files on
 * disk.
 */
#include "document/Document.h"
#include "files/SaveCommands.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"
#include "shell/DocDispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The save commands against the registry the shell's start-up made: another
// open document is found by its exact canonical name, as the registry keeps
// it, so a name that differs only in case is another file.
class SaveCommandsRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qul-saveas-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = std::string(pattern) + "/";
        // The folder must exist for "sub/../b.rtf" to resolve on disk.
        fs::create_directories(Folder + "sub");
        ClearShownMessages();
        SetMessageDialog([](const TShownMessage&) { return TMessageAnswer(kResultOK); });
        SetFileDialogScript([this](const TFileDialogRequest& request) {
            TFileDialogAnswer answer;
            // With the queue used up, the answer goes back as constructed, with no file chosen.
            if (Names.empty())
                return answer;
            answer.Ok = true;
            answer.Files = {Names.front()};
            answer.FilterIndex = request.FilterIndex;
            Names.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        // The script captures this fixture, so it must be dropped before the fixture is destroyed.
        SetFileDialogScript(nullptr);
        SetMessageDialog(nullptr);
        // The dispatcher outlives the test, so documents left open would still be registered in
        // the next one.
        while (GetDocDispatcher()->Count() > 0)
            GetDocDispatcher()->CloseDocument(*GetDocDispatcher()->Documents().back(), true);
        fs::remove_all(Folder);
    }
    std::string WriteRtf(const std::string& name) {
        std::ofstream(Folder + name, std::ios::binary) << "{\\rtf1\\ansi " << name << "\\par}";
        return Folder + name;
    }

    std::string Folder;
    std::deque<std::string> Names;
};

TEST_F(SaveCommandsRegistryTest, AnotherOpenDocumentsNameIsRefusedByItsExactPath) {
    const std::string a = WriteRtf("a.rtf");
    const std::string b = WriteRtf("b.rtf");
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(a, 7, kOpenFromUser));
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(b, 7, kOpenFromUser));
    TDoc& first = *GetDocDispatcher()->Documents().front();
    ASSERT_EQ(first.FileName, a);
    // One call consumes all three names: b and its "sub/.." spelling each bring a message and
    // another prompt, then B.rtf is accepted, hence two messages.
    Names = {b, Folder + "sub/../b.rtf", Folder + "B.rtf"};
    EXPECT_EQ(SaveCopyAs(first), kSaveDone);
    ASSERT_EQ(ShownMessages().size(), 2u);
    for (const TShownMessage& m : ShownMessages())
        EXPECT_NE(m.Text.find("(\"" + b + "\") is already open"), std::string::npos) << m.Text;
    EXPECT_TRUE(fs::exists(Folder + "B.rtf"));
    std::ifstream in(b);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kept, "{\\rtf1\\ansi b.rtf\\par}") << "the open document's file is untouched";
}

} // namespace
