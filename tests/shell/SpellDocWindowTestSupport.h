#pragma once

#include "DocWindowTestSupport.h"

#include "foundation/system/Files.h"
#include "foundation/text/LanguageTags.h"
#include "language/LexiconBuilder.h"
#include "language/LexiconFiles.h"
#include "language/SpellcheckManager.h"
#include "language/Spellchecker.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Document windows with a spell-checker folder of their own: an English
// checker of a small word list (and, on request, a second language), in
// place of the dictionaries the machine would give. Spelling as you type
// and underlining are on.
class SpellDocWindowTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        char pattern[] = "/tmp/qul-spelldoc-XXXXXX";
        m_root = mkdtemp(pattern);
        m_env = std::make_unique<TScopedEnv>("XDG_DOCUMENTS_DIR", m_root);
        ResetFolderCaches();
        FreeSpellcheckModule();
        SpellFolder = GetDataFolder(5);
        m_savedOptions = SpellOptions();
        SpellOptions() = 0x01F0;
        // The packages the manager would make for English and for the
        // machine's dictionaries stay out.
        WriteTextFile(SpellFolder + "en-US._sc", "");
        WriteTextFile(SpellFolder + "en-GB._sc", "");
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(kSystemHunspellFolder, ec)) {
            if (entry.path().extension() != ".dic")
                continue;
            std::string tag = entry.path().stem().string();
            std::replace(tag.begin(), tag.end(), '_', '-');
            if (const int32_t language = LanguageTagToLcid(tag))
                WriteTextFile(SpellFolder + LcidToLanguageTag(language) + "._sc", "");
        }
    }
    void TearDown() override {
        FreeSpellcheckModule();
        SpellOptions() = m_savedOptions;
        m_env.reset();
        ResetFolderCaches();
        std::filesystem::remove_all(m_root);
        DocWindowTest::TearDown();
    }

    // An English checker knowing the words; `dictionaries` are user
    // dictionaries, made empty.
    void English(const std::vector<std::string>& words, const std::vector<std::string>& dictionaries = {}) {
        WriteTextFile(SpellFolder + "english.zlx", BuildLexicon(words, 1033, false));
        WriteTextFile(SpellFolder + "us.zlx", BuildLexicon({"color"}, 1033, false));
        for (const std::string& name : dictionaries)
            WriteTextFile(SpellFolder + name, "");
        Package("test-en.qsc", 1033, {}, dictionaries);
    }
    // A second checker, of German, with its own word list.
    void German(const std::vector<std::string>& words) {
        WriteTextFile(SpellFolder + "deutsch.zlx", BuildLexicon(words, 1031, false));
        Package("test-de.qsc", 1031, {"deutsch.zlx"});
    }
    void Package(const std::string& name, int32_t language, const std::vector<std::string>& fixed,
                 const std::vector<std::string>& editable = {}) {
        std::string text = "[General]\r\nLanguage=" + std::to_string(language) + "\r\n";
        text += "[Fixed Lexicons]\r\nCount=" + std::to_string(fixed.size()) + "\r\n";
        for (size_t i = 0; i < fixed.size(); ++i)
            text += "Lexicon" + std::to_string(i + 1) + "=" + fixed[i] + "\r\n";
        text += "[Editable Lexicons]\r\nCount=" + std::to_string(editable.size()) + "\r\n";
        for (size_t i = 0; i < editable.size(); ++i)
            text += "Lexicon" + std::to_string(i + 1) + "=" + editable[i] + "\r\n";
        WriteTextFile(SpellFolder + name, text);
    }

    // A document in English, as a user's text would be marked.
    TDoc& OpenEnglish(const std::string& body, const std::string& section = "") {
        return Open("\\lang1033 " + body, section);
    }

    std::string SpellFolder;

private:
    std::string m_root;
    std::unique_ptr<TScopedEnv> m_env;
    uint16_t m_savedOptions = 0;
};
