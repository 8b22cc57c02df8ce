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

// What a run could not read, each name once.
struct UnreadMedia {
    std::vector<std::string> pictures; // shown as black slides
    std::vector<std::string> songs;    // could not be opened: played as silence
    // Opened, but could not be read to the end of their clips (a read failed
    // part-way, the file is shorter than when it was placed): silent from there.
    std::vector<std::string> songsCutShort;
};

// What a run's end says of what it could not read, each list as a paragraph
// of its own, in the order of UnreadMedia. Empty when everything was read.
QString unreadableNotice(const UnreadMedia& unread);

} // namespace lvexport
