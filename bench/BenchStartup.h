/*
 * A scope object brings the engine up in its constructor and takes it down in its destructor, so
 * documents, commands and windows must live inside its lifetime. The constructor works from the
 * platform layer upwards, and the destructor starts with the highest linked library and stops the
 * platform last. One macro selects both the includes and the calls: at level 6 the commands
 * library is started and freed, while dialogs and shell are not even included.
 */
#pragma once

// The start-up of every library a benchmark program links, in the program's
// order, and its shutdown. QUL_BENCH_TOP_LIBRARY is the highest library the
// program links, with the test main's levels: 3 files, 4 formats, 5 language,
// 6 commands, 7 dialogs, 8 shell.

#include "document/Document.h"
#include "document/SharedServices.h"
#include "editing/EditingStartup.h"
#include "files/FilesStartup.h"
#include "foundation/text/CharTables.h"
#include "foundation/text/LanguageTags.h"
#include "platform/Application.h"
#if QUL_BENCH_TOP_LIBRARY >= 4
#include "formats/FormatsStartup.h"
#endif
#if QUL_BENCH_TOP_LIBRARY >= 5
#include "language/HyphManager.h"
#include "language/LanguageStartup.h"
#include "language/SpellcheckManager.h"
#endif
#if QUL_BENCH_TOP_LIBRARY >= 6
#include "commands/CommandsStartup.h"
#endif
#if QUL_BENCH_TOP_LIBRARY >= 7
#include "dialogs/DialogsStartup.h"
#endif
#if QUL_BENCH_TOP_LIBRARY >= 8
#include "shell/ShellStartup.h"
#endif

class TBenchEngine {
public:
    TBenchEngine(int& argc, char** argv) {
        platform::StartApplication(argc, argv, platform::TDisplay::Offscreen);
        BuildCharTables(UserDefaultLangId());
        StartSharedServices();
        StartDocumentEngine();
        InstallEditing();
        InstallFileFormats();
#if QUL_BENCH_TOP_LIBRARY >= 4
        InstallFormats();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 5
        InstallLanguage();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 6
        InstallCommands();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 7
        InstallDialogs();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 8
        InstallShell();
#endif
    }
    // Higher libraries go first, while the document engine and shared services beneath them are
    // still running.
    ~TBenchEngine() {
#if QUL_BENCH_TOP_LIBRARY >= 8
        FreeShell();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 7
        FreeDialogs();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 6
        FreeCommands();
#endif
#if QUL_BENCH_TOP_LIBRARY >= 5
        FreeSpellcheckModule();
        FreeHyphManager();
#endif
        FreeDocumentEngine();
        FreeSharedServices();
        platform::StopApplication();
    }
    // A copy would run the shutdown a second time.
    TBenchEngine(const TBenchEngine&) = delete;
    TBenchEngine& operator=(const TBenchEngine&) = delete;
};
