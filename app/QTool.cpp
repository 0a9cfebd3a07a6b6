// Developer driver for whole-document work: one verb per task.
#include "commands/CommandIds.h"
#include "commands/CommandManager.h"
#include "commands/CommandShellServices.h"
#include "commands/CommandsStartup.h"
#include "commands/HotKeys.h"
#include "dialogs/DialogsStartup.h"
#include "dialogs/printing/PrintDialog.h"
#include "dialogs/printing/PrintJob.h"
#include "document/DocScript.h"
#include "document/DocView.h"
#include "document/Document.h"
#include "document/Layout.h"
#include "document/Page.h"
#include "document/PaperSizes.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/DocumentFiles.h"
#include "files/EncryptedDocument.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/FilesStartup.h"
#include "files/OpenDriver.h"
#include "files/PasswordDialogs.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/FormatsStartup.h"
#include "formats/HTMLWriter.h"
#include "formats/ebook/Ebook.h"
#include "foundation/base/HeapPrefault.h"
#include "foundation/dialogs/About.h"
#include "foundation/dialogs/ExtDialogs.h"
#include "foundation/drawing/Colors.h"
#include "foundation/pictures/Png.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/sound/SoundSettingsFrm.h"
#include "foundation/system/CommandLine.h"
#include "foundation/system/Files.h"
#include "foundation/system/Resources.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/LanguageTags.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/KeyRouting.h"
#include "foundation/ui/MessageBoxes.h"
#include "language/HyphManager.h"
#include "language/HyphPatterns.h"
#include "language/LanguageStartup.h"
#include "language/SpellcheckManager.h"
#include "platform/Application.h"
#include "platform/AtomicFile.h"
#include "platform/Caret.h"
#include "platform/Controls.h"
#include "platform/DocViewWindow.h"
#include "platform/Environment.h"
#include "platform/Forms.h"
#include "platform/Image.h"
#include "platform/PdfDevice.h"
#include "platform/Printing.h"
#include "platform/Screen.h"
#include "shell/DocDispatcher.h"
#include "shell/DocForm.h"
#include "shell/MainForm.h"
#include "shell/Program.h"
#include "shell/ShellStartup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
// Runs one task on a document, a resource or a command from the command line: main matches the
// verb and hands the rest of the arguments to its Run function, whose return value becomes the
// exit code. As a rule 0 means done, 1 that the work failed and 2 that the arguments were
// unusable. The verbs that need the program's services hold a TToolSession, declared before the
// document so that the document is destroyed first. WithScriptDocument wraps session, document and
// opening for most document verbs and calls their work as a lambda. A password from standard input
// travels through g_password: main has it read before the session starts, and the session's
// constructor scrambles it.
int Usage() {
    std::fprintf(stderr,
                 "usage: qtool VERB ARGS...\n"
                 "verbs:\n"
                 "  cmdline ARGS...   parse ARGS as the program's command line\n"
                 "  resource TYPE NAME  print a built-in text resource, or dump a binary one as hex\n"
                 "  idtext TABLE ID   print the text of ID in the id-indexed table TABLE\n"
                 "                    (NAME when the type is the same, else TYPE/NAME)\n"
                 "  dump FILE         build a document from a document script (*.qds), or open any\n"
                 "                    other document file, and print its model; the verbs below\n"
                 "                    that take a SCRIPT take such a file too\n"
                 "  layout SCRIPT [--width TWIPS]  break the script's paragraphs into lines and print them\n"
                 "  paginate SCRIPT [--width TWIPS]  paginate the script's document and print its pages\n"
                 "  convert IN OUT [--utf16]  open IN (its format detected) and save it as OUT in the\n"
                 "                    format of OUT's extension (.epub exports an eBook); --utf16 writes\n"
                 "                    a .txt OUT as UTF-16 (little-endian, no byte-order mark) instead of\n"
                 "                    each font's code page; a .htm or .html OUT is a web page with its\n"
                 "                    pictures beside it\n"
                 "  view SCRIPT [--quit-after-ms MS]  show the script's document in a window: arrows move\n"
                 "                    the caret, Shift+arrows select, Ctrl+1..5 choose the zoom kind\n"
                 "  command ID [SCRIPT]  print a command's caption, hint with hot key and category, check\n"
                 "                    and enabled state, with SCRIPT's document (caret at its start)\n"
                 "                    as the active one\n"
                 "  keys [--quit-after-ms MS]  show an edit whose keys go to the hot-key manager and\n"
                 "                    name each command, value and Alt+numeric-pad code they run\n"
                 "  render SCRIPT [--page N] [--zoom PERCENT] --out FILE.png|FILE.pdf\n"
                 "                    lay out, paginate and draw one page into a picture or a PDF page\n"
                 "  printers          list the printers the print dialog offers, the default first\n"
                 "  print FILE --pdf OUT.pdf|--printer NAME [--per-sheet 1|2|4|6|8|16] [--paper ROW] [--pages RANGES]\n"
                 "        [--odd|--even] [--reverse] [--copies N] [--no-collate] [--two-sided FEED]\n"
                 "        [--duplex] [--booklet 4..64|max]  print the document with the print job on the\n"
                 "                    file printer (or the system's printer NAME): FEED 0-3 is the feed code of manual two-sided printing\n"
                 "                    (its prompts are answered OK), --duplex a printer that prints both\n"
                 "                    sides, --booklet two-sided booklets; the margin question gets Yes\n"
                 "  dialog open|save|sounds|about [FOLDER]  show one of the program's dialogs; the open\n"
                 "                    and save dialogs start in FOLDER and print the chosen file\n"
                 "  saveas FILE OUT   open FILE in the main window and run Save As on it with the\n"
                 "                    program's dialog, which proposes OUT; prints the name saved under\n"
                 "  spell LANG WORD... check each word with the spell checker of LANG (a tag such as\n"
                 "                    de-DE, or a language id) and print its suggestions\n"
                 "  hyphenate LANG WORD...  print each word with its hyphenation points in the\n"
                 "                    data of LANG, and where they came from\n"
                 "option of dump, layout, paginate, render, convert and print:\n"
                 "  --password-stdin  read the password of an encrypted document (*.cod) as one line\n"
                 "                    from standard input; convert to a .cod OUT saves under it\n"
                 "                    (at least 8 characters)\n");
    return 2;
}

// The password given with --password-stdin: read before any document is
// opened, in the bytes the password dialogs keep, and scrambled as soon as
// the session can; it never appears on the command line.
struct TToolPassword {
    // True once --password-stdin was taken, even when the line turned out unusable.
    // InstallToolPassword and RunConvert test this and not the text, because Clear is wiped when
    // the session starts.
    bool Given = false;
    // Holds the password from ReadToolPassword until the first session's constructor runs
    // InstallToolPassword. Code that has to look at the plain text, such as the length rule in
    // RunConvert, must therefore run before a TToolSession is made.
    std::string Clear;
    // Filled by InstallToolPassword and read through Reveal() from then on, both when an encrypted
    // file asks for its password and when RunConvert gives the document a password to save under.
    TSecretText Scrambled;
};
TToolPassword g_password;

// Removes every FLAG from the verb's arguments; true when there was one.
bool TakeFlag(int& argc, char** argv, const char* flag) {
    bool found = false;
    // Slots 0 and 1 hold the program name and the verb, so the packing starts behind them. The
    // arguments that stay move down over the removed ones: "qtool dump --password-stdin a.cod" has
    // argc 4 and becomes "qtool dump a.cod" with argc 3.
    int kept = 2;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == flag)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    // The caller's argc shrinks too, so the verbs, which count their arguments strictly, never see
    // the flag.
    argc = kept;
    return found;
}

