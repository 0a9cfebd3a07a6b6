/*
 * Opens a synonym index with its data file, keeps one such pair bound for the program and runs the
 * lookup window over it. Opening checks only the head of the index; the first lookup loads and
 * sorts it, finds the word by binary search and reads that entry from the data file at its offset.
 * In the window a lookup fills the meanings, the selected meaning fills the synonyms and the
 * selected synonym fills the replacement, each handler calling the next itself. The form keeps a
 * reference to the data, so the binding must not change while it is open.
 */
#include "language/Thesaurus.h"

#include "foundation/dialogs/StrEdit.h"
#include "foundation/text/CodePages.h"
#include "foundation/text/TextUtils.h"
#include "foundation/ui/ControlText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// English text of the program is in the Western code page.
constexpr uint32_t kWesternCodePage = 1252;
constexpr size_t kResultRoom = 255;
// A damaged data file must not make one entry read without end.
constexpr int32_t kMaxMeanings = 1000;

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Empty fields are kept, so "a||b" gives "a", "" and "b". Even an empty line gives one part, which
// is why ReadEntry can take parts[0] unchecked.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', start)) {
        parts.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(line.substr(start));
    return parts;
}

// Only A to Z change; accented letters keep their case, so "CAFÉ" becomes "cafÉ".
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The thesaurus's 8-bit text as the controls show it.
std::u16string Shown(const std::string& text) { return AnsiToWide(text, kWesternCodePage); }

// Null both before the first search and after one that found nothing; BindingTried tells the two
// apart.
std::unique_ptr<TThesaurusData>& Bound() {
    static std::unique_ptr<TThesaurusData> data;
    return data;
}

// The system's data are read on first use: the index is large, and most
// runs never look a word up.
bool& BindingTried() {
    static bool tried = false;
    return tried;
}

platform::TLabel* MakeLabel(platform::TWinControl* parent, const std::string& caption, int left, int top, int width) {
    auto* l = new platform::TLabel(parent);
    l->SetParent(parent);
    l->SetCaption(caption);
    l->SetBounds(left, top, width, 16);
    return l;
}

} // namespace

namespace {

// The word and data offset of one index line; false for a line that is none.
bool ParseIndexLine(const std::string& raw, std::string_view& word, uint64_t& offset) {
    // The word handed back is a view into raw, valid only until the caller reads the next line
    // into the same buffer.
    std::string_view line(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    // The last bar divides the line, so a word may hold bars itself: "a|b|12" gives "a|b" and 12.
    // A line with nothing before that bar is refused.
    const size_t bar = line.rfind('|');
    if (bar == std::string_view::npos || bar == 0)
        return false;
    const std::string digits(line.substr(bar + 1));
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (end == digits.c_str())
        return false;
    word = line.substr(0, bar);
    offset = value;
    return true;
}

} // namespace

bool TThesaurusData::Open(const std::string& indexPath, const std::string& dataPath) {
    // Cleared first, so that a failed Open leaves nothing of an earlier pair in use.
    m_open = m_loaded = false;
    m_words.clear();
    m_entries.clear();
    std::ifstream index(indexPath, std::ios::binary);
    if (!index || !std::filesystem::exists(dataPath))
        return false;
    std::string line;
    std::getline(index, line);
    const std::string encoding = LowerAscii(Trimmed(line));
    m_utf8 = encoding.find("utf") != std::string::npos;
    if (!m_utf8 && encoding.find("8859-1") == std::string::npos && encoding.find("1252") == std::string::npos &&
        encoding.find("latin1") == std::string::npos)
        return false; // a code page we would misread
    std::getline(index, line); // the entry count, which the lines themselves give
    std::string_view word;
    uint64_t offset = 0;
    // One line that parses is enough to take the file for an index; the paths are stored only
    // then.
    while (std::getline(index, line)) {
        if (ParseIndexLine(line, word, offset)) {
            m_indexPath = indexPath;
            m_dataPath = dataPath;
            m_open = true;
            return true;
        }
    }
    return false;
}

void TThesaurusData::LoadIndex() const {
    if (m_loaded || !m_open)
        return;
    // Set before the file is read: if it can no longer be opened, the entries stay empty and later
    // lookups do not try again.
    m_loaded = true;
    std::ifstream index(m_indexPath, std::ios::binary);
    std::string line;
    std::getline(index, line); // the encoding, known since Open
    std::getline(index, line); // the entry count
    std::string_view word;
    uint64_t offset = 0;
    while (std::getline(index, line)) {
        // Starts and lengths are 32-bit, so a word that would carry the block past that range is
        // skipped, as a malformed line is.
        if (!ParseIndexLine(line, word, offset) || m_words.size() + word.size() > UINT32_MAX)
            continue;
        // The start is the block's length before the word is appended, so this must come first:
        // "able" and "about" become {0, 4} and {4, 5} in "ableabout". Positions stay good when the
        // block moves as it grows, which pointers would not.
        m_entries.push_back({static_cast<uint32_t>(m_words.size()), static_cast<uint32_t>(word.size()), offset});
        m_words.append(word);
    }
    m_words.shrink_to_fit();
    m_entries.shrink_to_fit();
    // Lookup's binary search compares plain bytes, so the entries are put in that order whatever
    // order the file has. Of equal words the one with the lowest offset comes first and is the one
    // found.
    std::sort(m_entries.begin(), m_entries.end(), [this](const TEntry& a, const TEntry& b) {
        const std::string_view wa = Word(a), wb = Word(b);
        return wa != wb ? wa < wb : a.Offset < b.Offset;
    });
}

std::string_view TThesaurusData::Word(const TEntry& entry) const {
    return std::string_view(m_words).substr(entry.WordStart, entry.WordLength);
}

std::string TThesaurusData::ToData(const std::string& text) const {
    return m_utf8 ? WideToUtf8(AnsiToWide(text, kWesternCodePage)) : text;
}

std::string TThesaurusData::FromData(const std::string& text) const {
    if (!m_utf8)
        return text;
    std::string out;
    WideToAnsi(Utf8ToWide(text), kWesternCodePage, out);
    return out;
}

std::vector<TThesaurusMeaning> TThesaurusData::Lookup(const std::string& word) const {
    LoadIndex();
    // The typed form goes first, so "Polish" finds its own entry before "polish". Lowering is done
    // before the conversion, on the program's 8-bit text.
    for (const std::string& key : {ToData(word), ToData(LowerAscii(word))}) {
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::string_view(key),
                                         [this](const TEntry& e, std::string_view k) { return Word(e) < k; });
        // The search stops at the first word not less than the key, which may be a different,
        // later word.
        if (it != m_entries.end() && Word(*it) == key)
            return ReadEntry(it->Offset);
    }
    return {};
}

