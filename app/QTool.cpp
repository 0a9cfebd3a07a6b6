// Developer driver for whole-document work: one verb per task.
#include "document/DocScript.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "foundation/CharTables.h"
#include "foundation/CodePages.h"
#include "foundation/CommandLine.h"
#include "foundation/LanguageTags.h"
#include "foundation/Resources.h"
#include "foundation/SharedServices.h"
#include "foundation/TextUtils.h"
#include "platform/Application.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: qtool VERB ARGS...\n"
                 "verbs:\n"
                 "  cmdline ARGS...   parse ARGS as the program's command line\n"
                 "  resource TYPE NAME  print a built-in text resource, or dump a binary one as hex\n"
                 "  idtext TABLE ID   print the text of ID in the id-indexed table TABLE\n"
                 "                    (NAME when the type is the same, else TYPE/NAME)\n"
                 "  dump SCRIPT       build a document from a document script and print its model\n"
                 "  layout SCRIPT [--width TWIPS]  break the script's paragraphs into lines and print them\n"
                 "  paginate SCRIPT [--width TWIPS]  paginate the script's document and print its pages\n");
    return 2;
}

// Prints what the program would take from its command line: the file mode,
// the switches string (it begins with a blank when not empty) and each file.
int RunCmdline(int argc, char** argv) {
    std::vector<std::string> args{"quillane"};
    args.insert(args.end(), argv, argv + argc);
    ParseCommandLine(args);
    std::printf("mode: %d\n", CommandLineFileMode);
    std::printf("switches:%s\n", CommandLineSwitches.c_str());
    for (const std::string& file : CommandLineFiles)
        std::printf("file: %s\n", file.c_str());
    return 0;
}
// Text is what a terminal shows as it stands: no control bytes but tab and
// line ends.
bool LooksLikeText(const TResourceBlock& block) {
    for (uint32_t i = 0; i < block.Size; ++i) {
        uint8_t b = block.Data[i];
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n')
            return false;
    }
    return true;
}

void DumpHex(const TResourceBlock& block) {
    for (uint32_t row = 0; row < block.Size; row += 16) {
        std::printf("%08x ", row);
        std::string chars;
        for (uint32_t i = row; i < row + 16; ++i) {
            if (i < block.Size) {
                uint8_t b = block.Data[i];
                std::printf(" %02x", b);
                chars += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
            } else {
                std::printf("   ");
            }
        }
        std::printf("  %s\n", chars.c_str());
    }
}

int RunResource(int argc, char** argv) {
    if (argc != 2)
        return Usage();
    TResourceBlock block = LoadResourceData(argv[1], argv[0]);
    if (!block.Data) {
        std::fprintf(stderr, "qtool: no resource %s of type %s\n", argv[1], argv[0]);
        return 1;
    }
    if (LooksLikeText(block))
        std::fwrite(block.Data, 1, block.Size, stdout);
    else
        DumpHex(block);
    return 0;
}