// One line of standard input without its line end; a terminal does not
// echo it. False when the input ends before a line starts.
bool ReadSecretLine(std::string& line) {
    termios saved{};
    // Both conditions must hold: a pipe or file has no echo to switch off, and without the saved
    // settings there would be nothing to restore afterwards.
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        // Only the echo bit is cleared. Line editing stays on, so the user can still correct the
        // password with backspace before pressing Enter.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // The prompt goes to standard error, which keeps it out of whatever the verb prints on
        // standard output.
        std::fprintf(stderr, "password: ");
    }
    // Tells an empty line from no input at all: a lone "\n" sets it and gives an empty password,
    // which ReadToolPassword reports as blank, while an immediate end of input leaves it false.
    bool any = false;
    char c = 0;
    ssize_t n = 0;
    // One byte is read at a time, so nothing behind the line end is taken from standard input and
    // the password does not pass through a stdio buffer. The end of input also ends the line, so
    // "secret" without a line end is accepted.
    while ((n = ::read(STDIN_FILENO, &c, 1)) != 0) {
        if (n < 0) {
            // A signal that interrupts the read is no error, so the read is tried again; any other
            // failure ends the line with what has arrived.
            if (errno == EINTR)
                continue;
            break;
        }
        any = true;
        if (c == '\n')
            break;
        line.push_back(c);
    }
    // A line written with "\r\n" leaves its "\r" in the text, since the loop stops at the "\n". It
    // would otherwise count as the last character of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The terminal keeps its settings beyond the life of the process, so the echo has to come back
    // on here. The line feed is printed because the user's own Enter was not echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    return any;
}

// Reads the password of --password-stdin; 0, or the exit code after saying
// what is wrong with it.
int ReadToolPassword() {
    std::string utf8;
    const bool read = ReadSecretLine(utf8);
    std::u16string typed = Utf8ToWide(utf8);
    // The intermediate copies are dealt with before any of the checks below, so the early returns
    // cannot leave with the UTF-8 or the UTF-16 text still in place.
    WipeString(utf8);
    g_password.Clear = TypedPasswordBytes(typed);
    std::fill(typed.begin(), typed.end(), u'\0');
    g_password.Given = true;
    if (!read) {
        std::fprintf(stderr, "qtool: --password-stdin: standard input holds no line\n");
        return 2;
    }
    if (g_password.Clear.empty()) {
        std::fprintf(stderr, "qtool: --password-stdin: the password is blank\n");
        return 2;
    }
    // The limit applies to the converted bytes in Clear, not to the UTF-8 that was typed, whose
    // byte count can be larger for accented letters.
    if (g_password.Clear.size() > kMaxPasswordLength) {
        std::fprintf(stderr, "qtool: --password-stdin: the password is longer than %zu characters\n",
                     kMaxPasswordLength);
        return 2;
    }
    return 0;
}

// An encrypted document gets the password of --password-stdin, once: a
// wrong one is not tried again. Without it there is nobody to ask.
void InstallToolPassword() {
    if (g_password.Given) {
        ScramblePassword(g_password.Clear, g_password.Scrambled);
        WipeString(g_password.Clear);
    }
    // This is installed even without a password, so that an encrypted file gets an explanation
    // instead of a dialog. "used" lives inside the stored function: the first question gets the
    // password, and a second one, which comes after it was refused, gets false and ends the
    // asking.
    EncryptedOpenServices().AskPasswordForOpening = [used = false](TSecretText& scrambled) mutable {
        if (!g_password.Given) {
            std::fprintf(stderr, "qtool: the document is encrypted: give its password on standard input with "
                                 "--password-stdin\n");
            return false;
        }
        if (used)
            return false;
        used = true;
        scrambled.Assign(g_password.Scrambled.Reveal());
        return true;
    };
}

// A whole number option value within a range.
bool ParseBounded(const char* text, long low, long high, int32_t& value) {
    // strtol reports trouble in three ways and all are checked: errno for a number too large for a
    // long, end == text when no digit was found, and a character left at end for input such as
    // "12x". The caller's value changes only on success, so a default set beforehand survives a
    // refusal. The limits must fit an int32_t, as the result is narrowed to one.
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v < low || v > high)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Compares without regard to ASCII case, but lowers only the end of text, so tail has to be given
// in lower case: "A.PDF" matches ".pdf", while nothing matches ".PDF". The length test comes first
// because the subtraction below is unsigned and would wrap around for a text shorter than the
// tail.
bool EndsWith(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size())
        return false;
    std::string end = text.substr(text.size() - tail.size());
    for (char& c : end)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == tail;
}


// Everything a verb that works on a document needs: the application (the
// fonts need one), the character tables and the shared services, freed again
// when the verb ends.
class TToolSession {
public:
    TToolSession(int& appArgc, char** appArgv, platform::TDisplay display) {
        // The application comes first because the fonts need it, and the shared services come
        // before the document engine and the installers that follow. The destructor takes things
        // down roughly the other way round. A new service belongs in both places, at matching
        // depth.
        platform::StartApplication(appArgc, appArgv, display);
        BuildCharTables(UserDefaultLangId());
        StartSharedServices();
        StartDocumentEngine();
        InstallEditing();
        InstallFileFormats();
        InstallFormats();
        InstallLanguage();
        InstallCommands();
        InstallDialogs();
        InstallShell();
        // This comes after InstallFileFormats, and the destructor undoes it with
        // ResetEncryptedOpenServices, which drops the stored question along with its "used" state.
        InstallToolPassword();
    }
    ~TToolSession() {
        FreeShell();
        FreeDialogs();
        FreeCommands();
        ResetEncryptedOpenServices();
        FreeSpellcheckModule();
        FreeHyphManager();
        FreeDocumentEngine();
        FreeSharedServices();
        // The application goes last, after everything that was started on top of it. A document or
        // form declared after the session is already gone by then, as locals are destroyed in
        // reverse order.
        platform::StopApplication();
    }
    TToolSession(const TToolSession&) = delete;
    TToolSession& operator=(const TToolSession&) = delete;
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro of its own, Clang through __has_feature.
#define QUL_TOOL_FREES_DOCUMENTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested and not joined with && because a preprocessor without __has_feature could not
// parse the combined line, even where the first half is false.
#define QUL_TOOL_FREES_DOCUMENTS 1
#endif
#endif

// The paragraphs of a document that the tool is done with stay until the
// process ends: freeing a long document's tens of thousands of them one by
// one takes about as long as writing its text. The rest of the document is
// freed, and the session shut down, as ever. The sanitizer build frees the
// paragraphs too, so that its leak check still covers the whole document.
void LeaveParagraphsToExit(TDoc& doc) {
#ifndef QUL_TOOL_FREES_DOCUMENTS
    // Never deleted: the process's end takes it back.
    static auto* kept = new std::vector<std::vector<std::unique_ptr<TPar>>>;
    // Moving the vector hands over the whole list at once, without touching the single paragraphs.
    // The clear() that follows makes sure the document holds an empty list, as a moved-from vector
    // has no guaranteed content. After this call the document has no text to work with, so it must
    // be the last use before the document is destroyed.
    kept->push_back(std::move(doc.Paragraphs));
    doc.Paragraphs.clear();
#else
    (void)doc;
#endif
}

// Reads the whole file in binary mode, so that line ends arrive as they are in the file. An empty
// file counts as read and gives an empty script; only a file that cannot be opened gives the
// message and false.
bool ReadScript(const char* path, std::string& script) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "qtool: cannot read %s\n", path);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    script = text.str();
    return true;
}

// Prints the usual "file:line: message" form, which editors and build tools can jump to, for
// example "a.qds:12: ...", and returns 1 so that callers can pass it on as the exit code.
int ReportScriptError(const std::string& name, const EScriptError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), static_cast<int>(e.Line), e.what());
    return 1;
}

