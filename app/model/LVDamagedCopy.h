#pragma once
// Keeps a damaged document (a project, the resource library file) before it
// is first written over: a copy beside it named "<name> (damaged).<ext>", or
// "<name> (damaged N).<ext>" when that name is taken, <ext> being the
// original's own. An existing file is never replaced.
#include <QString>

// The copy's path, or a null string when no copy could be made.
QString LVKeepDamagedCopy(const QString& original);
