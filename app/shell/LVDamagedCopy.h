#pragma once
// Keeps a damaged project document before it is first written over: a copy
// beside it named "<name> (damaged).lvk", or "<name> (damaged N).lvk" when
// that name is taken. An existing file is never replaced.
#include <QString>

// The copy's path, or a null string when no copy could be made.
QString LVKeepDamagedCopy(const QString& original);
