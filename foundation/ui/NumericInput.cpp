/*
 * Turns a 32-bit value into the text of an edit and back, and passes changes between a dialog's
 * controls and its data. SetValue stores a number and FormatValue writes it; typing arrives in
 * Change, which reads the text through GetValueText and ParseInteger and keeps the last valid
 * number when that fails. TrackChanges is the shared switch that stops the edit's own rewriting
 * from being taken for typing. TUpDownEdit adds arrows and keys that go through StepValue.
 * TDlgFormManager holds a list of controls that a write-back must leave alone, so text still being
 * typed is not overwritten.
 */
#include "foundation/ui/NumericInput.h"

#include "foundation/text/LanguageTags.h"
#include "foundation/text/NumberText.h"
#include "foundation/ui/MessageBoxes.h"
#include "platform/Environment.h"
#include "platform/Forms.h"
#include "platform/LocaleInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

using namespace platform;

namespace {

// Falls back to "." because callers search for the result: an empty string would be found at
// position 0 of every text.
std::string UserDecimalSeparator() {
    std::string separator = LocaleDecimalSeparator(UserLocaleTag());
    return separator.empty() ? "." : separator;
}

bool HasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole text as a 32-bit integer: an optional sign, then decimal digits.
bool ParseInteger(const std::string& text, int32_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
        // Lets 2147483648 through, since a minus sign may still make it the lowest 32-bit value,
        // and stops longer texts before the 64-bit sum can overflow. The check after the sign
        // refuses the positive case.
        if (result > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

std::string TrimLeadingBlanks(const std::string& text) {
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// True for an empty text, where the lambda never runs; callers test for empty first.
bool AllEqual(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [&](char c) { return c == text[0]; });
}

} // namespace

// Tries the user's separator, then a comma, then a point, so "3,5" with n = 2 becomes "3,50" and
// then "350" under any locale; "12" without a separator becomes "1200". Other characters are not
// checked here: they stay in the result and ParseInteger refuses them.
std::string DecimalToFixedPointText(const std::string& text, int32_t n) {
    if (!HasDigit(text))
        return {};
    if (n <= 0)
        return text;
    std::string s = text;
    std::string separator = UserDecimalSeparator();
    size_t p = s.find(separator);
    if (p == std::string::npos) {
        separator = ",";
        p = s.find(separator);
    }
    if (p == std::string::npos) {
        separator = ".";
        p = s.find(separator);
    }
    if (p == std::string::npos)
        return s + std::string(static_cast<size_t>(n), '0');
    if (p == 0 || (p == 1 && s[0] == '-')) {
        s.insert(p, "0");
        ++p;
    }
    size_t after = p + separator.size();
    size_t count = s.size() - after;
    if (count > static_cast<size_t>(n))
        s.erase(after + static_cast<size_t>(n));
    else
        s.append(static_cast<size_t>(n) - count, '0');
    s.erase(p, separator.size());
    return s;
}

// ---------------------------------------------------------------- TValidationEdit

TValidationEdit::TValidationEdit(TComponent* owner) : TEdit(owner) {
    SetWidth(70);
    // Built in code, the edit is loaded at once: it shows its value.
    TrackChanges = false;
    UpdateText();
    TrackChanges = true;
}

void TValidationEdit::SetValue(int32_t value) {
    if (RangeCheck && (value < Min || value > Max))
        return;
    // Compares with what the text stands for, not with m_value, which keeps its old number while
    // the text is invalid. With 1250 stored and "12x" in the box, setting 1250 still rewrites the
    // text, while a typed "12.50" is left as it is.
    int32_t shown = 0;
    if (!m_empty && ParsedValue(shown) && shown == value && IsValid())
        return;
    m_value = value;
    m_empty = false;
    UpdateText();
    if (OnValueChanged)
        OnValueChanged(this);
}

// The stored integer stays and only its reading changes: 1250 shows as 12.5 with two digits and as
// 1.25 with three.
void TValidationEdit::SetNrOfDigitsAfterSeparator(int32_t n) {
    m_digits = n;
    UpdateText();
}

void TValidationEdit::SetTailString(const std::string& tail) {
    m_tail = tail;
    // The trimmed copy is for reading: with the tail " pt", both "12.5 pt" and "12.5pt" are
    // recognised.
    m_tailTrimmed = TrimLeadingBlanks(tail);
    UpdateText();
}

void TValidationEdit::SetEmpty(bool empty) {
    m_empty = empty;
    // Off while clearing, or Change would run TakeValueFromText and reset m_empty. m_value is
    // kept, so SetEmpty(false) shows the former number again.
    TrackChanges = !empty;
    if (empty)
        SetText("");
    else
        UpdateText();
    TrackChanges = true;
}

// UpdateText writes nothing while the edit is loading, so the text for the values set until then
// is written here.
void TValidationEdit::Loaded() {
    TEdit::Loaded();
    TrackChanges = !m_empty;
    // An edit that stands for no value keeps showing nothing.
    if (m_empty)
        SetText("");
    else
        UpdateText();
    TrackChanges = true;
}

void TValidationEdit::UpdateText() {
    if (!IsLoading())
        SetText(FormatValue(m_value));
}

// With two digits 1250 goes "12.50", then "12.5"; 5 is padded to "005" and gives "0.05"; 1200
// gives "12.", then "12". The tail is added in the decimal style only, as the other styles return
// early.
std::string TValidationEdit::FormatValue(int32_t value) const {
    switch (NumberStyle) {
    case kEditDecimal: break;
    case kEditNoteSymbols: return FormatNumberByCode(value, kEditNoteSymbols);
    case kEditUpperRoman:
    case kEditLowerRoman:
    case kEditUpperLetter:
    case kEditLowerLetter:
    case kEditLeadingZero: return ListNumberText(value, NumberStyle, UserDefaultLangId());
    default: return std::to_string(value);
    }
    // Widened to 64 bits because the lowest 32-bit value has no positive counterpart in 32 bits.
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    std::string digits = std::to_string(magnitude);
    int32_t n = std::clamp(m_digits, 0, 18);
    if (n > 0 && digits.size() < static_cast<size_t>(n) + 1)
        digits.insert(0, static_cast<size_t>(n) + 1 - digits.size(), '0');
    if (n > 0) {
        std::string separator = UserDecimalSeparator();
        digits.insert(digits.size() - static_cast<size_t>(n), separator);
        // Runs only when a separator was inserted, which stops the loop: 10000 becomes "100." and
        // not "1".
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (digits.size() >= separator.size() &&
            digits.compare(digits.size() - separator.size(), separator.size(), separator) == 0)
            digits.erase(digits.size() - separator.size());
    }
    // The sign comes last so that it is not counted as a digit in the padding: -5 gives "-0.05".
    if (value < 0)
        digits.insert(0, "-");
    return digits + m_tail;
}

std::string TValidationEdit::GetValueText() const {
    std::string text = Text();
    switch (NumberStyle) {
    case kEditNoteSymbols: {
        constexpr size_t k = sizeof(kNoteSymbols);
        if (text.empty() || !AllEqual(text))
            return {};
        const char* found = static_cast<const char*>(std::memchr(kNoteSymbols, text[0], k));
        if (!found)
            return {};
        // The symbols repeat in rounds of k: the second symbol typed three times stands for 2 +
        // 2k.
        return std::to_string(int64_t(found - kNoteSymbols + 1) + int64_t(text.size() - 1) * int64_t(k));
    }
    case kEditUpperRoman:
    case kEditLowerRoman: {
        if (text.empty())
            return {};
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Passed as the fallback, so getting this number back is read as "not a Roman numeral".
        constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
        int32_t number = RomanToNumber(text, kNone);
        return number == kNone ? std::string() : std::to_string(number);
    }
    case kEditUpperLetter:
    case kEditLowerLetter: {
        if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])) ||
            static_cast<unsigned char>(text[0]) > 'z' || !AllEqual(text))
            return {};
        int64_t place = std::toupper(static_cast<unsigned char>(text[0])) - 'A' + 1;
        // One letter repeated, not a base-26 number: "z" is 26, "aa" is 27 and "cc" is 3 + 26 =
        // 29. Mixed case such as "aA" was refused above.
        return std::to_string(place + 26 * int64_t(text.size() - 1));
    }
    default: break;
    }
    if (!m_tailTrimmed.empty()) {
        size_t at = text.find(m_tailTrimmed);
        if (at != std::string::npos)
            text.erase(at, m_tailTrimmed.size());
    }
    // Needed after the tail is cut: "12.5 " would count the blank as a second decimal and end as
    // "125 ", which is no integer.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    int32_t parsed = 0;
    // The callback sees the text without its tail, and its number is final: it is not scaled by
    // m_digits.
    if (ParseText && ParseText(text, parsed))
        return std::to_string(parsed);
    return DecimalToFixedPointText(text, m_digits);
}

