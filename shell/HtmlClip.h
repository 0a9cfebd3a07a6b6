#pragma once

#include <cstddef>
#include <string>

class TDoc;
class TDocPicture;

// Reading the HTML that comes with a copied web picture: where the picture
// came from, so that the paste can take the picture itself rather than the
// screen bitmap. The HTML is outside input: only what names a local picture
// file or an http address is used, and sizes are bounded.

// The HTML kept for one paste; longer HTML is cut (the picture's address
// comes early in what a browser copies).
constexpr size_t kHtmlClipMaxBytes = 1 << 20;
// A local or downloaded picture larger than this is not taken.
constexpr long long kHtmlPictureMaxBytes = 32ll << 20;

// The Windows "HTML Format" block around an exported page: a header of
// ten-digit byte offsets of the page and of its fragment (between the
// fragment markers; the whole page without them). Empty for an empty page.
std::string HtmlClipEnvelope(const std::string& page);

// The clipboard's HTML bytes as 8-bit text: UTF-16 (by its byte-order mark)
// becomes UTF-8, a UTF-8 byte-order mark goes; cut to kHtmlClipMaxBytes.
std::string HtmlClipText(const std::string& bytes);

// The address of the page after "SourceURL:" in an "HTML Format" block;
// empty without one.
std::string HtmlClipSourceUrl(const std::string& block);
// An address given alone (as the desktop names a copy's page), taken by the
// same rules.
std::string CleanSourceUrl(const std::string& text);

// The first image address of the HTML (after ` src="`), trimmed; empty
// without one.
std::string HtmlClipImageSource(const std::string& block);

// Where the HTML's picture can be had.
struct THtmlPictureSource {
    enum class TKind { None, LocalFile, Web };
    TKind Kind = TKind::None;
    std::string FileName; // a local file: an absolute path
    std::string Host;     // the web: the server and the path on it
    std::string Path;
    std::string Url;      // the web: fetched as scheme + "://" + Host + "/" + Path
};
// The image address resolved against the page's address. A local file is a
// "file:" address on this machine or an absolute path; the web is an http or
// https address; anything else (data:, other schemes and hosts) names none.
THtmlPictureSource LocateHtmlPicture(const std::string& htmlClip, const std::string& sourceUrl);

// The picture the HTML names, read into a new picture object registered with
// the document: a local file that exists, or with "DnldImgsFromWeb" a
// download (shown on the status bar, up to three attempts, through a
// temporary file deleted afterwards). Null when there is none to have; the
// paste then takes the clipboard's own picture.
TDocPicture* ReadPictureFromHtml(TDoc& doc, const std::string& htmlClip, const std::string& sourceUrl);