// A file opened as the program would, its format detected, inside a tool
// session; messages go to stderr and are answered with Cancel or No. Going
// out of scope forgets the document's file and the message hook.
struct TOpenedFile {
    TOpenedFile(TDoc& doc, const std::string& path) : Doc(doc) {
        // The hook is set before the file is opened because opening may already raise messages. It
        // stays in place until the object is destroyed, so messages during the verb's work go to
        // standard error as well and no headless run waits for an answer.
        SetMessageDialog([](const TShownMessage& m) {
            // A message box breaks its lines at "\r"; a terminal needs "\n".
            std::string text = m.Text;
            std::replace(text.begin(), text.end(), '\r', '\n');
            std::fprintf(stderr, "qtool: %s\n", text.c_str());
            return TMessageAnswer(kResultCancel);
        });
        TDocOpeningOptions open;
        open.Source = kSourceFile;
        open.Format = kFormatDetect;
        open.FileName = path;
        // A tool only reads its input: two tools, or a tool and a window,
        // read one file side by side.
        open.ReadingOnly = true;
        {
            // The tool's process ends with its document: its heap may grow
            // ahead of the reader (see THeapPrefault).
            THeapPrefault prefault;
            Opened = OpenDocument(doc, open);
        }
        if (!Opened)
            std::fprintf(stderr, "qtool: cannot open %s\n", path.c_str());
    }
    ~TOpenedFile() {
        // The document must still exist at this point, since Doc is only a reference. Declaring
        // the TOpenedFile after the TDoc, as its users do, ensures that.
        ForgetDocumentFile(Doc);
        SetMessageDialog(nullptr);
    }
    TOpenedFile(const TOpenedFile&) = delete;
    TOpenedFile& operator=(const TOpenedFile&) = delete;

    TDoc& Doc;
    // The constructor does not throw for a file that will not open; it prints the reason and
    // leaves this false. Users have to test it before they touch the document's content.
    bool Opened = false;
};

// Builds the document, headless, inside a tool session and runs the verb's
// work on it: a document script ("*.qds") is built, any other file is opened
// as the program opens it. A file that cannot be read or opened, or a script
// with an error, gives 1.
int WithScriptDocument(const char* path, int& appArgc, char** appArgv, const std::function<int(TDoc&)>& work) {
    // The name alone decides, without a look at the content: "A.QDS" is a script too, and a script
    // under any other extension goes to the format detection.
    const bool script = EndsWith(path, ".qds");
    std::string text;
    // The script is read before the session starts, so a wrong path fails at once, without
    // starting the application and its services.
    if (script && !ReadScript(path, text))
        return 1;
    TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
    TDoc doc(THeadless::Yes);
    if (!script) {
        TOpenedFile file(doc, path);
        // The work runs while "file" is alive, so the message hook and the document's file stay in
        // force until it returns.
        return file.Opened ? work(doc) : 1;
    }
    try {
        // The try block covers the work as well as the building, so a script error thrown from
        // either is reported with the script's name and line.
        BuildDocumentFromScript(text, doc);
        return work(doc);
    } catch (const EScriptError& e) {
        return ReportScriptError(path, e);
    }
}

// "--width TWIPS" as the verbs that lay out take it; -1 when not given.
bool ParseWidthOption(int argc, char** argv, int32_t& width, int& result) {
    // -1 tells the callers to use each section's own width; it cannot collide with a given value,
    // because those start at 1.
    width = -1;
    // The file name is the one argument that must be there, so 1 means no option and 3 means
    // option plus value. Every other count, 0 included, ends in the usage text. "result" is set
    // only together with a false return.
    if (argc == 1)
        return true;
    if (argc != 3 || std::string(argv[1]) != "--width") {
        result = Usage();
        return false;
    }
    // The upper limit is the same one RunPaginate uses to cap the page width.
    if (!ParseBounded(argv[2], 1, 31680, width)) {
        std::fprintf(stderr, "qtool: the width must be 1 to 31680 twips\n");
        result = 2;
        return false;
    }
    return true;
}

// Prints what the program would take from its command line: the file mode,
// the switches string (it begins with a blank when not empty) and each file.
int RunCmdline(int argc, char** argv) {
    // The first entry takes the place of the program name, so the list has the shape that the
    // program's own main builds from argv.
    std::vector<std::string> args{"quillane"};
    args.insert(args.end(), argv, argv + argc);
    // The outcome is left in the globals printed below, not returned. This verb needs neither a
    // session nor an application.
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
        // Bytes from 0x80 up count as text, so a resource in a code page with accented letters is
        // still printed as it stands. An empty block is text too and prints nothing.
        if (b < 0x20 && b != '\t' && b != '\r' && b != '\n')
            return false;
    }
    return true;
}

// Prints 16 bytes a row: the offset, the bytes in hex and then the characters, with a dot for
// whatever is not printable ASCII. A block of 20 bytes gives rows 00000000 and 00000010, the
// second with 4 bytes.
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
                // Three blanks stand for each missing byte, the width of " %02x", so that the
                // characters of a short last row line up with those above. With 4 bytes in the row
                // that is 12 times 3, or 36 blanks.
                std::printf("   ");
            }
        }
        std::printf("  %s\n", chars.c_str());
    }
}

// The verb takes TYPE before NAME, while LoadResourceData wants the name first, hence the swapped
// arguments. A block without data means that there is no such resource and gives 1.
int RunResource(int argc, char** argv) {
    if (argc != 2)
        return Usage();
    TResourceBlock block = LoadResourceData(argv[1], argv[0]);
    if (!block.Data) {
        std::fprintf(stderr, "qtool: no resource %s of type %s\n", argv[1], argv[0]);
        return 1;
    }
    // Text goes out with fwrite and the block's size, as the data need not end in a zero byte and
    // must not be taken for a format string.
    if (LooksLikeText(block))
        std::fwrite(block.Data, 1, block.Size, stdout);
    else
        DumpHex(block);
    return 0;
}