bool TValidationEdit::ParsedValue(int32_t& value) const { return ParseInteger(GetValueText(), value); }

bool TValidationEdit::IsValid() const {
    int32_t value = 0;
    if (!ParsedValue(value))
        return false;
    return !RangeCheck || (value >= Min && value <= Max);
}

// Invalid or out-of-range text leaves m_value at the last good number, yet still ends the empty
// state, so ValidateEdits will look at this edit.
void TValidationEdit::TakeValueFromText() {
    int32_t parsed = 0;
    if (IsValid() && ParsedValue(parsed)) {
        if (!(m_empty == false && parsed == m_value))
            m_value = parsed;
    }
    m_empty = false;
}

void TValidationEdit::Change() {
    TEdit::Change();
    if (!TrackChanges)
        return;
    // The event below fires for invalid text too; a handler that needs a number has to ask
    // IsValid.
    TakeValueFromText();
    if (OnValueChanged)
        OnValueChanged(this);
}

void TValidationEdit::ShowValidationError() {
    for (TControl* c = Parent(); c && !dynamic_cast<TForm*>(c); c = c->Parent()) {
        if (auto* sheet = dynamic_cast<TTabSheet*>(c)) {
            if (sheet->PageControl())
                sheet->PageControl()->SetActivePage(sheet);
            break;
        }
    }
    // Comes after the page switch, since a control on a hidden page cannot take the focus.
    SetFocus();
    int32_t parsed = 0;
    if (!ParsedValue(parsed)) {
        ShowWarning("The specified number is invalid.");
        return;
    }
    if (RangeCheck && (parsed < Min || parsed > Max)) {
        std::string text = "The number must be between %s and %s.";
        // Each replace fills the first "%s" left, so Min must go before Max. The limits appear in
        // the edit's own notation: 0 and 100 with two digits read "0" and "1".
        text.replace(text.find("%s"), 2, FormatValue(Min));
        text.replace(text.find("%s"), 2, FormatValue(Max));
        ShowWarning(text);
    }
}

