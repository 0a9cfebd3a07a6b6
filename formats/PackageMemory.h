#pragma once

struct TDocReadContext;
class TUnpackedZip;
class TXMLContext;

// What reading a package spends beside the document model counts against
// the document's memory budget too: the archive image, the bytes its entries
// inflate to and the nodes of the XML trees made of them. Each is charged
// before it is spent, so a hostile package is refused before its memory is
// taken (EDocumentTooLarge).
void ChargePackageReading(TDocReadContext& context, TUnpackedZip& zip, TXMLContext& xml);
