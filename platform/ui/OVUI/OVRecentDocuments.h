#pragma once
// The recent-documents list: absolute paths, most recent first, at most 10,
// kept in the application's settings under "RecentDocuments". Main thread.
#include "OVUIExport.h"

#include <QStringList>

namespace OVRecentDocuments {
inline constexpr int kMaxCount = 10;
OVUI_EXPORT QStringList list();
// Moves path (made absolute) to the front, dropping the oldest beyond 10.
OVUI_EXPORT void note(const QString& path);
OVUI_EXPORT void clear();
} // namespace OVRecentDocuments