// Splits the table argument at its first slash: "A/B" looks for name B of type A, and plain "A"
// uses A for both. The table is loaded before the id is parsed, so an unknown table is reported
// even if the id is bad too.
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
    // A long can be wider than 32 bits, so the range is tested before the cast, which would
    // otherwise turn an oversized number into some other valid id.
    if (errno != 0 || end == argv[1] || *end != 0 || id < INT32_MIN || id > INT32_MAX) {
        std::fprintf(stderr, "qtool: %s is not a 32-bit id\n", argv[1]);
        return 2;
    }
    std::string text = LookupIdText(block, static_cast<int32_t>(id));
    // An id that has no text ends with 1 and without a message, so a script can test for it by the
    // exit code.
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
    return WithScriptDocument(argv[0], appArgc, appArgv, [&](TDoc& doc) {
        DumpDocument(doc, std::cout);
        return 0;
    });
}
// Lines of every paragraph: where each starts, how many characters it holds,
// its width in layout units (eighths of a pixel at 96 dpi), its height and
// ascent in pixels. The width is the text width of the paragraph's section
// unless --width gives one.
int RunLayout(int argc, char** argv, int& appArgc, char** appArgv) {
    int32_t width = -1;
    int result = 0;
    if (!ParseWidthOption(argc, argv, width, result))
        return result;
    return WithScriptDocument(argv[0], appArgc, appArgv, [&](TDoc& doc) {
        // The section ranges are rebuilt first, as the loop asks for the section of each paragraph
        // to find its width.
        doc.RebuildSectionRanges();
        for (int32_t i = 0; i < doc.ParCount(); ++i) {
            TPar& par = doc.Par(i);
            int32_t parWidth = width;
            if (parWidth < 0) {
                const TPageParams& p = doc.FirstSectionOfSequence(i).PageParams;
                // All three values are twips: a page of 12240 with margins of 1800 on both sides
                // leaves 8640 for the text.
                parWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
            }
            par.RebuildLines(true, parWidth);
            std::printf("paragraph %d lines=%d\n", static_cast<int>(i), static_cast<int>(par.LineCount()));
            for (const auto& line : par.Lines) {
                // The width is the distance between the first and the last character position, so
                // an indent before the first character is not part of it: positions running from
                // 100 to 900 give 800. A line without positions has the width 0.
                const int32_t lineWidth = line->Positions.empty() ? 0 : line->Positions.back() - line->Positions.front();
                std::printf("  line %d start=%d length=%d width=%d height=%d ascent=%d\n",
                            static_cast<int>(line->LineIndex), static_cast<int>(line->FirstChar),
                            static_cast<int>(line->CharCount), static_cast<int>(lineWidth),
                            static_cast<int>(line->Height), static_cast<int>(line->Ascent));
            }
        }
        return 0;
    });
}
// Pages of the whole document in print layout: per page its lines by story
// (main text, footnotes, endnotes) with paragraph, line index, y and height
// in pixels and column (-1 outside columns), then the time the pagination took. --width gives every section
// that text width (the page grows or shrinks around its margins).
int RunPaginate(int argc, char** argv, int& appArgc, char** appArgv) {
    int32_t width = -1;
    int result = 0;
    if (!ParseWidthOption(argc, argv, width, result))
        return result;
    return WithScriptDocument(argv[0], appArgc, appArgv, [&](TDoc& doc) {
        doc.RebuildSectionRanges();
        // The page width is changed and not the margins, so the margins stay as the document has
        // them. The cap at 31680 wins over the wanted text width: 31680 with two margins of 1440
        // would need 34560, and the capped page leaves 28800 for the text.
        if (width > 0)
            for (TSection* section : doc.SectionRanges()) {
                TPageParams& p = section->PageParams;
                p.PageWidth = std::min<int32_t>(31680, width + p.LeftMargin + p.RightMargin);
            }
        // Pages that exist already are dropped so that the measured call has to build them all.
        // The clock runs around Paginate alone; opening the file and printing the result are not
        // in the time.
        doc.ClearPages();
        const auto started = std::chrono::steady_clock::now();
        doc.Paginate(0, 0x7FFFFFFF, 0);
        const auto took = std::chrono::steady_clock::now() - started;
        const char* stories[3] = {"main", "footnotes", "endnotes"};
        for (const auto& page : doc.Pages) {
            // This array and "stories" run in parallel, index k naming and listing the same story,
            // so a story added to one has to be added to the other in the same place. Stories
            // without lines on the page print no heading.
            const std::vector<TLine*>* lists[3] = {&page->MainLines, &page->FootnoteLines, &page->EndnoteLines};
            std::printf("page %d lines=%d body=%d header=%d+%d footer=%d+%d\n", static_cast<int>(page->PageIndex),
                        static_cast<int>(page->Lines.size()), static_cast<int>(page->BodyHeight),
                        static_cast<int>(page->Header), static_cast<int>(page->HeaderExtra),
                        static_cast<int>(page->Footer), static_cast<int>(page->FooterExtra));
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
        return 0;
    });
}


// Shows the script's document until the window is closed, or for the given
// milliseconds (which lets a test open and close it offscreen).
int RunView(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 1 && argc != 3)
        return Usage();
    // -1 means no time limit and is passed on to Run as it is; 0 is a valid time, so it could not
    // serve for that.
    int32_t quitAfter = -1;
    if (argc == 3) {
        if (std::string(argv[1]) != "--quit-after-ms")
            return Usage();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(argv[2], &end, 10);
        if (errno != 0 || end == argv[2] || *end != 0 || value < 0 || value > INT32_MAX) {
            std::fprintf(stderr, "qtool: the time must be 0 to %d milliseconds\n", INT32_MAX);
            return 2;
        }
        quitAfter = static_cast<int32_t>(value);
    }
    std::string script;
    // The script is read before the session starts, so an unreadable file does not bring up an
    // application.
    if (!ReadScript(argv[0], script))
        return 1;
    const std::string name = argv[0];
    int result = 0;
    {
        TToolSession session(appArgc, appArgv, platform::TDisplay::Screen);
        TDocForm* window = nullptr;
        // The hook has to be in place before the document below is made, since that one is not
        // headless and gets its window through here. Ownership goes to whoever asked for the
        // window; "window" only remembers it for this function and stays null if nobody asked.
        DocShellServices().CreateDocWindow = [&window](TDoc& doc) {
            auto made = std::make_unique<TDocForm>(doc, nullptr);
            made->Native().SetTitle("qtool view");
            made->Native().SetFrameGeometry({0, 0, 900, 700});
            window = made.get();
            return made;
        };
        TDoc doc;
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        try {
            BuildDocumentFromScript(script, doc);
            // The section ranges and their pixel sizes are brought up to date first, because
            // arranging the pages in the view and placing the caret work on the document's layout.
            doc.RebuildSectionRanges();
            doc.UpdateSectionPixelMetrics();
            if (window) {
                doc.ArrangePagesInView();
                doc.SetCaretAt(0, 0, 0, 0);
                window->ShowWindow(false);
                result = window->Native().Run(quitAfter);
                // The caret's timer is stopped once the event loop has ended, as the window lives
                // on until the document goes.
                window->Native().SetCaretTimer(0);
            }
        } catch (const EScriptError& e) {
            result = ReportScriptError(name, e);
        }
        SystemCaret().Destroy();
        // The document dies at the end of this block, before the session. From here on whoever
        // asks for the active document during the shutdown gets null and not a pointer to an
        // object being destroyed.
        DocShellServices().ActiveDocument = []() -> TDoc* { return nullptr; };
    }
    // The window hook still refers to the local "window" of the block above, which no longer
    // exists, so the services are put back before anything else could call them.
    ResetDocShellServices();
    return result;
}

