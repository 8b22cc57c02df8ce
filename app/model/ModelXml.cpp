#include "ModelXml.h"

#include "OVCoreLib/COVFileManager.h"
#include "OVCoreLib/OVNumberText.h"
#include "OVCoreLib/OVUtf8.h"
#include "OVCoreLib/OVXmlRead.h"
#include "OVCoreLib/COVObject.h"

#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/xmlstring.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

namespace lvxml {

bool nameIs(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

bool has(xmlNode* node, const char* name)
{
    return node && xmlHasProp(node, BAD_CAST name) != nullptr;
}

std::string text(xmlNode* node, const char* name, bool* found)
{
    if (found)
        *found = false;
    if (!node)
        return {};
    xmlChar* v = xmlGetProp(node, BAD_CAST name);
    if (!v)
        return {};
    bool repaired = false;
    std::string s = OVUtf8MakeValid(reinterpret_cast<const char*>(v), &repaired);
    xmlFree(v);
    if (repaired)
        COVObject::LogMessage(OV_LOG_WARNING, "ZOR: attribute %s of <%s> is not valid UTF-8; invalid bytes replaced.", name,
                              node->name ? reinterpret_cast<const char*>(node->name) : "");
    if (found)
        *found = true;
    return s;
}

void set(xmlNode* node, const char* name, const std::string& value)
{
    xmlSetProp(node, BAD_CAST name, BAD_CAST value.c_str());
}

std::string fromInt(int64_t v)
{
    return std::to_string(v);
}

std::string fromDouble(double v)
{
    return OVFormatFixed(v);
}

int64_t toInt(const std::string& s)
{
    return OVParseInt64(s.c_str());
}

double toDouble(const std::string& s)
{
    return OVParseDouble(s.c_str());
}

xmlNode* firstChild(xmlNode* node, const char* name)
{
    if (!node)
        return nullptr;
    for (xmlNode* c = node->children; c; c = c->next)
        if (nameIs(c, name))
            return c;
    return nullptr;
}

xmlDocPtr readFile(const char* path, const char* what, bool* wellFormed, const std::atomic<bool>* stop)
{
    return OVXmlReadFile(path, XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING, what, wellFormed, stop);
}

namespace {
thread_local bool t_saveFailed = false;
void noteSaveError(void*, xmlErrorPtr error)
{
    if (error && error->level >= XML_ERR_ERROR)
        t_saveFailed = true;
}
} // namespace

std::string systemReason(int error)
{
    char buffer[256] = {};
    // The GNU form: the text may live in the buffer or be a static string.
    return ::strerror_r(error, buffer, sizeof buffer);
}

bool canHold(const std::string& utf8)
{
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t left = utf8.size(); left > 0;) {
        int length = int(std::min<size_t>(left, 4));
        const int c = xmlGetUTF8Char(at, &length);
        if (c < 0 || length <= 0 || !xmlIsCharQ(c))
            return false;
        at += length;
        left -= size_t(length);
    }
    return true;
}

bool canHold(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return canHold(text.toStdString());
}

namespace {

struct BufferFree {
    void operator()(xmlBufferPtr buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

// The document as its file holds it, in libxml2's own buffer; null with
// reason set when it cannot be made.
Buffer serialized(xmlDocPtr doc, const std::string& path, std::string* reason)
{
    const auto why = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
    };
    why(std::string());
    if (!doc || path.empty()) {
        why("There is no file to write to.");
        return nullptr;
    }
    // libxml2 reports text it cannot write (invalid UTF-8) as an error and
    // writes something that is not XML: such a save fails, the old file stays.
    Buffer buffer(xmlBufferCreate());
    if (!buffer) {
        why(systemReason(ENOMEM));
        return nullptr;
    }
    // Grown by doubling: by default it grows to the exact size at every
    // chunk, which for a library of thousands of entries copies it over and over.
    xmlBufferSetAllocationScheme(buffer.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    t_saveFailed = false;
    xmlSetStructuredErrorFunc(nullptr, noteSaveError);
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), "UTF-8", 0);
    bool ok = save && xmlSaveDoc(save, doc) >= 0;
    if (save && xmlSaveClose(save) < 0)
        ok = false;
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    // Text that is not UTF-8 is copied through as it is: such a file is not XML.
    ok = ok && !t_saveFailed && xmlBufferLength(buffer.get()) > 0
        && OVUtf8IsValid(std::string_view(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                          static_cast<size_t>(xmlBufferLength(buffer.get()))));
    if (!ok) {
        COVObject::LogMessage(OV_LOG_ERROR, "ZOR: %s cannot be written as XML; the old file is kept.", path.c_str());
        why("Some of its text is not valid UTF-8.");
        return nullptr;
    }
    return buffer;
}

// The write both saves share: temp file, fsync and rename.
bool writeAtomically(const std::string& path, const void* data, size_t size, std::string* reason)
{
    if (COVFileManager::WriteFileAtomically(path.c_str(), data, size))
        return true;
    if (reason)
        *reason = systemReason(errno);
    return false;
}

} // namespace

bool saveFileAtomically(xmlDocPtr doc, const std::string& path, std::string* reason)
{
    // Written from libxml2's buffer: a library file is not copied once more.
    const Buffer buffer = serialized(doc, path, reason);
    return buffer
        && writeAtomically(path, xmlBufferContent(buffer.get()), static_cast<size_t>(xmlBufferLength(buffer.get())),
                           reason);
}

bool fileBytes(xmlDocPtr doc, const std::string& path, std::string* bytes, std::string* reason)
{
    const Buffer buffer = serialized(doc, path, reason);
    if (!buffer)
        return false;
    bytes->assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                  static_cast<size_t>(xmlBufferLength(buffer.get())));
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* reason)
{
    return writeAtomically(path, bytes.data(), bytes.size(), reason);
}

} // namespace lvxml