// ---------------------------------------------------------------- TUpDownEdit

TUpDownEdit::TUpDownEdit(TComponent* owner)
    : TValidationEdit(owner), UpDown(new TUpDown(owner)), m_ownsUpDown(owner == nullptr) {
    Increment = 10;
}

// The arrows belong to the edit's owner, which frees them; an edit made
// without one frees them itself.
TUpDownEdit::~TUpDownEdit() {
    if (m_ownsUpDown)
        delete UpDown;
}

void TUpDownEdit::StepValue(int32_t step) {
    // A step of 0 has no multiple to cut to: nothing moves.
    if (step == 0)
        return;
    std::string before = Text();
    int64_t value = Value();
    int64_t magnitude = step < 0 ? -int64_t(step) : int64_t(step);
    // The remainder is dropped first, in 64 bits so the sum cannot overflow: 1255 with step 100
    // gives 1300, and with step -100 gives 1100.
    int64_t next = value - value % magnitude + step;
    if (step < 0)
        next = std::max<int64_t>(next, Min);
    else
        next = std::min<int64_t>(next, Max);
    next = std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    TrackChanges = false;
    SetValue(static_cast<int32_t>(next));
    std::string after = Text();
    // The decimal style writes no plus sign, so a typed one is put back; ParseInteger accepts it.
    if (!before.empty() && before[0] == '+' && (after.empty() || after[0] != '+'))
        SetText("+" + after);
    TrackChanges = true;
    if (OnStep)
        OnStep(this);
}