// Lays the script out, paginates it and draws one page the way the document
// window shows it (a PNG picture) or the way it prints (a PDF page, drawn as
// on a printer: no selection, marks or guides).
int RunRender(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc < 1)
        return Usage();
    int32_t pageNumber = 1;
    int32_t zoom = 100;
    std::string out;
    // Options come in pairs of name and value, hence the step of 2; a name without a value gives
    // the usage text. If an option is repeated, the last one counts.
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (option == "--page") {
            // This bound only catches nonsense before the document is opened. Whether the page
            // exists is tested after the pagination, when the page count is known.
            if (!ParseBounded(argv[i + 1], 1, 1000000, pageNumber)) {
                std::fprintf(stderr, "qtool: the page must be a number from 1\n");
                return 2;
            }
        } else if (option == "--zoom") {
            if (!ParseBounded(argv[i + 1], kMinZoom, kMaxZoom, zoom)) {
                std::fprintf(stderr, "qtool: the zoom must be %d to %d percent\n", kMinZoom, kMaxZoom);
                return 2;
            }
        } else if (option == "--out") {
            out = argv[i + 1];
        } else {
            return Usage();
        }
    }
    const bool pdf = EndsWith(out, ".pdf");
    // An output name is required, and its extension is the only thing that chooses between picture
    // and PDF. Checking it here saves laying out a document that could not be written.
    if (out.empty() || (!pdf && !EndsWith(out, ".png"))) {
        std::fprintf(stderr, "qtool: --out must name a .png or a .pdf file\n");
        return 2;
    }
    return WithScriptDocument(argv[0], appArgc, appArgv, [&](TDoc& doc) {
        // No user settings are read here: the page shows the built-in colours.
        if (ColorManager())
            ColorManager()->UseDefaultPalette();
        int result = 0;
        doc.RebuildSectionRanges();
        doc.UpdateSectionPixelMetrics();
        // The zoom is set before the page size is converted below, since TwipsToZoomedX and
        // TwipsToZoomedY work with the document's zoom.
        doc.SetZoom(zoom);
        doc.Paginate(0, INT32_MAX, 0);
        if (pageNumber > doc.PageCount()) {
            std::fprintf(stderr, "qtool: the document has %d page(s)\n", static_cast<int>(doc.PageCount()));
            result = 1;
        } else {
            // Pages are counted from 1 on the command line and from 0 in the list. The lower bound
            // of 1 from the option check keeps the index from wrapping around.
            TPage& page = *doc.Pages[static_cast<size_t>(pageNumber - 1)];
            // At least one pixel in each direction, so that a tiny page at a small zoom does not
            // ask for an empty picture or device.
            const int32_t width = std::max(1, doc.TwipsToZoomedX(page.PageWidth));
            const int32_t height = std::max(1, doc.TwipsToZoomedY(page.PageHeight));
            if (pdf) {
                // The resolution grows with the zoom just as the pixel size does: 96 pixels per
                // inch at 150 percent give 144. A page 816 pixels wide at 100 percent is 1224 wide
                // then, and both come to 8.5 inches.
                const int32_t ppi = std::max(1, platform::ScreenPixelsPerInch() * zoom / 100);
                auto device = platform::CreatePdfDevice(out, width, height, ppi);
                if (device) {
                    // The flag makes the document draw as on a printer, and it holds for this one
                    // Paint call only. The push and the pop have to stay paired around it.
                    doc.PushFlags(kFlagDeviceDrawing);
                    page.Paint(*device, 0, kAllParagraphs, 0);
                    doc.PopFlags();
                }
                // Finish is called only if there is a device. A failure to create the file and a
                // failure to complete it get the same message.
                if (!device || !device->Finish()) {
                    std::fprintf(stderr, "qtool: cannot write %s\n", out.c_str());
                    result = 1;
                }
            } else {
                platform::TImage image(width, height, platform::TImageFormat::Argb32);
                // The picture starts as opaque white, the paper, and the page is painted over it.
                image.Fill(0xFFFFFFFF);
                auto dc = platform::CreateMemoryDC(&image);
                doc.UpdateRegion = platform::TRegion(platform::TRect{0, 0, width, height});
                page.Paint(*dc, 0, kAllParagraphs, 0);
                TPNGImage png(width, height, TPixelFormat::pf24bit);
                for (int32_t y = 0; y < height; ++y) {
                    uint8_t* row = png.ScanLine(y);
                    for (int32_t x = 0; x < width; ++x) {
                        // A pixel is 0xAARRGGBB and the row wants blue, green and red in this
                        // order; the alpha byte is dropped. 0xFF336699 becomes the bytes 0x99,
                        // 0x66, 0x33.
                        const uint32_t p = image.Pixel(x, y);
                        row[3 * x] = static_cast<uint8_t>(p);
                        row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
                        row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
                    }
                }
                std::vector<uint8_t> bytes;
                png.SaveToStream(bytes);
                std::ofstream output(out, std::ios::binary);
                output.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                // The stream remembers a failed open as well as a failed write, so one test after
                // the write covers both.
                if (!output) {
                    std::fprintf(stderr, "qtool: cannot write %s\n", out.c_str());
                    result = 1;
                }
            }
        }
        return result;
    });
}

// Looks at the last extension without regard to case, so "Report.HTML" is a web page. RunConvert
// asks this before it asks FormatFromExtension, because a web page is saved there as plain text
// with an HTML flag and not as a format of its own.
bool IsWebPageName(const std::string& name) {
    std::string extension = std::filesystem::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".htm" || extension == ".html";
}

// Prints a document through the print job onto the file printer, with the
// choices the print dialog would make given as options.
int RunPrint(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc < 1)
        return Usage();
    TPrintSettings settings;
    // The file printer is the default; --printer replaces it, and the check after the loop depends
    // on which of the two is set.
    settings.PrinterName = platform::kFilePrinterName;
    std::string pagesText;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Null for the last argument. The switches that stand alone are tested first, and the
        // !value test behind them then guards every option that takes a value, so none of the
        // argv[++i] below reads past the end.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        int32_t number = 0;
        if (option == "--reverse") {
            settings.Reverse = true;
        } else if (option == "--odd" || option == "--even") {
            settings.Filter = option == "--odd" ? kPrintOddPages : kPrintEvenPages;
        } else if (option == "--no-collate") {
            settings.Collate = false;
        } else if (option == "--duplex") {
            settings.Printer.Duplex = 1;
        } else if (!value) {
            return Usage();
        } else if (option == "--pdf") {
            settings.OutputFile = argv[++i];
        } else if (option == "--printer") {
            settings.PrinterName = argv[++i];
        } else if (option == "--pages") {
            pagesText = argv[++i];
        } else if (option == "--per-sheet") {
            static const int32_t kPerSheet[] = {1, 2, 4, 6, 8, 16};
            // What is stored is the position in the list and not the number: 6 pages give index 3.
            // Text that is no number becomes 0 through atoi, which is not in the list and is
            // refused.
            const auto found = std::find(std::begin(kPerSheet), std::end(kPerSheet), std::atoi(argv[++i]));
            if (found == std::end(kPerSheet)) {
                std::fprintf(stderr, "qtool: pages per sheet are 1, 2, 4, 6, 8 or 16\n");
                return 2;
            }
            settings.PagesPerSheetIndex = int32_t(found - std::begin(kPerSheet));
        } else if (option == "--paper" && ParseBounded(argv[++i], 0, kCustomPaperRow, number)) {
            settings.ActualPaperIndex = number;
        } else if (option == "--copies" && ParseBounded(argv[++i], 1, 9999, number)) {
            settings.Copies = settings.TypedCopies = number;
        } else if (option == "--two-sided" && ParseBounded(argv[++i], 0, 3, number)) {
            settings.TwoSided = true;
            settings.Printer.Feed = uint8_t(number);
        } else if (option == "--booklet") {
            const std::string size = argv[++i];
            // Booklets imply two-sided printing, so --booklet works without --two-sided.
            settings.TwoSided = settings.Booklets = true;
            if (size == "max")
                settings.BookletSize = kUnlimitedBooklet;
            else if (ParseBounded(size.c_str(), 4, 64, number) && number % 4 == 0)
                settings.BookletSize = number;
            else
                return Usage();
        } else {
            return Usage();
        }
    }
    const bool toFile = settings.PrinterName == platform::kFilePrinterName;
    // A real printer needs no file name. With neither --pdf nor --printer given, the file printer
    // is still set and the empty name is refused here.
    if (toFile && !EndsWith(settings.OutputFile, ".pdf")) {
        std::fprintf(stderr, "qtool: --pdf must name a .pdf file\n");
        return 2;
    }
    return WithScriptDocument(argv[0], appArgc, appArgv, [&](TDoc& doc) {
        doc.RebuildSectionRanges();
        doc.UpdateSectionPixelMetrics();
        // The whole document is paginated before the ranges are parsed, because ParsePageRange
        // checks them against the number of pages.
        doc.Paginate(0, INT32_MAX, 0);
        if (!ParsePageRange(pagesText, doc.PageCount(), settings.Ranges)) {
            std::fprintf(stderr, "qtool: Page range is invalid.\n");
            return 2;
        }
        // This replaces the hook that TOpenedFile set for the opening, which answers Cancel; here
        // the job's questions have to be answered with Yes for the printing to go on.
        SetMessageDialog([](const TShownMessage& m) {
            std::string text = m.Text;
            std::replace(text.begin(), text.end(), '\r', '\n');
            std::fprintf(stderr, "qtool: %s\n", text.c_str());
            return TMessageAnswer(kResultYes);
        });
        // Returning true stands for OK at the prompt between the passes, so a manual two-sided job
        // runs through unattended. The pass counts from 0, hence the + 1 in the message.
        SetTwoSidedPromptHandler([](const std::string&, int32_t sheets, int32_t pass, const TTwoSidedSettings&) {
            std::fprintf(stderr, "qtool: two-sided pass %d of 2, %d sheet(s)\n", pass + 1, static_cast<int>(sheets));
            return true;
        });
        auto printer = platform::OpenPrinterDocument(settings.PrinterName, settings.OutputFile);
        const TPrintResult result = printer ? RunPrintJob(doc, settings, *printer) : TPrintResult::PrinterFailed;
        // The printer is closed whenever it was opened, also after a failed job, and its result
        // counts: a job that ran but could not be completed on closing is reported as not printed.
        const bool written = printer && printer->Close();
        // The handler is removed as soon as the job is over, so it does not outlast the job it was
        // set for.
        SetTwoSidedPromptHandler(nullptr);
        if (result != TPrintResult::Printed || !written) {
            std::fprintf(stderr, "qtool: nothing printed to %s\n",
                         toFile ? settings.OutputFile.c_str() : settings.PrinterName.c_str());
            return 1;
        }
        std::printf("%d sheet side(s) in %d job(s)\n", static_cast<int>(printer->PageCount()),
                    static_cast<int>(printer->JobCount()));
        return 0;
    });
}

