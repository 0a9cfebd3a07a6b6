/*
 * Asks for one key combination in a small dialog and packs it into an integer. The key edit
 * reports each key press to the form, SetKey stores the value and shows its text, and
 * ShowHotKeyDialog hands it back only on OK.
 */
#include "dialogs/panels/HotKeyForm.h"

#include "commands/HotKeys.h"
#include "foundation/dialogs/StrEdit.h"
#include "foundation/ui/FormBase.h"
#include "platform/KeyEdit.h"

namespace {

constexpr uint16_t kVkShift = 16, kVkControl = 17, kVkMenu = 18;

class THotKeyForm final : public TStdDlgForm, public platform::TKeyEditEvents {
public:
    explicit THotKeyForm(int32_t key) : TStdDlgForm(nullptr, 300, 90), Key(key) {
        auto* prompt = new platform::TLabel(this);
        prompt->SetParent(this);
        prompt->SetBounds(7, 7, 286, 16);
        prompt->SetCaption("Press the new hot key:");
        m_edit = std::make_unique<platform::TKeyEdit>(Widget(), *this);
        m_edit->SetBounds(7, 26, 200, 22);
        auto* clear = new platform::TButton(this);
        clear->SetParent(this);
        clear->SetBounds(213, 26, 80, 22);
        clear->SetCaption("&Clear");
        clear->OnClick = [this](platform::TComponent*) { SetKey(0); };
        SetKey(key);
    }
    // Stored value and shown text change together here. The constructor must have created m_edit
    // before the first call.
    void SetKey(int32_t key) {
        Key = key;
        m_edit->SetText(key == 0 ? u"(none)" : ToWide(HotKeyManager().KeyCodeToText(uint32_t(key))));
    }
    int32_t Key;

private:
    static std::u16string ToWide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
    void KeyPressed(const platform::TKeyMessage& message) override {
        // A modifier alone is not yet a key.
        if (message.Key == kVkShift || message.Key == kVkControl || message.Key == kVkMenu || message.AltGr)
            return;
        // Virtual key 0x74 with shift state 2 gives 0x7402; the mask keeps the key within byte 1.
        SetKey(int32_t(message.Shift) | (int32_t(message.Key & 0xFF) << 8));
    }
    void KeyReleased(const platform::TKeyMessage&) override {}
    void FocusLost() override {}

    std::unique_ptr<platform::TKeyEdit> m_edit;
};

} // namespace

bool ShowHotKeyDialog(int32_t& key, const std::string& title) {
    THotKeyForm form(key);
    form.SetCaption(title);
    // Any result but 1 leaves the caller's key untouched, since the form edits its own copy.
    if (RunSmallDialog(form) != 1)
        return false;
    key = form.Key;
    return true;
}
