/*
 * Works out what the format chooser shows from the parsed catalogue, a tree of Category, Profile
 * and FileFormat elements. findSubtree turns an id into a root and a kind, and outlineRows and
 * tableFormats take that pair to list rows and formats. The functions keep no state and leave the
 * tree unchanged; the nodes they return point into the caller's document and die with it. Whether
 * a row is open is known only to the caller, so outlineRowForProfile asks through callbacks.
 */
#include "ExportFormatRules.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace profilor::chooser {

namespace {

constexpr const char* kCategory_ = "Category";
constexpr const char* kProfile_ = "Profile";
constexpr const char* kFormat_ = "FileFormat";

void appendFormatsOfProfile(const xmlNode* profile, std::vector<xmlNode*>& out)
{
    for (xmlNode* f : childElements(profile, kFormat_))
        out.push_back(f);
}

void appendFormatsOfCategory(const xmlNode* category, std::vector<xmlNode*>& out)
{
    for (xmlNode* p : childElements(category, kProfile_))
        appendFormatsOfProfile(p, out);
}

std::vector<xmlNode*> allFormatsUnder(const xmlNode* root)
{
    std::vector<xmlNode*> out;
    for (xmlNode* c : childElements(root, kCategory_))
        appendFormatsOfCategory(c, out);
    return out;
}

// Compared as QString, so letters outside ASCII also match in either case.
bool containsIgnoringCase(const std::string& text, const std::string& part)
{
    return QString::fromUtf8(text.c_str()).contains(QString::fromUtf8(part.c_str()), Qt::CaseInsensitive);
}

} // namespace

bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
        && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string attributeText(const xmlNode* node, const char* name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return {};
    // xmlGetProp returns a copy that the caller must free.
    xmlChar* v = xmlGetProp(const_cast<xmlNode*>(node), reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Looks one level down only. A null node gives an empty list, so callers can pass a missing root
// without a test.
std::vector<xmlNode*> childElements(const xmlNode* node, const char* name)
{
    std::vector<xmlNode*> out;
    if (!node)
        return out;
    for (xmlNode* c = node->children; c; c = c->next)
        if (isElement(c, name))
            out.push_back(c);
    return out;
}

std::optional<Subtree> findSubtree(xmlDocPtr doc, const std::string& id)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root)
        return std::nullopt;
    if (id == "ALL")
        return Subtree {kWholeCatalogue, root};
    for (xmlNode* category : childElements(root, kCategory_)) {
        if (attributeText(category, "id") == id)
            return Subtree {kCategory, category};
        for (xmlNode* profile : childElements(category, kProfile_)) {
            if (attributeText(profile, "id") == id)
                return Subtree {kProfile, profile};
            // A format's id yields its profile as the root; tableFormats later picks the format
            // out by the same id, passed to it as subID.
            for (xmlNode* format : childElements(profile, kFormat_))
                if (attributeText(format, "id") == id)
                    return Subtree {kFormat, profile};
        }
    }
    return std::nullopt;
}

std::vector<xmlNode*> outlineRows(const Subtree& subtree)
{
    switch (subtree.kind) {
    case kWholeCatalogue: return childElements(subtree.root, kCategory_);
    case kCategory: return childElements(subtree.root, kProfile_);
    case kProfile:
    case kFormat: return subtree.root ? std::vector<xmlNode*> {subtree.root} : std::vector<xmlNode*> {};
    }
    return {};
}

bool isExpandable(const xmlNode* row)
{
    // With a single profile the category row stands for it, and selecting that row lists the
    // profile's formats.
    return isElement(row, kCategory_) && childElements(row, kProfile_).size() > 1;
}

std::vector<xmlNode*> outlineChildren(const xmlNode* row)
{
    return isExpandable(row) ? childElements(row, kProfile_) : std::vector<xmlNode*> {};
}

