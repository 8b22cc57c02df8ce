/*
 * Marks the player's public classes and functions as visible to programs that link the library.
 */
#pragma once
#define RADAVEDERUZ_EXPORT __attribute__((visibility("default")))
