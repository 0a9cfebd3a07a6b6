/*
 * Types the addresses chosen from the books into a document as one input command, and hands the
 * envelope and address-book dialogs to the command layer as callbacks.
 */
#include "dialogs/envelopes/EnvelopeDialogs.h"

#include "commands/CommandDialogServices.h"
#include "dialogs/envelopes/AddressBookForms.h"
#include "dialogs/envelopes/EnvelopeForm.h"
#include "document/DocFlags.h"
#include "document/Document.h"
#include "editing/EditOperations.h"
#include "editing/OperationEntry.h"
#include "foundation/base/Memory.h"
#include "foundation/base/Seams.h"

void InsertAddresses(TDoc& doc) {
    if (!AddressBooksAvailable())
        return;
    TAddressList chosen;
    if (!ChooseAddresses("", chosen, true) || chosen.empty())
        return;
    TMemory text;
    auto append = [&text](const std::string& bytes) {
        for (char c : bytes)
            text.AppendByte(uint8_t(c));
    };
    // Each address ends with a line break and a later one gets another in front, so "A" and "B"
    // give A, break, break, B, break.
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0)
            append("\r\n");
        append(chosen[i]->Address);
        append("\r\n");
    }
    // The flag is meant for this one command, so the pop follows it directly.
    doc.PushFlags(kFlagPlainInsert);
    ExecuteCommand(doc, TInputTextArgs{&text, 0});
    doc.PopFlags();
}

void InstallEnvelopeDialogs() {
    TCommandDialogServices& c = CommandDialogServices();
    c.ShowEnvelopes = [](TDoc* doc) { ShowEnvelopesDialog(doc); };
    c.ShowAddressBooks = [] { ShowAddressBooksDialog(); };
    c.InsertAddresses = [](TDoc& doc) { InsertAddresses(doc); };
    RecordSeams({"TCommandDialogServices.ShowEnvelopes", "TCommandDialogServices.ShowAddressBooks",
                 "TCommandDialogServices.InsertAddresses"});
}
