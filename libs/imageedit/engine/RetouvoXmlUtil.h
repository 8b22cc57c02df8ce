#pragma once
// Attribute helpers for the edit element: numbers always in the C locale.
#include <libxml/tree.h>

#include <string>

namespace retouvo {

std::string formatDouble(double value);   // "%f" form: six decimals
std::string formatInt(int value);
// atof/atoi semantics: missing or unparsable gives 0.
double parseDouble(const char* text);
int parseInt(const char* text);

bool hasAttr(xmlNode* node, const char* name);
double attrDouble(xmlNode* node, const char* name, double fallback);
int attrInt(xmlNode* node, const char* name, int fallback);
// The attribute's text, or empty with found=false.
std::string attrText(xmlNode* node, const char* name, bool* found);
void setAttr(xmlNode* node, const char* name, const std::string& value);
bool nameIs(const xmlNode* node, const char* name);

} // namespace retouvo
