// Pictures named by web addresses, in a file opened and in HTML pasted, with
// the setting as a fresh installation has it: nothing leaves the machine
// until the user allows downloads.
#include "DocWindowTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/PictureSupport.h"

#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "document/DocObjects.h"
#include "foundation/settings/Options.h"
#include "foundation/settings/SettingsStorage.h"
#include "platform/Clipboard.h"
#include "shell/ClipboardManager.h"

#include <fstream>
#include <map>
#include <string>

namespace {

bool DownloadsByDefault() {
    TSettingsStorage empty;
    TOptions fresh;
    LoadOptionsSection(empty, fresh, kLoadSaveSection);
    return fresh.LoadSave.DnldImgsFromWeb;
}

class WebPicturesTest : public DocWindowTest {
protected:
    int32_t Pictures(TDoc& doc) {
        int32_t n = 0;
        for (TObjectHandle h = 1; h < doc.Objects.End(); ++h)
            if (const TDocObject* o = doc.Objects.Get(h); o && o->Picture)
                ++n;
        return n;
    }
    TDoc& OpenFile(const std::string& name, const std::string& bytes) {
        const std::string path = Folder + name;
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_TRUE(Registry().OpenDocument(path, kFormatDetect, kOpenFromUser));
        platform::ProcessPendingEvents();
        return *Registry().ActiveDocument();
    }
};

TEST_F(WebPicturesTest, NothingIsFetchedUnlessTheUserAllowsIt) {
    const std::vector<uint8_t> png = PngBytes(40, 10, 99);
    const std::vector<uint8_t> bitmap = PngBytes(3, 2);
    TLocalHttpServer server(
        [&](const THttpTestRequest&) { return THttpTestResponse{200, {}, std::string(png.begin(), png.end())}; });
    Options().LoadSave.DnldImgsFromWeb = DownloadsByDefault();
    EXPECT_FALSE(Options().LoadSave.DnldImgsFromWeb) << "off in a fresh installation";
    const std::string rtf = "{\\rtf1 A{\\field{\\*\\fldinst INCLUDEPICTURE \"" + server.Url("/a.png") +
                            "\"}{\\fldrslt }}\\par}";

    OpenFile("linked.rtf", rtf);
    platform::SetClipboardItems({{mime::kHtmlFormat, "Version:0.9\r\nSourceURL:" + server.Url("/page.htm") +
                                                         "\r\n<img src=\"a.png\">"},
                                 {mime::kPng, std::string(bitmap.begin(), bitmap.end())}});
    TDoc& pasted = Open("ab");
    CommandManager().ExecuteCommand(kCmdPaste);
    EXPECT_EQ(Pictures(pasted), 1) << "the clipboard's own bitmap";
    EXPECT_TRUE(server.Requests().empty()) << "neither opening nor pasting asked the server";

    // The same file fetches its picture once the user allows it, so the
    // silence above is the setting's and not a server out of reach.
    Options().LoadSave.DnldImgsFromWeb = true;
    OpenFile("linked2.rtf", rtf);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].Path, "/a.png");
}

// With downloads allowed, each address of a document is asked once: a
// picture named twice, one the server does not have and one behind a
// redirect each cost one request (and the redirect its target's).
TEST_F(WebPicturesTest, EachAddressIsRequestedOncePerDocument) {
    const std::vector<uint8_t> png = PngBytes(40, 10, 99);
    TLocalHttpServer server([&](const THttpTestRequest& r) {
        if (r.Path == "/gone.png")
            return THttpTestResponse{404, {}, ""};
        if (r.Path == "/moved.png")
            return THttpTestResponse{302, {{"Location", "/b.png"}}, ""};
        return THttpTestResponse{200, {}, std::string(png.begin(), png.end())};
    });
    Options().LoadSave.DnldImgsFromWeb = true;
    std::string rtf = "{\\rtf1 A";
    for (const char* path : {"/a.png", "/gone.png", "/a.png", "/moved.png"})
        rtf += "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + server.Url(path) + "\"}{\\fldrslt }}";
    rtf += "\\par}";
    TDoc& doc = OpenFile("twice.rtf", rtf);
    EXPECT_GE(Pictures(doc), 3) << "each address the server had gave its picture";
    std::map<std::string, int> asked;
    for (const THttpTestRequest& r : server.Requests())
        ++asked[r.Path];
    EXPECT_EQ(asked, (std::map<std::string, int>{{"/a.png", 1}, {"/gone.png", 1}, {"/moved.png", 1}, {"/b.png", 1}}));
}

} // namespace
