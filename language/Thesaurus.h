#pragma once

#include "foundation/ui/FormBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The English thesaurus: synonym data of the system's thesaurus packages (an
// index of "word|offset" lines and a data file of entries "word|count", each
// followed by count lines "(part of speech)|synonym|synonym..."), read by our
// own reader and shown in a window of ours.

struct TThesaurusMeaning {
    std::string PartOfSpeech; // as the data gives it, "(noun)"
    std::vector<std::string> Synonyms; // in the program's 8-bit code page
};

class TThesaurusData {
public:
    // False when either file is missing or the index is not one. Only the
    // index's head is read here: the whole of it, megabytes, is read at the
    // first lookup, which most runs never make.
    bool Open(const std::string& indexPath, const std::string& dataPath);
    bool IsOpen() const { return m_open; }
    // The word's meanings; empty when the data does not list it (looked up
    // as typed, then in lower case).
    std::vector<TThesaurusMeaning> Lookup(const std::string& word) const;

private:
    // One index line: the word as a slice of m_words and its data offset.
    struct TEntry {
        uint32_t WordStart = 0;
        uint32_t WordLength = 0;
        uint64_t Offset = 0;
    };

    void LoadIndex() const;
    std::string_view Word(const TEntry& entry) const;
    std::vector<TThesaurusMeaning> ReadEntry(uint64_t offset) const;
    std::string ToData(const std::string& text) const;
    std::string FromData(const std::string& text) const;

    std::string m_indexPath;
    std::string m_dataPath;
    bool m_utf8 = false;
    bool m_open = false;
    // Read on first lookup. The words one after another in the data's
    // encoding, and the entries sorted by word, then offset: one block each
    // rather than a string per word.
    mutable bool m_loaded = false;
    mutable std::string m_words;
    mutable std::vector<TEntry> m_entries;
};

// Looks for an English data pair ("th_en_*.idx" with its ".dat") in the
// folder, the system's thesaurus folder by default. Without one the
// thesaurus is unavailable. The start-up only resets the binding; the system's
// folder is searched at the first question.
bool BindThesaurus(const std::string& folder = "/usr/share/mythes");
void UnbindThesaurus();
void ResetThesaurusBinding();
bool ThesaurusAvailable();
const TThesaurusData* BoundThesaurus();

class TThesaurusForm : public TStdDlgForm {
public:
    TThesaurusForm(const TThesaurusData& data, const std::string& word, bool replaceAllowed);

    platform::TEdit* WordEdt;
    platform::TButton* LookUpBtn;
    platform::TListBox* MeaningLstBx;
    platform::TListBox* SynonymLstBx;
    platform::TEdit* ReplaceEdt;
    platform::TLabel* NotFoundLbl;

    void LookUpBtnClick();
    void MeaningLstBxClick();
    void SynonymLstBxClick();
    const std::vector<TThesaurusMeaning>& Meanings() const { return m_meanings; }

private:
    const TThesaurusData& m_data;
    std::vector<TThesaurusMeaning> m_meanings;
};

// The modal lookup: true when the user chose a replacement, which `result`
// then holds (at most 255 characters). Without a word range to replace the
// window only shows the synonyms.
bool ShowModalThesaurus(const std::string& word, std::string& result, bool replaceAllowed);
