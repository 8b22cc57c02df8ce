/*
 * Reads and writes single text settings, with one INI file per domain in the user's configuration
 * folder. The domain becomes a file name, so both directions check it before building the path.
 * Reads open the file through QSettings, while writes go through OVWriteSettings and return its
 * result.
 */
#include "OVCoreLib/OVPreferences.h"
#include "OVCoreLib/OVSettingsWrite.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <string>

namespace {

bool validDomain(const char* domain)
{
    if (!domain || !*domain)
        return false;
    const std::string d(domain);
    // "org.viewer" passes, ".viewer" and "a..b" do not; slashes are stopped by the character list
    // below.
    if (d.find("..") != std::string::npos || d.front() == '.')
        return false;
    for (char c : d) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

QString settingsPath(const char* domain)
{
    QString base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    if (xdg && xdg[0] == '/')
        base = QString::fromUtf8(xdg);
    else
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + "/" + QString::fromUtf8(domain) + ".conf";
}

} // namespace

bool OVCopyAppPreference(const char* domain, const char* key, std::string* value)
{
    if (!validDomain(domain) || !key || !*key)
        return false;
    QSettings settings(settingsPath(domain), QSettings::IniFormat);
    const QVariant v = settings.value(QString::fromUtf8(key));
    // A missing key returns false and leaves *value untouched.
    if (!v.isValid())
        return false;
    if (value)
        *value = v.toString().toStdString();
    return true;
}

bool OVSetAppPreference(const char* domain, const char* key, const char* value)
{
    if (!validDomain(domain) || !key || !*key)
        return false;
    // A null value is stored as empty text; the key is not removed.
    return OVWriteSettings(settingsPath(domain), [&](QSettings& settings) {
        settings.setValue(QString::fromUtf8(key), QString::fromUtf8(value ? value : ""));
    });
}
