#pragma once

#include "document/Sections.h"
#include "editing/NoteCommands.h"
#include "foundation/text/Formats.h"
#include "foundation/ui/FormBase.h"
#include "foundation/ui/NumericInput.h"

#include <array>
#include <cstdint>

class TDoc;

// Results of the notes dialog.
enum TNotesDialogResult : uint8_t { kNotesInsert = 0, kNotesCancelled = 1, kNotesApply = 2 };

// The number-format codes the notes dialog offers, in list order.
constexpr std::array<int32_t, 6> kNoteNumberFormats{0, 1, 2, 3, 4, 9};

// "Footnote & Endnote": the kind of note to insert, the note settings of the
// chosen scope and the reference mark. It changes no document itself.
class TFootnoteFrm : public TStdDlgForm {
public:
    TFootnoteFrm(TDoc& doc, const TNoteSettings& footnotes, const TNoteSettings& endnotes, bool reduced,
                 const TInsertNote_Options& options, const std::array<TCharFormat, 2>& referenceFormats,
                 uint8_t applyTo);

    const TNoteSettings& Settings(uint8_t story) const { return story == 2 ? m_endnotes : m_footnotes; }
    uint8_t Kind() const { return m_kind; }
    const std::array<TCharFormat, 2>& ReferenceFormats() const { return m_refFormats; }
    uint8_t ApplyTo() const;
    std::u16string CustomMark() const;
    // Whether the custom mark is a symbol chosen with "&Symbol...".
    bool SymbolChosen() const { return m_symbolChosen; }
    uint8_t Result() const { return m_result; }

    platform::TRadioButton* FootnoteRBtn;
    platform::TRadioButton* EndnoteRBtn;
    platform::TComboBox* FtnLocCmbBx;
    platform::TComboBox* EndLocCmbBx;
    platform::TComboBox* NumFmtCmbBx;
    TUpDownEdit* StartUpDnEdt;
    platform::TComboBox* NumberingCmbBx;
    platform::TEdit* CustomMarkEdt;
    platform::TButton* SymbolBtn;
    platform::TButton* FontBtn;
    platform::TButton* ConvertBtn;
    platform::TComboBox* ApplyToCmbBx;

    void ControlChange(platform::TComponent* sender);
    void ConvertBtnClick(platform::TComponent* sender);
    void SymbolBtnClick();
    void FontBtnClick();
    void CustomMarkTyped();
    void DlgButtonClick(platform::TComponent* sender) override;

private:
    void RefreshControls();
    TNoteSettings& Current() { return m_kind == 2 ? m_endnotes : m_footnotes; }

    TDoc& m_doc;
    TNoteSettings m_footnotes;
    TNoteSettings m_endnotes;
    bool m_reduced;
    std::array<TCharFormat, 2> m_refFormats;
    uint8_t m_kind;
    uint8_t m_result = kNotesCancelled;
    std::vector<uint8_t> m_choices;
    bool m_guard = false;
    bool m_symbolChosen = false;
    platform::TFontSpec m_markFont; // the custom-mark edit's font while typed
};

// The remembered "Apply changes to" choice (255 before the first use).
uint8_t& NotesApplyTo();

// Runs the dialog. On insert or apply both settings, the chosen kind and,
// unless reduced, the custom mark and the apply-to choice come back.
uint8_t ShowNotesDialog(TDoc& doc, TNoteSettings& footnotes, TNoteSettings& endnotes, bool reduced,
                        TInsertNote_Options& options, std::array<TCharFormat, 2>& referenceFormats, uint8_t& applyTo);

// The Insert Footnote command: the dialog, the settings for the chosen
// scope, then the note.
void RunInsertNoteCommand(TDoc& doc);

// The note-text marks of the story (1 footnotes, 2 endnotes) in story order.
std::vector<TObjectHandle> NotesOfStory(TDoc& doc, int story);

// "Convert Notes".
class TConvertNotesForm : public TStdDlgForm {
public:
    explicit TConvertNotesForm(TDoc& doc);
    platform::TRadioButton* ToEndnotesRBtn;
    platform::TRadioButton* ToFootnotesRBtn;
    platform::TRadioButton* SwapRBtn;
    // The notes the chosen conversion switches.
    std::vector<TObjectHandle> NotesToConvert() const;

private:
    TDoc& m_doc;
};

// True when a conversion ran.
bool ShowConvertNotesDialog(TDoc& doc);