void TUpDownEdit::Loaded() {
    TValidationEdit::Loaded();
    AttachUpDown();
}

void TUpDownEdit::AttachUpDown() {
    UpDown->SetParent(Parent());
    UpDown->SetBounds(Left() + Width() + 1, Top(), UpDown->Width(), Height());
    UpDown->SetEnabled(Enabled());
    UpDown->SetVisible(Visible());
    UpDown->OnArrowClick = [this](TComponent*, TUDBtnType button) {
        StepValue(button == TUDBtnType::btNext ? Increment : -Increment);
    };
}

// The page keys move by one whole unit, 100 for two digits, and the arrow keys by Increment. The
// digits are capped at 9 because 10 to the tenth does not fit in 32 bits.
bool TUpDownEdit::KeyDown(uint16_t& key, TShiftState shift) {
    int32_t unit = 1;
    for (int32_t i = 0; i < std::clamp(NrOfDigitsAfterSeparator(), 0, 9); ++i)
        unit *= 10;
    switch (key) {
    case kVkPrior: StepValue(unit); return true;
    case kVkNext: StepValue(-unit); return true;
    case kVkUp: StepValue(Increment); return true;
    case kVkDown: StepValue(-Increment); return true;
    default: return TValidationEdit::KeyDown(key, shift);
    }
}

void TUpDownEdit::EnabledChanged() { UpDown->SetEnabled(Enabled()); }
void TUpDownEdit::VisibleChanged() { UpDown->SetVisible(Visible()); }

// ---------------------------------------------------------------- TDlgFormManager

TDlgFormManager::TDlgFormManager(TComponent* owner) : TComponent(owner) {}

// The pointer is only borrowed, so the edit must outlive its use here. The order of adding decides
// which error ValidateEdits reports first.
void TDlgFormManager::AddEdit(TValidationEdit* edit) { m_edits.push_back(edit); }

void TDlgFormManager::CollectInvalidEdits() {
    // Also drops the control that ControlChanged pushed, when called during a write-back. With
    // WriteAll the list stays empty, so CanSetControl accepts every control.
    m_untouched.clear();
    if (WriteAll)
        return;
    for (TValidationEdit* edit : m_edits)
        if (edit->Visible() && edit->Enabled() && !edit->Empty() && !edit->IsValid())
            m_untouched.push_back(edit);
}

void TDlgFormManager::ReleaseControl(TControl* control) {
    auto it = std::find(m_untouched.begin(), m_untouched.end(), control);
    if (it != m_untouched.end())
        m_untouched.erase(it);
}

bool TDlgFormManager::CanSetControl(TControl* control) const {
    return std::find(m_untouched.begin(), m_untouched.end(), control) == m_untouched.end();
}

bool TDlgFormManager::IsUsableValue(TValidationEdit* edit) const { return CanSetControl(edit) && !edit->Empty(); }

void TDlgFormManager::ControlChanged(TControl* control) {
    if (!Active)
        return;
    ChangingControl = control;
    if (OnGetDataFromControls)
        OnGetDataFromControls(control);
    // Pushed only after the read, because IsUsableValue refuses listed controls and the changed
    // edit must be readable; from here on the write-back can skip it. ChangingControl stays set
    // through both callbacks.
    m_untouched.push_back(control);
    if (OnSetDataToControls)
        OnSetDataToControls(this);
    // The write-back may have emptied the list (CollectInvalidEdits).
    if (!m_untouched.empty())
        m_untouched.pop_back();
    ChangingControl = nullptr;
}

// Stops at the first bad edit, so one message appears at a time. Empty edits pass, and hidden or
// disabled ones are checked as well.
bool TDlgFormManager::ValidateEdits() {
    for (TValidationEdit* edit : m_edits) {
        if (!edit->Empty() && !edit->IsValid()) {
            edit->ShowValidationError();
            return false;
        }
    }
    return true;
}