// The eBook export of a file, with the details the batch conversion gives
// a book.
int ConvertToEbook(const std::string& in, const std::string& out, int& appArgc, char** appArgv) {
    TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
    TDoc doc(THeadless::Yes);
    TOpenedFile file(doc, in);
    if (!file.Opened)
        return 1;
    // The export reports failure by throwing. The exception is caught inside the session, so file,
    // document and session are still taken down in their normal order.
    try {
        ExportDocumentAsEpub(doc, out, DefaultEbookOptions(doc, out));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qtool: cannot write %s: %s\n", out.c_str(), e.what());
        return 1;
    }
    return 0;
}

// Opens a file as the program would and saves it in the format its new name
// asks for. Messages go to stderr and are answered with Cancel or No.
int RunConvert(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "--utf16"))
        return Usage();
    const std::string in = argv[0];
    const std::string out = argv[1];
    const bool wide = argc == 3;
    // eBooks have an export of their own and do not pass through the saveable formats. With
    // --utf16 the name goes on to the format checks below.
    if (EndsWith(LowerAscii(out), ".epub") && !wide)
        return ConvertToEbook(in, out, appArgc, appArgv);
    const bool webPage = IsWebPageName(out);
    // A web page borrows the plain text format here, which gets it past the saveable test; the
    // kSaveHtml flag further down makes the difference.
    const int32_t format = webPage ? kFormatPlainText : FormatFromExtension(out);
    if (format < 0 || !IsSaveableFormat(format)) {
        std::fprintf(stderr, "qtool: cannot tell a saveable format from %s\n", out.c_str());
        return 2;
    }
    if (wide && format != kFormatPlainText) {
        std::fprintf(stderr, "qtool: --utf16 needs a .txt target\n");
        return 2;
    }
    const bool encrypted = format == kFormatEncrypted;
    // The same rule as the saving dialog's for a new password.
    if (encrypted && g_password.Given) {
        // The rule is tested here because Clear still holds the text: the session made below wipes
        // it in its constructor.
        if (const std::string problem = NewPasswordProblem(g_password.Clear); !problem.empty()) {
            std::fprintf(stderr, "qtool: --password-stdin: %s\n", problem.c_str());
            return 2;
        }
    }
    int result = 0;
    {
        TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
        TDoc doc(THeadless::Yes);
        TOpenedFile file(doc, in);
        if (!file.Opened) {
            result = 1;
        } else {
            TDocSavingOptions save;
            save.Target = kTargetFile;
            save.Format = format;
            // The range ends behind the last character of the last main text paragraph; footnotes
            // and endnotes are stories of their own and not counted in this number. The start
            // keeps its default.
            const int32_t last = doc.StoryCounts[kStoryMain] - 1;
            save.Range.End = {last, doc.Par(last).CharCount(), 0, 0};
            // The new file is a copy: the document keeps the file it came from.
            save.Flags = kSaveCopy | (wide ? kSaveWideText : 0);
            // The given password replaces whatever the document has. Without one, a document that
            // was itself opened with a password still carries its own, and the save uses that.
            if (encrypted && g_password.Given)
                doc.Password.Assign(g_password.Scrambled.Reveal());
            if (webPage) {
                // The names must be settled before the text is written, since the page refers to
                // its pictures by name.
                NameWebPagePictures(doc, out, save.Range, Options().SaveAsWeb.SepFldr);
                save.Flags |= kSaveHtml;
            }
            const int32_t written = webPage ? SaveCopyToFile(doc, out, kCopyAsWebPage) : WriteDocumentToFile(doc, save, out);
            // The picture names are shared state outside the document, so they are cleared after
            // the save whether it worked or not.
            HtmlPictureNames() = {};
            if (written != kSaveDone) {
                std::fprintf(stderr, "qtool: cannot write %s\n", out.c_str());
                if (encrypted && doc.Password.Empty())
                    std::fprintf(stderr, "qtool: give the password on standard input with --password-stdin\n");
                result = 1;
            }
        }
        // This is the last thing done with the document: its paragraphs are gone afterwards. Then
        // file, document and session end, in that order.
        LeaveParagraphsToExit(doc);
    }
    return result;
}
// Runs nothing: says which command the keys chose.
class TNamingHandler final : public TCommandHandler {
public:
    // The log is kept by value, so one function object can be handed to many handlers, as RunKeys
    // does for all blocks.
    explicit TNamingHandler(std::function<void(const std::string&)> log) : m_log(std::move(log)) {}
    void Execute(TCommandManager& manager, int32_t id) override {
        m_log("command " + std::to_string(id) + " " + manager.GetCommandHint(id));
    }
    void ExecuteWithParam(TCommandManager& manager, int32_t id, const TVarCommand_Param& param) override {
        m_log("value command " + std::to_string(id) + " " + manager.GetCommandHint(id) + " with \"" + param.text +
              "\" " + std::to_string(param.number));
    }

private:
    std::function<void(const std::string&)> m_log;
};

// Takes any 32-bit number, negative ones included, and prints its own message on refusal. Whether
// a command of that id exists is not tested here.
bool ParseCommandId(const char* text, int32_t& id) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || value < INT32_MIN || value > INT32_MAX) {
        std::fprintf(stderr, "qtool: %s is not a command id\n", text);
        return false;
    }
    id = static_cast<int32_t>(value);
    return true;
}

// Asks the shared command and hot-key managers, so a session must be running, and answers for
// whatever document is active at the time. RunCommand calls it once without a document and once
// with one.
void PrintCommand(int32_t id) {
    TCommandManager& m = CommandManager();
    std::printf("%d\n", id);
    std::printf("caption: %s\n", m.GetMenuCaption(id, TAmpersands::Keep).c_str());
    std::printf("hint: %s\n", m.GetCommandHint(id, kHintWithHotKey | kHintWithCategory).c_str());
    std::string keys;
    // A command may have several keys; they are joined with "; ", and no separator goes before the
    // first.
    for (uint32_t key : HotKeyManager().GetCommandKeys(id))
        keys += (keys.empty() ? "" : "; ") + HotKeyManager().KeyCodeToText(key);
    std::printf("keys: %s\n", keys.empty() ? "(none)" : keys.c_str());
    static const char* const kStates[] = {"checked", "unchecked", "mixed"};
    // The state is used as an index and has to be 0, 1 or 2, in the order of the names above.
    std::printf("check: %s\n", kStates[m.GetCommandState(id)]);
    // Ids from kCmdValueFirst up belong to the value block without a lookup. Other ids may have no
    // block at all; those skip the trial handler and are asked about directly.
    const std::optional<TCommandBlock> block =
        id >= kCmdValueFirst ? std::optional<TCommandBlock>(TCommandBlock::Value) : CommandBlockOf(id);
    if (block && !m.Handler(*block).Built()) {
        // What the enabled-state rules answer once the block's commands exist.
        m.SetHandler(*block, std::make_unique<TNamingHandler>([](const std::string&) {}));
        const bool byRules = m.IsCommandEnabled(id);
        // The trial handler is taken out again before anything is printed, so the block counts as
        // not built afterwards, as it did before the call.
        m.SetHandler(*block, nullptr);
        std::printf("enabled: no (the commands of its block are not built yet; by the rules: %s)\n",
                    byRules ? "yes" : "no");
    } else {
        std::printf("enabled: %s\n", m.IsCommandEnabled(id) ? "yes" : "no");
    }
}