std::vector<xmlNode*> tableFormats(const Subtree& subtree, const std::string& subID, const std::string& search,
                                   const xmlNode* selectedRow)
{
    std::vector<xmlNode*> out;
    if (!subtree.root)
        return out;
    // A search comes before the selection, so the selected row has no say while there is search
    // text.
    if (!search.empty()) {
        for (xmlNode* f : allFormatsUnder(subtree.root))
            if (containsIgnoringCase(attributeText(f, "name"), search))
                out.push_back(f);
        return out;
    }
    if (!selectedRow)
        return out;
    const std::string name = attributeText(selectedRow, "name");
    // Tested by name before the element kind, because the row that InitWithDocument adds is a
    // Category with no profiles of its own and would list nothing.
    if (name == "All")
        return allFormatsUnder(subtree.root);
    if (name == "Recent")
        return out;
    if (isElement(selectedRow, kCategory_)) {
        appendFormatsOfCategory(selectedRow, out);
    } else if (isElement(selectedRow, kProfile_)) {
        // Where one format was asked for, only the one whose id is subID is listed, not its
        // siblings.
        for (xmlNode* f : childElements(selectedRow, kFormat_))
            if (subtree.kind != kFormat || attributeText(f, "id") == subID)
                out.push_back(f);
    }
    return out;
}

int rowHeight(bool hasDescription, double descWidth, double descHeight, double tableWidth)
{
    if (!hasDescription)
        return 40;
    // With a table 440 wide the divisor is 380: a description 900 wide and 15 high takes
    // floor(2.37) + 1 = 3 lines, and 3 * (15 + 10) gives a height of 75.
    const double divisor = std::max(1.0, tableWidth - 60.0);
    const double lines = std::floor(std::max(0.0, descWidth) / divisor) + 1.0;
    const double height = lines * (std::max(0.0, descHeight) + 10.0);
    // Bounded before it becomes an integer: a row never taller than a screen of screens.
    return static_cast<int>(std::clamp(height, 40.0, 100000.0));
}

int outlineRowForProfile(xmlDocPtr doc, const std::string& profileId,
                         const std::function<bool(const xmlNode*)>& isExpanded,
                         const std::function<void(const xmlNode*)>& expand)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // r counts rows as displayed. If the first category is open with three profiles it fills rows
    // 0 to 3, so the second category is row 4 and its second profile, j = 1, is row 4 + 1 + 1 = 6.
    int r = 0;
    for (xmlNode* category : childElements(root, kCategory_)) {
        if (attributeText(category, "id") == profileId)
            return r;
        const std::vector<xmlNode*> profiles = childElements(category, kProfile_);
        for (size_t j = 0; j < profiles.size(); ++j) {
            if (attributeText(profiles[j], "id") != profileId)
                continue;
            if (profiles.size() < 2)
                return r;
            // The profile has a row only while its category is open, so the category is opened
            // before the row number is handed back.
            if (!isExpanded(category))
                expand(category);
            return r + static_cast<int>(j) + 1;
        }
        r += 1;
        if (isExpandable(category) && isExpanded(category))
            r += static_cast<int>(profiles.size());
    }
    // An unknown id falls back to the first row.
    return 0;
}

int tableRowForFormat(xmlDocPtr doc, const std::string& formatId)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    for (xmlNode* category : childElements(root, kCategory_))
        for (xmlNode* profile : childElements(category, kProfile_)) {
            const std::vector<xmlNode*> formats = childElements(profile, kFormat_);
            for (size_t i = 0; i < formats.size(); ++i)
                if (attributeText(formats[i], "id") == formatId)
                    return static_cast<int>(i);
        }
    return 0;
}

bool hasDescription(const xmlNode* format)
{
    return !childElements(format, "Description").empty();
}

std::string descriptionOf(const xmlNode* format)
{
    const std::vector<xmlNode*> d = childElements(format, "Description");
    if (d.empty())
        return {};
    xmlChar* text = xmlNodeGetContent(d.front());
    const std::string s = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return QString::fromUtf8(s.c_str()).trimmed().toStdString();
}

} // namespace profilor::chooser