int RunIdText(int argc, char** argv) {
    if (argc != 2)
        return Usage();
    std::string table = argv[0];
    size_t slash = table.find('/');
    std::string type = slash == std::string::npos ? table : table.substr(0, slash);
    std::string name = slash == std::string::npos ? table : table.substr(slash + 1);
    TResourceBlock block = LoadResourceData(name, type);
    if (!block.Data) {
        std::fprintf(stderr, "qtool: no resource %s of type %s\n", name.c_str(), type.c_str());
        return 1;
    }
    errno = 0;
    char* end = nullptr;
    long id = std::strtol(argv[1], &end, 10);
    if (errno != 0 || end == argv[1] || *end != 0 || id < INT32_MIN || id > INT32_MAX) {
        std::fprintf(stderr, "qtool: %s is not a 32-bit id\n", argv[1]);
        return 2;
    }
    std::string text = LookupIdText(block, static_cast<int32_t>(id));
    if (text.empty())
        return 1;
    // The tables hold code page 1252; the terminal wants UTF-8.
    std::printf("%s\n", WideToUtf8(AnsiToWide(text, 1252)).c_str());
    return 0;
}
// Documents need the shared services, and the fonts need an application.
int RunDump(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 1)
        return Usage();
    std::ifstream file(argv[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qtool: cannot read %s\n", argv[0]);
        return 1;
    }
    std::ostringstream script;
    script << file.rdbuf();
    // The application may take its own switches out of the argument list.
    const std::string name = argv[0];

    platform::StartApplication(appArgc, appArgv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    int result = 0;
    {
        TDoc doc(THeadless::Yes);
        try {
            BuildDocumentFromScript(script.str(), doc);
            DumpDocument(doc, std::cout);
        } catch (const EScriptError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), static_cast<int>(e.Line), e.what());
            result = 1;
        }
    }
    FreeSharedServices();
    platform::StopApplication();
    return result;
}
// Lines of every paragraph: where each starts, how many characters it holds,
// its width in layout units (eighths of a pixel at 96 dpi), its height and
// ascent in pixels. The width is the text width of the paragraph's section
// unless --width gives one.
int RunLayout(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 1 && argc != 3)
        return Usage();
    int32_t width = -1;
    if (argc == 3) {
        if (std::string(argv[1]) != "--width")
            return Usage();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[2], &end, 10);
        if (errno != 0 || end == argv[2] || *end != 0 || value < 1 || value > 31680) {
            std::fprintf(stderr, "qtool: the width must be 1 to 31680 twips\n");
            return 2;
        }
        width = static_cast<int32_t>(value);
    }
    std::ifstream file(argv[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qtool: cannot read %s\n", argv[0]);
        return 1;
    }
    std::ostringstream script;
    script << file.rdbuf();
    const std::string name = argv[0];

    platform::StartApplication(appArgc, appArgv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    int result = 0;
    {
        TDoc doc(THeadless::Yes);
        try {
            BuildDocumentFromScript(script.str(), doc);
            doc.RebuildSectionRanges();
            for (int32_t i = 0; i < doc.ParCount(); ++i) {
                TPar& par = doc.Par(i);
                int32_t parWidth = width;
                if (parWidth < 0) {
                    const TPageParams& p = doc.FirstSectionOfSequence(i).PageParams;
                    parWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
                }
                par.RebuildLines(true, parWidth);
                std::printf("paragraph %d lines=%d\n", static_cast<int>(i), static_cast<int>(par.LineCount()));
                for (const auto& line : par.Lines) {
                    const int32_t lineWidth = line->Positions.empty() ? 0 : line->Positions.back() - line->Positions.front();
                    std::printf("  line %d start=%d length=%d width=%d height=%d ascent=%d\n",
                                static_cast<int>(line->LineIndex), static_cast<int>(line->FirstChar),
                                static_cast<int>(line->CharCount), static_cast<int>(lineWidth),
                                static_cast<int>(line->Height), static_cast<int>(line->Ascent));
                }
            }
        } catch (const EScriptError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), static_cast<int>(e.Line), e.what());
            result = 1;
        }
    }
    FreeSharedServices();
    platform::StopApplication();
    return result;
}
// Pages of the whole document in print layout: per page its lines by story
// (main text, footnotes, endnotes) with paragraph, line index, y and height
// in pixels and column (-1 outside columns), then the time the pagination took. --width gives every section
// that text width (the page grows or shrinks around its margins).
int RunPaginate(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 1 && argc != 3)
        return Usage();
    int32_t width = -1;
    if (argc == 3) {
        if (std::string(argv[1]) != "--width")
            return Usage();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[2], &end, 10);
        if (errno != 0 || end == argv[2] || *end != 0 || value < 1 || value > 31680) {
            std::fprintf(stderr, "qtool: the width must be 1 to 31680 twips\n");
            return 2;
        }
        width = static_cast<int32_t>(value);
    }
    std::ifstream file(argv[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qtool: cannot read %s\n", argv[0]);
        return 1;
    }
    std::ostringstream script;
    script << file.rdbuf();
    const std::string name = argv[0];

    platform::StartApplication(appArgc, appArgv, platform::TDisplay::Offscreen);
    BuildCharTables(UserDefaultLangId());
    StartSharedServices();
    int result = 0;
    {
        TDoc doc(THeadless::Yes);
        try {
            BuildDocumentFromScript(script.str(), doc);
            doc.RebuildSectionRanges();
            if (width > 0)
                for (TSection* section : doc.SectionRanges()) {
                    TPageParams& p = section->PageParams;
                    p.PageWidth = std::min<int32_t>(31680, width + p.LeftMargin + p.RightMargin);
                }
            doc.ClearPages();
            const auto started = std::chrono::steady_clock::now();
            doc.Paginate(0, 0x7FFFFFFF, 0);
            const auto took = std::chrono::steady_clock::now() - started;
            const char* stories[3] = {"main", "footnotes", "endnotes"};
            for (const auto& page : doc.Pages) {
                const std::vector<TLine*>* lists[3] = {&page->MainLines, &page->FootnoteLines, &page->EndnoteLines};
                std::printf("page %d lines=%d body=%d\n", static_cast<int>(page->PageIndex),
                            static_cast<int>(page->Lines.size()), static_cast<int>(page->BodyHeight));
                for (int k = 0; k < 3; ++k) {
                    if (lists[k]->empty())
                        continue;
                    std::printf("  %s\n", stories[k]);
                    for (const TLine* line : *lists[k])
                        std::printf("    paragraph %d line %d y=%d height=%d column=%d\n",
                                    static_cast<int>(line->Par ? line->Par->Index : -1),
                                    static_cast<int>(line->LineIndex), static_cast<int>(line->Y),
                                    static_cast<int>(line->Height), static_cast<int>(line->Column));
                }
            }
            std::printf("pages=%d complete=%d time=%.3f ms\n", static_cast<int>(doc.PageCount()),
                        doc.Flag(kFlagPaginationComplete) ? 1 : 0,
                        std::chrono::duration<double, std::milli>(took).count());
        } catch (const EScriptError& e) {
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), static_cast<int>(e.Line), e.what());
            result = 1;
        }
    }
    FreeSharedServices();
    platform::StopApplication();
    return result;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string verb = argv[1];
    if (verb == "cmdline")
        return RunCmdline(argc - 2, argv + 2);
    if (verb == "resource")
        return RunResource(argc - 2, argv + 2);
    if (verb == "idtext")
        return RunIdText(argc - 2, argv + 2);
    if (verb == "dump")
        return RunDump(argc - 2, argv + 2, argc, argv);
    if (verb == "layout")
        return RunLayout(argc - 2, argv + 2, argc, argv);
    if (verb == "paginate")
        return RunPaginate(argc - 2, argv + 2, argc, argv);
    return Usage();
}
