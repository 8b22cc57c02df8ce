/*
 * A table of strings read from a text file with one key, a tab and a value per line, which can be
 * changed in memory and written back whole. Escaping on save and unescaping on load let keys and
 * values contain tabs and line breaks. A key without an entry is returned as its own text, so a
 * missing table still yields something to show.
 */
#include "OVCoreLib/COVLocalizedStrings.h"
#include "OVCoreLib/COVResourceLoad.h"

#include "OVCoreLib/COVFileManager.h"

#include <fstream>
#include <mutex>
#include <string>

namespace {

std::string unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            // Any other escaped character stands for itself, which turns a doubled backslash into
            // one; a lone backslash at the end of the text is kept.
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace

COVLocalizedStrings::COVLocalizedStrings(const char* tableName, const char* bundle)
{
    if (!tableName || !*tableName)
        return;
    std::string name(tableName);
    // A name with a slash is taken as a path; any other is looked up in the bundle's resource
    // folder.
    if (name.find('/') != std::string::npos)
        m_loaded = load(name);
    else
        m_loaded = load(OVGetBundleResourceFolder(bundle ? bundle : "Zidorazi") + "/" + name + ".strings");
}

COVLocalizedStrings::~COVLocalizedStrings() = default;

bool COVLocalizedStrings::load(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // Files with CRLF line ends would otherwise leave a carriage return on each value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // The first raw tab ends the key. Splitting has to come before unescaping, which can
        // create new tabs.
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        m_entries[unescape(line.substr(0, tab))] = unescape(line.substr(tab + 1));
    }
    return true;
}

const char* COVLocalizedStrings::getLocalizedString(const char* key, const char*, const char*) const
{
    if (!key)
        return "";
    auto it = m_entries.find(key);
    // The result points into the table or is the caller's own key, so it lasts only as long as
    // that entry or that key.
    return it == m_entries.end() ? key : it->second.c_str();
}

void COVLocalizedStrings::setLocalizedString(const char* key, const char*, const char* value)
{
    if (!key || !*key)
        return;
    m_entries[key] = value ? value : "";
}

bool COVLocalizedStrings::saveLocalizeStrings(const char* path) const
{
    if (!path || !*path)
        return false;
    std::string text;
    for (const auto& [key, value] : m_entries)
        text += escape(key) + "\t" + escape(value) + "\n";
    return COVFileManager::WriteFileAtomically(path, text.data(), text.size());
}

const char* OVLocalizedString(const char* key)
{
    static std::once_flag once;
    static COVLocalizedStrings* table = nullptr;
    // Loaded once, on first use from whichever thread, and never deleted, so returned entries stay
    // valid until exit.
    std::call_once(once, [] { table = new COVLocalizedStrings("Localizable", "Zidorazi"); });
    return table->getLocalizedString(key);
}
