#pragma once

class TDoc;

// Insert Addresses: the addresses chosen from the books, typed at the caret
// with an empty line between them.
void InsertAddresses(TDoc& doc);

// Fills the commands' seams of the envelope and address-book dialogs.
void InstallEnvelopeDialogs();
