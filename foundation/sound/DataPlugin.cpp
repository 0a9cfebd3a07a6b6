/*
 * Opens a plugin from disk or memory, checks its signature and indexes its elements without
 * reading their payloads. Both ways of opening set the name, size and stream first and then meet
 * in the same check. The index stores only offsets, and payload reads seek in the one stream that
 * the plugin and its elements share. Code that reads from that stream must therefore seek first
 * and not count on its position.
 */
#include "foundation/sound/DataPlugin.h"

#include "foundation/system/Files.h"
#include "foundation/ui/MessageBoxes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads a little-endian 32-bit number at the stream's position.
bool ReadUInt32(std::istream& in, uint32_t& value) {
    uint8_t b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return false;
    // Assembling the value by shifts makes it independent of the machine's byte order: the bytes
    // 04 4C E5 AF give 0xAFE54C04.
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

std::string FileNamePart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void TDPElement::SeekToPayload() const {
    std::istream& in = Plugin->Stream();
    // A short read leaves the fail bit set, and seekg does nothing until it is cleared.
    in.clear();
    in.seekg(PayloadStart);
}

size_t TDPElement::ReadPayload(std::vector<uint8_t>& buffer) const {
    buffer.assign(static_cast<size_t>(PayloadSize()), 0);
    SeekToPayload();
    std::istream& in = Plugin->Stream();
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    size_t got = static_cast<size_t>(in.gcount());
    buffer.resize(got);
    return got;
}

TDPElementList::TDPElementList(int64_t start, int64_t end, TDataPlugin& plugin) : m_plugin(&plugin) {
    std::istream& in = plugin.Stream();
    int64_t position = start;
    // The size field is signed and untrusted: an element must hold its own
    // kind byte, name length and name, and end inside the range, so that the
    // walk only ever moves forward.
    while (position < end) {
        in.clear();
        in.seekg(position);
        uint32_t raw = 0;
        uint8_t header[2];
        // Six bytes are the smallest element: four of size, one of kind and one of name length.
        if (end - position < 6 || !ReadUInt32(in, raw) || !in.read(reinterpret_cast<char*>(header), 2)) {
            m_valid = false;
            return;
        }
        const int64_t size = static_cast<int32_t>(raw);
        const uint8_t nameLength = header[1];
        const int64_t next = position + 4 + size;
        // The size counts from the kind byte. At position 4, size 9 with the name "WAVE" gives
        // next 17 and a payload from 14 to 17, three bytes.
        if (size < 2 + int64_t(nameLength) || next > end) {
            m_valid = false;
            return;
        }
        TDPElement element;
        element.Kind = header[0];
        element.Name.resize(nameLength);
        if (nameLength && !in.read(element.Name.data(), nameLength)) {
            m_valid = false;
            return;
        }
        element.PayloadStart = position + 6 + nameLength;
        element.PayloadEnd = next;
        // Elements point back to the plugin without owning it, so it must outlive them and stay at
        // the same address.
        element.Plugin = &plugin;
        m_elements.push_back(std::move(element));
        position = next;
    }
}

const TDPElement* TDPElementList::Find(const std::string& name) const {
    for (const TDPElement& e : m_elements)
        if (e.Name == name)
            return &e;
    return nullptr;
}

std::string TDPElementList::ReadString(const std::string& name, const std::string& defaultValue) const {
    const TDPElement* e = Find(name);
    if (!e)
        return defaultValue;
    std::vector<uint8_t> bytes;
    e->ReadPayload(bytes);
    return std::string(bytes.begin(), bytes.end());
}

TDataPlugin::TDataPlugin() = default;
TDataPlugin::~TDataPlugin() = default;

bool TDataPlugin::Open(const std::string& fileName, uint32_t expectedSignature) {
    m_fileName = fileName;
    for (;;) {
        auto file = std::make_unique<std::ifstream>(fileName, std::ios::binary);
        std::error_code ec;
        // On some platforms a directory opens as a stream without error, so it is ruled out
        // separately. A failed size query also leads to the retry question.
        if (*file && !std::filesystem::is_directory(fileName, ec)) {
            m_size = static_cast<int64_t>(std::filesystem::file_size(fileName, ec));
            if (!ec) {
                m_stream = std::move(file);
                break;
            }
        }
        if (ShowMessageBox("Cannot open file \"" + fileName + "\".", kMsgError, kButtonsCancelRetry) !=
            kResultRetry)
            return false;
    }
    return Check(expectedSignature);
}

bool TDataPlugin::OpenBytes(const std::string& name, std::vector<uint8_t> bytes, uint32_t expectedSignature) {
    m_fileName = name;
    m_size = static_cast<int64_t>(bytes.size());
    m_stream = std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
    return Check(expectedSignature);
}

bool TDataPlugin::Check(uint32_t expectedSignature) {
    uint32_t signature = 0;
    m_stream->clear();
    m_stream->seekg(0);
    bool ok = ReadUInt32(*m_stream, signature) && signature == expectedSignature;
    if (ok) {
        // The walk starts after the four signature bytes and needs m_size set already. A file
        // holding only the signature passes with an empty list.
        m_elements = std::make_unique<TDPElementList>(4, m_size, *this);
        ok = m_elements->Valid();
    }
    if (!ok) {
        // Dropping the list makes Elements() null after a failure, so callers must test the result
        // before using it.
        m_elements.reset();
        ShowError("File \"" + m_fileName + "\" is not a valid data plugin");
    }
    return ok;
}

std::string ResolveDataPluginPath(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec))
        return fileName;
    // Only the last path component is looked up, so subfolders of the original path play no part.
    const std::string own = GetDataFolder(4) + FileNamePart(fileName);
    return std::filesystem::exists(own, ec) ? own : fileName;
}