std::vector<TThesaurusMeaning> TThesaurusData::ReadEntry(uint64_t offset) const {
    std::vector<TThesaurusMeaning> meanings;
    std::ifstream data(m_dataPath, std::ios::binary);
    // This fails also when the file did not open. An offset past the end shows only at the read
    // below.
    if (!data.seekg(static_cast<std::streamoff>(offset)))
        return meanings;
    std::string line;
    if (!std::getline(data, line))
        return meanings;
    const std::vector<std::string> head = Split(Trimmed(line));
    // "able|4" gives 4; a head without exactly two fields gives no meanings, and neither does a
    // negative count.
    const int32_t count = head.size() == 2 ? std::atoi(head[1].c_str()) : 0;
    // A file that ends early yields the meanings read so far.
    for (int32_t i = 0; i < std::min(count, kMaxMeanings) && std::getline(data, line); ++i) {
        std::vector<std::string> parts = Split(Trimmed(line));
        TThesaurusMeaning m;
        m.PartOfSpeech = FromData(parts[0]);
        // "(adj)|able||capable" gives the part of speech "(adj)" and the synonyms "able" and
        // "capable".
        for (size_t p = 1; p < parts.size(); ++p)
            if (!parts[p].empty())
                m.Synonyms.push_back(FromData(parts[p]));
        meanings.push_back(std::move(m));
    }
    return meanings;
}

bool BindThesaurus(const std::string& folder) {
    // This also marks the search as tried, so a folder without data is not searched again at each
    // question.
    UnbindThesaurus();
    std::error_code error;
    std::vector<std::string> indexes;
    // With the error code a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("th_en_", 0) == 0 && entry.path().extension() == ".idx")
            indexes.push_back(entry.path().string());
    }
    // The American data first, then any other English one, in name order.
    std::sort(indexes.begin(), indexes.end(), [](const std::string& a, const std::string& b) {
        const bool aUs = a.find("th_en_US") != std::string::npos, bUs = b.find("th_en_US") != std::string::npos;
        return aUs != bUs ? aUs : a < b;
    });
    for (const std::string& index : indexes) {
        auto data = std::make_unique<TThesaurusData>();
        // The four characters of ".idx" give way to ".dat". A pair that does not open is passed
        // over for the next.
        if (data->Open(index, index.substr(0, index.size() - 4) + ".dat")) {
            Bound() = std::move(data);
            return true;
        }
    }
    return false;
}

// Leaves the search marked as tried, so the thesaurus stays unavailable until the next bind or
// reset.
void UnbindThesaurus() {
    Bound().reset();
    BindingTried() = true;
}

void ResetThesaurusBinding() {
    Bound().reset();
    BindingTried() = false;
}

// The pointer holds only until the next bind, unbind or reset, each of which destroys the data.
const TThesaurusData* BoundThesaurus() {
    if (!BindingTried())
        BindThesaurus();
    return Bound().get();
}

bool ThesaurusAvailable() { return BoundThesaurus() != nullptr; }