// A command's texts and states; with a file, its document (caret at the
// start) is the active one.
int RunCommand(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 1 && argc != 2)
        return Usage();
    int32_t id = 0;
    if (!ParseCommandId(argv[0], id))
        return 2;
    if (argc == 1) {
        TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
        PrintCommand(id);
        return 0;
    }
    const int result = WithScriptDocument(argv[1], appArgc, appArgv, [&](TDoc& doc) {
        doc.RebuildSectionRanges();
        // The formats at the caret are worked out first, because check marks such as a character
        // style's depend on them.
        doc.UpdateSelectionFormats();
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        PrintCommand(id);
        // The document ends when this lambda's caller returns, but the shared service would keep
        // the pointer to it, so it is set back to answer null.
        DocShellServices().ActiveDocument = []() -> TDoc* { return nullptr; };
        return 0;
    });
    ResetDocShellServices();
    return result;
}

// An edit whose keys go to the hot-key manager; every command a key runs is
// named in the log below it and on standard output instead of running.
int RunKeys(int argc, char** argv, int& appArgc, char** appArgv) {
    int32_t quitAfter = -1;
    if (argc == 2 && std::string(argv[0]) == "--quit-after-ms") {
        char* end = nullptr;
        const long value = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != 0 || value < 0 || value > INT32_MAX)
            return Usage();
        quitAfter = static_cast<int32_t>(value);
    } else if (argc != 0) {
        return Usage();
    }
    {
        TToolSession session(appArgc, appArgv, platform::TDisplay::Screen);
        // The commands get a document to be asked about, but a headless one: the only window of
        // this verb is the form with the edit.
        TDoc doc(THeadless::Yes);
        doc.SetFlag(kFlagUntitled, true); // a new document, as the registry makes one
        DocShellServices().ActiveDocument = [&doc] { return &doc; };
        platform::TForm form(nullptr);
        form.SetCaption("qtool keys: hot keys name what they run");
        form.SetBounds(100, 100, 560, 360);
        platform::TEdit edit(&form);
        edit.SetParent(&form);
        edit.SetBounds(10, 10, 540, 28);
        platform::TMemo log(&form);
        log.SetParent(&form);
        log.SetBounds(10, 48, 540, 300);
        log.SetReadOnly(true);
        std::string lines;
        auto write = [&](const std::string& line) {
            std::printf("%s\n", line.c_str());
            // Flushed line by line, so that a program reading through a pipe sees each key's
            // command at once and not when the buffer is full.
            std::fflush(stdout);
            lines += line + "\r\n";
            log.SetText(lines);
        };
        TCommandManager& m = CommandManager();
        // Every block gets a naming handler, from 0 to kCommandBlockCount - 1, so no key can reach
        // a command that really runs.
        for (int b = 0; b < kCommandBlockCount; ++b)
            m.SetHandler(TCommandBlock(b), std::make_unique<TNamingHandler>(write));
        CommandShellServices().InsertCharacterByCode = [&](TDoc&, const std::string& code) {
            write("character code " + code);
        };
        HotKeyManager().RegisterGlobalHotKeys(GlobalHotKeyCommands());
        // From here on the edit's keys are offered to the hot-key manager, which is what turns a
        // key into a command for the handlers above.
        SetRouteKeys(edit.Widget(), true);
        form.Show();
        edit.SetFocus();
        const auto start = std::chrono::steady_clock::now();
        // The loop ends when the form is closed or the time is up. quitAfter stays -1 without the
        // option, and the clock is then not looked at.
        while (form.Showing()) {
            platform::ProcessPendingEvents();
            if (quitAfter >= 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(quitAfter))
                break;
            // Five milliseconds of rest per round keep the loop from using a whole processor while
            // still answering keys promptly.
            usleep(5000);
        }
        // The global hot keys are given back while form and session still exist.
        HotKeyManager().UnregisterGlobalHotKeys();
        DocShellServices().ActiveDocument = []() -> TDoc* { return nullptr; };
    }
    ResetDocShellServices();
    return 0;
}

// Shows one dialog as the program would, on the screen.
int RunDialog(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc < 1)
        return Usage();
    const std::string which = argv[0];
    const std::string folder = argc > 1 ? argv[1] : GetCurrentFolder();
    TToolSession session(appArgc, appArgv, platform::TDisplay::Screen);
    // No user settings are read here: the previews show the built-in colours.
    if (ColorManager())
        ColorManager()->UseDefaultPalette();
    CreateSoundManager();
    int result = 0;
    if (which == "open" || which == "save") {
        TFileList history(true);
        // The folder is given a closing slash if it lacks one: "/tmp" and "/tmp/" both become
        // "/tmp/". An empty one becomes "/".
        std::string start = folder;
        if (start.empty() || start.back() != '/')
            start += '/';
        history.Items = {start, GetDataFolder(4), GetTempFolder()};
        std::unique_ptr<TExOpenDialog> dialog;
        if (which == "open")
            dialog = std::make_unique<TExOpenDialog>();
        else
            dialog = std::make_unique<TExSaveDialog>();
        dialog->Title = which == "open" ? "Open" : "Save As";
        // Labels and patterns alternate, separated by "|"; a pattern may name several extensions
        // separated by ";".
        dialog->Filter = "Rich Text Format (*.rtf)|*.rtf|Word documents (*.doc;*.docx)|*.doc;*.docx|"
                         "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        dialog->InitialDir = start;
        dialog->ReadOnly = which == "open";
        // The dialog keeps only a pointer, so the history is declared before the dialog and
        // outlives it.
        dialog->FolderHistory = &history;
        if (dialog->Execute())
            std::printf("%s%s\n", dialog->FileName.c_str(), dialog->ReadOnly ? " (read-only)" : "");
        else
            result = 1;
    } else if (which == "sounds") {
        ShowSoundSettings();
    } else if (which == "about") {
        TAboutForm about(nullptr);
        about.ShowModal();
    } else {
        // The usage code is stored and not returned at once, so that the sound manager is still
        // freed below.
        result = Usage();
    }
    FreeSoundManager();
    return result;
}


