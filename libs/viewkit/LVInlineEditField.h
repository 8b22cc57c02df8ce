#pragma once
// The title editor lives in the UI layer, beside the lists that use it.
#include <OVUI/LVInlineEditField.h>
