/*
 * Keeps marked symbols exported when the build hides symbols by default.
 */
#pragma once
#define OVUI_EXPORT __attribute__((visibility("default")))