TThesaurusForm::TThesaurusForm(const TThesaurusData& data, const std::string& word, bool replaceAllowed)
    : TStdDlgForm(nullptr, 440, 296), m_data(data) {
    SetCaption("Thesaurus");
    MakeLabel(this, "&Look up:", 8, 8, 200);
    WordEdt = new platform::TEdit(this);
    WordEdt->SetParent(this);
    WordEdt->SetBounds(8, 26, 330, 22);
    SetControlTextIn(*WordEdt, word, kWesternCodePage);
    LookUpBtn = new platform::TButton(this);
    LookUpBtn->SetParent(this);
    LookUpBtn->SetCaption("Look &Up");
    LookUpBtn->SetBounds(346, 25, 86, 24);
    LookUpBtn->OnClick = [this](platform::TComponent*) { LookUpBtnClick(); };
    MakeLabel(this, "&Meanings:", 8, 56, 200);
    MeaningLstBx = new platform::TListBox(this);
    MeaningLstBx->SetParent(this);
    MeaningLstBx->SetBounds(8, 74, 208, 130);
    MeaningLstBx->OnClick = [this](platform::TComponent*) { MeaningLstBxClick(); };
    MakeLabel(this, "&Synonyms:", 224, 56, 200);
    SynonymLstBx = new platform::TListBox(this);
    SynonymLstBx->SetParent(this);
    SynonymLstBx->SetBounds(224, 74, 208, 130);
    SynonymLstBx->OnClick = [this](platform::TComponent*) { SynonymLstBxClick(); };
    // A double click on a synonym looks it up in turn.
    SynonymLstBx->OnDblClick = [this](platform::TComponent*) {
        // Run first, so that the replacement edit holds the clicked synonym without its note
        // before it is copied to the word.
        SynonymLstBxClick();
        WordEdt->SetWideText(ReplaceEdt->WideText());
        LookUpBtnClick();
    };
    NotFoundLbl = MakeLabel(this, "", 8, 208, 424);
    MakeLabel(this, "&Replace with:", 8, 230, 100);
    ReplaceEdt = new platform::TEdit(this);
    ReplaceEdt->SetParent(this);
    ReplaceEdt->SetBounds(110, 228, 322, 22);
    ReplaceEdt->SetEnabled(replaceAllowed);
    if (!replaceAllowed)
        ButtonRow->ButtonsByKind[kDlgOK]->SetVisible(false);
    else
        ButtonRow->ButtonsByKind[kDlgOK]->SetCaption("&Replace");
    // Must stay last: the lookup writes to the lists, the label and the replacement edit created
    // above.
    LookUpBtnClick();
}

void TThesaurusForm::LookUpBtnClick() {
    const std::string word = ControlTextIn(*WordEdt, kWesternCodePage);
    m_meanings = word.empty() ? std::vector<TThesaurusMeaning>() : m_data.Lookup(word);
    MeaningLstBx->ClearItems();
    for (const TThesaurusMeaning& m : m_meanings) {
        const std::string first = m.Synonyms.empty() ? std::string() : " " + m.Synonyms.front();
        // Rows are added in the order of m_meanings, because MeaningLstBxClick uses the row number
        // as an index into it.
        MeaningLstBx->AddItem(Shown(m.PartOfSpeech + first));
    }
    NotFoundLbl->SetWideText(m_meanings.empty() && !word.empty() ? u"No synonyms found for \"" + Shown(word) + u"\"."
                                                                  : std::u16string());
    MeaningLstBx->SetItemIndex(m_meanings.empty() ? -1 : 0);
    // Called with no meanings too, to empty the synonyms of the previous word; the replacement
    // edit then keeps its text.
    MeaningLstBxClick();
}

void TThesaurusForm::MeaningLstBxClick() {
    SynonymLstBx->ClearItems();
    const int index = MeaningLstBx->ItemIndex();
    if (index < 0 || size_t(index) >= m_meanings.size())
        return;
    for (const std::string& s : m_meanings[size_t(index)].Synonyms)
        SynonymLstBx->AddItem(Shown(s));
    // The meaning's first synonym is offered, so that Enter takes it.
    if (SynonymLstBx->ItemCount() > 0) {
        SynonymLstBx->SetItemIndex(0);
        SynonymLstBxClick();
    }
}

void TThesaurusForm::SynonymLstBxClick() {
    const int index = SynonymLstBx->ItemIndex();
    if (index < 0)
        return;
    // The data mark some synonyms "(similar term)", "(antonym)" ...: the
    // replacement is the word alone.
    std::u16string text = SynonymLstBx->ItemText(index);
    // "big (similar term)" becomes "big"; text that does not end in a bracket is left whole.
    if (const size_t note = text.find(u" ("); note != std::u16string::npos && text.back() == u')')
        text.resize(note);
    ReplaceEdt->SetWideText(text);
}

bool ShowModalThesaurus(const std::string& word, std::string& result, bool replaceAllowed) {
    const TThesaurusData* data = BoundThesaurus();
    if (!data)
        return false;
    TThesaurusForm form(*data, word, replaceAllowed);
    // On this return the caller's result is untouched.
    if (RunSmallDialog(form) != 1 || !replaceAllowed)
        return false;
    result = ControlTextIn(*form.ReplaceEdt, kWesternCodePage);
    if (result.size() > kResultRoom)
        result.resize(kResultRoom);
    // An emptied replacement counts as no choice, though result has been overwritten by then.
    return !result.empty();
}
