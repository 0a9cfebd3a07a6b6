/*
 * Keeps the wording and button set of the numbered questions and notices in one constant table and
 * hands out single rows by number. A caller passes a number to OptionalMessage, which checks it
 * against the table size and returns a reference to the row; filling in the placeholders, showing
 * the box and acting on the answer are left to the code that asked. The number is simply the
 * position in the table, so the order of the rows is part of the contract with every caller.
 * Nothing here changes after the table is set up, and no call depends on an earlier one.
 */
#include "foundation/ui/OptionalMessages.h"

#include "foundation/ui/MessageBoxes.h"

#include <array>
#include <stdexcept>

namespace {

// A row's position is its number; the leading comments only repeat it and are not checked.
// Inserting or removing a row in the middle would give every later message another number, so the
// rows with 0 and an empty text (11, 17 and 47) hold their places. New rows belong at the end,
// together with a larger kOptionalMessageCount: too many rows do not compile, but too few compile
// and leave the remaining ones value-initialised. Placeholders are filled in order, so an edited
// text must keep their number, kind and sequence: message 2 takes four strings, message 44 two
// strings and then a number. The button set must also offer the answers that the text names, as
// "Ignore" in message 8 and "Yes to All" in message 46.
const std::array<TOptionalMessage, kOptionalMessageCount> kOptionalMessages = {{
    /* 0 */ {kButtonsYesNo, "File \"%s\" is used by another program. Make a copy?"},
    /* 1 */ {kButtonsYesNo, "You are trying to open \"%s\". This document is already being edited in Quillane.\rDo you want to ignore all possible changes made to the currently open document and revert to the version of \"%s\" that was last saved on your hard drive?"},
    /* 2 */ {kButtonsYesNo, "\"%s\" contains formatting which will be lost as a result of converting to format \"%s\".%s\r\rPress \"Yes\" to save in format \"%s\".\rPress \"No\" to select another format."},
    /* 3 */ {kButtonsYesNoCancel, "Document \"%s\" has been edited by another application. Saving will discard all changes made to that document by the other application. Save document?"},
    /* 4 */ {kButtonsYesNo, "Quillane has found Safe Copies (%d). Restore documents?"},
    /* 5 */ {kButtonsYesNoCancel, "Your backup folder has reached its size limit. You can either delete some of the older backups, or increase the size of the current backup folder.\r\rClick \"Yes\" if you want Quillane to automatically remove part of the older backups.\r\rClick \"No\" if you want to extend the backup folder size limit.\r\rClick \"Cancel\" if you want to review the Backup options, or remove backup files manually."},
    /* 6 */ {kButtonsYesNoCancel, "Document \"%s\" has been modified. Save changes?"},
    /* 7 */ {kButtonsYesNoCancel, "You are about to apply new page settings to one or several sections ending with \"continuous\" section breaks. Such continuous sequences are always displayed using the same page settings. A change in the page settings of any such section will affect the whole sequence.\r\rPress \"Yes\" to apply the new page settings to the current continuous sequence of sections (%d sections will be affected).\r\rPress \"No\" to separate the selected section(s) with \"next page\" section breaks (other sections will not be affected by the new page settings).\r\rPress \"Cancel\" to return to the \"Page Settings\" dialog."},
    /* 8 */ {kButtonsNoIgnore, "Quillane has detected potential problems regarding the page size specified for this document. In order to print documents properly in two-sided mode, Quillane needs to know the size of the paper sheets actually loaded in your printer tray.\r\rIf the format of the paper sheets in your printer tray and the document page size match, please click \"Ignore\".\r\rIf the format of the paper sheets in your printer tray and the document page size do not match, please click \"No\" to specify the size of the paper sheets actually loaded in your printer tray."},
    /* 9 */ {kButtonsYesNo, "Style with name \"%s\" is absent from the document style list.\rAdd as new style to the document style list using the formatting of the selected text?"},
    /* 10 */ {kButtonsYesNo, "The \"%s\" font is absent from the System Font List. Use this font anyway?"},
    /* 11 */ {0, ""},
    /* 12 */ {kButtonsYesNoCancel, "The Windows clipboard contains uncoded data copied from an encrypted document. Do you want to leave that data available to other applications?"},
    /* 13 */ {kButtonsYesNo, "You have just created an envelope with the following delivery address:\r\r%s\r\rThis address is absent from your Quillane Address Book(s).\rWould you like to add it to one of your Address Books?"},
    /* 14 */ {kButtonsYesNo, "Quillane has finished checking the current selection. Would you like to spellcheck the remainder of this document?"},
    /* 15 */ {kButtonsYesNo, "Opening %s\r\rSome files can contain viruses or otherwise be harmful to your computer.\rIt is important to be certain that this file is from a trustworthy source.\r\rWould you like to open this file?"},
    /* 16 */ {kButtonsYesNo, "Quillane is removing a Table of Contents.\r\rWould you like the corresponding bookmarks to be removed too?"},
    /* 17 */ {0, ""},
    /* 18 */ {kButtonsYesNo, "The active document has envelope(s) attached. Would you like to print the attached envelope(s) too?"},
    /* 19 */ {kButtonsYesNo, "Quillane has reached one end of the document.\rWould you like to relaunch searching from the other end of this document?"},
    /* 20 */ {kButtonsYesNo, "Do you want to remove this header/footer and use that of the previous section instead?"},
    /* 21 */ {kButtonsYesNo, "Are you sure that you want to delete the selected address(es)?"},
    /* 22 */ {kButtonsYesNo, "Are you sure that you want to delete the \"%s\" clip?"},
    /* 23 */ {kButtonsYesNoCancel, "One or more margins are set outside the printable area of the default printer.\r\rIf you click \"Yes\", Quillane will set minimal values for these margins, and return you to the \"Page Settings\" dialog.\r\rIf you click \"No\", the current margin values will be kept, and the \"Page Settings\" dialog will be closed.\r\rIf you click \"Cancel\", no change will be made to the current margin values and you will be returned to the \"Page Settings\" dialog."},
    /* 24 */ {kButtonsYesNoCancel, "The margins of section %d are set outside the printable area of your printer. Fragments of your document might not print correctly if you print it as is.\r\rClick \"Yes\" if you want Quillane to print your document with additional scaling so that none of it gets cut off. Note that the page text and graphics will print with a slightly smaller size.\r\rClick \"No\" if you still want to print your document as is. Please bear in mind that some portions of your document might not print correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your document margins manually."},
    /* 25 */ {kButtonsYesNoCancel, "One or more of your document page margins are too small for the current printing options. Fragments of your document might not print if you print it as is with the current printing options.\r\rClick \"Yes\" if you want Quillane to print your document with additional scaling so that none of it gets cut off. Note that the page text and graphics will print with a slightly smaller size.\r\rClick \"No\" if you still want to print your document as is. Please bear in mind that some portions of your document might not print correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your document margins manually."},
    /* 26 */ {kButtonsOK, "The Quillane hyphenation module is not installed. Please use the setup of Quillane to install the hyphenation module."},
    /* 27 */ {kButtonsOK, "Sorry but the Quillane hyphenation module currently does not support the \"%s\" language."},
    /* 28 */ {kButtonsYesNo, "Manual and Automatic hyphenation cannot be run concurrently. Automatic hyphenation will be switched off for this document if you choose to proceed with manual hyphenation.\r\rClick \"Yes\" if you still want to launch manual hyphenation.\r\rClick \"No\" to return to the hyphenation dialog."},
    /* 29 */ {kButtonsYesNo, "Quillane has finished checking the current selection. Would you like to spellcheck the remainder of this header/footer?"},
    /* 30 */ {kButtonsYesNo, "Quillane has finished checking the body of this document. Would you like to spellcheck its headers and footers now?"},
    /* 31 */ {kButtonsYesNo, "Quillane has finished checking the active header/footer. Would you like to spellcheck the other headers/footers of this document now?"},
    /* 32 */ {kButtonsYesNoCancel, "The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a target from the existing bookmarks."},
    /* 33 */ {kButtonsYesNoCancel, "Quillane is about to paste clipboard data into the Rezudi Dude.\r\rPress \"Yes\" if you want the clipboard data to be appended to the current Rezudi Dude contents.\r\rPress \"No\" if you want the clipboard data to be inserted into the Rezudi Dude at its current insertion point."},
    /* 34 */ {kButtonsYesNo, "No calculable expression is currently selected in this document.\rWould you like Quillane to try to detect, then select such an expression in the document?"},
    /* 35 */ {kButtonsOK, "A word of caution. You have associated the \"%s\" style with the highlighted list format. From now on, the list-formatting properties of the target style will automatically be used in combination with those of any other style(s) already associated with the chosen list format.\r\rOf course, you can use the top panel in this dialog to make changes to any level belonging to this list format. But be aware that such changes might affect other styles already associated with this list format.\r\rIf you want to adjust the list formatting options of the target style without affecting other related styles, you must first dissociate the target style from the highlighted list format. Use the dedicated buttons on the right (bottom half of this dialog)."},
    /* 36 */ {kButtonsYesNo, "File \"%s\" does not seem to be a valid text document in any of the formats supported by Quillane. Would you still like to open it in Quillane as a plain text document?"},
    /* 37 */ {kButtonsYesNo, "Quillane has finished searching the selection.\rWould you like to search the remainder of this document?"},
    /* 38 */ {kButtonsYesNo, "One or several hyperlinks in this document are referring to bookmarks that no longer exist. Would you like Quillane to select these hyperlinks?\r\rWhen they are selected, you can deactivate, or delete them all at one go.\r\rIf you want to deal with these hyperlinks one by one, do no forget to format the multiple selection in any suitable way first so that you do not lose track of the hyperlinks."},
    /* 39 */ {kButtonsYesNo, "The Quillane Zovor Oder feature needs Spellcheck-As-You-Type (Tools | Options > Spellcheck) to be active.\r\rDo you want to enable Spellcheck-As-You-Type?"},
    /* 40 */ {kButtonsYesNo, "Spellcheck-As-You-Type is required by the Quillane Zovor Oder feature (Tools | Zovor Oder). Disabling Spellcheck-As-You-Type will also disable Zovor Oder.\r\rDo you still want to disable Spellcheck-As-You-Type?"},
    /* 41 */ {kButtonsYesNo, "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quillane Zovor Oder feature (Tools | Zovor Oder)?"},
    /* 42 */ {kButtonsYesNo, "Are you sure that you want close this dialog without adding \"%s\" to the list?"},
    /* 43 */ {kButtonsYesNo, "The current selection includes several paragraphs with identical text. Would you like Quillane to select all the duplicate items?"},
    /* 44 */ {kButtonsYesNo, "Currently, none of the document pages use this %s. Accordingly, it cannot be viewed or edited in the document window.\r\rTo view or edit this %s in the document window, please create the appropriate pages for Section %d, and try again. You might also need to adjust the settings at the bottom of the \"Section properties\" box."},
    /* 45 */ {kButtonsYesNo, "The bookmark that you just renamed was the target of one or several hypertext links present in this document. As a consequence, these hyperlinks are now inoperative.\r\rWould you like Quillane to update these hypertext links so that in the future they use the renamed bookmark as a target?"},
    /* 46 */ {kButtonsYesNoYesToAll, "It seems that your sound card driver does not allow playing sounds in the so called asynchronous mode. Since you have sounds enabled for keystrokes in Quillane, typed characters might appear on the screen with a delay.\r\rYou will have to disable part or all of the Quillane background sounds.\r\rClick \"Yes\" to disable some of the keystroke sounds of Quillane.\r\rClick \"Yes to All\" to disable all of the Quillane background sounds.\r\rClick \"No\" if you do not want to disable any sounds in Quillane.\r\rNote that you can always re-enable any sound in Quillane through the \"Tools | Sounds...\" menu command of Quillane."},
    /* 47 */ {0, ""},
    /* 48 */ {kButtonsOK, "Spellchecking complete.\r%d change(s) made.%s"},
    /* 49 */ {kButtonsYesNo, "No spellchecker is installed for language %s.\r\rWould you like to download and install it now?"},
    /* 50 */ {kButtonsYesNo, "This document contains text that is potentially marked as belonging to a wrong language or dialect. As a result, the Quillane AutoCorrect, spellchecker, and various tools might work incorrectly regarding this document.\r\rDoes this document contain text belonging exclusively to the following language/dialect:\r\r%s"},
}};

} // namespace

// Returns the row itself, not a copy. The table lives as long as the program, so the reference may
// be kept, and it is const because all callers share the same row. The text comes back with its
// "%s" and "%d" still in place: for message 48 the caller has to supply a number and then a
// string. Line breaks are stored as "\r", and a doubled one leaves a blank line between
// paragraphs.
const TOptionalMessage& OptionalMessage(size_t number) {
    // The array's own index operator does not check its range, so this test is what keeps a wrong
    // number from reading past the table. The first number refused equals the row count: with 51
    // rows, 50 is the last one accepted and 51 throws. A negative number needs no test of its own,
    // since converting it to size_t makes it huge: -1 becomes the largest value and is refused
    // here as well.
    if (number >= kOptionalMessages.size())
        throw std::out_of_range("optional message number");
    // The place-holding rows pass the range check like the others, so asking for 11, 17 or 47 does
    // not throw but yields a button value of 0 and an empty text. A caller that computes its
    // number, or loops over the whole table, has to expect such rows.
    return kOptionalMessages[number];
}
