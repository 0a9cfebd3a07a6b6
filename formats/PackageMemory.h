#pragma once

#include <cstdint>

struct TDocReadContext;
class TUnpackedZip;
class TXMLContext;

// What reading a package spends beside the document model counts against
// the document's memory budget too: the archive image, the bytes its entries
// inflate to and the nodes of the XML trees made of them. Each is charged
// before it is spent, so a hostile package is refused before its memory is
// taken (EDocumentTooLarge).
void ChargePackageReading(TDocReadContext& context, TUnpackedZip& zip, TXMLContext& xml);

// A tree that lives only until its context is reset (one child of a part
// read a child at a time) counts against the budget while it lives.
class TTreeCharge {
public:
    TTreeCharge(TDocReadContext& context, TXMLContext& xml);
    TTreeCharge(const TTreeCharge&) = delete;
    TTreeCharge& operator=(const TTreeCharge&) = delete;
    // After the context's Reset: what its tree took is given back.
    void Released();

private:
    TDocReadContext& m_context;
    int64_t m_held = 0;
};
