#pragma once
// Plain rules of the export wizard: which output names may become a file
// name in the chosen folder, and the output path of an item.
#include <QString>

namespace lvexport {

// An output name becomes one path component: refused when empty, "." or
// "..", or when it holds "/", a NUL or another control character.
bool isSafeOutputName(const QString& name);

// The folder to write into: the display form of the default folder ("~/...")
// stands for the full default folder; any other title is the folder itself.
QString outputFolder(const QString& shownFolder, const QString& defaultSimple, const QString& defaultFull);

// folder + "/" + name + extension (the extension carries its dot).
QString outputPath(const QString& folder, const QString& name, const QString& extension);

} // namespace lvexport
