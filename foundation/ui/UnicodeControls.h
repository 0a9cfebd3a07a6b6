#pragma once

#include "foundation/text/WideStringList.h"
#include "platform/Controls.h"

#include <string>

// Edit boxes, memos, combo boxes, list boxes and labels read and written as
// 16-bit text, so that text in any script comes back exactly. The 8-bit
// Text of the same controls stays the ANSI conversion.

class TEditW : public platform::TEdit {
public:
    explicit TEditW(platform::TComponent* owner) : platform::TEdit(owner) {}
    using platform::TEdit::SetText;
    std::u16string GetText() const { return WideText(); }
    // An equal text changes nothing and notifies nobody.
    void SetText(const std::u16string& text) { SetWideText(text); }
};

class TMemoW : public platform::TMemo {
public:
    explicit TMemoW(platform::TComponent* owner) : platform::TMemo(owner) {}
    using platform::TMemo::SetText;
    std::u16string GetText() const { return WideText(); }
    void SetText(const std::u16string& text) { SetWideText(text); }
};

class TComboBoxW : public platform::TComboBox {
public:
    explicit TComboBoxW(platform::TComponent* owner,
                        platform::TComboStyle style = platform::TComboStyle::DropDown)
        : platform::TComboBox(owner, style) {}
    using platform::TComboBox::SetText;
    std::u16string GetText() const { return WideText(); }
    void SetText(const std::u16string& text) { SetWideText(text); }
    // The items with their data words as the list's objects.
    void GetWideItems(TWideStringList& list) const;
    void SetWideItems(const TWideStringList& list);
};

class TListBoxW : public platform::TListBox {
public:
    explicit TListBoxW(platform::TComponent* owner) : platform::TListBox(owner) {}
    void SetWideItems(const TWideStringList& list);
};

class TLabelW : public platform::TLabel {
public:
    explicit TLabelW(platform::TComponent* owner) : platform::TLabel(owner) {}
    using platform::TLabel::SetText;
    std::u16string GetText() const { return WideText(); }
    void SetText(const std::u16string& text) { SetWideText(text); }
};
