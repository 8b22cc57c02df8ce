/*
 * Reads XML through libxml2 and refuses documents that declare entities, with small helpers for
 * walking elements. Both read functions go through one template, which hooks the parser's SAX
 * callbacks, runs the read and then decides whether the document may be returned. The callbacks
 * reach that call's state through a thread-local pointer, set only while the read runs. A returned
 * document belongs to the caller, who frees it with xmlFreeDoc.
 */
#include "OVCoreLib/OVXmlRead.h"

#include "OVCoreLib/COVObject.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

namespace {

// Lives on the stack of one read. The stop flag is borrowed and may be null; startElement keeps
// the parser's own handler, and is set only when there is a stop flag.
struct RefusalState {
    bool entityDeclared = false;
    const std::atomic<bool>* stop = nullptr;
    startElementNsSAX2Func startElement = nullptr;
};

// The parser context is reset by each read, so the state lives beside it.
thread_local RefusalState* t_state = nullptr;

// Stops the parse at the first entity declaration: nothing later is read.
void refuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (t_state)
        t_state->entityDeclared = true;
    xmlStopParser(ctxt);
}

// A large document takes seconds to parse: a stop raised meanwhile ends it
// at the next element.
void startElementUnlessStopped(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                               int namespaces, const xmlChar** names, int attributes, int defaulted,
                               const xmlChar** values)
{
    if (t_state && t_state->stop && t_state->stop->load(std::memory_order_relaxed)) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    // The saved handler builds the tree, so without this call the document would have no elements.
    if (t_state && t_state->startElement)
        t_state->startElement(ctx, name, prefix, uri, namespaces, names, attributes, defaulted, values);
}

template <typename Read>
xmlDocPtr readRefusingEntities(const char* what, const char* where, bool* wellFormed, Read&& read,
                               const std::atomic<bool>* stop = nullptr)
{
    // Cleared first, so that each early return below leaves the caller with false.
    if (wellFormed)
        *wellFormed = false;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        return nullptr;
    RefusalState state;
    t_state = &state;
    ctxt->sax->entityDecl = refuseEntityDecl;
    if (stop) {
        state.stop = stop;
        state.startElement = ctxt->sax->startElementNs;
        ctxt->sax->startElementNs = startElementUnlessStopped;
    }
    xmlDocPtr doc = read(ctxt);
    t_state = nullptr;
    // Asked again after the read, because a stop may come after the last element. Even a complete
    // document is then dropped. Freeing the context does not free the document, so both are
    // released.
    if (stop && stop->load()) {
        xmlFreeParserCtxt(ctxt);
        xmlFreeDoc(doc);
        return nullptr;
    }
    // Taken before the context is freed. A recovering parse can return a document that is not well
    // formed, which only this flag tells.
    const bool ok = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    // The flag catches a declaration even when the stopped parse gave no document, for which the
    // tree check answers false.
    if (state.entityDeclared || OVXmlDeclaresEntities(doc)) {
        COVObject::LogMessage(OV_LOG_ERROR, "%s %s declares entities; such a document is not loaded.", what ? what : "document",
                              where ? where : "");
        xmlFreeDoc(doc);
        return nullptr;
    }
    if (wellFormed)
        *wellFormed = ok;
    return doc;
}

} // namespace

int OVXmlSafeOptions(int options)
{
    // Applied last to what the caller asks for: network access stays off, and entity substitution,
    // external DTD loading, validation and XInclude are cleared even if requested.
    options |= XML_PARSE_NONET;
    options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
    return options;
}

xmlDocPtr OVXmlReadFile(const char* path, int options, const char* what, bool* wellFormed,
                        const std::atomic<bool>* stop)
{
    if (!path)
        return nullptr;
    return readRefusingEntities(
        what, path, wellFormed,
        [&](xmlParserCtxtPtr ctxt) { return xmlCtxtReadFile(ctxt, path, "UTF-8", OVXmlSafeOptions(options)); },
        stop);
}

xmlDocPtr OVXmlReadMemory(const char* data, int size, int options, const char* what, bool* wellFormed)
{
    if (!data || size < 0)
        return nullptr;
    return readRefusingEntities(what, "", wellFormed, [&](xmlParserCtxtPtr ctxt) {
        return xmlCtxtReadMemory(ctxt, data, size, nullptr, "UTF-8", OVXmlSafeOptions(options));
    });
}

bool OVXmlDeclaresEntities(xmlDocPtr doc)
{
    if (!doc)
        return false;
    // General and parameter entities sit in separate tables, and either one is enough, in the
    // internal or the external subset.
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd && (dtd->entities || dtd->pentities))
            return true;
    }
    return false;
}

bool OVXmlReaderAtEntityDeclarations(xmlTextReaderPtr reader)
{
    // Answers true only while the reader stands on the DOCTYPE node, so a caller has to ask there,
    // before reading on.
    if (!reader || xmlTextReaderNodeType(reader) != XML_READER_TYPE_DOCUMENT_TYPE)
        return false;
    const xmlNode* node = xmlTextReaderCurrentNode(reader);
    return node && OVXmlDeclaresEntities(node->doc);
}

xmlNode* OVXmlFirstElement(xmlNode* node)
{
    if (!node)
        return nullptr;
    // Whitespace and comments are nodes too: between a parent tag and its first indented child
    // stands a text node, which this loop passes over.
    xmlNode* c = node->children;
    while (c && c->type != XML_ELEMENT_NODE)
        c = c->next;
    return c;
}

xmlNode* OVXmlNextElement(xmlNode* node)
{
    if (!node)
        return nullptr;
    xmlNode* c = node->next;
    while (c && c->type != XML_ELEMENT_NODE)
        c = c->next;
    return c;
}
