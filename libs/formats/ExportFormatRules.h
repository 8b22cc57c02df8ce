#pragma once
// The format chooser's rules as plain functions over the catalogue document:
// which subtree an id names, the outline's rows, the formats the table lists,
// row heights and the rows that preselect ids. Element names compare without
// regard to case and attribute names exactly, as the catalogue model reads
// the same file.
#include "ProfilorExport.h"

#include <libxml/tree.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace profilor::chooser {

// Kinds of subtree: the whole catalogue, one category, one profile, one
// format shown inside its profile.
enum Kind { kWholeCatalogue = 0, kCategory = 1, kProfile = 2, kFormat = 3 };

struct Subtree {
    Kind kind = kWholeCatalogue;
    xmlNode* root = nullptr; // the root element, the category or the profile
};

PROFILOR_EXPORT bool isElement(const xmlNode* node, const char* name);
// The attribute's text; empty when missing.
PROFILOR_EXPORT std::string attributeText(const xmlNode* node, const char* name);
// Element children named name, in document order.
PROFILOR_EXPORT std::vector<xmlNode*> childElements(const xmlNode* node, const char* name);

// "ALL" names the whole catalogue; otherwise the first category, profile or
// format (in that order of looking, category by category) whose id is id.
PROFILOR_EXPORT std::optional<Subtree> findSubtree(xmlDocPtr doc, const std::string& id);

// Top-level outline rows of a subtree.
PROFILOR_EXPORT std::vector<xmlNode*> outlineRows(const Subtree& subtree);
// Only a category with more than one profile has children: its profiles.
PROFILOR_EXPORT bool isExpandable(const xmlNode* row);
PROFILOR_EXPORT std::vector<xmlNode*> outlineChildren(const xmlNode* row);

// The formats the table lists. search not empty: every format under root
// whose untranslated name contains it without regard to case. Else those of
// the selected outline row (null: none).
PROFILOR_EXPORT std::vector<xmlNode*> tableFormats(const Subtree& subtree, const std::string& subID,
                                                   const std::string& search, const xmlNode* selectedRow);

// Row height from the description's size (width, height) in a table of
// tableWidth: at least 40. The divisor is at least 1, so a table 60 wide or
// less (its first layout) still gives a finite height.
PROFILOR_EXPORT int rowHeight(bool hasDescription, double descWidth, double descHeight, double tableWidth);

// The outline row of a profile id (see setSelectedid): a category row, or
// r + j + 1 inside a category with several profiles, which is then
// expanded through expand. isExpanded tells whether a category row is open.
PROFILOR_EXPORT int outlineRowForProfile(xmlDocPtr doc, const std::string& profileId,
                                         const std::function<bool(const xmlNode*)>& isExpanded,
                                         const std::function<void(const xmlNode*)>& expand);
// The position, inside its own profile, of the first format with id; 0 when none.
PROFILOR_EXPORT int tableRowForFormat(xmlDocPtr doc, const std::string& formatId);

// The first Description's text, trimmed of white space and line ends; empty when none.
PROFILOR_EXPORT std::string descriptionOf(const xmlNode* format);
PROFILOR_EXPORT bool hasDescription(const xmlNode* format);

} // namespace profilor::chooser
