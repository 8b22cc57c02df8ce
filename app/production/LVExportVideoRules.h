#pragma once
// Plain rules of the export wizard: which output names may become a file
// name in the chosen folder, and the output path of an item.
#include <QString>

#include <string>
#include <vector>

namespace lvexport {

// An output name becomes one path component: refused when empty, "." or
// "..", or when it holds "/", a NUL or another control character.
bool isSafeOutputName(const QString& name);

// The folder to write into: the display form of the default folder ("~/...")
// stands for the full default folder; any other title is the folder itself.
QString outputFolder(const QString& shownFolder, const QString& defaultSimple, const QString& defaultFull);

// folder + "/" + name + extension (the extension carries its dot).
QString outputPath(const QString& folder, const QString& name, const QString& extension);

// What a run's end says of what it could not read, each list as a paragraph
// of its own: the pictures (shown as black slides), then the songs (played
// as silence). Empty when everything was read.
QString unreadableNotice(const std::vector<std::string>& pictures, const std::vector<std::string>& songs);

} // namespace lvexport