// The program itself with FILE open, then its Save As command; the user's
// settings are neither read nor written.
int RunSaveAs(int argc, char** argv, int& appArgc, char** appArgv) {
    if (argc != 2)
        return Usage();
    // Both paths are expanded before the program runs, so they no longer depend on the current
    // folder.
    const std::string in = ExpandToLongPath(argv[0]);
    const std::string out = ExpandToLongPath(argv[1]);
    const bool display = !platform::GetEnvironmentVariable("DISPLAY").empty() ||
                         !platform::GetEnvironmentVariable("WAYLAND_DISPLAY").empty();
    // No TToolSession is used here: RunProgram brings up the program itself, so only the
    // application is started and stopped around it, as in the program's own main.
    platform::StartApplication(appArgc, appArgv, display ? platform::TDisplay::Screen : platform::TDisplay::Offscreen);
    // -1 means that the hook never found an active document, that is, the file was not opened. It
    // must differ from the save results, which the switch below also enforces, as equal case
    // labels do not compile.
    int32_t result = -1;
    std::string saved;
    TProgramHooks hooks;
    hooks.InLoop = [&] {
        if (TDoc* doc = GetActiveDocument()) {
            result = SaveDocumentAs(*doc, out, true, platform::FolderOf(out));
            saved = doc->FileName + " (" + DocumentFormatName(doc->DocFormat) + ")";
        }
        // Closing the main window lets RunProgram return. This happens with or without a document,
        // so a file that failed to open does not leave the program running.
        if (TMainForm* main = GetMainForm())
            main->Close();
    };
    RunProgram({"quillane", in, "-dls", "-dss"}, hooks);
    platform::StopApplication();
    // The name is printed only for a completed save, although it was collected after every
    // attempt; a cancelled save would show the file the document already had.
    switch (result) {
    case kSaveDone: std::printf("saved as %s\n", saved.c_str()); return 0;
    case kSaveCancelled: std::printf("cancelled\n"); return 1;
    case -1: std::fprintf(stderr, "qtool: %s was not opened\n", in.c_str()); return 1;
    default: std::fprintf(stderr, "qtool: the save failed\n"); return 1;
    }
}

// The language id of a tag such as de-DE (or a language id); 0, said on
// standard error, for an unknown one.
int32_t LanguageArgument(const char* tag) {
    const int32_t language = LanguageTagToLcid(tag);
    if (language == 0)
        std::fprintf(stderr, "qtool: unknown language %s\n", tag);
    return language;
}

// One line per word: "WORD: correct", or "WORD: misspelt" and the
// suggestions after a colon, comma-separated, all in UTF-8.
int RunSpell(int count, char** args, int& appArgc, char** appArgv) {
    if (count < 2)
        return Usage();
    TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
    const int32_t language = LanguageArgument(args[0]);
    if (language == 0)
        return 2;
    TSpellcheckManager& manager = GetSpellcheckManager();
    // HasSpellchecker is asked first, so FindSpellchecker is not called for a language that has
    // none; both cases end in the null test below.
    TSpellchecker* checker = manager.HasSpellchecker(language) ? manager.FindSpellchecker(language, true) : nullptr;
    if (!checker) {
        std::fprintf(stderr, "qtool: no spell checker serves %s\n", args[0]);
        return 1;
    }
    for (int i = 1; i < count; ++i) {
        // The checker works in an encoding of its own. The word goes in through FromWideText and
        // suggestions come back through ToWideText, while the line echoes the argument as typed.
        const std::string word = checker->FromWideText(Utf8ToWide(args[i]));
        std::vector<std::string> suggestions;
        const int32_t result = checker->CheckWord(word, nullptr, false, &suggestions, language);
        std::string line = std::string(args[i]) + (result == kWordCorrect ? ": correct" : ": misspelt");
        if (result != kWordCorrect) {
            // The colon is added even if there are no suggestions, so the line may end in
            // "misspelt:". With two of them it reads "teh: misspelt: the, tech".
            line += ":";
            for (size_t k = 0; k < suggestions.size(); ++k)
                line += (k ? ", " : " ") + WideToUtf8(checker->ToWideText(suggestions[k]));
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

// One line per word: "WORD: hy-phen-ation (points 2 6, from the dictionary)".
int RunPrinters(int count, int& appArgc, char** appArgv) {
    if (count != 0)
        return Usage();
    TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
    // The default printer is printed first and skipped in the loop, so it appears once. If there
    // is none, no line carries the mark.
    const std::string preferred = platform::DefaultPrinterName();
    if (!preferred.empty())
        std::printf("%s (default)\n", preferred.c_str());
    for (const std::string& name : platform::PrinterNames())
        if (name != preferred)
            std::printf("%s\n", name.c_str());
    return 0;
}

// Prints each word with its points, all in the data of one language. Words are turned into the
// language's ANSI code page first and the points are byte positions in that form, so the hyphens
// must be put in before the text is converted back to UTF-8.
int RunHyphenate(int count, char** args, int& appArgc, char** appArgv) {
    if (count < 2)
        return Usage();
    TToolSession session(appArgc, appArgv, platform::TDisplay::Offscreen);
    const int32_t language = LanguageArgument(args[0]);
    if (language == 0)
        return 2;
    THyphManager& manager = GetHyphManager();
    // A missing module is reported but does not stop the verb: the language data is still asked,
    // and each line then says where its points came from or that there was no data.
    if (!manager.ModuleReady())
        std::fprintf(stderr, "qtool: no hyphenation module at %s\n", manager.FileName().c_str());
    const TLangHyphData& data = manager.GetLangData(language);
    const uint32_t codePage = LocaleAnsiCodePage(language);
    for (int i = 1; i < count; ++i) {
        std::string word;
        WideToAnsi(Utf8ToWide(args[i]), codePage, word);
        std::vector<int32_t> points;
        data.Hyphenate(word, points);
        std::string shown;
        size_t next = 0;
        for (size_t k = 0; k < word.size(); ++k) {
            // A point is the index of the character that follows the hyphen. For "hyphenation"
            // with points 2 and 6, hyphens go before "p" at 2 and before "a" at 6, giving
            // "hy-phen-ation". The single pass relies on ascending points. A point at 0 is passed
            // over without a hyphen, so no word starts with one, and points at or beyond the end
            // are listed but not shown.
            while (next < points.size() && points[next] == static_cast<int32_t>(k)) {
                if (k > 0)
                    shown += '-';
                ++next;
            }
            shown += word[k];
        }
        std::string line = std::string(args[i]) + ": " + WideToUtf8(AnsiToWide(shown, codePage)) + " (points";
        for (int32_t p : points)
            line += " " + std::to_string(p);
        const std::string source = data.Source(word);
        line += source.empty() ? ", no data)" : ", from the " + source + ")";
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
} // namespace

// Matches the verb and passes the arguments behind it, along with the original argc and argv,
// which the application start wants. argc goes on by reference and so lives as long as the process
// does. An unknown verb ends in the usage text.
int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string verb = argv[1];
    // Only these verbs know --password-stdin. For the others it stays an ordinary argument, so
    // "spell" would check it as a word.
    const bool opensDocuments =
        verb == "dump" || verb == "layout" || verb == "paginate" || verb == "render" || verb == "convert" ||
                                verb == "print";
    if (opensDocuments && TakeFlag(argc, argv, "--password-stdin")) {
        // The password is read and judged before any verb runs, so a blank or overlong one ends
        // the tool before a document is touched.
        if (const int failed = ReadToolPassword())
            return failed;
    }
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
    if (verb == "convert")
        return RunConvert(argc - 2, argv + 2, argc, argv);
    if (verb == "view")
        return RunView(argc - 2, argv + 2, argc, argv);
    if (verb == "render")
        return RunRender(argc - 2, argv + 2, argc, argv);
    if (verb == "print")
        return RunPrint(argc - 2, argv + 2, argc, argv);
    if (verb == "command")
        return RunCommand(argc - 2, argv + 2, argc, argv);
    if (verb == "keys")
        return RunKeys(argc - 2, argv + 2, argc, argv);
    if (verb == "dialog")
        return RunDialog(argc - 2, argv + 2, argc, argv);
    if (verb == "saveas")
        return RunSaveAs(argc - 2, argv + 2, argc, argv);
    if (verb == "spell")
        return RunSpell(argc - 2, argv + 2, argc, argv);
    if (verb == "hyphenate")
        return RunHyphenate(argc - 2, argv + 2, argc, argv);
    if (verb == "printers")
        return RunPrinters(argc - 2, argc, argv);
    return Usage();
}
